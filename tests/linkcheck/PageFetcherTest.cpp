// Reading pages for their title and description against a server of the test's own on
// 127.0.0.1: what is read, what is refused, the limits on what is read and on the requests at
// once as the server sees them.
#include "linkcheck/PageFetcher.h"
#include "TestHttpServer.h"
#include "linkcheck/HttpTransfers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <map>

using namespace quillory;
using test::TestHttpServer;

namespace {

// Reads every address to the end and gathers the answers in the order of the addresses.
std::vector<PageAnswer> ReadAll(PageFetcher& fetcher, const QStringList& addresses,
                                int waitMs = 10000) {
    // Keyed by the id that Fetch returns, so answers may arrive in any order, or even before Fetch
    // has returned, and still find their address.
    std::map<quint64, PageAnswer> answers;
    // Receiver of the connection below. It is declared after answers and so destroyed before it,
    // which ends the connection before the map the lambda writes to is gone.
    QObject context;
    QObject::connect(&fetcher, &PageFetcher::answered, &context,
                     [&](quint64 id, const PageAnswer& answer) { answers[id] = answer; });
    // One id for each address, in the caller's order. The wait below ends when as many distinct
    // ids have answered as were handed out, or when waitMs has passed.
    std::vector<quint64> ids;
    for (const QString& address : addresses)
        ids.push_back(fetcher.Fetch(address));
    (void)QTest::qWaitFor([&] { return answers.size() == ids.size(); }, waitMs);
    std::vector<PageAnswer> ordered;
    for (const quint64 id : ids)
        ordered.push_back(answers.contains(id) ? answers[id]
                                               : PageAnswer{false, {}, "(never answered)"});
    return ordered;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, all on this one object, so the
// routes set up at the start serve every test after it.
class PageFetcherTest : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip the remaining tests. Listening comes first because
    // AddRoutes already asks the server for a complete address, the one hop-2 redirects to.
    void initTestCase() {
        QVERIFY(server_.Listen());
        AddRoutes();
    }

    // What each kind of page and answer gives: the texts, or no page read.
    void readsThePage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("error");
        const QString none;
        QTest::newRow("open graph") << "og" << true << "Graph Title"
                                    << "Graph words" << none;
        QTest::newRow("plain title") << "plain" << true << "Plain & Simple"
                                     << "Plain words" << none;
        // The bytes 93 and 94 are curly quotes in windows-1252 but control characters in
        // ISO-8859-1, so this row fails if the two are mixed up.
        QTest::newRow("windows-1252 in the header")
            << "latin-header" << true << "Caf\u00e9 \u201cNoir\u201d"
            << "" << none;
        // The tag itself says ISO-8859-1. The byte EF is the same letter in both encodings, so
        // this row does not tell them apart.
        QTest::newRow("windows-1252 in a meta tag") << "latin-meta" << true << "Na\u00efve"
                                                    << "" << none;
        QTest::newRow("no type, told by its bytes") << "untyped" << true << "Untyped"
                                                    << "" << none;
        QTest::newRow("redirects followed hop by hop") << "hop-1" << true << "Graph Title"
                                                       << "Graph words" << none;
        // Running into the limit is not an error: the page counts as read, just without the title
        // that lay beyond the cut.
        QTest::newRow("a title past the limit is not read") << "huge" << true << ""
                                                            << "" << none;
        // The body does hold a title, so only the declared type can be the reason for refusing it.
        QTest::newRow("not HTML") << "pdf" << false << ""
                                  << ""
                                  << "Not a page of HTML";
        QTest::newRow("an error page") << "missing" << false << ""
                                       << ""
                                       << "Not Found";
        QTest::newRow("a redirect to a file is refused")
            << "to-file" << false << ""
            << ""
            << "Redirected to an address that is not of the web: file:///etc/passwd";
        QTest::newRow("a redirect to another scheme is refused")
            << "to-ftp" << false << ""
            << ""
            << "Redirected to an address that is not of the web: ftp://127.0.0.1/x";
        QTest::newRow("too many redirects") << "chain-0" << false << ""
                                            << ""
                                            << "Too many redirects (more than 10)";
        // The slow route holds its answer for 3000 ms against the 2000 ms allowed in readsThePage.
        // The seconds in the expected text follow that timeout, so the two change together.
        QTest::newRow("slow: no answer in time") << "slow" << false << ""
                                                 << ""
                                                 << "No answer within 2 seconds";
    }
    void readsThePage() {
        QFETCH(QString, path);
        QFETCH(bool, read);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, error);
        PageFetcher fetcher;
        FetchOptions options;
        options.timeoutMs = 2000;
        fetcher.setOptions(options);
        // Taken as a copy: the vector ReadAll returns is a temporary, and a reference to its front
        // would dangle after this line.
        const PageAnswer answer = ReadAll(fetcher, {server_.Url(path)}).front();
        // Compared first because QCOMPARE leaves the test at the first mismatch, so a failing row
        // shows the fetcher's reason rather than just a missing title.
        QCOMPARE(answer.error, error);
        QCOMPARE(answer.read, read);
        QCOMPARE(QString::fromStdString(answer.texts.title), title);
        QCOMPARE(QString::fromStdString(answer.texts.description), description);
        QVERIFY(server_.lastUserAgent().startsWith("Mozilla/5.0 (compatible; Quillory/"));
    }

    // The body is read up to its limit and no further: a page that goes on is cut there, and a
    // slow one does not keep the reader waiting for the rest.
    void theReadStopsAtTheLimit() {
        // Used directly, beneath PageFetcher, because the body's size and the mark that it was cut
        // are seen on HttpResponse.
        HttpTransfers transfers;
        for (const char* path : {"huge", "streamed"}) {
            HttpRequest request;
            request.url = server_.Url(path).toUtf8();
            request.get = true;
            // For the streamed page, 4096 bytes are four pieces of a KiB, there after about 80 ms.
            request.bodyLimit = 4096;
            std::optional<HttpResponse> got;
            QElapsedTimer clock;
            clock.start();
            transfers.Start(request, [&](const HttpResponse& response) { got = response; });
            QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
            QVERIFY2(clock.elapsed() < 2000, path); // the stream alone lasts 4 seconds
            // A cut body is still a success, with the server's own status. Only bodyCut tells it
            // from a whole one.
            QCOMPARE(got->failure, HttpResponse::Failure::None);
            QCOMPARE(got->status, 200);
            QCOMPARE(got->body.size(), 4096);
            QVERIFY(got->bodyCut);
        }
        // A page within the limit is read whole.
        HttpRequest request;
        request.url = server_.Url("plain").toUtf8();
        request.get = true;
        request.bodyLimit = 4096;
        std::optional<HttpResponse> got;
        transfers.Start(request, [&](const HttpResponse& response) { got = response; });
        QTRY_VERIFY(got.has_value());
        // The closing tag is the last thing on the plain page, so finding it shows that the end
        // arrived.
        QVERIFY(got->body.contains("</html>"));
        QVERIFY(!got->bodyCut);
    }

    // Politeness: at most two requests at once to one host, all answered.
    void atMostTwoAtOnceToAHost() {
        // A server of its own, so that maxOpen counts this test's requests alone.
        TestHttpServer server;
        QVERIFY(server.Listen());
        TestHttpServer::Route slow = TestHttpServer::Page("<title>Slow</title>");
        slow.delayMs = 150;
        server.SetRoute("page", slow);
        PageFetcher fetcher;
        QStringList addresses;
        for (int i = 0; i < 7; ++i)
            addresses << server.Url("page");
        const std::vector<PageAnswer> answers = ReadAll(fetcher, addresses);
        for (const PageAnswer& answer : answers)
            QCOMPARE(answer.texts.title, std::string("Slow"));
        // Exactly two, so fetching one by one fails as well. It also shows that equal addresses
        // are not merged into a single request.
        QCOMPARE(server.maxOpen(), 2);
    }

    // Cancelled, nothing is answered and the server is let go.
    void cancelAnswersNothing() {
        PageFetcher fetcher;
        QSignalSpy answered(&fetcher, &PageFetcher::answered);
        fetcher.Fetch(server_.Url("slow"));
        // Cancelling before the server holds the request would test nothing; the route's delay of
        // 3 seconds leaves time to do it.
        QTRY_COMPARE(server_.open(), 1);
        fetcher.CancelAll();
        QTRY_COMPARE(server_.open(), 0);
        // Lets the event loop run, so that an answer sent late would still reach the spy.
        QTest::qWait(100);
        QCOMPARE(answered.count(), 0);
    }

    // The one call a script makes: the texts, or nothing with the reason.
    void fetchPageTextsWaitsForTheAnswer() {
        const std::optional<PageTexts> texts = FetchPageTexts(server_.Url("og"), 2000);
        QVERIFY(texts.has_value());
        QCOMPARE(texts->title, std::string("Graph Title"));
        QString error;
        QVERIFY(!FetchPageTexts(server_.Url("slow"), 300, &error));
        QCOMPARE(error, QString("No answer within 0.3 seconds"));
        // error still holds the timeout's text from the call before, so the next comparison also
        // shows that it is replaced.
        QVERIFY(!FetchPageTexts("file:///etc/passwd", 300, &error));
        QCOMPARE(error, QString("Not a web address"));
    }

private:
    void AddRoutes() {
        server_.AddStandardRoutes(3000);
        // Carries a plain title too, so the expected "Graph Title" shows that the Open Graph one
        // wins.
        server_.SetRoute(
            "og", TestHttpServer::Page("<html><head><title>Plain</title>"
                                       "<meta property=\"og:title\" content=\"Graph Title\">"
                                       "<meta property=\"og:description\" content=\"Graph words\">"
                                       "</head><body></body></html>"));
        server_.SetRoute("plain",
                         TestHttpServer::Page("<html><head><title>Plain &amp; Simple</title>"
                                              "<meta name=\"description\" content=\"Plain words\">"
                                              "</head></html>"));
        // A \x escape takes in every hex digit that follows it, so the character after one must
        // not be 0-9 or a-f unless the literal is split.
        server_.SetRoute("latin-header", TestHttpServer::Page("<title>Caf\xE9 \x93Noir\x94</title>",
                                                              "text/html; charset=windows-1252"));
        server_.SetRoute("latin-meta",
                         TestHttpServer::Page("<meta http-equiv=\"Content-Type\" "
                                              "content=\"text/html; charset=ISO-8859-1\">"
                                              "<title>Na\xEFve</title>"));
        server_.SetRoute("untyped", TestHttpServer::Page("  <!doctype html><title>Untyped</title>",
                                                         QByteArray()));
        server_.SetRoute("pdf", TestHttpServer::Page("<title>Not read</title>", "application/pdf"));
        server_.SetRoute("hop-1", TestHttpServer::Status(301, "/hop-2"));
        // A complete address, where hop-1 gives only a path, so the chain covers both forms of
        // redirect.
        server_.SetRoute("hop-2", TestHttpServer::Status(302, server_.Url("og").toUtf8()));
        server_.SetRoute("to-file", TestHttpServer::Status(302, "file:///etc/passwd"));
        server_.SetRoute("to-ftp", TestHttpServer::Status(302, "ftp://127.0.0.1/x"));
        // More than 512 KiB before the title.
        server_.SetRoute("huge",
                         TestHttpServer::Page("<html><head><!--" + QByteArray(600 << 10, 'x') +
                                              "--><title>Too Late</title></head>"));
        // 200 KiB written a KiB every 20 ms.
        TestHttpServer::Route streamed;
        streamed.slowBodyBytes = 200 << 10;
        server_.SetRoute("streamed", streamed);
    }

    // Shared by the tests and never reset between them, so its counts include requests from
    // earlier ones.
    TestHttpServer server_;
};

// Runs with a QCoreApplication, which gives the event loop the sockets and timers need without a
// display.
QTEST_GUILESS_MAIN(PageFetcherTest)
#include "PageFetcherTest.moc"
