// The link checker against a server of the test's own on 127.0.0.1: every kind of answer, the
// limits on requests at once as the server sees them, and Cancel part-way.
#include "linkcheck/LinkChecker.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QtTest>

using namespace quillory;
using test::TestHttpServer;

namespace {

constexpr int Slow = 3000;
constexpr int ShortTimeout = 400;

struct Run {
    std::vector<std::optional<CheckResult>> results;
    int reports = 0;
    bool finished = false;
};

// Checks addresses to the end and gathers the results by position.
Run CheckAll(LinkChecker& checker, const QStringList& addresses, int waitMs = 10000) {
    Run run;
    run.results.resize(static_cast<std::size_t>(addresses.size()));
    QObject context;
    QObject::connect(&checker, &LinkChecker::checked, &context,
                     [&](int index, const CheckResult& result) {
                         run.results[static_cast<std::size_t>(index)] = result;
                         ++run.reports;
                     });
    QObject::connect(&checker, &LinkChecker::finished, &context, [&] { run.finished = true; });
    checker.Start(addresses);
    run.finished = QTest::qWaitFor([&] { return run.finished; }, waitMs);
    return run;
}

} // namespace

class LinkCheckerTest : public QObject {
    Q_OBJECT

    TestHttpServer server;

private slots:
    void initTestCase() {
        QVERIFY(server.Listen());
        server.AddStandardRoutes(Slow);
    }

    void eachKindOfAnswer_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        const QString closed =
            QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::ClosedPort());
        QTest::newRow("ok") << server.Url("ok") << "ok" << 200 << "";
        QTest::newRow("HEAD refused, GET ok") << server.Url("head-refused") << "ok" << 200 << "";
        QTest::newRow("HEAD dropped, GET ok") << server.Url("head-dropped") << "ok" << 200 << "";
        QTest::newRow("301 then 302")
            << server.Url("moved-301") << "redirected" << 200 << server.Url("ok");
        QTest::newRow("fragment kept")
            << server.Url("moved-301#part") << "redirected" << 200 << server.Url("ok#part");
        QTest::newRow("redirect loop")
            << server.Url("loop-a") << "broken" << 302 << "Redirect loop";
        QTest::newRow("too many redirects")
            << server.Url("chain-0") << "broken" << 302 << "Too many redirects (more than 10)";
        QTest::newRow("10 redirects are followed")
            << server.Url("chain-2") << "redirected" << 200 << server.Url("chain-12");
        QTest::newRow("404") << server.Url("missing") << "broken" << 404 << "Not Found";
        QTest::newRow("500") << server.Url("error") << "broken" << 500 << "Internal Server Error";
        QTest::newRow("slower than the timeout")
            << server.Url("slow") << "timeout" << 0 << "No answer within 0.4 seconds";
        QTest::newRow("refused port") << closed << "unreachable" << 0 << "Connection refused";
        QTest::newRow("not an address") << "http://"
                                        << "broken" << 0 << "Not a valid web address";
    }

    void eachKindOfAnswer() {
        QFETCH(QString, address);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        QFETCH(QString, detail);
        LinkChecker checker;
        CheckOptions options;
        // Long enough for a chain of redirects on a busy machine; short for the slow answer.
        options.timeoutMs = address.endsWith("slow") ? ShortTimeout : 5000;
        checker.setOptions(options);
        const Run run = CheckAll(checker, {address});
        QVERIFY(run.finished);
        QCOMPARE(run.reports, 1);
        const CheckResult& result = *run.results[0];
        QCOMPARE(QString::fromLatin1(OutcomeName(result.outcome)), outcome);
        QCOMPARE(result.status, status);
        QCOMPARE(result.Detail(), detail);
        QVERIFY(!checker.IsRunning());
    }

    void headFirstThenGetOnlyWhereRefused() {
        const int before = static_cast<int>(server.requests().size());
        LinkChecker checker;
        CheckAll(checker, {server.Url("ok"), server.Url("head-refused")});
        QStringList asked = server.requests().mid(before);
        asked.sort();
        QCOMPARE(asked, (QStringList{"GET head-refused", "HEAD head-refused", "HEAD ok"}));
        QCOMPARE(server.lastUserAgent(), QByteArray("Mozilla/5.0 (compatible; Quillory/1.0)"));
    }

    // Ten slow addresses on one host: never more than two requests open there at once; with
    // the host's limit lifted, never more than the limit in all.
    void limitsOnRequestsAtOnce_data() {
        QTest::addColumn<int>("perHost");
        QTest::addColumn<int>("inAll");
        QTest::addColumn<int>("expected");
        QTest::newRow("per host") << 2 << 8 << 2;
        QTest::newRow("in all") << 20 << 3 << 3;
    }

    void limitsOnRequestsAtOnce() {
        QFETCH(int, perHost);
        QFETCH(int, inAll);
        QFETCH(int, expected);
        TestHttpServer busy;
        QVERIFY(busy.Listen());
        QStringList addresses;
        for (int i = 0; i < 10; ++i) {
            busy.SetRoute(QString::number(i), TestHttpServer::Slow(150));
            addresses << busy.Url(QString::number(i));
        }
        LinkChecker checker;
        CheckOptions options;
        options.maxInFlight = inAll;
        options.maxPerHost = perHost;
        checker.setOptions(options);
        const Run run = CheckAll(checker, addresses);
        QVERIFY(run.finished);
        QCOMPARE(busy.maxOpen(), expected);
        for (const auto& result : run.results)
            QCOMPARE(result->outcome, CheckOutcome::Ok);
    }

    // A server whose certificate nobody vouches for: the check reports it, and never goes on
    // to ask the server anything.
    void untrustedCertificateIsUnreachable() {
        QFile certificate(QUILLORY_TEST_TLS_DIR "untrusted.crt");
        QFile key(QUILLORY_TEST_TLS_DIR "untrusted.key");
        QVERIFY(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&certificate));
        tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        QSslServer secure;
        secure.setSslConfiguration(tls);
        QVERIFY(secure.listen(QHostAddress::LocalHost, 0));
        int requests = 0;
        QObject::connect(&secure, &QSslServer::pendingConnectionAvailable, [&] {
            while (QTcpSocket* socket = secure.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, [&requests] { ++requests; });
        });

        LinkChecker checker;
        const Run run =
            CheckAll(checker, {QStringLiteral("https://127.0.0.1:%1/ok").arg(secure.serverPort())});
        QVERIFY(run.finished);
        QCOMPARE(run.results[0]->outcome, CheckOutcome::Unreachable);
        QCOMPARE(run.results[0]->status, 0);
        QVERIFY2(run.results[0]->error.contains("self-signed", Qt::CaseInsensitive),
                 qPrintable(run.results[0]->error));
        QCOMPARE(requests, 0);
    }

    void anAddressTwiceGetsOneResultEach() {
        LinkChecker checker;
        const Run run = CheckAll(checker, {server.Url("missing"), server.Url("ok")});
        QCOMPARE(run.reports, 2);
        QCOMPARE(run.results[0]->status, 404);
        QCOMPARE(run.results[1]->status, 200);
    }

    void emptyListFinishesAtOnce() {
        LinkChecker checker;
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.Start({});
        QCOMPARE(finished.count(), 1);
        QVERIFY(!checker.IsRunning());
    }

    // Cancel with some addresses answered and others open: nothing stays open on either side,
    // and nothing more is reported, however long one waits.
    void cancelPartWay() {
        TestHttpServer part;
        QVERIFY(part.Listen());
        part.AddStandardRoutes(Slow);
        LinkChecker checker;
        QStringList addresses{part.Url("ok"), part.Url("missing")};
        for (int i = 0; i < 6; ++i)
            addresses << part.Url("slow") + "?" + QString::number(i);
        int reports = 0;
        QObject::connect(&checker, &LinkChecker::checked, [&] { ++reports; });
        QSignalSpy finished(&checker, &LinkChecker::finished);
        checker.Start(addresses);
        QTRY_COMPARE(reports, 2);
        QTRY_COMPARE(part.open(), 2);
        checker.Cancel();
        QVERIFY(!checker.IsRunning());
        QCOMPARE(checker.InFlight(), 0);
        QTRY_COMPARE(part.connections(), 0);
        QTest::qWait(300);
        QCOMPARE(reports, 2);
        QCOMPARE(finished.count(), 0);
        // A new run after a cancel starts afresh.
        const Run again = CheckAll(checker, {part.Url("ok")});
        QCOMPARE(again.results[0]->outcome, CheckOutcome::Ok);
    }
};

QTEST_GUILESS_MAIN(LinkCheckerTest)
#include "LinkCheckerTest.moc"
