// quillory-cli check as a script runs it, against a server of the test's own on 127.0.0.1.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WebLinksFile.h"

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

// Runs quillory-cli while the server keeps answering: the event loop turns as it waits.
Outcome RunCli(const QString& programDir, const QStringList& args) {
    QProcess cli;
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

    QString Line(const char* result, int status, const QString& address, const QString& detail) {
        return QStringLiteral("%1\t%2\t%3\t%4\n").arg(result).arg(status).arg(address, detail);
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
        QCOMPARE(run.out, Line("timeout", 0, server.Url("slow"), "No answer within 1.5 seconds") +
                              Line("ok", 200, server.Url("ok"), "") +
                              Line("redirected", 200, server.Url("moved-301"), server.Url("ok")) +
                              Line("broken", 404, server.Url("missing"), "Not Found") +
                              Line("broken", 500, server.Url("error"), "Internal Server Error") +
                              Line("broken", 302, server.Url("loop-a"), "Redirect loop") +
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
