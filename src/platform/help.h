#pragma once

#include <QString>

namespace Platform {

// Opens the program's help file at a topic. The compiled help of the maker's
// platform has no viewer here: the file is handed to the desktop's opener
// when it exists.
void ShowHelp(const QString& helpFile, int context);

// The program's help file, beside its executable.
QString ApplicationHelpFile();

} // namespace Platform
