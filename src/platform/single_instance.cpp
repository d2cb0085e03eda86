#include "single_instance.h"

#include "runtime_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace Platform {
namespace {

// Where the socket of an instance is reached: its folder, held open, and the
// address that leads to the socket in it.
class TSocketPlace {
public:
    explicit TSocketPlace(const QString& name);
    ~TSocketPlace() {
        if (FFolderFd >= 0)
            ::close(FFolderFd);
    }
    TSocketPlace(const TSocketPlace&) = delete;
    TSocketPlace& operator=(const TSocketPlace&) = delete;

    // Empty when the place can be used.
    QString Problem() const { return FProblem; }
    QString Path() const { return FPath; }
    const QByteArray& FileName() const { return FFileName; }
    int FolderFd() const { return FFolderFd; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&FAddress); }
    static constexpr socklen_t AddressSize = sizeof(sockaddr_un);
    // The folder's descriptor, now the caller's.
    int TakeFolder() { return std::exchange(FFolderFd, -1); }

private:
    QString FProblem;
    QString FPath;
    QByteArray FFileName;
    int FFolderFd = -1;
    sockaddr_un FAddress{};
};

TSocketPlace::TSocketPlace(const QString& name) {
    const QString folder = UserRuntimeDirectory(&FProblem);
    if (folder.isEmpty())
        return;
    const QString fileName = WindowMessageSocketName(name);
    FFileName = QFile::encodeName(fileName);
    FPath = folder + QLatin1Char('/') + fileName;
    FFolderFd = ::open(QFile::encodeName(folder).constData(),
                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (FFolderFd < 0) {
        FProblem = QStringLiteral("The runtime folder %1 cannot be opened: %2.")
                       .arg(folder, qt_error_string(errno));
        return;
    }
    // A socket's address holds a path of at most 107 bytes, and a runtime
    // folder may be longer (the tests keep theirs in the build folder,
    // wherever the checkout is). A longer path is reached through the
    // folder's descriptor, which Linux resolves in /proc to the folder itself.
    QByteArray address = QFile::encodeName(FPath);
    if (size_t(address.size()) >= sizeof FAddress.sun_path)
        address = "/proc/self/fd/" + QByteArray::number(FFolderFd) + '/' + FFileName;
    FAddress.sun_family = AF_UNIX;
    std::memcpy(FAddress.sun_path, address.constData(), size_t(address.size()));
}

bool PeerIsSameUser(int fd) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QString WindowMessageSocketName(const QString& name) {
    // A digest rather than the name itself: instance names are long, and
    // every byte of the address counts.
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("norvel-%1.sock").arg(QLatin1String(digest));
}

TSingleInstanceLock::TSingleInstanceLock(const QString& name) {
    FFd = LockRuntimeFile(name + QStringLiteral(".lock"), &FHeldElsewhere, &FError);
}

TSingleInstanceLock::~TSingleInstanceLock() {
    if (FFd >= 0)
        ::close(FFd); // releases the lock
}

TWindowMessageServer::TWindowMessageServer(const QString& name, QList<quint32> allowed,
                                           Handler handler, TMessageServerLimits limits,
                                           QObject* parent)
    : QObject(parent), FName(name), FAllowed(std::move(allowed)), FHandler(std::move(handler)),
      FLimits(limits), FWatch(new QTimer(this)) {
    // A socket that could not be made is tried again now and then (the
    // runtime folder may be mended meanwhile), and so is accepting when the
    // process ran out of file descriptors: without a look now and then the
    // channel would stay shut for good.
    FWatch->setInterval(FLimits.ListenRetry);
    connect(FWatch, &QTimer::timeout, this, [this] {
        if (!IsListening())
            Listen();
        else if (!FListenNotifier->isEnabled())
            FListenNotifier->setEnabled(true);
    });
    FWatch->start();
    Listen();
}

TWindowMessageServer::~TWindowMessageServer() {
    while (!FConnections.empty())
        Close(FConnections.front().get());
    if (IsListening()) {
        delete FListenNotifier;
        ::close(FListenFd);
        ::unlinkat(FFolderFd, FFileName.constData(), 0);
        ::close(FFolderFd);
    }
}

bool TWindowMessageServer::IsListening() const {
    return FListenFd >= 0;
}

QString TWindowMessageServer::ServerPath() const {
    return IsListening() ? FPath : QString();
}

void TWindowMessageServer::Listen() {
    TSocketPlace place(FName);
    QString problem = place.Problem();
    int fd = -1;
    if (problem.isEmpty()) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            problem = QStringLiteral("No socket can be made: %1.").arg(qt_error_string(errno));
    }
    if (fd >= 0) {
        // Only the holder of the instance lock creates the server, so a socket
        // file left behind is a crashed instance's.
        const char* const file = place.FileName().constData();
        ::unlinkat(place.FolderFd(), file, 0);
        const char* failed = nullptr;
        if (::bind(fd, place.Address(), TSocketPlace::AddressSize) != 0)
            failed = "be bound";
        else if (::fchmodat(place.FolderFd(), file, 0600, 0) != 0)
            failed = "be given mode 0600";
        else if (::listen(fd, SOMAXCONN) != 0)
            failed = "listen";
        if (failed) {
            const int error = errno;
            problem = QStringLiteral("The socket %1 cannot %2: %3.")
                          .arg(place.Path(), QLatin1String(failed), qt_error_string(error));
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        // A retry that fails alike says nothing new.
        if (problem != FError) {
            FError = problem;
            emit ChannelProblem(FError);
        }
        return;
    }
    FError.clear();
    FPath = place.Path();
    FFileName = place.FileName();
    FFolderFd = place.TakeFolder();
    FListenFd = fd;
    FListenNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(FListenNotifier, &QSocketNotifier::activated, this,
            &TWindowMessageServer::AcceptConnections);
}

void TWindowMessageServer::AcceptConnections() {
    for (;;) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of file descriptors or memory, the waiting peer would wake
            // us again at once: accepting rests until the next look.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                FListenNotifier->setEnabled(false);
            return;
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        // Peers that connect and say nothing must neither use up the file
        // descriptors nor keep a sender out: the oldest makes room.
        while (!FConnections.empty() && int(FConnections.size()) >= FLimits.MaxConnections)
            Close(FConnections.front().get());
        auto connection = std::make_unique<TConnection>();
        TConnection* const peer = connection.get();
        peer->Fd = fd;
        peer->Notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        FConnections.push_back(std::move(connection));
        connect(peer->Notifier, &QSocketNotifier::activated, this, [this, peer] { Receive(peer); });
        peer->Idle = new QTimer(peer->Notifier);
        peer->Idle->setSingleShot(true);
        connect(peer->Idle, &QTimer::timeout, this, [this, peer] { Close(peer); });
        peer->Idle->start(FLimits.IdleTimeout);
        Receive(peer);
    }
}

void TWindowMessageServer::Receive(TConnection* connection) {
    char data[4];
    const qsizetype wanted = 4 - connection->Received.size();
    const ssize_t got = ::recv(connection->Fd, data, size_t(wanted), 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (got <= 0) {
        Close(connection); // the peer went, or the connection failed
        return;
    }
    connection->Received.append(data, got);
    if (connection->Received.size() < 4)
        return;
    const quint32 message = qFromLittleEndian<quint32>(connection->Received.constData());
    Close(connection); // one message a connection
    if (FAllowed.contains(message) && FHandler)
        FHandler(message);
}

void TWindowMessageServer::Close(TConnection* connection) {
    const auto open = std::find_if(FConnections.begin(), FConnections.end(),
                                   [connection](const auto& c) { return c.get() == connection; });
    if (open == FConnections.end())
        return; // closed already
    // The notifier or the timer may be the sender of the signal being
    // handled: they go once it has been.
    connection->Notifier->setEnabled(false);
    connection->Notifier->disconnect(this);
    connection->Idle->stop();
    connection->Idle->disconnect(this);
    connection->Notifier->deleteLater();
    ::close(connection->Fd);
    FConnections.erase(open);
}

bool SendWindowMessage(const QString& name, quint32 message, int timeoutMs) {
    const TSocketPlace place(name);
    if (!place.Problem().isEmpty())
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting waits while the server's queue is full, writing while its
    // buffer is: both no longer than the time-out (none at all would be for
    // ever).
    const std::chrono::milliseconds wait(std::max(timeoutMs, 1));
    timeval limit{};
    limit.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    limit.tv_usec = std::chrono::duration_cast<std::chrono::microseconds>(wait % 1000).count();
    char data[4];
    qToLittleEndian<quint32>(message, data);
    const bool sent = ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
                      ::connect(fd, place.Address(), TSocketPlace::AddressSize) == 0 &&
                      ::send(fd, data, sizeof data, MSG_NOSIGNAL) == ssize_t(sizeof data);
    ::close(fd);
    return sent;
}

} // namespace Platform
