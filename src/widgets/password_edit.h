#pragma once

#include <QLineEdit>

// Masked edits show one "*" per character, as the users know them, whatever
// mask character the style would choose. The edit gets a style that answers
// the mask character and leaves everything else to the application's style.
void SetMaskCharacter(QLineEdit* edit);

// An edit for a password: masked with "*".
void SetPasswordMask(QLineEdit* edit);
