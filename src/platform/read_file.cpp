/*
 * Opens a path and reads its content into memory, with the size bounded before and during the
 * read. The overload that takes a path opens the descriptor, hands it to the descriptor overload
 * and closes it again. Failures travel as text in Problem, which stays empty on success.
 */
#include "read_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

int OpenForReading(const QString& path, TLinks links, QString* problem) {
    // O_NOCTTY keeps a terminal under this name from becoming the process's controlling terminal.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == TLinks::Refuse)
        flags |= O_NOFOLLOW;
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && problem) {
        // ELOOP also comes from a circle of links while following, so it means a link in the
        // file's place only under Refuse.
        const int error = errno;
        *problem = error == ELOOP && links == TLinks::Refuse
                       ? QStringLiteral("is a symbolic link")
                       : QStringLiteral("cannot be read: %1").arg(qt_error_string(error));
    }
    return fd;
}

// Reading starts at the descriptor's current offset, while the first size check counts the whole
// file.
TFileRead ReadRegularFile(int fd, qint64 maxBytes) {
    TFileRead read;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        read.Problem = QStringLiteral("cannot be read: %1").arg(qt_error_string(errno));
        return read;
    }
    if (S_ISDIR(status.st_mode)) {
        read.Problem = QStringLiteral("is a folder, not a file");
        return read;
    }
    if (!S_ISREG(status.st_mode)) {
        read.Problem = QStringLiteral("is not a regular file");
        return read;
    }
    const auto tooLarge = [&read, maxBytes] {
        read.Bytes.clear();
        read.TooLarge = true;
        read.Problem = QStringLiteral("is larger than %1 bytes").arg(maxBytes);
    };
    if (status.st_size > maxBytes) {
        tooLarge();
        return read;
    }
    // The file may grow after the look at its size: one byte beyond the
    // bound tells.
    read.Bytes.resize(qsizetype(maxBytes + 1));
    qsizetype total = 0;
    // With maxBytes 4096 the buffer holds 4097 bytes: a total of 4096 passes, 4097 is too large. A
    // short read only moves total on; end of file ends the loop.
    while (total < read.Bytes.size()) {
        const ssize_t got =
            ::read(fd, read.Bytes.data() + total, size_t(read.Bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read.Problem = QStringLiteral("cannot be read: %1").arg(qt_error_string(errno));
            read.Bytes.clear();
            return read;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes) {
        tooLarge();
        return read;
    }
    read.Bytes.truncate(total);
    return read;
}

TFileRead ReadRegularFile(const QString& path, qint64 maxBytes, TLinks links) {
    TFileRead read;
    const int fd = OpenForReading(path, links, &read.Problem);
    if (fd < 0)
        return read;
    read = ReadRegularFile(fd, maxBytes);
    ::close(fd);
    return read;
}

} // namespace Platform
