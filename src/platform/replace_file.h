#pragma once

#include <QByteArrayView>
#include <QString>

namespace Platform {

// Writes a file in one piece: the bytes go to a new file beside it, which a
// rename then puts in the name's place. A link planted under the name is
// replaced, never written through (QSaveFile would follow it), and a reader
// never sees half a file. forUserOnly: mode 0600, for a file that holds a
// configuration or secrets. False with the system's reason on failure; no
// new file is left behind then.
bool ReplaceFile(const QString& path, QByteArrayView bytes, bool forUserOnly,
                 QString* error = nullptr);

} // namespace Platform
