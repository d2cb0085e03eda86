#pragma once

#include <QString>
#include <QStringView>

// Texts that come from a file or a device reach a terminal or a message: a
// control character in them could clear the screen, move the cursor or split
// a line that a script reads as one. Each control character (C0, DEL and C1)
// is shown as "\x" and its two lower-case hexadecimal digits, so "\x1b[2J"
// stays visible text; every other character, a backslash included, stays as
// it is. Escaping an escaped text changes nothing.
QString EscapeControls(QStringView text);
