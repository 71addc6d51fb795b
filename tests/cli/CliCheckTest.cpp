// quillory-cli check as a script runs it, against a server of the test's own on 127.0.0.1; the
// results it remembers, and --problems; and add --fetch, which reads a page on the same server.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WebLinksFile.h"

#include "linkcheck/CheckMemory.h"

#include <QDateTime>
#include <QProcess>
#include <QtTest>

#include <chrono>
#include <filesystem>

using namespace quillory;
using test::TempDir;
using test::TestHttpServer;

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

// The cache folder of the runs on a program directory: one of its own, never the user's.
QString CacheOf(const QString& programDir) {
    return programDir + ".cache";
}

void UseCache(QProcess& cli, const QString& cache) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", cache);
    cli.setProcessEnvironment(env);
}

// Runs quillory-cli while the server keeps answering: the event loop turns as it waits.
Outcome RunCli(const QString& programDir, const QStringList& args, QString cache = {}) {
    QProcess cli;
    UseCache(cli, cache.isEmpty() ? CacheOf(programDir) : cache);
    cli.start(QUILLORY_CLI, QStringList{"--program-dir", programDir} + args);
    bool done = false;
    QObject::connect(&cli, &QProcess::finished, [&] { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        cli.kill();
    cli.waitForFinished();
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// Links file "Web" with a trivial move (FOLDER, in a main link twice and in a minor link), a
// real move (MOVED) and a text in Windows-1252, as the program writes its files; the same tree
// with each address given the text that replaces it.
std::string MovesTree(const std::string& ok, const std::string& folder, const std::string& moved) {
    return "About\r\nLinks\r\n"
           "\tFine\r\n\t\t" +
           ok +
           "\r\n\t\tCaf\xe9 au lait\r\n"
           "\tFolder\r\n\t\t" +
           folder +
           "\r\n\t\tThe folder\r\n"
           "\t\tInside\r\n\t\t\t" +
           folder +
           "\r\n\t\t\tThe same folder\r\n"
           "\tMoved\r\n\t\t" +
           moved +
           "\r\n\t\tGone elsewhere\r\n"
           "\tFolder again\r\n\t\t" +
           folder +
           "\r\n\t\tNo Desc\r\n"
           "Address Book\r\n\tAda\r\n\t\thttp://ada.example/\r\n\t\tNo Desc\r\n";
}
const std::string MovesKinds = "[Images]\r\n"
                               "Im0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=1\r\nIm6=2\r\n"
                               "Im7=3\r\nIm8=1\r\nIm9=2\r\nIm10=3\r\nIm11=1\r\nIm12=2\r\n"
                               "Im13=3\r\nIm14=1\r\nIm15=2\r\nIm16=3\r\nIm17=6\r\nIm18=9\r\n"
                               "Im19=10\r\nIm20=11\r\n";

void WriteMovesFile(const std::string& programDir, const std::string& tree) {
    std::filesystem::create_directories(programDir + "Data Files");
    test::WriteBytes(programDir + "Quillory.Cfg", "[LnkFiles]\r\nn1=Web\r\n");
    test::WriteBytes(programDir + "Data Files/Web.Dat", tree);
    test::WriteBytes(programDir + "Data Files/Web.Ini", MovesKinds);
}

// What show prints after the nodes: the page settings.
QString PageSettingsShown(const QString& shown) {
    return shown.mid(shown.indexOf("\n\n"));
}

} // namespace

class CliCheckTest : public QObject {
    Q_OBJECT

    TestHttpServer server;

    QString Line(const char* result, int status, const QString& address, const QString& detail,
                 const QString& note = {}) {
        return QStringLiteral("%1\t%2\t%3\t%4%5\n")
            .arg(result)
            .arg(status)
            .arg(address, detail, note.isEmpty() ? QString() : "\t" + note);
    }
    // The paths the server was asked for since `from` requests, each once, sorted.
    QStringList PathsAsked(qsizetype from) {
        QStringList paths;
        for (const QString& request : server.requests().mid(from))
            paths << request.section(' ', 1);
        paths.removeDuplicates();
        paths.sort();
        return paths;
    }

private slots:
    void initTestCase() {
        QVERIFY(server.Listen());
        server.AddStandardRoutes(3000);
    }

    // One line per distinct address, in the order of the tree; 2 when any needs attention.
    void everyResultInTreeOrder() {
        TempDir dir;
        const QString refused =
            QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::ClosedPort());
        test::WriteWebLinksFile(dir.path(), "Web",
                                {{"Slow", server.Url("slow").toStdString()},
                                 {"Fine", server.Url("ok").toStdString()},
                                 {"Moved", server.Url("moved-301").toStdString()},
                                 {"Fine again", server.Url("ok").toStdString()},
                                 {"Mail", "mailto:ada@example.org"},
                                 {"Gone", server.Url("missing").toStdString()},
                                 {"Failing", server.Url("error").toStdString()},
                                 {"Loop", server.Url("loop-a").toStdString()},
                                 {"No HEAD", server.Url("head-refused").toStdString()},
                                 {"Nobody", refused.toStdString()}});
        const Outcome run = RunCli(QString::fromStdString(dir.path()),
                                   {"check", "Web", "--timeout", "1.5", "--jobs", "3"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out,
                 Line("timeout", 0, server.Url("slow"), "No answer within 1.5 seconds") +
                     Line("ok", 200, server.Url("ok"), "") +
                     Line("redirected", 200, server.Url("moved-301"), server.Url("ok")) +
                     Line("broken", 404, server.Url("missing"), "Not Found", "once") +
                     Line("broken", 500, server.Url("error"), "Internal Server Error", "once") +
                     Line("broken", 302, server.Url("loop-a"), "Redirect loop", "once") +
                     Line("ok", 200, server.Url("head-refused"), "") +
                     Line("unreachable", 0, refused, "Connection refused"));
        QCOMPARE(run.status, 2);
    }

    // Read through a pipe, as a script reads it: each line comes as soon as it and those
    // before it are known, not when the slowest address is done.
    void linesComeOneByOneThroughAPipe() {
        TestHttpServer late;
        QVERIFY(late.Listen());
        late.SetRoute("ok", {});
        late.SetRoute("late", TestHttpServer::Slow(1500));
        TempDir dir;
        test::WriteWebLinksFile(
            dir.path(), "Web",
            {{"Fine", late.Url("ok").toStdString()}, {"Late", late.Url("late").toStdString()}});
        QProcess cli; // its stdout is a pipe
        UseCache(cli, CacheOf(QString::fromStdString(dir.path())));
        cli.start(QUILLORY_CLI,
                  {"--program-dir", QString::fromStdString(dir.path()), "check", "Web"});
        QByteArray out;
        QObject::connect(&cli, &QProcess::readyReadStandardOutput,
                         [&] { out += cli.readAllStandardOutput(); });
        QVERIFY(QTest::qWaitFor([&] { return out.contains('\n'); }, 5000));
        QCOMPARE(QString::fromUtf8(out), Line("ok", 200, late.Url("ok"), ""));
        QCOMPARE(cli.state(), QProcess::Running); // the late address is not answered yet
        QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 10000));
        out += cli.readAllStandardOutput();
        QCOMPARE(QString::fromUtf8(out),
                 Line("ok", 200, late.Url("ok"), "") + Line("ok", 200, late.Url("late"), ""));
    }

    // An address holding a TAB or another control byte (a hand-edited tree file) is printed
    // with each such byte as a blank: the line keeps its four columns.
    void controlBytesPrintAsBlanks() {
        TempDir dir;
        const std::string address = server.Url("ok").toStdString() + "?a\tb\x01"
                                                                     "c";
        test::WriteWebLinksFile(dir.path(), "Web", {{"Odd", address}});
        const Outcome run = RunCli(QString::fromStdString(dir.path()), {"check", "Web"});
        QCOMPARE(run.err, QString());
        QVERIFY(run.out.endsWith('\n'));
        const QStringList lines = run.out.chopped(1).split('\n');
        QCOMPARE(lines.size(), 1);
        const QStringList columns = lines.first().split('\t');
        QCOMPARE(columns.size(), 4);
        QCOMPARE(columns[2], server.Url("ok") + "?a b c");
    }

    // The links take the new addresses the option names, and the file is saved: only the
    // address lines of the tree file change, and the page settings stay what they were.
    void useNewAddresses_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("realMoveToo");
        QTest::addColumn<QString>("told");
        QTest::newRow("trivial") << "trivial" << false << "Gave 3 links their new address\n";
        QTest::newRow("all") << "all" << true << "Gave 4 links their new address\n";
    }
    void useNewAddresses() {
        QFETCH(QString, which);
        QFETCH(bool, realMoveToo);
        QFETCH(QString, told);
        server.SetRoute("folder", TestHttpServer::Status(301, server.Url("folder/").toUtf8()));
        server.SetRoute("folder/", {});
        const std::string ok = server.Url("ok").toStdString(),
                          folder = server.Url("folder").toStdString(),
                          moved = server.Url("moved-301").toStdString();
        TempDir dir;
        const QString programDir = QString::fromStdString(dir.path());
        WriteMovesFile(dir.path(), MovesTree(ok, folder, moved));
        const QString settingsBefore = PageSettingsShown(RunCli(programDir, {"show", "Web"}).out);

        const Outcome run = RunCli(programDir, {"check", "Web", "--use-new-addresses", which});
        QCOMPARE(run.err, told);
        QCOMPARE(
            run.out,
            Line("ok", 200, server.Url("ok"), "") +
                Line("redirected", 200, server.Url("folder"), server.Url("folder/")).chopped(1) +
                "\ttrivial\n" + Line("redirected", 200, server.Url("moved-301"), server.Url("ok")));
        QCOMPARE(run.status, 0);
        QCOMPARE(test::ReadBytes(dir.path() + "Data Files/Web.Dat"),
                 MovesTree(ok, folder + "/", realMoveToo ? ok : moved));
        QCOMPARE(PageSettingsShown(RunCli(programDir, {"show", "Web"}).out), settingsBefore);
    }

    // Nothing to change: the files are not written, their bytes and times stay, and nothing
    // is left beside them.
    void nothingToChangeWritesNothing() {
        TempDir dir;
        const std::string data = dir.path() + "Data Files/";
        WriteMovesFile(dir.path(),
                       MovesTree(server.Url("ok").toStdString(), server.Url("ok").toStdString(),
                                 server.Url("moved-301").toStdString()));
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
        for (const char* file : {"Web.Dat", "Web.Ini"})
            std::filesystem::last_write_time(data + file, past);
        const auto listing = [&] {
            QStringList entries;
            for (const auto& entry : std::filesystem::directory_iterator(data))
                entries << QString::fromStdString(entry.path().filename().string());
            entries.sort();
            return entries;
        };
        const QStringList before = listing();
        const std::string tree = test::ReadBytes(data + "Web.Dat");

        const Outcome run = RunCli(QString::fromStdString(dir.path()),
                                   {"check", "Web", "--use-new-addresses", "trivial"});
        QCOMPARE(run.err, "No Link Needed a New Address - Links File Unchanged\n");
        QCOMPARE(run.status, 0);
        QCOMPARE(test::ReadBytes(data + "Web.Dat"), tree);
        QCOMPARE(test::ReadBytes(data + "Web.Ini"), MovesKinds);
        for (const char* file : {"Web.Dat", "Web.Ini"})
            QVERIFY(std::filesystem::last_write_time(data + file) == past);
        QCOMPARE(listing(), before);
    }

    // Another program saves the links file while the check runs: nothing is overwritten, and
    // the refusal is told with exit status 1.
    void changedMeanwhileIsNotOverwritten() {
        server.SetRoute("folder", TestHttpServer::Status(301, server.Url("folder/").toUtf8()));
        server.SetRoute("folder/", {});
        TempDir dir;
        const std::string data = dir.path() + "Data Files/";
        WriteMovesFile(dir.path(),
                       MovesTree(server.Url("ok").toStdString(), server.Url("folder").toStdString(),
                                 server.Url("slow").toStdString()));
        const qsizetype asked = server.requests().size();
        QProcess cli;
        cli.start(QUILLORY_CLI, {"--program-dir", QString::fromStdString(dir.path()), "check",
                                 "Web", "--use-new-addresses", "all"});
        QVERIFY(QTest::qWaitFor([&] { return server.requests().mid(asked).contains("HEAD slow"); },
                                5000));
        const std::string theirs = "About\r\nLinks\r\nAddress Book\r\n";
        test::WriteBytes(data + "Web.Dat", theirs);
        QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
                 "Links File Web was Changed by Another Program During the Check - Nothing "
                 "Saved\n");
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(test::ReadBytes(data + "Web.Dat"), theirs);
        QCOMPARE(test::ReadBytes(data + "Web.Ini"), MovesKinds);
    }

    // Each run remembers its results: a broken address is "once" the first time only, and
    // --problems asks again only the addresses whose last result was a problem or blocked,
    // printing lines for those only.
    void problemsAgain() {
        server.SetRoute("busy", {}); // turned robots away before; answers now
        TempDir dir;
        const QString programDir = QString::fromStdString(dir.path());
        test::WriteWebLinksFile(dir.path(), "Web",
                                {{"Fine", server.Url("ok").toStdString()},
                                 {"Gone", server.Url("missing").toStdString()},
                                 {"Busy", server.Url("busy").toStdString()},
                                 {"Failing", server.Url("error").toStdString()},
                                 {"Moved", server.Url("moved-301").toStdString()}});
        const std::string tree = test::ReadBytes(dir.File("Data Files/Web.Dat"));

        // Nothing remembered yet: nothing to ask.
        qsizetype asked = server.requests().size();
        Outcome run = RunCli(programDir, {"check", "Web", "--problems"});
        QCOMPARE(run.err, "No problems remembered for links file Web\n");
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(server.requests().size(), asked);

        run = RunCli(programDir, {"check", "Web"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out,
                 Line("ok", 200, server.Url("ok"), "") +
                     Line("broken", 404, server.Url("missing"), "Not Found", "once") +
                     Line("ok", 200, server.Url("busy"), "") +
                     Line("broken", 500, server.Url("error"), "Internal Server Error", "once") +
                     Line("redirected", 200, server.Url("moved-301"), server.Url("ok")));
        QCOMPARE(run.status, 2);
        // Another program (the window, say) was turned away by the server.
        CheckResult blocked;
        blocked.outcome = CheckOutcome::Blocked;
        blocked.status = 429;
        CheckMemory((CacheOf(programDir) + "/quillory/").toStdString() +
                    std::string(CheckMemory::FileName))
            .Record(server.Url("busy").toStdString(), blocked, QDateTime::currentSecsSinceEpoch());

        asked = server.requests().size();
        run = RunCli(programDir, {"check", "--problems", "Web"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, Line("broken", 404, server.Url("missing"), "Not Found") +
                              Line("ok", 200, server.Url("busy"), "") +
                              Line("broken", 500, server.Url("error"), "Internal Server Error"));
        QCOMPARE(run.status, 2);
        QCOMPARE(PathsAsked(asked), (QStringList{"busy", "error", "missing"}));

        // The busy address is fine now; the broken ones are asked again.
        asked = server.requests().size();
        run = RunCli(programDir, {"check", "Web", "--problems"});
        QCOMPARE(PathsAsked(asked), (QStringList{"error", "missing"}));
        QCOMPARE(run.status, 2);
        QVERIFY(test::ReadBytes(dir.File("Data Files/Web.Dat")) == tree);
    }

    // Without a cache folder to remember in, the check runs as ever and says once why nothing
    // is remembered.
    void checksWithoutMemory() {
        TempDir dir;
        test::WriteWebLinksFile(dir.path(), "Web",
                                {{"Fine", server.Url("ok").toStdString()},
                                 {"Gone", server.Url("missing").toStdString()},
                                 {"Failing", server.Url("error").toStdString()}});
        test::WriteBytes(dir.File("blocked"), "a file where the cache folder would be");
        const Outcome run = RunCli(QString::fromStdString(dir.path()), {"check", "Web"},
                                   QString::fromStdString(dir.File("blocked")));
        QCOMPARE(run.err, QString::fromStdString(
                              "Link check results are not remembered: unable to make the folder " +
                              dir.File("blocked/quillory") + "\n"));
        QCOMPARE(run.out, Line("ok", 200, server.Url("ok"), "") +
                              Line("broken", 404, server.Url("missing"), "Not Found") +
                              Line("broken", 500, server.Url("error"), "Internal Server Error"));
        QCOMPARE(run.status, 2);
    }

    // add --fetch takes the title and the description it was not given from the page; a page
    // that cannot be read leaves the address as the title, and says so.
    void addFetchesWhatItWasNotGiven_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("told");
        QTest::newRow("both from the page") << "page" << QStringList{} << "Page Title"
                                            << "What the page says" << false;
        QTest::newRow("the title given") << "page" << QStringList{"--title", "Mine"} << "Mine"
                                         << "What the page says" << false;
        QTest::newRow("a page that is gone") << "missing" << QStringList{} << "ADDRESS"
                                             << "No Desc" << true;
    }
    void addFetchesWhatItWasNotGiven() {
        QFETCH(QString, path);
        QFETCH(QStringList, given);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, told);
        server.SetRoute(
            "page",
            TestHttpServer::Page("<html><head><title>Page Title</title><meta name=\"description\" "
                                 "content=\"What the page says\"></head><body></body></html>"));
        TempDir dir;
        const QString programDir = QString::fromStdString(dir.path());
        test::WriteWebLinksFile(dir.path(), "Web", {{"Fine", server.Url("ok").toStdString()}});
        const QString address = server.Url(path);
        const Outcome run =
            RunCli(programDir, QStringList{"add", "Web", "Links", address, "--fetch"} + given);
        QCOMPARE(run.status, 0);
        QCOMPARE(!run.err.isEmpty(), told);
        const QString shown = RunCli(programDir, {"show", "Web"}).out;
        const QString index = run.out.trimmed();
        const QStringList lines = shown.split('\n');
        const auto row = [&](int offset) {
            return lines.value(index.toInt() + offset).section('\t', 3);
        };
        QCOMPARE(row(0), title == "ADDRESS" ? address : title);
        QCOMPARE(row(1), address);
        QCOMPARE(row(2), description);
    }

    void exitStatus_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("all ok or redirected") << QStringList{"check", "Web"} << 0 << "";
        QTest::newRow("the first links file") << QStringList{"check"} << 0 << "";
        QTest::newRow("missing links file")
            << QStringList{"check", "Nothing"} << 1 << "Data Files Do Not Exist - Using Default\n";
        QTest::newRow("timeout not a number")
            << QStringList{"check", "Web", "--timeout", "soon"} << 1
            << "The timeout must be a number of seconds above 0\n";
        QTest::newRow("no jobs") << QStringList{"check", "Web", "--jobs", "0"} << 1
                                 << "The number of jobs must be a whole number from 1 to 64\n";
        QTest::newRow("unknown new addresses")
            << QStringList{"check", "Web", "--use-new-addresses", "some"} << 1
            << "Unknown choice some - use --use-new-addresses trivial or --use-new-addresses "
               "all\n";
    }

    void exitStatus() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        TempDir dir;
        test::WriteWebLinksFile(dir.path(), "Web",
                                {{"Fine", server.Url("ok").toStdString()},
                                 {"Moved", server.Url("moved-301").toStdString()}});
        const qsizetype asked = server.requests().size();
        const Outcome run = RunCli(QString::fromStdString(dir.path()), args);
        QCOMPARE(run.err, err);
        QCOMPARE(run.status, status);
        if (run.status == 1) // refused before any address was asked
            QCOMPARE(server.requests().size(), asked);
        if (run.status == 0)
            QCOMPARE(run.out,
                     Line("ok", 200, server.Url("ok"), "") +
                         Line("redirected", 200, server.Url("moved-301"), server.Url("ok")));
    }
};

QTEST_GUILESS_MAIN(CliCheckTest)
#include "CliCheckTest.moc"
