#include "single_instance.h"

#include "private_folder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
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
    QString fromEnvironment = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!fromEnvironment.isEmpty() && EnsurePrivateFolder(fromEnvironment, TLooseFolder::Refuse))
        return fromEnvironment;
    // In the shared temporary folder anyone may have made this folder first:
    // we make it, or take it only when it is ours alone.
    QString fallback = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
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
                                           Handler handler, TMessageServerLimits limits,
                                           QObject* parent)
    : QObject(parent), FPath(SocketPath(name)), FAllowed(std::move(allowed)),
      FHandler(std::move(handler)), FLimits(limits), FServer(new QLocalServer(this)),
      FWatch(new QTimer(this)) {
    if (FPath.isEmpty())
        return;
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TWindowMessageServer::AcceptConnections);
    // QLocalServer closes its socket when an accept fails (the process has
    // run out of file descriptors, say) and tells nobody; without a look now
    // and then the channel would stay shut for good.
    FWatch->setInterval(FLimits.ListenRetry);
    connect(FWatch, &QTimer::timeout, this, [this] {
        if (!FServer->isListening())
            Listen();
    });
    FWatch->start();
    Listen();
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

void TWindowMessageServer::Listen() {
    // Only the holder of the instance lock creates the server, so a socket
    // file left behind is a crashed instance's.
    QLocalServer::removeServer(FPath);
    FServer->listen(FPath);
}

void TWindowMessageServer::AcceptConnections() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Peers that connect and say nothing must neither use up the file
        // descriptors nor keep a sender out: the oldest makes room.
        while (!FConnections.isEmpty() && FConnections.size() >= FLimits.MaxConnections)
            Close(FConnections.first());
        FConnections.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Close(socket); });
        QTimer::singleShot(FLimits.IdleTimeout, socket, [this, socket] { Close(socket); });
        Receive(socket);
    }
}

void TWindowMessageServer::Receive(QLocalSocket* socket) {
    if (socket->bytesAvailable() < 4)
        return;
    char data[4];
    socket->read(data, 4);
    const quint32 message = qFromLittleEndian<quint32>(data);
    Close(socket); // one message a connection
    if (FAllowed.contains(message) && FHandler)
        FHandler(message);
}

void TWindowMessageServer::Close(QLocalSocket* socket) {
    if (!FConnections.removeOne(socket))
        return; // closed already
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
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
