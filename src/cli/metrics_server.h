#pragma once

// A small HTTP server for Prometheus' scrapes: GET /metrics answers the
// latest exposition; every other path is not found, every other method not
// allowed. One request per connection; a request whose head is larger than
// 8 KiB, or that does not arrive within 10 s, is answered and closed. It
// runs on the thread that owns it, in that thread's event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

class TMetricsServer : public QObject {
public:
    // body: the exposition at the time of a request.
    explicit TMetricsServer(std::function<QByteArray()> body, QObject* parent = nullptr);
    ~TMetricsServer() override;
    TMetricsServer(const TMetricsServer&) = delete;
    TMetricsServer& operator=(const TMetricsServer&) = delete;

    // Listens; false with the reason when the address cannot be had.
    bool Listen(const QHostAddress& address, quint16 port, QString& problem);
    quint16 Port() const;

    static constexpr qsizetype MaxRequestHead = 8192;
    static constexpr int RequestTimeoutMs = 10000;

private:
    void Accept();
    void Read(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& contentType,
                const QByteArray& body, bool withBody = true);

    std::function<QByteArray()> FBody;
    QTcpServer* FServer;
};

// "HOST:PORT" (an IPv6 host in brackets) as --listen takes it; false when it
// is not one.
bool ParseListenAddress(const QString& text, QHostAddress& address, quint16& port);
