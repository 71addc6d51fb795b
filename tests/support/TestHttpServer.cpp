/*
 * Answers HTTP requests from a table of routes, driven wholly by the event loop of its thread.
 * Read gathers a connection's bytes until a request head is complete, then a timer holds the
 * request for the route's delay and hands it to Answer. Answer writes the reply at once or has
 * Stream write it in timed pieces, and Answered then frees the connection for its next request.
 * The waiting_ entry of a connection ties these steps together: it is true while a request is
 * open, and open_ counts those entries.
 */
#include "TestHttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace quillory::test {

namespace {

QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 403:
        return "Forbidden";
    case 405:
        return "Method Not Allowed";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several pending connections, so the queue is
        // emptied.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            ++connectionsMade_;
            sockets_.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // A client that leaves in mid-request ends it. Taking the entry also stops a
                // pending timer from answering, since the socket itself lives on until deleteLater
                // takes effect.
                if (waiting_.take(socket))
                    --open_;
                sockets_.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::Listen() {
    // Port 0 lets the system pick a free port, which port() then reports.
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const {
    return server_->serverPort();
}

QString TestHttpServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path);
}

void TestHttpServer::AddStandardRoutes(int slowMs) {
    SetRoute("ok", {});
    Route headRefused;
    headRefused.headStatus = 405;
    SetRoute("head-refused", headRefused);
    Route headDropped;
    headDropped.dropHead = true;
    SetRoute("head-dropped", headDropped);
    // The redirects use three forms of Location: an absolute path here, a full address next, and a
    // relative name in the loops and the chain.
    SetRoute("moved-301", Status(301, "/moved-302"));
    // Url needs the real port, so Listen must have succeeded before these routes are added.
    SetRoute("moved-302", Status(302, Url("ok").toUtf8()));
    SetRoute("loop-a", Status(302, "loop-b"));
    SetRoute("loop-b", Status(302, "loop-a"));
    // chain-0 to chain-11 each redirect one further, so chain-0 reaches chain-12 after 12
    // redirects.
    for (int i = 0; i < 12; ++i)
        SetRoute(QStringLiteral("chain-%1").arg(i),
                 Status(302, QStringLiteral("chain-%1").arg(i + 1).toUtf8()));
    SetRoute("chain-12", {});
    SetRoute("missing", Status(404));
    SetRoute("error", Status(500));
    SetRoute("slow", Slow(slowMs));
}

quint16 TestHttpServer::ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close, after which the port is no longer known.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpServer::Read(QTcpSocket* socket) {
    QByteArray& buffer = sockets_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // While a request is open, further bytes only pile up in the buffer; Answered comes back for
    // them.
    if (end < 0 || waiting_.value(socket))
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // Drops the head and its blank line but keeps what follows, which may be the start of the next
    // request.
    buffer.remove(0, end + 4);
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    const QByteArray method = words.value(0);
    QString path = QString::fromUtf8(words.value(1));
    if (path.startsWith('/'))
        path.remove(0, 1);
    // Routes are found without the leading slash and the query: "/ok?x=1" becomes "ok".
    path = path.section('?', 0, 0);
    QByteArray userAgent;
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:"))
            userAgent = line.mid(11).trimmed();
    userAgent_ = userAgent;
    requests_ << QString::fromUtf8(method) + ' ' + path;

    // The route is copied on arrival, so a SetRoute during the delay does not change this answer.
    // An unknown path gets 404.
    const Route route = routes_.value(path, Status(404));
    waiting_[socket] = true;
    maxOpen_ = std::max(maxOpen_, ++open_);
    QPointer<QTcpSocket> alive(socket);
    // The user agent travels with the request because userAgent_ may be overwritten by another
    // connection during the delay.
    QTimer::singleShot(route.delayMs, this, [this, alive, method, path, userAgent, route] {
        if (alive && waiting_.value(alive.data()))
            Answer(alive.data(), method, path, userAgent, route);
    });
}

void TestHttpServer::Answered(QTcpSocket* socket) {
    if (!waiting_.value(socket))
        return;
    waiting_[socket] = false;
    --open_;
    // Bytes already taken from the socket raise no new readyRead, so a request sent early has to
    // be picked up from here.
    if (!sockets_.value(socket).isEmpty())
        QMetaObject::invokeMethod(this, [this, alive = QPointer<QTcpSocket>(socket)] {
            if (alive)
                Read(alive.data());
        });
}

void TestHttpServer::Stream(QTcpSocket* socket, int ms, int pieces,
                            std::function<QByteArray()> make) {
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(ms, this, [this, alive, ms, pieces, make] {
        if (!alive || !waiting_.value(alive.data()))
            return; // the client closed the connection
        // make runs before it is copied into the next timer, so a counter inside it carries on
        // from piece to piece.
        alive->write(make());
        if (pieces > 1)
            Stream(alive.data(), ms, pieces - 1, make);
        else
            Answered(alive.data());
    });
}

void TestHttpServer::Answer(QTcpSocket* socket, const QByteArray& method, const QString& path,
                            const QByteArray& userAgent, const Route& route) {
    const bool head = method == "HEAD";
    if (head && route.dropHead) {
        // Counts the request off before the connection closes, so that the disconnected handler
        // does not count it off again.
        Answered(socket);
        socket->disconnectFromHost();
        return;
    }
    if (route.endless != Route::Endless::No) {
        const bool lines = route.endless == Route::Endless::HeaderLines;
        socket->write(lines ? "HTTP/1.1 200 OK\r\n" : "");
        int n = 0;
        // Never answered: the request stays open until the client lets go.
        Stream(socket, route.fast ? 0 : 5, std::numeric_limits<int>::max(),
               [lines, fast = route.fast, n]() mutable {
                   QByteArray piece;
                   // A fast route sends 64 lines per turn of the event loop, a slow one a single
                   // line every 5 ms. The counter gives each header line a name of its own.
                   for (int i = 0; i < (fast ? 64 : 1); ++i, ++n)
                       piece += lines ? "X-Filler-" + QByteArray::number(n) + ": more\r\n"
                                      : QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
                   return piece;
               });
        return;
    }
    int status = head && route.headStatus ? route.headStatus : route.status;
    QList<QPair<QByteArray, QByteArray>> headers = route.headers;
    // Later cases win: robotStatus replaces headStatus, and busyStatus replaces both.
    if (route.robotStatus && !userAgent.contains("Mozilla"))
        status = route.robotStatus;
    // HEAD and GET share the count for a path. With busyTimes 2 the counts 0 and 1 get busyStatus,
    // and the third request gets the usual answer.
    if (served_[path]++ < route.busyTimes) {
        status = route.busyStatus;
        if (!route.retryAfter.isEmpty())
            headers.append({"Retry-After", route.retryAfter});
    }
    // An answer whose status was replaced gets the short status page, not the route's own body.
    const bool slowBody = !head && route.slowBodyBytes > 0 && status == route.status;
    const QByteArray body = !route.body.isEmpty() && status == route.status
                                ? route.body
                                : "<html><body>" + QByteArray::number(status) + "</body></html>\n";
    const qsizetype length = slowBody ? route.slowBodyBytes : body.size();
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    if (!route.location.isEmpty())
        answer += "Location: " + route.location + "\r\n";
    for (const auto& [name, value] : headers)
        answer += name + ": " + value + "\r\n";
    if (!route.contentType.isEmpty())
        answer += "Content-Type: " + route.contentType + "\r\n";
    // The length tells the client where the answer ends, as the connection stays open. A HEAD
    // answer states it too, though no body follows.
    answer += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    if (slowBody) {
        socket->write(answer);
        constexpr int Piece = 1024;
        // Rounds up to whole pieces: 3072 bytes make 3 pieces, the last about 60 ms after the
        // head. Stream calls Answered after it, so the request counts as open until then.
        Stream(socket, 20, static_cast<int>((length + Piece - 1) / Piece),
               [] { return QByteArray(Piece, 'x'); });
        return;
    }
    if (!head)
        answer += body;
    socket->write(answer);
    Answered(socket);
}

} // namespace quillory::test
