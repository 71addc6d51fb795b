// Check Links in the window, against a server of the test's own on 127.0.0.1: marks in the
// tree, the results list with its filter, Use New Address with its undo, Cancel part-way.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WebLinksFile.h"
#include "ui/Program.h"

#include "linkcheck/LinkAddresses.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/main/Session.h"
#include "ui/panels/LinkCheckPanel.h"
#include "ui/tree/KindPictures.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

using namespace quillory;
using test::ScriptedPrompts;
using test::TempDir;
using test::TestHttpServer;

namespace {

struct Program : test::Program {
    explicit Program(const std::vector<std::pair<std::string, std::string>>& links) {
        test::WriteWebLinksFile(dir.path(), "Web", links);
        Start();
        CheckOptions options;
        options.timeoutMs = 5000;
        main().Checker().setOptions(options);
        main().show();
    }
    LinkCheckPanel& panel() { return *main().CheckPanel(); }
    void trigger(const char* name) { action(name)->trigger(); }
    LinkNode* link(const char* title) {
        LinkNode* links = ws().document.Tree().TopLevel(1);
        for (int i = 0; i < links->ChildCount(); ++i)
            if (links->Child(i)->Text() == title)
                return links->Child(i);
        return nullptr;
    }
    QString address(const char* title) {
        return QString::fromStdString(std::string(link(title)->Child(0)->Text()));
    }
    QVariant shown(const char* title, int role) {
        LinkTreeModel* model = main().TreeView()->linkModel();
        return model->data(model->IndexOf(link(title)), role);
    }
    QImage picture(const char* title) {
        return shown(title, Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    }
    int rowsShown() { return panel().lvResults()->model()->rowCount(); }
};

QImage Plain(NodeKind kind) {
    return KindPicture(KindCode(kind)).pixmap(16, 16).toImage();
}

} // namespace

class LinkCheckTest : public QObject {
    Q_OBJECT

    TestHttpServer server;

private slots:
    void initTestCase() {
        QVERIFY(server.Listen());
        server.AddStandardRoutes(3000);
    }

    void marksResultsAndUseNewAddress() {
        Program p({{"Fine", server.Url("ok").toStdString()},
                   {"Moved", server.Url("moved-301").toStdString()},
                   {"Gone", server.Url("missing").toStdString()},
                   {"Moved too", server.Url("moved-301").toStdString()},
                   {"Mail", "mailto:ada@example.org"}});
        p.trigger("CheckLinks1");
        QVERIFY(p.main().findChild<QDockWidget*>("dockLinkCheck")->isVisible());
        QCOMPARE(p.panel().prgCheck()->maximum(), 3); // the address twice is checked once
        QTRY_VERIFY(!p.main().Checker().IsRunning());
        QVERIFY(p.panel().prgCheck()->isHidden());
        QCOMPARE(p.panel().lblCheckSummary()->text(),
                 "3 addresses checked: 1 ok, 1 redirected, 1 broken");

        // Marks with the result as tooltip; links of other schemes have none.
        QCOMPARE(p.shown("Fine", Qt::ToolTipRole).toString(), "OK (200)");
        QCOMPARE(p.shown("Moved too", Qt::ToolTipRole).toString(), "Moved to " + server.Url("ok"));
        QCOMPARE(p.shown("Gone", Qt::ToolTipRole).toString(), "Broken: 404 Not Found");
        QVERIFY(p.shown("Mail", Qt::ToolTipRole).isNull());
        QCOMPARE(p.picture("Mail"), Plain(NodeKind::LinkTitle));
        QVERIFY(p.picture("Fine") != Plain(NodeKind::LinkTitle));
        QVERIFY(p.picture("Gone") != p.picture("Fine"));

        // The list in the order of the tree, filtered by result.
        QTableView* list = p.panel().lvResults();
        QCOMPARE(p.rowsShown(), 3);
        QCOMPARE(list->model()->index(1, 2).data().toString(), server.Url("moved-301"));
        p.panel().cboResultFilter()->setCurrentText("broken");
        QCOMPARE(p.rowsShown(), 1);
        p.panel().cboResultFilter()->setCurrentText("Needing attention");
        QCOMPARE(p.rowsShown(), 1);
        p.panel().cboResultFilter()->setCurrentText("All results");

        // Choosing a row selects its link; activating it puts the focus in the tree, which shows
        // its selection only then.
        list->setCurrentIndex(list->model()->index(2, 0));
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Gone"));
        p.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.main()));
        list->setFocus();
        emit list->activated(list->model()->index(0, 0));
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Fine"));
        QTRY_VERIFY(p.main().TreeView()->hasFocus());
        QVERIFY(!p.panel().cmdUseNewAddress()->isEnabled());

        // Use New Address: every link of the moved address, as one command.
        list->selectRow(1);
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Moved"));
        QVERIFY(p.panel().cmdUseNewAddress()->isEnabled());
        p.panel().cmdUseNewAddress()->click();
        QCOMPARE(p.address("Moved"), server.Url("ok"));
        QCOMPARE(p.address("Moved too"), server.Url("ok"));
        QVERIFY(p.ws().document.IsModified());
        QCOMPARE(p.main().findChild<QAction*>("Undo1")->text(), "&Undo Use New Address");
        // The marks follow the addresses: the new one was checked as "Fine"'s.
        QCOMPARE(p.shown("Moved", Qt::ToolTipRole).toString(), "OK (200)");
        p.trigger("Undo1");
        QCOMPARE(p.address("Moved"), server.Url("moved-301"));
        QCOMPARE(p.address("Moved too"), server.Url("moved-301"));
        QVERIFY(!p.ws().document.IsModified());
        QCOMPARE(p.shown("Moved", Qt::ToolTipRole).toString(), "Moved to " + server.Url("ok"));

        // From the tree's popup menu, for the selected link only.
        QAction* useNew = p.main().findChild<QAction*>("UseNewAddress1");
        p.ws().document.Tree().SetSelected(p.link("Moved too"));
        QVERIFY(useNew->isEnabled());
        useNew->trigger();
        QCOMPARE(p.address("Moved too"), server.Url("ok"));
        QCOMPARE(p.address("Moved"), server.Url("moved-301"));
        QVERIFY(!useNew->isEnabled());
        p.ws().document.Tree().SetSelected(p.link("Fine"));
        QVERIFY(!useNew->isEnabled());

        // The results go with the links file.
        p.prompts.answers = {Prompts::Answer::No};
        p.prompts.texts = {"Other"};
        p.trigger("New1");
        QCOMPARE(p.main().LinkCheckResults().Count(), 0);
        QCOMPARE(p.rowsShown(), 0);
    }

    // Cancel with one address answered and the rest open: nothing runs on, the answered result
    // stays, and no other comes.
    void cancelPartWay() {
        Program p({{"Fine", server.Url("ok").toStdString()},
                   {"Slow 1", server.Url("slow?1").toStdString()},
                   {"Slow 2", server.Url("slow?2").toStdString()},
                   {"Slow 3", server.Url("slow?3").toStdString()}});
        p.trigger("CheckLinks1");
        QVERIFY(p.panel().cmdCancelCheck()->isVisible());
        QTRY_COMPARE(p.main().LinkCheckResults().Answered(), 1);
        QCOMPARE(p.panel().prgCheck()->text(), "Checked 1 of 4");
        p.panel().cmdCancelCheck()->click();
        QVERIFY(!p.main().Checker().IsRunning());
        QVERIFY(p.panel().cmdCancelCheck()->isHidden());
        QCOMPARE(p.panel().lblCheckSummary()->text(), "Cancelled after 1 of 4 addresses: 1 ok");
        QTRY_COMPARE(server.connections(), 0);
        QTest::qWait(200);
        QCOMPARE(p.main().LinkCheckResults().Answered(), 1);
        QCOMPARE(p.rowsShown(), 1);
        QCOMPARE(p.shown("Fine", Qt::ToolTipRole).toString(), "OK (200)");
        QVERIFY(p.shown("Slow 1", Qt::ToolTipRole).isNull());
    }

    void timeoutFromTheSettings() {
        TempDir dir;
        QSettings settings(QString::fromStdString(dir.path() + "quillory.conf"),
                           QSettings::IniFormat);
        QCOMPARE(LinkCheckTimeoutMs(settings), 10000);
        for (const auto& [value, ms] : {std::pair<QVariant, int>{2.5, 2500},
                                        {"soon", 10000},
                                        {0, 10000},
                                        {-3, 10000},
                                        {1e9, 10000}}) {
            settings.setValue("LinkCheck/timeoutSeconds", value);
            QCOMPARE(LinkCheckTimeoutMs(settings), ms);
        }
    }

    void nothingToCheck() {
        Program p({{"Mail", "mailto:ada@example.org"}, {"Files", "ftp://files.example/"}});
        p.trigger("CheckLinks1");
        QCOMPARE(p.prompts.log,
                 std::vector<std::string>{
                     "message: There Are No Web Addresses to Check in This Links File"});
        QVERIFY(!p.main().Checker().IsRunning());
    }
};

QTEST_MAIN(LinkCheckTest)
#include "LinkCheckTest.moc"
