#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// What reading a file gave: its bytes, or why it was not read (in words that
// follow the file's name: "is not a regular file", "is larger than 4096
// bytes", "cannot be read: ...").
struct TFileRead {
    QByteArray Bytes;
    QString Problem;
    bool TooLarge = false; // a regular file beyond the bound
    bool Ok() const { return Problem.isEmpty(); }
};

// Whether a symbolic link in the file's place is followed.
enum class TLinks { Follow, Refuse };

// Reads a file that a user named or the program keeps: opened without
// blocking (a FIFO or a device in its place never stalls the caller), taken
// only when it is a regular file of at most maxBytes, and never read beyond
// maxBytes + 1 bytes whatever the file does meanwhile.
TFileRead ReadRegularFile(const QString& path, qint64 maxBytes, TLinks links = TLinks::Follow);

// The same for a file the caller opened itself (and checked, for instance
// its owner); the descriptor stays open.
TFileRead ReadRegularFile(int fd, qint64 maxBytes);

// Opens a file for reading without blocking; -1 with the problem (as above)
// when it cannot be opened.
int OpenForReading(const QString& path, TLinks links, QString* problem);

} // namespace Platform
