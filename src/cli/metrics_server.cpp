/*
 * Answers one HTTP request per connection from the owning thread's event loop. Accept wires up
 * each new socket, Read gathers the request head over as many readyRead signals as it takes, and
 * Answer writes the one response and closes. What must last between signals sits on the socket
 * itself, in the properties "head" and "answered", so it goes when the socket is deleted.
 * ParseListenAddress stands apart and shares no state with the server.
 */
#include "metrics_server.h"

#include "cli/link_metrics.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

TMetricsServer::TMetricsServer(std::function<QByteArray()> body, QObject* parent)
    : QObject(parent), FBody(std::move(body)), FServer(new QTcpServer(this)) {
    connect(FServer, &QTcpServer::pendingConnectionAvailable, this, &TMetricsServer::Accept);
}

TMetricsServer::~TMetricsServer() = default;

bool TMetricsServer::Listen(const QHostAddress& address, quint16 port, QString& problem) {
    if (FServer->listen(address, port))
        return true;
    problem = FServer->errorString();
    return false;
}

quint16 TMetricsServer::Port() const {
    return FServer->serverPort();
}

void TMetricsServer::Accept() {
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        // A client that never finishes its request does not keep the
        // connection.
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that came before the connect above raise no new readyRead, so they are read here.
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void TMetricsServer::Read(QTcpSocket* socket) {
    if (socket->property("answered").toBool())
        return;
    // The head so far is kept on the socket until its blank line arrives.
    QByteArray head = socket->property("head").toByteArray();
    // Asks for one byte past the limit to tell a full head from one too large: with 8000 bytes
    // held, at most 193 are read, and a total of 8193 gets the 431.
    head += socket->read(MaxRequestHead + 1 - head.size());
    if (head.size() > MaxRequestHead) {
        Answer(socket, "431 Request Header Fields Too Large", "text/plain; charset=utf-8",
               "request head too large\n");
        return;
    }
    if (!head.contains("\r\n\r\n") && !head.contains("\n\n")) {
        socket->setProperty("head", head);
        return;
    }
    const QByteArray requestLine = head.left(head.indexOf('\n')).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
        Answer(socket, "400 Bad Request", "text/plain; charset=utf-8", "bad request\n");
        return;
    }
    const QByteArray& method = parts[0];
    QByteArray path = parts[1];
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    if (method != "GET" && method != "HEAD") {
        Answer(socket, "405 Method Not Allowed", "text/plain; charset=utf-8",
               "only GET and HEAD\n");
        return;
    }
    if (path != "/metrics") {
        Answer(socket, "404 Not Found", "text/plain; charset=utf-8",
               "not found; the metrics are at /metrics\n", method == "GET");
        return;
    }
    // HEAD builds the body too, because its Content-Length must be the one GET would send.
    Answer(socket, "200 OK", MetricsContentType, FBody(), method == "GET");
}

void TMetricsServer::Answer(QTcpSocket* socket, const QByteArray& status,
                            const QByteArray& contentType, const QByteArray& body, bool withBody) {
    // Set before the response goes out: Read then ignores whatever the client still sends, so no
    // second response is written.
    socket->setProperty("answered", true);
    socket->setProperty("head", QVariant());
    QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n";
    if (status.startsWith("405"))
        response += "Allow: GET, HEAD\r\n";
    response += "\r\n";
    if (withBody)
        response += body;
    socket->write(response);
    // Closes only once the pending response is written, where abort() would drop it.
    socket->disconnectFromHost();
}

bool ParseListenAddress(const QString& text, QHostAddress& address, quint16& port) {
    // The last colon parts host and port: "[::1]:9876" gives "[::1]" and "9876". A missing colon
    // or an empty host is refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false; // an IPv6 address needs its brackets
    bool ok = false;
    // An empty or non-numeric port fails here; 0 passes, and listening on it lets the system
    // choose the port, which Port() then tells.
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535)
        return false;
    // setAddress reads numeric addresses only and looks up no names, so this one name is replaced
    // by hand.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (!address.setAddress(host))
        return false;
    port = quint16(number);
    return true;
}
