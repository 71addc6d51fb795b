// Check Links in the window, against a server of the test's own on 127.0.0.1: marks in the
// tree, the results list with its filter, Use New Address with its undo, the trivial moves as a
// group of their own and mended at once, Cancel part-way, the results remembered from one opening
// of the links file to the next, and Check Again: Problems Only.
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WebLinksFile.h"
#include "ui/Program.h"

#include "linkcheck/CheckMemory.h"
#include "linkcheck/CheckResults.h"
#include "linkcheck/LinkAddresses.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/main/Session.h"
#include "ui/panels/LinkCheckPanel.h"
#include "ui/tree/KindPictures.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include <sqlite3.h>

using namespace quillory;
using test::Row;
using test::ScriptedPrompts;
using test::TempDir;
using test::TestHttpServer;

namespace {

using Moves = std::vector<std::pair<std::string, std::string>>;

struct Program : test::Program {
    // cache: the cache folder to start with in place of the program's own.
    explicit Program(const std::vector<std::pair<std::string, std::string>>& links,
                     const char* cache = nullptr) {
        test::WriteWebLinksFile(dir.path(), "Web", links);
        if (cache)
            qputenv("XDG_CACHE_HOME", cache);
        StartChecking();
    }
    explicit Program(const std::vector<Row>& rows) {
        AddLinksFile("Web", rows);
        ListFiles({"Web"});
        StartChecking();
    }
    void StartChecking() {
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
    // The text of a row of the results list in the column of that heading.
    QString cell(int row, const QString& heading) {
        QAbstractItemModel* list = panel().lvResults()->model();
        for (int column = 0; column < list->columnCount(); ++column)
            if (list->headerData(column, Qt::Horizontal).toString() == heading)
                return list->index(row, column).data().toString();
        return "(no column " + heading + ")";
    }
    QString summary() { return panel().lblCheckSummary()->text(); }
    std::string memoryFile() {
        return cacheHome.path() + "quillory/" + std::string(CheckMemory::FileName);
    }
    void checkAndWait(const char* action) {
        trigger(action);
        QTRY_VERIFY_WITH_TIMEOUT(!main().Checker().IsRunning(), 10000);
    }
};

// Runs SQL on the memory's file, as another program would.
void Execute(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QImage Plain(NodeKind kind) {
    return KindPicture(KindCode(kind)).pixmap(16, 16).toImage();
}

CheckResult Answer(CheckOutcome outcome, int status, const char* finalAddress = "",
                   bool trivial = false) {
    CheckResult result;
    result.outcome = outcome;
    result.status = status;
    result.finalAddress = finalAddress;
    result.trivial = trivial;
    return result;
}

// The panel alone, over results given by hand as the checker gives them (the trivial flag too),
// with the moves it asks for kept.
struct Panel {
    CheckResults results;
    LinkCheckPanel panel{results};
    std::vector<Moves> requested;

    Panel() {
        QObject::connect(&panel, &LinkCheckPanel::newAddressesRequested,
                         [this](const Moves& moves) { requested.push_back(moves); });
    }
    void Begin(const std::vector<std::string>& addresses) {
        panel.Begin([&] { results.Begin(addresses); });
    }
    void Set(int index, const CheckResult& result) {
        results.Set(index, result);
        panel.Answered(index);
    }
    QStringList Shown() {
        QStringList addresses;
        const QAbstractItemModel* model = panel.lvResults()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            addresses << model->index(row, 2).data().toString();
        return addresses;
    }
    void Select(const QStringList& addresses) {
        QTableView* list = panel.lvResults();
        list->clearSelection();
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (addresses.contains(model->index(row, 2).data().toString()))
                list->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select |
                                                                         QItemSelectionModel::Rows);
    }
};

// Takes the addresses the program asks the desktop to open, in place of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class LinkCheckTest : public QObject {
    Q_OBJECT

    TestHttpServer server;

private slots:
    void initTestCase() {
        QVERIFY(server.Listen());
        server.AddStandardRoutes(3000);
    }

    // A result chosen in the list shows its link in the tree, scrolled into view and selected,
    // while the focus stays in the list: the tree draws the selection in its inactive colours.
    void aChosenResultShowsItsLinkSelectedInTheTree() {
        std::vector<std::pair<std::string, std::string>> links;
        for (int i = 0; i < 40; ++i)
            links.emplace_back("Mail " + std::to_string(i),
                               "mailto:p" + std::to_string(i) + "@example.org");
        links.emplace_back("Gone", server.Url("missing").toStdString());
        Program p(links);
        p.main().resize(500, 700);
        p.checkAndWait("CheckLinks1");
        LinkTreeView* view = p.main().TreeView();
        const QRect before = view->visualRect(view->linkModel()->IndexOf(p.link("Gone")));
        QVERIFY(!view->viewport()->rect().intersects(before));

        QApplication::setActiveWindow(&p.main());
        QTableView* list = p.panel().lvResults();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Gone"));
        QVERIFY(list->hasFocus());
        const QRect row = view->visualRect(view->linkModel()->IndexOf(p.link("Gone")));
        QVERIFY(view->viewport()->rect().contains(row));
        const QImage shown = view->viewport()->grab().toImage();
        const QColor selected = shown.pixelColor(row.right() - 2, row.center().y());
        const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
        QVERIFY(selected != base);
        QVERIFY(selected != view->palette().color(QPalette::Active, QPalette::Highlight));
        // A row beside it, not selected.
        const QPoint step(0, row.top() > 0 ? -row.height() : row.height());
        const QRect other = view->visualRect(view->indexAt(row.center() + step));
        QVERIFY(view->viewport()->rect().contains(other));
        QCOMPARE(shown.pixelColor(other.right() - 2, other.center().y()), base);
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

        // Choosing a row selects its link; activating it puts the focus in the tree.
        list->setCurrentIndex(list->model()->index(2, 0));
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Gone"));
        p.main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.main()));
        list->setFocus();
        emit list->activated(list->model()->index(0, 0));
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Fine"));
        QTRY_VERIFY(p.main().TreeView()->hasFocus());
        QVERIFY(!p.panel().cmdUseNewAddress()->isEnabled());
        QCOMPARE(p.panel().cmdUseNewAddress()->toolTip(),
                 "Select a result that was redirected to a new address");

        // Use New Address: every link of the moved address, as one command.
        list->selectRow(1);
        QCOMPARE(p.ws().document.Tree().Selected(), p.link("Moved"));
        QVERIFY(p.panel().cmdUseNewAddress()->isEnabled());
        QVERIFY(p.panel().cmdUseNewAddress()->toolTip().isEmpty());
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

    // The results speak in links: each row beside the title of its first link, which follows a
    // rename; Use New Address turns the rows it changed into the new address with its answer
    // (a row whose new address has a row of its own goes into that one); a right-click on a row
    // offers Use New Address, Open in Browser, Copy Address and Check Again.
    void resultsShowTitlesFollowNewAddressesAndOfferAMenu() {
        server.SetRoute("old-page", TestHttpServer::Status(301, server.Url("new-page").toUtf8()));
        server.SetRoute("new-page", {});
        const QString ok = server.Url("ok"), old = server.Url("old-page"),
                      moved = server.Url("moved-301");
        Program p({{"Fine", ok.toStdString()},
                   {"Old page", old.toStdString()},
                   {"Old page again", old.toStdString()},
                   {"Moved", moved.toStdString()}});
        p.checkAndWait("CheckLinks1");
        QCOMPARE(p.rowsShown(), 3);
        QCOMPARE(p.summary(), "3 addresses checked: 1 ok, 2 redirected");
        QCOMPARE(p.cell(0, "Title"), "Fine");
        QCOMPARE(p.cell(1, "Title"), "Old page");
        QCOMPARE(p.cell(2, "Title"), "Moved");
        QHeaderView* header = p.panel().lvResults()->horizontalHeader();
        QCOMPARE(header->visualIndex(5) + 1, header->visualIndex(2)); // Title, then Address
        QCOMPARE(p.panel().lvResults()->model()->headerData(5, Qt::Horizontal).toString(), "Title");

        LinkTreeModel* model = p.main().TreeView()->linkModel();
        QVERIFY(model->setData(model->IndexOf(p.link("Fine")), "Fine site"));
        QCOMPARE(p.cell(0, "Title"), "Fine site");

        // Both links of the old address move; its row becomes the new address's, answered.
        QTableView* list = p.panel().lvResults();
        list->selectRow(1);
        p.panel().cmdUseNewAddress()->click();
        QCOMPARE(p.address("Old page again"), server.Url("new-page"));
        QCOMPARE(p.rowsShown(), 3);
        QCOMPARE(p.cell(1, "Address"), server.Url("new-page"));
        QCOMPARE(p.cell(1, "Result"), "ok");
        QCOMPARE(p.cell(1, "Detail"), "");
        QCOMPARE(p.summary(), "3 addresses checked: 2 ok, 1 redirected");
        QCOMPARE(p.shown("Old page", Qt::ToolTipRole).toString(), "OK (200)");

        // Moved went where Fine is: its row goes into Fine's.
        list->selectRow(2);
        QVERIFY(p.panel().actUseNewAddress()->isEnabled());
        p.panel().actUseNewAddress()->trigger();
        QCOMPARE(p.address("Moved"), ok);
        QCOMPARE(p.rowsShown(), 2);
        QCOMPARE(p.summary(), "3 addresses checked: 2 ok");
        // Undone, the links show their old results again.
        p.trigger("Undo1");
        QCOMPARE(p.shown("Moved", Qt::ToolTipRole).toString(), "Moved to " + ok);

        // A right-click on a row outside the selection selects it and opens the menu.
        list->selectRow(0);
        const QPoint onSecond = list->visualRect(list->model()->index(1, 0)).center();
        emit list->customContextMenuRequested(onSecond);
        QTRY_VERIFY(p.panel().mnuResults()->isVisible());
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(!p.panel().actUseNewAddress()->isEnabled()); // new-page answered ok
        QVERIFY(p.panel().actCheckAgain()->isEnabled());
        QStringList names;
        for (QAction* action : p.panel().mnuResults()->actions())
            names << action->text();
        QCOMPARE(names, (QStringList{"&Use New Address", "&Open in Browser", "&Copy Address",
                                     "Check &Again"}));
        p.panel().mnuResults()->hide();

        UrlCatcher browser;
        QDesktopServices::setUrlHandler("http", &browser, "open");
        p.panel().actOpenInBrowser()->trigger();
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(server.Url("new-page"))});

        list->selectAll();
        p.panel().actCopyAddress()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), ok + "\n" + server.Url("new-page"));

        // Check Again: the selected rows only.
        list->selectRow(0);
        p.panel().actCheckAgain()->trigger();
        QCOMPARE(p.panel().prgCheck()->maximum(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!p.main().Checker().IsRunning(), 10000);
        QVERIFY(p.summary().startsWith("1 addresses checked again"));
    }

    // Use New Address from the tree for one link of an address two links have: the old address
    // keeps its row for the other link, the new one gets a row of its own with its answer.
    void aNewAddressBesideItsOldOneGetsARowOfItsOwn() {
        server.SetRoute("old-page", TestHttpServer::Status(301, server.Url("new-page").toUtf8()));
        server.SetRoute("new-page", {});
        const QString old = server.Url("old-page");
        Program p({{"Old page", old.toStdString()}, {"Old page again", old.toStdString()}});
        p.checkAndWait("CheckLinks1");
        QCOMPARE(p.rowsShown(), 1);
        p.ws().document.Tree().SetSelected(p.link("Old page again"));
        p.trigger("UseNewAddress1");
        QCOMPARE(p.address("Old page again"), server.Url("new-page"));
        QCOMPARE(p.address("Old page"), old);
        QCOMPARE(p.rowsShown(), 2);
        QCOMPARE(p.cell(0, "Address"), old);
        QCOMPARE(p.cell(0, "Result"), "redirected");
        QCOMPARE(p.cell(1, "Address"), server.Url("new-page"));
        QCOMPARE(p.cell(1, "Result"), "ok");
        QCOMPARE(p.cell(1, "Title"), "Old page again");
        QCOMPARE(p.shown("Old page again", Qt::ToolTipRole).toString(), "OK (200)");
    }

    // Each group of results apart in the filter; a blocked address is not one needing attention.
    void trivialMovesAreAGroupOfTheirOwn_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        const QString a = "http://a.example/", b = "http://b.example/old", c = "http://c.example/x",
                      d = "http://d.example/y", e = "http://e.example/", f = "http://f.example/";
        QTest::newRow("all") << "All results" << QStringList{a, b, c, d, e, f};
        QTest::newRow("attention") << "Needing attention" << QStringList{e};
        QTest::newRow("ok") << "ok" << QStringList{a};
        QTest::newRow("real moves") << "redirected" << QStringList{b};
        QTest::newRow("trivial moves") << "trivial moves" << QStringList{c, d};
        QTest::newRow("broken") << "broken" << QStringList{e};
        QTest::newRow("blocked") << "blocked" << QStringList{f};
    }
    void trivialMovesAreAGroupOfTheirOwn() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        Panel p;
        p.Begin({"http://a.example/", "http://b.example/old", "http://c.example/x",
                 "http://d.example/y", "http://e.example/", "http://f.example/"});
        p.Set(0, Answer(CheckOutcome::Ok, 200));
        p.Set(1, Answer(CheckOutcome::Redirected, 200, "https://b.example/new"));
        p.Set(2, Answer(CheckOutcome::Redirected, 200, "https://c.example/x", true));
        p.Set(3, Answer(CheckOutcome::Redirected, 200, "http://www.d.example/y/", true));
        p.Set(4, Answer(CheckOutcome::Broken, 404));
        p.Set(5, Answer(CheckOutcome::Blocked, 429));
        p.panel.Ended(false);
        QCOMPARE(p.panel.lblCheckSummary()->text(),
                 "6 addresses checked: 1 ok, 1 redirected, 2 trivial moves, 1 broken, 1 blocked");
        QVERIFY(p.panel.cboResultFilter()->findText(filter) >= 0);
        p.panel.cboResultFilter()->setCurrentText(filter);
        QCOMPARE(p.Shown(), shown);
    }

    // The trivial moves of the selected rows, or of every row when none is selected, asked for
    // at once; a real move never goes with them.
    void trivialMovesOfTheSelectionOrOfAll() {
        Panel p;
        const std::string ok = "http://a.example/", real = "http://b.example/old",
                          trivial = "http://c.example/x";
        QPushButton* mend = p.panel.cmdUseNewAddressesTrivial();
        p.Begin({ok, real, trivial});
        QVERIFY(!mend->isEnabled());
        p.Set(1, Answer(CheckOutcome::Redirected, 200, "https://b.example/new"));
        QVERIFY(!mend->isEnabled());
        p.Set(2, Answer(CheckOutcome::Redirected, 200, "https://c.example/x", true));
        QVERIFY(mend->isEnabled()); // while the check runs, as the moves come in
        p.Set(0, Answer(CheckOutcome::Ok, 200));
        p.panel.Ended(false);
        QCOMPARE(p.panel.lblCheckSummary()->text(),
                 "3 addresses checked: 1 ok, 1 redirected, 1 trivial move");

        mend->click();
        QCOMPARE(p.requested, (std::vector<Moves>{{{trivial, "https://c.example/x"}}}));

        p.Select({"http://b.example/old"});
        QVERIFY(!mend->isEnabled());
        QVERIFY(p.panel.cmdUseNewAddress()->isEnabled());
        p.Select({"http://a.example/"});
        QVERIFY(!mend->isEnabled());
        QVERIFY(!p.panel.cmdUseNewAddress()->isEnabled());
        p.Select({"http://b.example/old", "http://c.example/x"});
        QVERIFY(mend->isEnabled());
        p.requested.clear();
        mend->click();
        QCOMPARE(p.requested, (std::vector<Moves>{{{trivial, "https://c.example/x"}}}));
        p.requested.clear();
        p.panel.cmdUseNewAddress()->click();
        QCOMPARE(p.requested, (std::vector<Moves>{{{real, "https://b.example/new"},
                                                   {trivial, "https://c.example/x"}}}));

        // A new check starts with nothing to mend.
        p.Begin({ok});
        QVERIFY(!mend->isEnabled());
    }

    // In the window, against the server: every link of each trivial move, minor links too,
    // takes its new address in one change that one Undo takes back; titles, descriptions, the
    // real move and the rest of the tree stay.
    void trivialMovesMendedAsOneChange() {
        server.SetRoute("folder", TestHttpServer::Status(301, server.Url("folder/").toUtf8()));
        server.SetRoute("folder/", {});
        server.SetRoute("other", TestHttpServer::Status(302, server.Url("other/").toUtf8()));
        server.SetRoute("other/", {});
        const std::string ok = server.Url("ok").toStdString(),
                          moved = server.Url("moved-301").toStdString(),
                          folder = server.Url("folder").toStdString(),
                          other = server.Url("other").toStdString();
        const auto rows = [&](const std::string& folderNow, const std::string& otherNow) {
            return std::vector<Row>{{0, "About", NodeKind::Category},
                                    {0, "Links", NodeKind::Category},
                                    {1, "Fine", NodeKind::LinkTitle},
                                    {2, ok, NodeKind::LinkAddress},
                                    {2, "Fine, as ever", NodeKind::LinkDescription},
                                    {1, "Folder", NodeKind::LinkTitle},
                                    {2, folderNow, NodeKind::LinkAddress},
                                    {2, "The folder", NodeKind::LinkDescription},
                                    {2, "Inside", NodeKind::LinkTitle},
                                    {3, folderNow, NodeKind::LinkAddress},
                                    {3, "The same folder", NodeKind::LinkDescription},
                                    {1, "Moved", NodeKind::LinkTitle},
                                    {2, moved, NodeKind::LinkAddress},
                                    {2, "Gone elsewhere", NodeKind::LinkDescription},
                                    {1, "Other", NodeKind::LinkTitle},
                                    {2, otherNow, NodeKind::LinkAddress},
                                    {2, "No Desc", NodeKind::LinkDescription},
                                    {1, "Folder again", NodeKind::LinkTitle},
                                    {2, folderNow, NodeKind::LinkAddress},
                                    {2, "No Desc", NodeKind::LinkDescription},
                                    {0, "Address Book", NodeKind::AddressBook}};
        };
        const auto shape = [](const std::vector<Row>& rows) {
            LinkTree tree;
            test::Build(tree, rows);
            return test::Shape(tree);
        };
        Program p(rows(folder, other));
        const std::vector<std::string> before = test::Shape(p.ws().document.Tree());
        QCOMPARE(before, shape(rows(folder, other)));
        p.trigger("CheckLinks1");
        QTRY_VERIFY(!p.main().Checker().IsRunning());
        QCOMPARE(p.panel().lblCheckSummary()->text(),
                 "4 addresses checked: 1 ok, 1 redirected, 2 trivial moves");
        p.panel().cboResultFilter()->setCurrentText("trivial moves");
        QCOMPARE(p.rowsShown(), 2);
        QCOMPARE(p.panel().lvResults()->model()->index(0, 0).data().toString(),
                 "redirected (trivial)");
        p.panel().cboResultFilter()->setCurrentText("All results");

        QPushButton* mend = p.panel().cmdUseNewAddressesTrivial();
        QVERIFY(mend->isEnabled());
        mend->click();
        QCOMPARE(test::Shape(p.ws().document.Tree()), shape(rows(folder + "/", other + "/")));
        QVERIFY(p.ws().document.IsModified());
        QCOMPARE(p.main().findChild<QAction*>("Undo1")->text(), "&Undo Use New Address");
        p.trigger("Undo1");
        QCOMPARE(test::Shape(p.ws().document.Tree()), before);
        QVERIFY(!p.ws().document.IsModified());
        p.trigger("Redo1");
        QCOMPARE(test::Shape(p.ws().document.Tree()), shape(rows(folder + "/", other + "/")));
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

    // The results of a check come back when the links file is opened again and when the
    // program starts on it, with their age, without a request; the links file stays as it was.
    void rememberedOnReopening() {
        const std::vector<std::pair<std::string, std::string>> links = {
            {"Fine", server.Url("ok").toStdString()},
            {"Moved", server.Url("moved-301").toStdString()},
            {"Gone", server.Url("missing").toStdString()}};
        Program p(links);
        const std::string tree = test::ReadBytes(p.Data("Web.Dat"));
        const std::string kinds = test::ReadBytes(p.Data("Web.Ini"));
        QVERIFY(!p.action("CheckProblems1")->isEnabled());
        p.checkAndWait("CheckLinks1");
        QCOMPARE(p.cell(2, "Result"), "broken (once)");
        QCOMPARE(p.cell(0, "Checked"), "just now");
        QVERIFY(p.action("CheckProblems1")->isEnabled());

        // Three days later, the links file opened again.
        Execute(p.memoryFile(), "UPDATE results SET checked_at = checked_at - 3 * 86400");
        const qsizetype asked = server.requests().size();
        p.trigger("Load1");
        QCOMPARE(p.rowsShown(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(p.cell(row, "Checked"), "3 days ago");
        QCOMPARE(p.cell(1, "Result"), "redirected");
        QCOMPARE(p.cell(2, "Result"), "broken (once)");
        QCOMPARE(p.summary(), "Remembered from earlier checks: 3 of 3 addresses, checked 3 days "
                              "ago: 1 ok, 1 redirected, 1 broken");
        QCOMPARE(p.shown("Gone", Qt::ToolTipRole).toString(), "Broken: 404 Not Found");
        QCOMPARE(p.shown("Moved", Qt::ToolTipRole).toString(), "Moved to " + server.Url("ok"));
        QVERIFY(p.action("CheckProblems1")->isEnabled());
        QCOMPARE(server.requests().size(), asked);

        // The program started again on a links file of those addresses, with the same cache.
        Program again(links, p.cacheHome.path().c_str());
        QVERIFY(again.main().findChild<QDockWidget*>("dockLinkCheck")->isVisible());
        QCOMPARE(again.rowsShown(), 3);
        QCOMPARE(again.summary(), p.summary());
        QCOMPARE(again.shown("Fine", Qt::ToolTipRole).toString(), "OK (200)");
        QCOMPARE(server.requests().size(), asked);

        // Nothing of it in the links file; a new links file has nothing remembered.
        QVERIFY(test::ReadBytes(p.Data("Web.Dat")) == tree);
        QVERIFY(test::ReadBytes(p.Data("Web.Ini")) == kinds);
        p.prompts.texts = {"Other"};
        p.trigger("New1");
        QCOMPARE(p.rowsShown(), 0);
        QCOMPARE(p.summary(), "No links checked yet");
        QVERIFY(!p.action("CheckProblems1")->isEnabled());
    }

    // Check Again: Problems Only asks the server only about the addresses whose result was a
    // problem or blocked; the others keep their results. Broken twice in a row is no longer
    // "once".
    void problemsOnlyAsksOnlyTheProblems() {
        server.SetRoute("busy", {}); // turned robots away before; answers now
        Program p({{"Fine", server.Url("ok").toStdString()},
                   {"Gone", server.Url("missing").toStdString()},
                   {"Busy", server.Url("busy").toStdString()},
                   {"Failing", server.Url("error").toStdString()},
                   {"Moved", server.Url("moved-301").toStdString()}});
        p.checkAndWait("CheckLinks1");
        // Another program found the server turning it away, and the file is opened again.
        CheckResult blocked;
        blocked.outcome = CheckOutcome::Blocked;
        blocked.status = 429;
        CheckMemory(p.memoryFile())
            .Record(server.Url("busy").toStdString(), blocked, QDateTime::currentSecsSinceEpoch());
        p.trigger("Load1");
        QCOMPARE(p.cell(2, "Result"), "blocked");

        const qsizetype asked = server.requests().size();
        p.trigger("CheckProblems1");
        QVERIFY(p.main().Checker().IsRunning());
        QVERIFY(!p.action("CheckProblems1")->isEnabled());
        QCOMPARE(p.panel().prgCheck()->maximum(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!p.main().Checker().IsRunning(), 10000);
        QStringList paths;
        for (const QString& request : server.requests().mid(asked))
            paths << request.section(' ', 1);
        paths.removeDuplicates();
        paths.sort();
        QCOMPARE(paths, (QStringList{"busy", "error", "missing"}));

        QCOMPARE(p.rowsShown(), 5);
        const QStringList results = {p.cell(0, "Result"), p.cell(1, "Result"), p.cell(2, "Result"),
                                     p.cell(3, "Result"), p.cell(4, "Result")};
        QCOMPARE(results, (QStringList{"ok", "broken", "ok", "broken", "redirected"}));
        QCOMPARE(p.summary(), "3 addresses checked again, 2 remembered, checked just now: 2 ok, 1 "
                              "redirected, 2 broken");
        QCOMPARE(p.shown("Busy", Qt::ToolTipRole).toString(), "OK (200)");
        QVERIFY(p.action("CheckProblems1")->isEnabled()); // two are broken still
    }

    // A cache folder that cannot be made: the check runs as ever, nothing is remembered, and the
    // status bar says so once.
    void checksWithoutMemory() {
        TempDir blocker;
        test::WriteBytes(blocker.File("cache"), "a file where the folder would be");
        Program p({{"Fine", server.Url("ok").toStdString()},
                   {"Gone", server.Url("missing").toStdString()}},
                  blocker.File("cache").c_str());
        p.checkAndWait("CheckLinks1");
        QCOMPARE(p.summary(), "2 addresses checked: 1 ok, 1 broken");
        QCOMPARE(p.cell(1, "Result"), "broken");
        QStatusBar* status = p.main().findChild<QStatusBar*>("StatusBar1");
        QVERIFY(status);
        QCOMPARE(status->currentMessage(),
                 QString::fromStdString("Link check results are not remembered: unable to make "
                                        "the folder " +
                                        blocker.File("cache/quillory")));
        p.trigger("Load1");
        QCOMPARE(p.rowsShown(), 0);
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
