#include "private_folder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

bool Fail(QString* problem, const QString& text) {
    if (problem)
        *problem = text;
    return false;
}

} // namespace

bool EnsurePrivateFolder(const QString& folder, TLooseFolder loose, QString* problem) {
    const QByteArray path = QFile::encodeName(folder);
    // mkdir neither follows a link in the folder's place nor takes over a
    // folder that exists: what exists is checked below.
    const bool created = ::mkdir(path.constData(), 0700) == 0;
    if (!created && errno != EEXIST)
        return Fail(problem, QStringLiteral("cannot be created: %1").arg(qt_error_string(errno)));

    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        if (error == ELOOP || (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)))
            return Fail(problem, QStringLiteral("is a symbolic link"));
        if (error == ENOTDIR)
            return Fail(problem, QStringLiteral("is not a folder"));
        return Fail(problem, QStringLiteral("cannot be opened: %1").arg(qt_error_string(error)));
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    if (!ok) {
        Fail(problem, QStringLiteral("cannot be checked: %1").arg(qt_error_string(errno)));
    } else if (status.st_uid != ::geteuid()) {
        ok = Fail(problem, QStringLiteral("belongs to another user (uid %1)").arg(status.st_uid));
    } else if ((status.st_mode & 07777) != 0700) {
        // A folder made just now has the mode the umask left; on the open
        // descriptor, so that the change cannot reach anything else.
        if (created || loose == TLooseFolder::Tighten) {
            if (::fchmod(fd, 0700) != 0)
                ok = Fail(
                    problem,
                    QStringLiteral("cannot be given mode 0700: %1").arg(qt_error_string(errno)));
        } else {
            ok = Fail(problem, QStringLiteral("has mode %1 instead of 0700")
                                   .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
        }
    }
    ::close(fd);
    return ok;
}

} // namespace Platform
