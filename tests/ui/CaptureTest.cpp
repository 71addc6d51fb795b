#include "TestHttpServer.h"
#include "TestSupport.h"
#include "TreeHelpers.h"
#include "ui/Program.h"

#include "model/PasteRules.h"
#include "ui/main/MainForm.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"
#include "ui/tree/TreeClipboard.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quillory;

// Links dropped from browsers and pasted from the clipboard, entries copied and cut: what goes
// where, in which forms, and what is refused.

namespace {

using MimeMaker = std::function<std::unique_ptr<QMimeData>()>;

// About, C1(M1(m11 m12) M2), C2, Address Book(P1): each link with its address "TITLE.a" and
// description "TITLE.d", the person with "P1.e" and "P1.d".
const std::vector<test::Row> Rows = {
    {0, "About", NodeKind::Category},
    {0, "C1", NodeKind::Category},
    {1, "M1", NodeKind::LinkTitle},
    {2, "M1.a", NodeKind::LinkAddress},
    {2, "M1.d", NodeKind::LinkDescription},
    {2, "m11", NodeKind::LinkTitle},
    {3, "m11.a", NodeKind::LinkAddress},
    {3, "m11.d", NodeKind::LinkDescription},
    {2, "m12", NodeKind::LinkTitle},
    {3, "m12.a", NodeKind::LinkAddress},
    {3, "m12.d", NodeKind::LinkDescription},
    {1, "M2", NodeKind::LinkTitle},
    {2, "M2.a", NodeKind::LinkAddress},
    {2, "M2.d", NodeKind::LinkDescription},
    {0, "C2", NodeKind::Category},
    {0, "Address Book", NodeKind::AddressBook},
    {1, "P1", NodeKind::Person},
    {2, "P1.e", NodeKind::EmailAddress},
    {2, "P1.d", NodeKind::PersonDescription},
};

const QString Untouched = "About C1(M1(m11 m12) M2) C2 Address Book(P1)";

struct Program : test::Program {
    // The links file "First" as above, and "Second" with About, Other and the address book.
    Program() {
        ListFiles({"First", "Second"});
        AddLinksFile("First", Rows);
        AddLinksFile("Second", {{0, "About", NodeKind::Category},
                                {0, "Other", NodeKind::Category},
                                {0, "Address Book", NodeKind::AddressBook}});
        Start();
        tree().ExpandAll();
        main().resize(600, 900);
        main().show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&main());
        view()->setFocus();
    }

    QString Shape() { return QString::fromStdString(test::Render(tree(), test::Shown::Shape)); }
    QString Whole(const char* text) { return QString::fromStdString(test::Render(node(text))); }
    QString Status() { return main().statusBar()->currentMessage(); }

    // A drag from another program as Qt delivers it: entering the tree, moving over the point,
    // dropping there.
    void Drop(QMimeData& data, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* viewport = view()->viewport();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &drop);
    }
    QPoint Below() {
        const QRect last = view()->visualRect(index("P1.d"));
        return QPoint(last.center().x(), last.bottom() + 10);
    }
    void Paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        action("Paste1")->trigger();
    }
    // The links of a node's children, "TITLE|ADDRESS|DESCRIPTION" each, joined by "; ".
    QString LinksIn(const char* parent) {
        QStringList links;
        const LinkNode* p = node(parent);
        for (int row = 0; row < p->ChildCount(); ++row) {
            const LinkNode* link = p->Child(row);
            links << QString::fromStdString(std::string(link->Text()) + "|" +
                                            std::string(link->Child(0)->Text()) + "|" +
                                            std::string(link->Child(1)->Text()));
        }
        return links.join("; ");
    }
};

QByteArray Utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A link dragged from a page in Firefox: its own form first, then the others.
std::unique_ptr<QMimeData> Firefox(const QString& address, const QString& title) {
    auto data = std::make_unique<QMimeData>();
    data->setData("text/x-moz-url", Utf16(address + "\n" + title));
    data->setData("text/uri-list", (address + "\r\n").toUtf8());
    data->setHtml("<a href=\"" + address.toHtmlEscaped() + "\">" + title.toHtmlEscaped() + "</a>");
    data->setText(address);
    return data;
}

// The same from Chromium, which gives the title only in its HTML.
std::unique_ptr<QMimeData> Chromium(const QString& address, const QString& title) {
    auto data = std::make_unique<QMimeData>();
    data->setData("text/uri-list", address.toUtf8());
    data->setHtml("<meta charset='utf-8'><a href=\"" + address.toHtmlEscaped() + "\">" +
                  title.toHtmlEscaped() + "</a>");
    data->setText(address);
    return data;
}

std::unique_ptr<QMimeData> Only(const QString& type, const QByteArray& bytes) {
    auto data = std::make_unique<QMimeData>();
    data->setData(type, bytes);
    return data;
}

} // namespace

Q_DECLARE_METATYPE(MimeMaker)

class CaptureTest : public QObject {
    Q_OBJECT
private slots:
    void dropPutsTheLinkWhereTheShapeRulesSay_data();
    void dropPutsTheLinkWhereTheShapeRulesSay();
    void dropReadsEveryBrowsersForm_data();
    void dropReadsEveryBrowsersForm();
    void dropWaitsWhileTheTreeIsFiltered();
    void dropTakesTheTextsOfThePage_data();
    void dropTakesTheTextsOfThePage();
    void anEditWhileThePageIsReadIsKept();
    void switchingFilesStopsTheReading();
    void pasteTakesTheLineForms();
    void scriptAddressesAreLeftOut_data();
    void scriptAddressesAreLeftOut();
    void copyPastesIntoAnotherLinksFileWhole_data();
    void copyPastesIntoAnotherLinksFileWhole();
    void copyOffersTheFormsOtherProgramsRead();
    void cutDeletesAsDeleteItemAndUndoes();
    void hostileEntryFormsAreRefusedWhole_data();
    void hostileEntryFormsAreRefusedWhole();
    void hugeClipboardPastesInOneChange();
};

void CaptureTest::dropPutsTheLinkWhereTheShapeRulesSay_data() {
    QTest::addColumn<QString>("target"); // empty: below the last row
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("result");
    const auto row = [](const char* name, const char* target, bool shift, const char* result) {
        QTest::newRow(name) << QString(target) << shift << QString(result);
    };
    row("category: at its end", "C1", false, "About C1(M1(m11 m12) M2 Ex) C2 Address Book(P1)");
    row("empty category, Shift", "C2", true, "About C1(M1(m11 m12) M2) C2(Ex) Address Book(P1)");
    row("main link: before it", "M2", false, "About C1(M1(m11 m12) Ex M2) C2 Address Book(P1)");
    row("main link, Shift: a minor link", "M2", true,
        "About C1(M1(m11 m12) M2(Ex)) C2 Address Book(P1)");
    row("main link with minor links, Shift", "M1", true,
        "About C1(M1(m11 m12 Ex) M2) C2 Address Book(P1)");
    row("minor link: before it", "m12", false, "About C1(M1(m11 Ex m12) M2) C2 Address Book(P1)");
    row("address: as on its link", "M2.a", false,
        "About C1(M1(m11 m12) Ex M2) C2 Address Book(P1)");
    row("minor link's description", "m11.d", false,
        "About C1(M1(Ex m11 m12) M2) C2 Address Book(P1)");
    row("About: the first category's start", "About", false,
        "About C1(Ex M1(m11 m12) M2) C2 Address Book(P1)");
    row("Address Book: the last category", "Address Book", false,
        "About C1(M1(m11 m12) M2) C2(Ex) Address Book(P1)");
    row("person", "P1", false, "About C1(M1(m11 m12) M2) C2(Ex) Address Book(P1)");
    row("e-mail address, Shift", "P1.e", true, "About C1(M1(m11 m12) M2) C2(Ex) Address Book(P1)");
    row("below the rows", "", false, "About C1(M1(m11 m12) M2) C2(Ex) Address Book(P1)");
}

// Each browser's drag on each kind of place: one undoable change, the new link selected with
// its address and "No Desc", nothing asked.
void CaptureTest::dropPutsTheLinkWhereTheShapeRulesSay() {
    QFETCH(QString, target);
    QFETCH(bool, shift);
    QFETCH(QString, result);
    for (const auto& browser : {Firefox, Chromium}) {
        Program p;
        const std::unique_ptr<QMimeData> data = browser("https://example.org/", "Ex");
        p.Drop(*data, target.isEmpty() ? p.Below() : p.on(target),
               shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(p.Shape(), result);
        QCOMPARE(p.tree().Selected(), p.node("Ex"));
        QCOMPARE(p.Whole("Ex"), QString("Ex(https://example.org/ No Desc)"));
        QVERIFY(p.modified());
        QVERIFY(p.prompts.log.empty());
        QCOMPARE(p.Status(), QString("Added 1 Link"));
        QVERIFY(!p.view()->DropTarget().isValid());
        QCOMPARE(p.action("Undo1")->text(), QString("&Undo Drop"));
        p.action("Undo1")->trigger();
        QCOMPARE(p.Shape(), Untouched);
        QVERIFY(!p.modified());
    }
}

void CaptureTest::dropReadsEveryBrowsersForm_data() {
    QTest::addColumn<MimeMaker>("make");
    QTest::addColumn<QString>("links");       // what C2 then holds
    QTest::addColumn<QList<int>>("untitled"); // rows of C2 whose links came without a title
    QTest::newRow("Firefox, a title beyond Windows-1252")
        << MimeMaker([] { return Firefox("https://café.example/ü", "Café ☕ «menu»"); })
        << "Café ☕ «menu»|https://café.example/ü|No Desc" << QList<int>{};
    QTest::newRow("Chromium") << MimeMaker([] {
        return Chromium("https://example.org/a?b=1&c=2", "A & C");
    }) << "A & C|https://example.org/a?b=1&c=2|No Desc"
                              << QList<int>{};
    // Qt's X11 drops show text/x-moz-url only as text/uri-list, without its title.
    QTest::newRow("a browser on X11 as Qt shows it: _NETSCAPE_URL beside the uri-list")
        << MimeMaker([] {
               auto data = std::make_unique<QMimeData>();
               data->setData("text/uri-list", "https://example.org/x11\r\n");
               data->setData("_NETSCAPE_URL", "https://example.org/x11\nOn X11 – «ok»");
               data->setText("https://example.org/x11");
               return data;
           })
        << "On X11 – «ok»|https://example.org/x11|No Desc" << QList<int>{};
    QTest::newRow("x-moz-url with a byte order mark, two links") << MimeMaker([] {
        return Only("text/x-moz-url",
                    QByteArray("\xff\xfe", 2) + Utf16("https://one.example/\r\nOne\r\n"
                                                      "https://two.example/\r\nTwo"));
    }) << "One|https://one.example/|No Desc; Two|https://two.example/|No Desc"
                                                                 << QList<int>{};
    QTest::newRow("uri-list: comments, CR LF, no titles")
        << MimeMaker([] {
               return Only("text/uri-list", "# dragged from the file manager\r\n"
                                            "https://one.example/\r\n"
                                            "\r\n"
                                            "ftp://two.example/file\r\n");
           })
        << "https://one.example/|https://one.example/|No Desc; "
           "ftp://two.example/file|ftp://two.example/file|No Desc"
        << QList<int>{0, 1};
    QTest::newRow("HTML selection: anchors in order, markup and relative ones left out")
        << MimeMaker([] {
               auto data = std::make_unique<QMimeData>();
               data->setHtml("<p>See <a href='https://one.example/'><b>the</b>\n  first</a>, "
                             "<a href=\"/relative\">here</a>, <a name=x>no link</a> and "
                             "<A HREF=\"https://two.example/?a=1&amp;b=2\">Fish &amp; "
                             "Chips</A>.<script>var a = '<a href=\"https://no.example/\">';"
                             "</script></p>");
               return data;
           })
        << "the first|https://one.example/|No Desc; "
           "Fish & Chips|https://two.example/?a=1&b=2|No Desc"
        << QList<int>{};
    QTest::newRow("plain text holding addresses")
        << MimeMaker([] {
               auto data = std::make_unique<QMimeData>();
               data->setText("Read (https://one.example/) and mailto:a@b.example, then stop.");
               return data;
           })
        << "https://one.example/|https://one.example/|No Desc; "
           "mailto:a@b.example|mailto:a@b.example|No Desc"
        << QList<int>{0, 1};
}

// Several links in one drop make several main links, in order, as one change; the links that
// came without a title are told, once, for the titles to be filled in.
void CaptureTest::dropReadsEveryBrowsersForm() {
    QFETCH(MimeMaker, make);
    QFETCH(QString, links);
    QFETCH(QList<int>, untitled);
    Program p;
    QSignalSpy told(p.view(), &LinkTreeView::untitledLinksAdded);
    const std::unique_ptr<QMimeData> data = make();
    p.Drop(*data, p.on("C2"));
    QCOMPARE(p.LinksIn("C2"), links);
    QCOMPARE(p.tree().Selected(), p.node("C2")->Child(0));
    QCOMPARE(told.count(), untitled.isEmpty() ? 0 : 1);
    if (!untitled.isEmpty()) {
        const auto paths = told.at(0).at(0).value<std::vector<NodePath>>();
        QCOMPARE(static_cast<qsizetype>(paths.size()), untitled.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            QCOMPARE(NodeAtPath(p.tree(), paths[i]),
                     p.node("C2")->Child(untitled[static_cast<qsizetype>(i)]));
    }
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), Untouched);
}

// As moves do, drops wait while "Show only matches" filters the tree.
void CaptureTest::dropWaitsWhileTheTreeIsFiltered() {
    Program p;
    p.action("Find1")->trigger();
    p.find<QLineEdit>("txtFind")->setText("C");
    p.find<QCheckBox>("chkOnlyMatches")->setChecked(true);
    QVERIFY(p.view()->Filtering());
    const std::unique_ptr<QMimeData> data = Firefox("https://example.org/", "Ex");
    p.Drop(*data, p.on("C2"));
    QCOMPARE(p.Shape(), Untouched);
    QVERIFY(!p.modified());
}

namespace {

// The pages the links dropped from their address alone are read from.
void AddPages(test::TestHttpServer& server) {
    server.SetRoute("og", test::TestHttpServer::Page(
                              "<head><meta property=\"og:title\" content=\"Fish &amp; Chips\">"
                              "<meta name=\"description\" content=\"Hot\nand salted\">"));
    server.SetRoute("latin", test::TestHttpServer::Page("<title>Caf\xE9</title>",
                                                        "text/html; charset=windows-1252"));
    test::TestHttpServer::Route slow =
        test::TestHttpServer::Page("<title>Slow Title</title><meta name=description content=Late>");
    slow.delayMs = 400;
    server.SetRoute("slow", slow);
    server.SetRoute("pdf", test::TestHttpServer::Page("<title>No</title>", "application/pdf"));
}

std::unique_ptr<QMimeData> UriList(const QString& address) {
    auto data = std::make_unique<QMimeData>();
    data->setData("text/uri-list", (address + "\r\n").toUtf8());
    return data;
}

} // namespace

void CaptureTest::dropTakesTheTextsOfThePage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::newRow("open graph and meta") << "og"
                                         << "Fish & Chips"
                                         << "Hot and salted";
    QTest::newRow("windows-1252") << "latin"
                                  << "Caf\u00e9"
                                  << "No Desc";
    // A page that gives nothing leaves the address the title.
    QTest::newRow("not HTML") << "pdf"
                              << ""
                              << "No Desc";
    QTest::newRow("no server") << "closed"
                               << ""
                               << "No Desc";
}

// A link dropped from its address alone shows that its page is being read, then takes the page's
// title and description as part of the drop: one undo takes the link away whole.
void CaptureTest::dropTakesTheTextsOfThePage() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, description);
    test::TestHttpServer server;
    QVERIFY(server.Listen());
    AddPages(server);
    const QString address =
        path == "closed"
            ? QStringLiteral("http://127.0.0.1:%1/").arg(test::TestHttpServer::ClosedPort())
            : server.Url(path);
    const QString titled = title.isEmpty() ? address : title;
    Program p;
    const std::unique_ptr<QMimeData> data = UriList(address);
    p.Drop(*data, p.on("C2"));
    const QModelIndex link = p.model()->index(0, 0, p.index("C2"));
    QCOMPARE(p.model()->data(link).toString(), address);
    QVERIFY(p.model()->data(link, Qt::FontRole).value<QFont>().italic());
    QCOMPARE(p.model()->data(link, Qt::ToolTipRole).toString(),
             QString("Reading the page's title\u2026"));
    QTRY_VERIFY(!p.model()->data(link, Qt::FontRole).value<QFont>().italic());
    QCOMPARE(p.LinksIn("C2"), titled + "|" + address + "|" + description);
    QCOMPARE(p.action("Undo1")->text(), QString("&Undo Drop"));
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), Untouched);
    p.action("Redo1")->trigger();
    QCOMPARE(p.LinksIn("C2"), titled + "|" + address + "|" + description);
}

// A field the user changed while the page was read is theirs; the other one still takes the
// page's text, as a step of its own after the edit.
void CaptureTest::anEditWhileThePageIsReadIsKept() {
    test::TestHttpServer server;
    QVERIFY(server.Listen());
    AddPages(server);
    const QString address = server.Url("slow");
    Program p;
    const std::unique_ptr<QMimeData> data = UriList(address);
    p.Drop(*data, p.on("C2"));
    const QModelIndex link = p.model()->index(0, 0, p.index("C2"));
    QVERIFY(p.model()->setData(link, "My Own Title"));
    QVERIFY(!p.model()->data(link, Qt::FontRole).value<QFont>().italic());
    QTRY_COMPARE(p.LinksIn("C2"), "My Own Title|" + address + "|Late");
    p.action("Undo1")->trigger();
    QCOMPARE(p.LinksIn("C2"), "My Own Title|" + address + "|No Desc");
    p.action("Undo1")->trigger();
    QCOMPARE(p.LinksIn("C2"), address + "|" + address + "|No Desc");
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), Untouched);
}

// Another links file is no place for the texts of a page read for the one before: switching
// files ends the reading at once, its connection closed.
void CaptureTest::switchingFilesStopsTheReading() {
    test::TestHttpServer server;
    QVERIFY(server.Listen());
    server.SetRoute("slower", test::TestHttpServer::Slow(3000));
    Program p;
    const std::unique_ptr<QMimeData> data = UriList(server.Url("slower"));
    p.Drop(*data, p.on("C2"));
    QTRY_COMPARE(server.open(), 1);
    p.prompts.answers = {Prompts::Answer::No}; // the drop is not saved
    QTest::keyClick(p.find<QComboBox>("cboFiles"), Qt::Key_Down);
    QCOMPARE(p.ws().files.CurrentName(), std::string("Second"));
    QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, 1000);
    QVERIFY(!p.action("Undo1")->isEnabled());
}

// Ctrl+V on the tree: each line "ADDRESS", "ADDRESS TITLE" or "TITLE <ADDRESS>" is a link, at the
// selection by the rules of a drop; other lines are left alone.
void CaptureTest::pasteTakesTheLineForms() {
    Program p;
    p.select("M2");
    QGuiApplication::clipboard()->setText("https://a.example/\r\n"
                                          "  https://b.example/path   Bee\tSite  \n"
                                          "Sea Site <https://c.example/>\n"
                                          "\n"
                                          "not a link at all\n"
                                          "mailto:d@d.example");
    QTest::keySequence(p.view(), QKeySequence::Paste);
    QCOMPARE(p.LinksIn("C1").section("; ", 1, 4),
             QString("https://a.example/|https://a.example/|No Desc; "
                     "Bee Site|https://b.example/path|No Desc; "
                     "Sea Site|https://c.example/|No Desc; "
                     "mailto:d@d.example|mailto:d@d.example|No Desc"));
    QCOMPARE(p.Shape(), QString("About C1(M1(m11 m12) https://a.example/ Bee Site Sea Site "
                                "mailto:d@d.example M2) C2 Address Book(P1)"));
    QCOMPARE(p.tree().Selected(), p.node("https://a.example/"));
    QCOMPARE(p.action("Undo1")->text(), QString("&Undo Paste"));
    QCOMPARE(p.Status(), QString("Added 4 Links"));
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), Untouched);

    // Nothing to take: the tree stays as it is and the status bar says so.
    p.Paste("just words");
    QCOMPARE(p.Shape(), Untouched);
    QVERIFY(!p.modified());
    QCOMPARE(p.Status(), QString("No Links Found to Add"));

    // While a text is edited in place, the keys are the editor's.
    p.select("M2");
    QTest::keyClick(p.view(), Qt::Key_F2);
    auto* editor = p.view()->findChild<QLineEdit*>();
    QVERIFY(editor && editor->isVisible());
    QGuiApplication::clipboard()->setText("https://e.example/");
    editor->selectAll();
    QTest::keySequence(editor, QKeySequence::Paste);
    QCOMPARE(editor->text(), QString("https://e.example/"));
    QCOMPARE(p.Shape(), Untouched);
    QTest::keyClick(editor, Qt::Key_Escape);

    // A tree with no category holds no link.
    p.tree().BuildDefaultTree();
    p.Paste("https://x.example/");
    QCOMPARE(p.Shape(), QString("About Address Book"));
    QCOMPARE(p.Status(), QString("There is No Category to Hold the Links: Add a Category First"));
}

void CaptureTest::scriptAddressesAreLeftOut_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("letter case") << "JavaScript:alert(document.cookie)";
    QTest::newRow("blanks and a tab inside") << " \x01java\tscript:alert(1)";
    QTest::newRow("vbscript") << "vbscript:msgbox(1)";
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>";
}

// Dropped, pasted as text or in the program's own form: such a link is left out, with a
// message, and the others come in.
void CaptureTest::scriptAddressesAreLeftOut() {
    QFETCH(QString, address);
    Program p;
    const auto dropped =
        Only("text/x-moz-url", Utf16(address + "\nBad\nhttps://fine.example/\nFine"));
    p.Drop(*dropped, p.on("C2"));
    QCOMPARE(p.LinksIn("C2"), QString("Fine|https://fine.example/|No Desc"));
    QCOMPARE(p.Status(), QString("Added 1 Link; Left Out 1 Address That Would Run a Script"));
    p.action("Undo1")->trigger();
    const auto bad = Only("text/x-moz-url", Utf16(address + "\nBad"));
    p.Drop(*bad, p.on("C2"));
    QCOMPARE(p.Shape(), Untouched);
    QCOMPARE(p.Status(), QString("Left Out 1 Address That Would Run a Script"));

    p.select("C2");
    p.Paste("Bad <" + address + ">");
    QCOMPARE(p.Shape(), Untouched);
    QVERIFY(!p.modified());
    QCOMPARE(p.Status(), QString("Left Out 1 Address That Would Run a Script"));

    auto form = std::make_unique<QMimeData>();
    form->setData(EntryMimeType, ("Quillory entries 1\n0\t0\tCat\n1\t1\tBad\n2\t2\t" + address +
                                  "\n2\t3\td\n1\t1\tGood\n2\t2\thttps://good.example/\n2\t3\td\n")
                                     .toUtf8());
    QGuiApplication::clipboard()->setMimeData(form.release());
    p.action("Paste1")->trigger();
    QCOMPARE(p.Shape(), QString("About C1(M1(m11 m12) M2) C2 Cat(Good) Address Book(P1)"));
    QCOMPARE(p.Status(), QString("Added 1 Category; Left Out 1 Address That Would Run a Script"));
}

void CaptureTest::copyPastesIntoAnotherLinksFileWhole_data() {
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("result");
    QTest::newRow("main link with minor links, onto a category")
        << "M1"
        << "Other"
        << "About Other(M1(m11 m12)) Address Book";
    QTest::newRow("minor link, onto the address book: the last category")
        << "m12"
        << "Address Book"
        << "About Other(m12) Address Book";
    QTest::newRow("category, onto About: after it")
        << "C1"
        << "About"
        << "About C1(M1(m11 m12) M2) Other Address Book";
    QTest::newRow("category, onto the address book: before it")
        << "C1"
        << "Address Book"
        << "About Other C1(M1(m11 m12) M2) Address Book";
    QTest::newRow("person, copied from its e-mail address, onto a category: the address book")
        << "P1.e"
        << "Other"
        << "About Other Address Book(P1)";
}

// Ctrl+C in one links file, Ctrl+V in another: the entry comes whole, minor links and
// descriptions with it, where the shape rules let it go.
void CaptureTest::copyPastesIntoAnotherLinksFileWhole() {
    QFETCH(QString, copied);
    QFETCH(QString, target);
    QFETCH(QString, result);
    Program p;
    p.select(copied.toStdString());
    const LinkNode* entry = EntryToCopy(p.node(copied));
    const QString whole = QString::fromStdString(test::Render(entry));
    const std::string title(entry->Text());
    QTest::keySequence(p.view(), QKeySequence::Copy);
    QCOMPARE(p.Shape(), Untouched);
    QVERIFY(!p.modified());

    QTest::keyClick(p.find<QComboBox>("cboFiles"), Qt::Key_Down);
    QCOMPARE(p.ws().files.CurrentName(), std::string("Second"));
    p.select(target.toStdString());
    p.view()->setFocus();
    QTest::keySequence(p.view(), QKeySequence::Paste);
    QCOMPARE(p.Shape(), result);
    QCOMPARE(QString::fromStdString(test::Render(p.node(title))), whole);
    QCOMPARE(p.tree().Selected(), p.node(title));
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), QString("About Other Address Book"));
}

// What a copy and a drag out of the window offer other programs: the links of the entry as
// uri-list, x-moz-url (UTF-16) and text, so that a browser or a mail program takes them.
void CaptureTest::copyOffersTheFormsOtherProgramsRead() {
    Program p;
    p.select("M1");
    p.action("Copy1")->trigger();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->data("text/uri-list"), QByteArray("M1.a\r\nm11.a\r\nm12.a\r\n"));
    QCOMPARE(copied->data("text/x-moz-url"), Utf16("M1.a\nM1\nm11.a\nm11\nm12.a\nm12"));
    QCOMPARE(copied->text(), QString("M1 <M1.a>\nm11 <m11.a>\nm12 <m12.a>\n"));
    QVERIFY(copied->hasFormat(EntryMimeType));

    // A drag of one link out of the window: its address alone as text, beside the tree's own.
    QWidget* viewport = p.view()->viewport();
    const QPoint at = p.on("M2");
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseMove(viewport, at + QPoint(0, 10));
    const auto* drag = p.view()->findChild<QDrag*>();
    QVERIFY(drag);
    QCOMPARE(drag->mimeData()->data("text/uri-list"), QByteArray("M2.a\r\n"));
    QCOMPARE(drag->mimeData()->text(), QString("M2.a"));
    QCOMPARE(drag->mimeData()->data("text/x-moz-url"), Utf16("M2.a\nM2"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(0, 10));
    QCOMPARE(p.Shape(), Untouched);

    // A person goes as a mailto: address.
    p.select("P1");
    p.action("Copy1")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("text/uri-list"),
             QByteArray("mailto:P1.e\r\n"));
}

// Cut is Delete Item without the question, the entry on the clipboard: one change for Undo.
// What Delete Item cannot delete cannot be cut, and is copied only when it is an entry.
void CaptureTest::cutDeletesAsDeleteItemAndUndoes() {
    Program p;
    p.select("M1");
    QVERIFY(p.action("Cut1")->isEnabled());
    QTest::keySequence(p.view(), QKeySequence::Cut);
    QCOMPARE(p.Shape(), QString("About C1(M2) C2 Address Book(P1)"));
    QVERIFY(p.prompts.log.empty());
    QCOMPARE(p.action("Undo1")->text(), QString("&Undo Cut"));
    p.select("C2");
    p.action("Paste1")->trigger();
    QCOMPARE(p.Shape(), QString("About C1(M2) C2(M1(m11 m12)) Address Book(P1)"));
    p.action("Undo1")->trigger();
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), Untouched);
    QCOMPARE(p.Whole("M1"), QString("M1(M1.a M1.d m11(m11.a m11.d) m12(m12.a m12.d))"));
    QVERIFY(!p.modified());

    const struct {
        const char* node;
        bool cut, copy;
    } cases[] = {{"About", false, false}, {"Address Book", false, false},
                 {"M1.a", false, true},   {"P1.d", false, true},
                 {"C1", true, true},      {"m11", true, true},
                 {"P1", true, true}};
    for (const auto& c : cases) {
        p.select(c.node);
        QVERIFY2(p.action("Cut1")->isEnabled() == c.cut, c.node);
        QVERIFY2(p.action("Copy1")->isEnabled() == c.copy, c.node);
        if (!c.cut) {
            QGuiApplication::clipboard()->setText("untouched");
            QTest::keySequence(p.view(), QKeySequence::Cut);
            QCOMPARE(p.Shape(), Untouched);
            QCOMPARE(QGuiApplication::clipboard()->text(), QString("untouched"));
        }
    }
    QVERIFY(!p.modified());
}

void CaptureTest::hostileEntryFormsAreRefusedWhole_data() {
    QTest::addColumn<QByteArray>("form");
    const QByteArray head = "Quillory entries 1\n";
    QTest::newRow("another header") << QByteArray("Quillory entries 2\n0\t0\tCat\n");
    QTest::newRow("nothing after the header") << head;
    QTest::newRow("a depth jumping two levels") << head + "0\t0\tCat\n2\t1\tDeep\n";
    QTest::newRow("a depth beyond any shape") << head + "0\t0\tC\n1\t1\tM\n2\t1\tm\n3\t1\tx\n";
    QTest::newRow("a link without a description") << head + "0\t1\tL\n1\t2\thttps://x.example/\n";
    QTest::newRow("an address in a category") << head + "0\t0\tC\n1\t2\thttps://x.example/\n";
    QTest::newRow("an unknown kind") << head + "0\t77\tX\n";
    QTest::newRow("a kind beyond 32 bits") << head + "0\t99999999999\tX\n";
    QTest::newRow("an address book") << head + "0\t6\tBook\n";
    QTest::newRow("categories and links mixed")
        << head + "0\t0\tC\n0\t1\tL\n1\t2\thttps://x.example/\n1\t3\td\n";
    QTest::newRow("a minor link holding a minor link")
        << head + "0\t1\tM\n1\t2\ta\n1\t3\td\n1\t1\tm\n2\t2\ta\n2\t3\td\n2\t1\tx\n";
    QTest::newRow("a category without a name") << head + "0\t0\t \n";
    QTest::newRow("no tabs") << head + "0 0 Cat\n";
    QTest::newRow("binary") << head + QByteArray("\0\xff\t\x80\n\t\t\n", 9);
}

// The program's own form read from the clipboard, where another program may have put anything:
// a form out of shape is refused whole, nothing of it added, and the other forms beside it are
// read instead.
void CaptureTest::hostileEntryFormsAreRefusedWhole() {
    QFETCH(QByteArray, form);
    Program p;
    p.select("C2");
    auto* data = new QMimeData;
    data->setData(EntryMimeType, form);
    data->setText("https://fallback.example/");
    QGuiApplication::clipboard()->setMimeData(data);
    p.action("Paste1")->trigger();
    QCOMPARE(p.Shape(), QString("About C1(M1(m11 m12) M2) C2(https://fallback.example/) "
                                "Address Book(P1)"));
    QVERIFY(p.prompts.log.empty());
}

// 100,000 lines: one change, linear all the way (a pass over each node per link would take
// minutes), undone in one step.
void CaptureTest::hugeClipboardPastesInOneChange() {
    Program p;
    // Qt's model tester looks over the siblings on every row inserted: the program has none.
    delete p.model()->findChild<QAbstractItemModelTester*>();
    p.select("C2");
    constexpr int Lines = 100000;
    QString text;
    for (int i = 0; i < Lines; ++i)
        text += QString("https://example.org/%1 Page %1\n").arg(i);
    QElapsedTimer timer;
    timer.start();
    p.Paste(text);
    QCOMPARE(p.node("C2")->ChildCount(), Lines);
    QCOMPARE(p.node("C2")->Child(Lines - 1)->Text(), std::string_view("Page 99999"));
    p.action("Undo1")->trigger();
    QCOMPARE(p.Shape(), Untouched);
    const qint64 elapsed = timer.elapsed();
    qInfo("[figure] pasting and undoing 100,000 links: %lld ms", elapsed);
    QVERIFY2(elapsed < 30000, qPrintable(QString::number(elapsed)));
}

QTEST_MAIN(CaptureTest)
#include "CaptureTest.moc"
