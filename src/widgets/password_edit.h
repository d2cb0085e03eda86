#pragma once

#include <QLineEdit>

// Masked edits show one "*" per character, as the users know them, whatever
// mask character the style would choose.
inline void SetMaskCharacter(QLineEdit* edit) {
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

// An edit for a password: masked with "*".
inline void SetPasswordMask(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    SetMaskCharacter(edit);
}
