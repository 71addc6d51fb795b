#include "TestHttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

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
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            sockets_.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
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
    SetRoute("moved-301", Status(301, "/moved-302"));
    SetRoute("moved-302", Status(302, Url("ok").toUtf8()));
    SetRoute("loop-a", Status(302, "loop-b"));
    SetRoute("loop-b", Status(302, "loop-a"));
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
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpServer::Read(QTcpSocket* socket) {
    QByteArray& buffer = sockets_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0 || waiting_.value(socket))
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    const QByteArray method = words.value(0);
    QString path = QString::fromUtf8(words.value(1));
    if (path.startsWith('/'))
        path.remove(0, 1);
    path = path.section('?', 0, 0);
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:"))
            userAgent_ = line.mid(11).trimmed();
    requests_ << QString::fromUtf8(method) + ' ' + path;

    const Route route = routes_.value(path, Status(404));
    waiting_[socket] = true;
    maxOpen_ = std::max(maxOpen_, ++open_);
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(route.delayMs, this, [this, alive, method, route] {
        if (alive && waiting_.value(alive.data()))
            Answer(alive.data(), method, route);
    });
}

void TestHttpServer::Answer(QTcpSocket* socket, const QByteArray& method, const Route& route) {
    waiting_[socket] = false;
    --open_;
    const bool head = method == "HEAD";
    if (head && route.dropHead) {
        socket->disconnectFromHost();
        return;
    }
    const int status = head && route.headStatus ? route.headStatus : route.status;
    const QByteArray body = "<html><body>" + QByteArray::number(status) + "</body></html>\n";
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    if (!route.location.isEmpty())
        answer += "Location: " + route.location + "\r\n";
    answer += "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
              "\r\nConnection: close\r\n\r\n";
    if (!head)
        answer += body;
    socket->write(answer);
    socket->disconnectFromHost();
}

} // namespace quillory::test
