// quillory-cli check as a script runs it, against a server of the test's own on 127.0.0.1; the
// results it remembers, and --problems.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WebLinksFile.h"

#include "linkcheck/CheckMemory.h"

#include <QDateTime>
#include <QProcess>
#include <QtTest>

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
    }

    void exitStatus() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        TempDir dir;
        test::WriteWebLinksFile(dir.path(), "Web",
                                {{"Fine", server.Url("ok").toStdString()},
                                 {"Moved", server.Url("moved-301").toStdString()}});
        const Outcome run = RunCli(QString::fromStdString(dir.path()), args);
        QCOMPARE(run.err, err);
        QCOMPARE(run.status, status);
        if (run.status == 0)
            QCOMPARE(run.out,
                     Line("ok", 200, server.Url("ok"), "") +
                         Line("redirected", 200, server.Url("moved-301"), server.Url("ok")));
    }
};

QTEST_GUILESS_MAIN(CliCheckTest)
#include "CliCheckTest.moc"
