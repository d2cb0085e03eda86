#include "password_edit.h"

#include <QProxyStyle>

namespace {

// The application's own style (a new instance of the same kind, so that the
// application keeps its own), with "*" for the mask character.
class TMaskedEditStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* MaskedEditStyle() {
    // Shared by every masked edit and kept to the end of the process: a
    // widget does not own the style it is given.
    static QStyle* const style = new TMaskedEditStyle;
    return style;
}

} // namespace

void SetMaskCharacter(QLineEdit* edit) {
    edit->setStyle(MaskedEditStyle());
}

void SetPasswordMask(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    SetMaskCharacter(edit);
}
