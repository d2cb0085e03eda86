#include "runtime_folder.h"

#include "private_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {
namespace {

// A folder named by the environment; the XDG rules say to ignore a relative
// one.
QString EnvironmentFolder(const char* name) {
    const QString value = QFile::decodeName(qgetenv(name));
    return QDir::isAbsolutePath(value) ? value : QString();
}

// $HOME, else the home folder of the user's entry (cron and some su setups
// leave HOME unset); empty when there is neither.
QString HomeFolder() {
    QString home = EnvironmentFolder("HOME");
    if (!home.isEmpty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return QFile::decodeName(found->pw_dir);
    return {};
}

// Makes the missing levels of `folder`, mode 0700 as the XDG rules want the
// state folder; false with *problem naming the level that cannot be made.
bool MakeLevels(const QString& folder, QString& problem) {
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const QByteArray level = path.left(end);
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST) {
            problem = QStringLiteral("The folder %1 cannot be created: %2.")
                          .arg(QFile::decodeName(level), qt_error_string(errno));
            return false;
        }
    }
    return true;
}

QString Refused(QString* problem, const QString& text) {
    if (problem)
        *problem = text;
    return {};
}

} // namespace

QString UserRuntimeDirectory(QString* problem) {
    // Our own checks rather than QStandardPaths::RuntimeLocation: depending on
    // its version Qt repairs the mode of a folder that others could reach, or
    // falls back to a folder in /tmp that another user may have made in its
    // place. Either way the folder we use must be ours alone.
    QString fromEnvironment = EnvironmentFolder("XDG_RUNTIME_DIR");
    if (!fromEnvironment.isEmpty() && EnsurePrivateFolder(fromEnvironment, TLooseFolder::Refuse))
        return fromEnvironment;

    // Without a session's runtime folder (su, ssh, cron) a folder below the
    // user's home: nobody else can have made it, unlike a name in the shared
    // temporary folder.
    QString state = EnvironmentFolder("XDG_STATE_HOME");
    if (state.isEmpty()) {
        const QString home = HomeFolder();
        if (home.isEmpty())
            return Refused(problem, QStringLiteral("No runtime folder can be made: the user has "
                                                   "no home folder."));
        state = home + QStringLiteral("/.local/state");
    }
    QString wrong;
    if (!MakeLevels(state, wrong))
        return Refused(problem, wrong);
    // Only the user can have loosened a folder in the user's own state
    // folder; what it may hold is checked one level down.
    const QString program = state + QStringLiteral("/norvel-config");
    if (!EnsurePrivateFolder(program, TLooseFolder::Tighten, &wrong))
        return Refused(problem, QStringLiteral("The folder %1 %2.").arg(program, wrong));
    QString runtime = program + QStringLiteral("/runtime");
    if (!EnsurePrivateFolder(runtime, TLooseFolder::Refuse, &wrong))
        return Refused(problem, QStringLiteral("The runtime folder %1 %2.").arg(runtime, wrong));
    return runtime;
}

int LockRuntimeFile(const QString& fileName, bool* heldElsewhere, QString* problem) {
    *heldElsewhere = false;
    const QString folder = UserRuntimeDirectory(problem);
    if (folder.isEmpty())
        return -1;
    const QString file = folder + QLatin1Char('/') + fileName;
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Only a lock that exists and is held means another process; a lock
        // that cannot be made says why, or the user would look for a process
        // that is not there.
        const int error = errno;
        *problem = QStringLiteral("The lock file %1 cannot be created: %2.")
                       .arg(file, error == ELOOP ? QStringLiteral("it is a symbolic link")
                                                 : qt_error_string(error));
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            *heldElsewhere = true;
        else
            *problem = QStringLiteral("The lock file %1 cannot be locked: %2.")
                           .arg(file, qt_error_string(error));
        return -1;
    }
    return fd;
}

} // namespace Platform
