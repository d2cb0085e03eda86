#include "signal_sparkline.h"

#include "widgets/context_menu_key.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {

const QColor LineColor(31, 102, 178);
// The first scans spread over this many places; later ones narrow them.
constexpr int LeastPlaces = 12;

} // namespace

TSignalSparkline::TSignalSparkline(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Signal of the selected network per scan"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void TSignalSparkline::SetSignals(const QList<std::optional<int>>& readings,
                                  const QString& summary) {
    FSignals = readings;
    setAccessibleDescription(summary);
    update();
}

QSize TSignalSparkline::sizeHint() const {
    return {200, fontMetrics().height() + 30};
}

QSize TSignalSparkline::minimumSizeHint() const {
    return {80, fontMetrics().height() + 30};
}

void TSignalSparkline::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(1, metrics.ascent()),
                     QStringLiteral("Signal per scan (%1 to %2 dBm)").arg(BandMin).arg(BandMax));

    const QRectF area(0.5, metrics.height() + 3.5, width() - 1.0,
                      height() - metrics.height() - 4.0);
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    painter.drawRect(area);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(area.adjusted(1, 1, -1, -1));
    }
    if (FSignals.isEmpty())
        return;

    const QRectF inner = area.adjusted(4, 4, -4, -4);
    const int places = std::max<int>(int(FSignals.size()), LeastPlaces);
    const double step = inner.width() / (places - 1);
    const auto x = [&](qsizetype scan) {
        return inner.right() - double(FSignals.size() - 1 - scan) * step;
    };
    const auto y = [&](int dbm) {
        return inner.bottom() - double(std::clamp(dbm, BandMin, BandMax) - BandMin) *
                                    inner.height() / (BandMax - BandMin);
    };

    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF run;
    const auto drawRun = [&] {
        painter.setPen(QPen(LineColor, 1.5));
        painter.setBrush(LineColor);
        if (run.size() == 1)
            painter.drawEllipse(run.first(), 1.5, 1.5);
        else if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    const QColor missed = palette().color(QPalette::Mid);
    for (qsizetype scan = 0; scan < FSignals.size(); ++scan) {
        if (FSignals[scan]) {
            run.append(QPointF(x(scan), y(*FSignals[scan])));
            continue;
        }
        drawRun();
        // A scan that did not hear the network: a small mark on the floor.
        painter.setPen(QPen(missed, 1));
        painter.drawLine(QPointF(x(scan), inner.bottom() + 2), QPointF(x(scan), inner.bottom()));
    }
    drawRun();
}

void TSignalSparkline::keyPressEvent(QKeyEvent* event) {
    if (OpenContextMenuByKey(this, event, rect().center()))
        return;
    QWidget::keyPressEvent(event);
}
