#pragma once

#include <QString>

class QLineEdit;

// An edit's length limit holds for what the user types. A value that the
// device holds may be longer: it is shown whole and written back as it is,
// until the user edits it; from the first edit on the limit holds again.
void SetFieldLimit(QLineEdit* edit, int limit);

// Puts a value that the device holds into an edit made by SetFieldLimit,
// whole even when it is longer than the limit.
void SetStoredText(QLineEdit* edit, const QString& text);
