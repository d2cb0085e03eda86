#include "compact_tabs.h"

#include <QProxyStyle>
#include <QTabBar>

namespace {

class TCompactTabStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // The space around a caption, both sides together.
        if (metric == PM_TabBarTabHSpace)
            return 2 * 3;
        if (metric == PM_TabBarTabVSpace)
            return 2 * 4;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void SetCompactTabs(QTabBar* bar) {
    // Kept to the end of the process: a widget does not own the style it is
    // given.
    static QStyle* const style = new TCompactTabStyle;
    bar->setStyle(style);
}
