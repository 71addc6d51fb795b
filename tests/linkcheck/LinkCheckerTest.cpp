// The link checker against a server of the test's own on 127.0.0.1: every kind of answer, the
// limits on requests at once as the server sees them, and Cancel part-way.
#include "linkcheck/LinkChecker.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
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
        for (const int status : {403, 404, 500}) {
            TestHttpServer::Route headError;
            headError.headStatus = status;
            server.SetRoute(QStringLiteral("head-%1").arg(status), headError);
        }
        TestHttpServer::Route robots;
        robots.robotStatus = 403;
        server.SetRoute("robots-refused", robots);
        TestHttpServer::Route challenge = TestHttpServer::Status(403);
        challenge.headers = {{"cf-mitigated", "challenge"}, {"Server", "nginx"}};
        server.SetRoute("challenge", challenge);
        TestHttpServer::Route wall = TestHttpServer::Status(503);
        wall.headers = {{"Server", "test"}, {"Server", "cloudflare"}}; // sent twice
        server.SetRoute("wall", wall);
        server.SetRoute("forbidden", TestHttpServer::Status(403));
        server.SetRoute("moved-to-missing", TestHttpServer::Status(301, "/missing"));
        server.SetRoute("dir", TestHttpServer::Status(301, "/dir/"));
        server.SetRoute("dir/", {});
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
        // Servers that answer HEAD with an error where GET gives the page.
        QTest::newRow("HEAD 403, GET ok") << server.Url("head-403") << "ok" << 200 << "";
        QTest::newRow("HEAD 404, GET ok") << server.Url("head-404") << "ok" << 200 << "";
        QTest::newRow("HEAD 500, GET ok") << server.Url("head-500") << "ok" << 200 << "";
        QTest::newRow("403 to robots only") << server.Url("robots-refused") << "ok" << 200 << "";
        QTest::newRow("403 without a wall")
            << server.Url("forbidden") << "broken" << 403 << "Forbidden";
        QTest::newRow("bot wall challenge")
            << server.Url("challenge") << "blocked" << 403 << "Forbidden";
        QTest::newRow("503 from cloudflare")
            << server.Url("wall") << "blocked" << 503 << "Service Unavailable";
        QTest::newRow("chain ending in 404") << server.Url("moved-to-missing") << "broken" << 404
                                             << "Not Found at " + server.Url("missing");
        QTest::newRow("trailing slash")
            << server.Url("dir") << "redirected" << 200 << server.Url("dir/");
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
        // Of the moves here, only the trailing slash is one of form.
        QCOMPARE(result.trivial, address.endsWith("/dir"));
        QVERIFY(!checker.IsRunning());
    }

    void headFirstThenGetOnlyWhereRefused() {
        const int before = static_cast<int>(server.requests().size());
        LinkChecker checker;
        CheckAll(checker, {server.Url("ok"), server.Url("head-refused")});
        QStringList asked = server.requests().mid(before);
        asked.sort();
        QCOMPARE(asked, (QStringList{"GET head-refused", "HEAD head-refused", "HEAD ok"}));
        // The User-Agent is one that servers which turn robots away still serve.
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

    // One host full of moved links, with a slow address, a refused HEAD, a gone page and a
    // chain of redirects among them: an address's time is that of its own requests, its next
    // request goes ahead of addresses not yet started, so none times out however long the
    // queue; the server never holds more than two requests at once, and connections are reused.
    void aHostFullOfMovedLinks() {
        TestHttpServer host;
        QVERIFY(host.Listen());
        host.AddStandardRoutes(500);
        QStringList addresses;
        std::vector<CheckOutcome> expected;
        const auto add = [&](const QString& path, TestHttpServer::Route route,
                             CheckOutcome outcome) {
            route.delayMs = std::max(route.delayMs, 40);
            host.SetRoute(path, route);
            addresses << host.Url(path);
            expected.push_back(outcome);
        };
        for (int i = 0; i < 40; ++i) {
            add(QStringLiteral("moved-%1").arg(i),
                TestHttpServer::Status(301, QStringLiteral("/new-%1").arg(i).toUtf8()),
                CheckOutcome::Redirected);
            host.SetRoute(QStringLiteral("new-%1").arg(i), TestHttpServer::Slow(40));
        }
        for (int i = 0; i < 10; ++i) {
            add(QStringLiteral("fine-%1").arg(i), {}, CheckOutcome::Ok);
            add(QStringLiteral("gone-%1").arg(i), TestHttpServer::Status(404),
                CheckOutcome::Broken);
        }
        addresses << host.Url("slow") << host.Url("head-refused") << host.Url("moved-301");
        expected.insert(expected.end(),
                        {CheckOutcome::Ok, CheckOutcome::Ok, CheckOutcome::Redirected});

        LinkChecker checker;
        CheckOptions options;
        options.timeoutMs = 1000;
        checker.setOptions(options);
        const Run run = CheckAll(checker, addresses, 30000);
        QVERIFY(run.finished);
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(run.results[i]->outcome == expected[i],
                     qPrintable(addresses[static_cast<qsizetype>(i)] + ": " +
                                run.results[i]->Describe()));
        QCOMPARE(host.maxOpen(), 2);
        QVERIFY2(host.connectionsMade() * 4 < host.requests().size(),
                 qPrintable(QStringLiteral("%1 connections for %2 requests")
                                .arg(host.connectionsMade())
                                .arg(host.requests().size())));
    }

    // An address given up on has its connection closed at once: the server is not left working
    // for nobody.
    void abandonedRequestClosesItsConnection() {
        TestHttpServer host;
        QVERIFY(host.Listen());
        host.SetRoute("slow", TestHttpServer::Slow(5000));
        LinkChecker checker;
        CheckOptions options;
        options.timeoutMs = 300;
        checker.setOptions(options);
        QElapsedTimer clock;
        clock.start();
        const Run run = CheckAll(checker, {host.Url("slow")});
        QCOMPARE(run.results[0]->outcome, CheckOutcome::Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(host.open(), 0, 500);
        QTRY_COMPARE_WITH_TIMEOUT(host.connections(), 0, 500);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(host.requests(), QStringList{"HEAD slow"});
    }

    // A server whose answer's head never ends is cut at the size limit, or at the time limit
    // when it trickles; either way a quick address elsewhere is answered at once.
    void endlessHeadsHoldUpNobody_data() {
        QTest::addColumn<int>("endless");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<CheckOutcome>("outcome");
        using Endless = TestHttpServer::Route::Endless;
        QTest::newRow("header lines") << int(Endless::HeaderLines) << true << CheckOutcome::Broken;
        QTest::newRow("interim answers") << int(Endless::Continues) << true << CheckOutcome::Broken;
        QTest::newRow("trickling interim answers")
            << int(Endless::Continues) << false << CheckOutcome::Timeout;
    }

    void endlessHeadsHoldUpNobody() {
        QFETCH(int, endless);
        QFETCH(bool, fast);
        QFETCH(CheckOutcome, outcome);
        TestHttpServer hostile;
        QVERIFY(hostile.Listen());
        TestHttpServer::Route route;
        route.endless = static_cast<TestHttpServer::Route::Endless>(endless);
        route.fast = fast;
        hostile.SetRoute("endless", route);

        LinkChecker checker;
        CheckOptions options;
        options.timeoutMs = 1500;
        checker.setOptions(options);
        QElapsedTimer clock;
        clock.start();
        qint64 quick = -1;
        QObject::connect(&checker, &LinkChecker::checked, [&](int index) {
            if (index == 1)
                quick = clock.elapsed();
        });
        const Run run = CheckAll(checker, {hostile.Url("endless"), server.Url("ok")});
        QVERIFY(run.finished);
        QCOMPARE(run.results[0]->outcome, outcome);
        QCOMPARE(run.results[1]->outcome, CheckOutcome::Ok);
        QVERIFY2(quick >= 0 && quick < 1000, qPrintable(QString::number(quick)));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(hostile.open(), 0, 500);
    }

    // HEAD refused and GET answered with a long, slow page: each GET ends as soon as its head is
    // in, and its slot is given back only once its connection is closed, so the server never
    // sees more than two at once.
    void getForStatusEndsAtItsHead() {
        TestHttpServer host;
        QVERIFY(host.Listen());
        TestHttpServer::Route big;
        big.headStatus = 405;
        big.slowBodyBytes = 100 << 10; // 100 pieces, 2 seconds
        QStringList addresses;
        for (int i = 0; i < 6; ++i) {
            host.SetRoute(QStringLiteral("big-%1").arg(i), big);
            addresses << host.Url(QStringLiteral("big-%1").arg(i));
        }
        LinkChecker checker;
        QElapsedTimer clock;
        clock.start();
        const Run run = CheckAll(checker, addresses);
        QVERIFY(run.finished);
        for (const auto& result : run.results)
            QCOMPARE(result->outcome, CheckOutcome::Ok);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(host.maxOpen(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(host.open(), 0, 500);
    }

    // A host that asks for a pause gets it: nothing is asked of it meanwhile, and the address
    // is asked again once, ahead of those waiting. A rate limit that persists is "blocked".
    void retryAfter_data() {
        QTest::addColumn<int>("busyStatus");
        QTest::addColumn<int>("busyTimes");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<CheckOutcome>("outcome");
        QTest::newRow("429, then fine") << 429 << 1 << QByteArray("1") << CheckOutcome::Ok;
        QTest::newRow("503, then fine") << 503 << 1 << QByteArray("1") << CheckOutcome::Ok;
        QTest::newRow("429 that persists") << 429 << 9 << QByteArray("1") << CheckOutcome::Blocked;
        QTest::newRow("429 without a wait") << 429 << 9 << QByteArray() << CheckOutcome::Blocked;
        QTest::newRow("503 that persists") << 503 << 9 << QByteArray("1") << CheckOutcome::Broken;
        QTest::newRow("a long wait cut to the limit")
            << 429 << 1 << QByteArray("3600") << CheckOutcome::Ok;
        QTest::newRow("a wait given as a date")
            << 429 << 1 << QByteArray("Fri, 31 Dec 2100 23:59:59 GMT") << CheckOutcome::Ok;
    }

    void retryAfter() {
        QFETCH(int, busyStatus);
        QFETCH(int, busyTimes);
        QFETCH(QByteArray, retryAfter);
        QFETCH(CheckOutcome, outcome);
        TestHttpServer host;
        QVERIFY(host.Listen());
        TestHttpServer::Route busy;
        busy.busyStatus = busyStatus;
        busy.busyTimes = busyTimes;
        busy.retryAfter = retryAfter;
        host.SetRoute("busy", busy);
        host.SetRoute("ok", {});

        LinkChecker checker;
        CheckOptions options;
        options.maxPerHost = 1;
        options.timeoutMs = 800; // the wait is not the address's time
        options.maxRetryWaitMs = 1000;
        checker.setOptions(options);
        QElapsedTimer clock;
        clock.start();
        const Run run = CheckAll(checker, {host.Url("busy"), host.Url("ok")});
        QVERIFY(run.finished);
        QCOMPARE(run.results[0]->outcome, outcome);
        QCOMPARE(run.results[1]->outcome, CheckOutcome::Ok);
        QCOMPARE(host.requests(), (QStringList{"HEAD busy", "GET busy", "HEAD ok"}));
        if (!retryAfter.isEmpty())
            QVERIFY2(clock.elapsed() >= 950 && clock.elapsed() < 3000,
                     qPrintable(QString::number(clock.elapsed())));
    }

    // A host still rate-limiting after the wait it asked for gets no second wait: its other
    // addresses are asked once each and reported blocked, not kept waiting one after another.
    void aHostStillBusyAfterItsWaitWaitsNoMore() {
        TestHttpServer host;
        QVERIFY(host.Listen());
        TestHttpServer::Route busy;
        busy.busyTimes = 99;
        busy.retryAfter = "1";
        QStringList addresses;
        for (int i = 0; i < 3; ++i) {
            host.SetRoute(QStringLiteral("busy-%1").arg(i), busy);
            addresses << host.Url(QStringLiteral("busy-%1").arg(i));
        }
        LinkChecker checker;
        CheckOptions options;
        options.maxPerHost = 1;
        checker.setOptions(options);
        QElapsedTimer clock;
        clock.start();
        const Run run = CheckAll(checker, addresses);
        QVERIFY(run.finished);
        for (const auto& result : run.results)
            QCOMPARE(result->outcome, CheckOutcome::Blocked);
        QVERIFY2(clock.elapsed() >= 950 && clock.elapsed() < 1900,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(host.requests().size(), 6);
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
