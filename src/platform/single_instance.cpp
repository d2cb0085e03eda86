#include "single_instance.h"

#include "private_folder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {
namespace {

// Empty when the user has no usable runtime folder.
QString SocketPath(const QString& name) {
    const QString folder = UserRuntimeDirectory();
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char('/') + name + QStringLiteral(".sock");
}

bool PeerIsSameUser(QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                     &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QString UserRuntimeDirectory(QString* problem) {
    // Our own checks rather than QStandardPaths::RuntimeLocation: depending on
    // its version Qt repairs the mode of a folder that others could reach, or
    // gives up on a folder that another user made in its place, and leaves the
    // fallback to us. Either way the folder we use must be ours alone.
    const QString fromEnvironment = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!fromEnvironment.isEmpty() && EnsurePrivateFolder(fromEnvironment, TLooseFolder::Refuse))
        return fromEnvironment;
    // In the shared temporary folder anyone may have made this folder first:
    // we make it, or take it only when it is ours alone.
    const QString fallback = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
    QString wrong;
    if (EnsurePrivateFolder(fallback, TLooseFolder::Refuse, &wrong))
        return fallback;
    if (problem)
        *problem = QStringLiteral("The runtime folder %1 %2.").arg(fallback, wrong);
    return {};
}

TSingleInstanceLock::TSingleInstanceLock(const QString& name) {
    const QString folder = UserRuntimeDirectory(&FError);
    if (folder.isEmpty())
        return;
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Only a lock that exists and is held means another instance; a lock
        // that cannot be made says why, or the user would look for an
        // instance that is not there.
        const int error = errno;
        FError = QStringLiteral("The lock file %1 cannot be created: %2.")
                     .arg(file, error == ELOOP ? QStringLiteral("it is a symbolic link")
                                               : qt_error_string(error));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            FHeldElsewhere = true;
        else
            FError = QStringLiteral("The lock file %1 cannot be locked: %2.")
                         .arg(file, qt_error_string(error));
        return;
    }
    FFd = fd;
}

TSingleInstanceLock::~TSingleInstanceLock() {
    if (FFd >= 0)
        ::close(FFd); // releases the lock
}

TWindowMessageServer::TWindowMessageServer(const QString& name, QList<quint32> allowed,
                                           Handler handler, QObject* parent)
    : QObject(parent), FAllowed(std::move(allowed)), FHandler(std::move(handler)),
      FServer(new QLocalServer(this)) {
    const QString path = SocketPath(name);
    if (path.isEmpty())
        return;
    // Only the holder of the instance lock creates the server, so a socket
    // file left behind is a crashed instance's.
    QLocalServer::removeServer(path);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    FServer->listen(path);
    connect(FServer, &QLocalServer::newConnection, this, &TWindowMessageServer::AcceptConnections);
}

TWindowMessageServer::~TWindowMessageServer() {
    FServer->close();
}

bool TWindowMessageServer::IsListening() const {
    return FServer->isListening();
}

QString TWindowMessageServer::ServerPath() const {
    return FServer->fullServerName();
}

void TWindowMessageServer::AcceptConnections() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        auto drain = [this, socket] {
            while (socket->bytesAvailable() >= 4) {
                char data[4];
                socket->read(data, 4);
                const quint32 message = qFromLittleEndian<quint32>(data);
                if (FAllowed.contains(message) && FHandler)
                    FHandler(message);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        drain();
    }
}

bool SendWindowMessage(const QString& name, quint32 message, int timeoutMs) {
    const QString path = SocketPath(name);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    char data[4];
    qToLittleEndian<quint32>(message, data);
    socket.write(data, 4);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace Platform
