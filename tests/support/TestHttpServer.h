#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace quillory::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers as its route says, and
// connections are kept open for further requests. It counts what it was asked, the connections
// it was given and how many requests it held open at once (from a request's arrival until its
// answer is written whole or its connection is closed), so that tests see what a client did
// from the server's side.
class TestHttpServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray location;   // the Location header, for redirects
        int delayMs = 0;       // the answer waits this long
        int headStatus = 0;    // a HEAD request gets this status instead, when not 0
        bool dropHead = false; // a HEAD request gets the connection closed, no answer
        QList<QPair<QByteArray, QByteArray>> headers; // more headers of the answer
        // A GET's answer has a body this long, written a piece every 20 ms.
        int slowBodyBytes = 0;
        // The first `busyTimes` requests get `busyStatus` with this Retry-After instead.
        int busyTimes = 0;
        int busyStatus = 429;
        QByteArray retryAfter;
        // A request whose User-Agent does not name Mozilla gets this status instead, when not 0.
        int robotStatus = 0;
        // The answer's head never ends: header lines, or interim answers, without a pause
        // (`fast`) or one every 5 ms.
        enum class Endless { No, HeaderLines, Continues } endless = Endless::No;
        bool fast = true;
        // A GET's answer has this body, when not empty, instead of a line naming its status.
        QByteArray body;
        // The Content-Type header; none when empty.
        QByteArray contentType = "text/html";
    };
    // A page of HTML with this body, with a Content-Type of its own when not empty.
    static Route Page(QByteArray body, QByteArray contentType = "text/html") {
        Route route;
        route.body = std::move(body);
        route.contentType = std::move(contentType);
        return route;
    }
    static Route Status(int status, QByteArray location = {}) {
        Route route;
        route.status = status;
        route.location = std::move(location);
        return route;
    }
    static Route Slow(int delayMs) {
        Route route;
        route.delayMs = delayMs;
        return route;
    }

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Listens on a free port of 127.0.0.1.
    bool Listen();
    quint16 port() const;
    // http://127.0.0.1:PORT/PATH
    QString Url(const QString& path) const;
    void SetRoute(const QString& path, const Route& route) { routes_[path] = route; }
    // The routes the link-check tests share: /ok, /head-refused, /head-dropped, /moved-301 (301
    // to /moved-302, 302 to /ok), /loop-a and /loop-b, /chain-0 (12 redirects), /missing (404),
    // /error (500), /slow (answers after slowMs).
    void AddStandardRoutes(int slowMs);

    // Requests received, as "METHOD PATH".
    const QStringList& requests() const { return requests_; }
    QByteArray lastUserAgent() const { return userAgent_; }
    // The most requests held open at once so far, and now.
    int maxOpen() const { return maxOpen_; }
    int open() const { return open_; }
    int connections() const { return static_cast<int>(sockets_.size()); }
    // Connections accepted so far.
    int connectionsMade() const { return connectionsMade_; }

    // A port of 127.0.0.1 on which nothing listens.
    static quint16 ClosedPort();

private:
    void Read(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& method, const QString& path,
                const QByteArray& userAgent, const Route& route);
    // The request on socket is answered: the connection takes the next one.
    void Answered(QTcpSocket* socket);
    // Writes `pieces` more of what `make` gives, one every `ms`, while the request stays open.
    void Stream(QTcpSocket* socket, int ms, int pieces, std::function<QByteArray()> make);

    QTcpServer* server_;
    QHash<QString, Route> routes_;
    QHash<QTcpSocket*, QByteArray> sockets_; // connection -> what it sent so far
    QHash<QTcpSocket*, bool> waiting_;       // connection -> a request awaits its answer
    QHash<QString, int> served_;             // path -> requests answered
    QStringList requests_;
    QByteArray userAgent_;
    int open_ = 0;
    int maxOpen_ = 0;
    int connectionsMade_ = 0;
};

} // namespace quillory::test
