/*
 * Writes the bytes to a temporary file, forces them to disk and only then renames it over the
 * target, so a failure at any step leaves the target's old content in place. Until the rename
 * succeeds, the temporary file is removed on return.
 */
#include "replace_file.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace Platform {

bool ReplaceFile(const QString& path, QByteArrayView bytes, bool forUserOnly, QString* error) {
    // Made in the target's own folder because rename cannot move a file to another file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    const QFileDevice::Permissions permissions =
        forUserOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                    : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther;
    // The mode is set before the first byte goes in, and a short write counts as a failure.
    if (!file.open() || !file.setPermissions(permissions) ||
        file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A full disk may show only when the data goes to it.
    if (::fsync(file.handle()) != 0) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    if (::rename(QFile::encodeName(file.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    file.setAutoRemove(false); // it is the file now
    return true;
}

} // namespace Platform
