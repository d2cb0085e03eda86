/*
 * Takes an exclusive flock on a file named after the serial number and keeps its descriptor open
 * while the object lives; a failure on the way leaves FFd at -1.
 */
#include "device_lock.h"

#include "single_instance.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

TDeviceLock::TDeviceLock(std::uint32_t serialNumber) {
    const QString folder = UserRuntimeDirectory();
    if (folder.isEmpty())
        return;
    const QByteArray path =
        QFile::encodeName(folder + QStringLiteral("/norvel-device-%1.lock").arg(serialNumber));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for its holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    FFd = fd;
}

TDeviceLock::~TDeviceLock() {
    if (FFd >= 0)
        ::close(FFd); // releases the lock
}

} // namespace Platform
