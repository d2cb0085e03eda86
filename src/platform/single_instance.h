#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace Platform {

// A per-user lock that marks the one running instance of the program. The
// kernel holds it (flock on a file in the user's private runtime folder, see
// runtime_folder.h), so a crashed instance leaves nothing stale behind.
class TSingleInstanceLock {
public:
    explicit TSingleInstanceLock(const QString& name);
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // False when another instance holds the lock, or when no lock could be made.
    bool Acquired() const { return FFd >= 0; }
    // True only when another instance holds the lock.
    bool HeldByAnotherInstance() const { return FHeldElsewhere; }
    // Why no lock could be made: names the file or folder and what is wrong.
    // Empty when the lock was acquired or another instance holds it.
    QString ErrorString() const { return FError; }

private:
    int FFd = -1;
    bool FHeldElsewhere = false;
    QString FError;
};

// How the message channel keeps itself usable when peers connect and say
// nothing, or connect faster than they go.
struct TMessageServerLimits {
    // Connections open at once; a new one closes the oldest.
    int MaxConnections = 16;
    // A connection that has not said its message by then is closed.
    std::chrono::milliseconds IdleTimeout{2000};
    // How soon a server that lost its socket listens again.
    std::chrono::milliseconds ListenRetry{1000};
};

// The file name of the message socket of the instance `name` in the user's
// runtime folder: short, so that the socket's address fits in most folders.
QString WindowMessageSocketName(const QString& name);

// Window messages from other processes of the same user, received on a local
// socket in the user's runtime folder. A peer of another user is refused, and
// only the messages in the allowed list are passed on. A connection carries
// one message: four bytes, little-endian. A socket that cannot be made is
// tried again now and then; why it cannot is told by ErrorString() and, each
// time the reason changes, by ChannelProblem().
class TWindowMessageServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(quint32 message)>;

    TWindowMessageServer(const QString& name, QList<quint32> allowed, Handler handler,
                         TMessageServerLimits limits = {}, QObject* parent = nullptr);
    ~TWindowMessageServer() override;

    bool IsListening() const;
    // The socket's path in the runtime folder, however long; empty while the
    // server does not listen.
    QString ServerPath() const;
    // Why the server does not listen: names the socket or folder and what
    // failed. Empty while it listens.
    QString ErrorString() const { return FError; }

signals:
    void ChannelProblem(const QString& reason);

private:
    struct TConnection {
        int Fd = -1;
        QSocketNotifier* Notifier = nullptr;
        QTimer* Idle = nullptr; // the notifier's child
        QByteArray Received;
    };

    void Listen();
    void AcceptConnections();
    void Receive(TConnection* connection);
    void Close(TConnection* connection);

    QString FName;
    QString FPath;
    QByteArray FFileName;
    int FFolderFd = -1; // the listening socket's folder
    QString FError;
    QList<quint32> FAllowed;
    Handler FHandler;
    TMessageServerLimits FLimits;
    int FListenFd = -1;
    QSocketNotifier* FListenNotifier = nullptr;
    QTimer* FWatch;
    std::list<std::unique_ptr<TConnection>> FConnections; // the oldest first
};

// Sends a window message to the running instance; true when it was delivered.
// Like the server, it reaches a socket in a folder of any length.
bool SendWindowMessage(const QString& name, quint32 message, int timeoutMs = 2000);

} // namespace Platform
