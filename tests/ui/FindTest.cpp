#include "TestSupport.h"
#include "ui/Program.h"

#include "model/EditCommands.h"
#include "model/Find.h"
#include "platform/Paths.h"
#include "qt/Charset.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/panels/FindBar.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <string>

#include <filesystem>

using namespace quillory;

namespace {

// The program's window on an empty links file, whose tree the test then builds.
struct Program : test::Program {
    Program() {
        ListFiles({"Mine"});
        AddLinksFile("Mine", "About\r\nAddress Book\r\n", "[Images]\r\nIm0=0\r\nIm1=6\r\n");
        Start();
        main().show();
        QApplication::setActiveWindow(&main());
    }
    FindBar* bar() { return find<FindBar>("FindBar"); }
    QLineEdit* field() { return bar()->txtFind(); }
    QString count() { return bar()->lblMatches()->text(); }

    LinkNode* Link(LinkNode* category, const std::string& title, const std::string& address) {
        LinkNode* link = tree().AddChild(category, title, NodeKind::LinkTitle);
        tree().AddChild(link, address, NodeKind::LinkAddress);
        tree().AddChild(link, "No Desc", NodeKind::LinkDescription);
        return link;
    }
    std::string Selected() {
        return tree().Selected() ? std::string(tree().Selected()->Text()) : std::string("(none)");
    }
};

// UTF-8 texts, as the tree holds them: two categories with links, partly collapsed.
void Build(Program& p) {
    LinkTree& t = p.tree();
    LinkNode* book = t.NodeAt(1);
    LinkNode* streets = t.InsertBefore(book, "Stra\u00dfen");
    p.Link(streets, "Karten", "https://maps.example/");
    p.Link(streets, "Routes", "https://routes.example/");
    LinkNode* news = t.InsertBefore(book, "\u041d\u043e\u0432\u043e\u0441\u0442\u0438");
    p.Link(news, "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f",
           "http://maps.example");
    t.ExpandAll();
    t.SetExpanded(streets, false);
    t.SetSelected(t.NodeAt(0));
}

std::string States(const LinkTree& tree) {
    std::string out;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) { out += n->Expanded() ? '+' : '-'; });
    return out;
}

} // namespace

class FindTest : public QObject {
    Q_OBJECT
private slots:
    void theBarFindsAsTheUserTypesAndStepsByKeys();
    void showOnlyMatchesFiltersTheViewAndBringsTheTreeBack();
    void theBarFindsLettersComposedOrDecomposed();
    void duplicateAddressesAreListedAndEachRowSelectsItsNode();
    void aDuplicateOrAMatchChosenShowsItsNodeSelectedInTheTree();
    void theDuplicatesListRemakesOnlyTheGroupsAnEditTouches();
    void sortingIsOneCommandThatUndoes();
};

void FindTest::theBarFindsAsTheUserTypesAndStepsByKeys() {
    Program p;
    Build(p);
    QVERIFY(QTest::qWaitForWindowActive(&p.main()));
    p.view()->setFocus();
    QVERIFY(p.bar()->isHidden());

    QTest::keyClick(p.view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(p.bar()->isVisible());
    QVERIFY(p.field()->hasFocus());

    // Full case folding: the first match is selected.
    QTest::keyClicks(p.field(), "STRASSE");
    QCOMPARE(p.count(), QString("1 of 1"));
    QCOMPARE(p.Selected(), "Stra\u00dfen");

    // A match in a closed branch is opened to and scrolled into view.
    p.field()->clear();
    QTest::keyClicks(p.field(), "MAPS");
    QCOMPARE(p.count(), QString("1 of 2"));
    QCOMPARE(p.Selected(), "https://maps.example/");
    QVERIFY(p.node("Karten")->Expanded() && p.node("Stra\u00dfen")->Expanded());
    QVERIFY(p.view()->IsShown(p.tree().Selected()));

    // Enter and F3 go on, Shift with either goes back, round at both ends.
    const std::vector<std::tuple<Qt::Key, Qt::KeyboardModifiers, QString, std::string>> steps = {
        {Qt::Key_Return, Qt::NoModifier, "2 of 2", "http://maps.example"},
        {Qt::Key_Return, Qt::NoModifier, "1 of 2", "https://maps.example/"},
        {Qt::Key_Return, Qt::ShiftModifier, "2 of 2", "http://maps.example"},
        {Qt::Key_F3, Qt::NoModifier, "1 of 2", "https://maps.example/"},
        {Qt::Key_F3, Qt::ShiftModifier, "2 of 2", "http://maps.example"},
        {Qt::Key_Enter, Qt::ShiftModifier, "1 of 2", "https://maps.example/"},
    };
    for (const auto& [key, modifiers, count, selected] : steps) {
        QTest::keyClick(p.field(), key, modifiers);
        QCOMPARE(p.count(), count);
        QCOMPARE(p.Selected(), selected);
    }

    // The count follows the tree: a rename that is no longer found.
    p.tree().SetText(p.node("http://maps.example"), "http://atlas.example");
    QTRY_COMPARE(p.count(), QString("1 of 1"));

    QTest::keyClicks(p.field(), "zzz");
    QCOMPARE(p.count(), QString("No matches"));
    QCOMPARE(p.Selected(), "https://maps.example/");

    // Esc closes the bar; the selection stays.
    QTest::keyClick(p.field(), Qt::Key_Escape);
    QVERIFY(p.bar()->isHidden());
    QCOMPARE(p.Selected(), "https://maps.example/");
    QVERIFY(p.view()->hasFocus());
}

void FindTest::showOnlyMatchesFiltersTheViewAndBringsTheTreeBack() {
    Program p;
    Build(p);
    QVERIFY(QTest::qWaitForWindowActive(&p.main()));
    const std::string states = States(p.tree());
    const int rows = p.view()->ShownRowCount();

    p.action("Find1")->trigger();
    p.bar()->chkOnlyMatches()->setChecked(true);
    // Key events carry Latin-1 only: other characters come as typing them into the field would.
    p.field()->insert(QString::fromUtf8("\u043d\u043e\u0432\u043e\u0441\u0442\u0438"));
    QCOMPARE(p.count(), QString("1 of 2"));
    QVERIFY(p.view()->Filtering());
    QCOMPARE(p.view()->ShownRowCount(), 2); // the category and its link titled so

    // A match deep in a closed branch shows with its ancestors, the branch staying closed.
    p.field()->clear();
    QTest::keyClicks(p.field(), "routes.");
    QCOMPARE(p.view()->ShownRowCount(), 3);
    QCOMPARE(p.Selected(), "https://routes.example/");
    QVERIFY(!p.node("Stra\u00dfen")->Expanded());
    // Nodes are not dragged while filtered.
    const QRect row = p.view()->visualRect(p.view()->linkModel()->IndexOf(p.node("Routes")));
    QVERIFY(!p.view()->tvLinksDragOver(p.view(), row.center()));

    // Nothing found: nothing shown, nothing selected to act on.
    QTest::keyClicks(p.field(), "zzz");
    QCOMPARE(p.view()->ShownRowCount(), 0);
    QCOMPARE(p.Selected(), "(none)");

    // Off again: the tree as it was, open and closed where it was.
    p.field()->clear();
    p.field()->insert(QString::fromUtf8("\u041d\u041e\u0412\u041e\u0421\u0422\u0418"));
    p.bar()->chkOnlyMatches()->setChecked(false);
    QVERIFY(!p.view()->Filtering());
    QCOMPARE(States(p.tree()), states);
    QCOMPARE(p.view()->ShownRowCount(), rows);
    QCOMPARE(p.Selected(), "\u041d\u043e\u0432\u043e\u0441\u0442\u0438");

    // On again, then the bar closed: the filter goes with it.
    p.bar()->chkOnlyMatches()->setChecked(true);
    QCOMPARE(p.view()->ShownRowCount(), 2);
    QTest::keyClick(p.field(), Qt::Key_Escape);
    QVERIFY(!p.view()->Filtering());
    QCOMPARE(p.view()->ShownRowCount(), rows);
}

// "café" typed as one letter é finds a title stored as e and a combining accent, as macOS and
// many pages write it, and typed decomposed finds the one stored composed.
void FindTest::theBarFindsLettersComposedOrDecomposed() {
    Program p;
    Build(p);
    LinkNode* streets = p.node("Stra\u00dfen");
    p.Link(streets, "Cafe\u0301 noir", "https://noir.example/");
    p.Link(streets, "CAF\u00c9 CR\u00c8ME", "https://creme.example/");
    p.action("Find1")->trigger();

    p.field()->insert(QString::fromUtf8("caf\u00e9 n"));
    QCOMPARE(p.count(), QString("1 of 1"));
    QCOMPARE(p.Selected(), "Cafe\u0301 noir");

    p.field()->clear();
    // A line edit keeps what is typed as it is typed: decomposed.
    p.field()->insert(QString::fromUtf8("cafe\u0301 c"));
    QCOMPARE(p.count(), QString("1 of 1"));
    QCOMPARE(p.Selected(), "CAF\u00c9 CR\u00c8ME");

    p.field()->clear();
    p.field()->insert(QString::fromUtf8("caf\u00e9"));
    QCOMPARE(p.count(), QString("1 of 2"));
}

namespace {

// What the list of duplicates shows, a line a row in the order shown: each group's count and
// address, then each link's title, address and category (a row below another, or after it).
void ListRows(const QAbstractItemModel* rows, const QModelIndex& parent, QStringList& lines) {
    for (int row = 0; row < rows->rowCount(parent); ++row) {
        QStringList columns;
        for (int column = 0; column < 3; ++column)
            columns << rows->index(row, column, parent).data().toString();
        lines << columns.join(" | ");
        ListRows(rows, rows->index(row, 0, parent), lines);
    }
}

QStringList Listed(const QAbstractItemView* list) {
    QStringList lines;
    ListRows(list->model(), {}, lines);
    return lines;
}

QString Text(const LinkNode* node) {
    return FromProgramText(node->Text());
}

// What it should show: the duplicates found afresh.
QStringList Expected(const LinkTree& tree) {
    QStringList lines;
    const auto addressOf = [](const LinkNode* link) {
        return link->Kind() == NodeKind::LinkAddress ? Text(link) : Text(link->Child(0));
    };
    for (const auto& group : DuplicateAddresses(tree)) {
        lines << QString("%1 links | ").arg(group.size()) + addressOf(group.front().node) + " | ";
        for (const ShownNode& link : group) {
            const LinkNode* top = link.node;
            while (top->Parent())
                top = top->Parent();
            lines << Text(link.node) + " | " + addressOf(link.node) + " | " + Text(top);
        }
    }
    return lines;
}

// The first row of the list that shows text in its first column.
QModelIndex RowShowing(const QAbstractItemModel* rows, const QModelIndex& parent,
                       const QString& text) {
    for (int row = 0; row < rows->rowCount(parent); ++row) {
        const QModelIndex at = rows->index(row, 0, parent);
        if (at.data().toString() == text)
            return at;
        if (const QModelIndex below = RowShowing(rows, at, text); below.isValid())
            return below;
    }
    return {};
}

} // namespace

void FindTest::duplicateAddressesAreListedAndEachRowSelectsItsNode() {
    Program p;
    Build(p);
    p.action("FindDuplicates1")->trigger();
    auto* form = p.main().findChild<QDialog*>("frmDuplicates");
    QVERIFY(form && form->isVisible());
    auto* list = form->findChild<QAbstractItemView*>("lvDuplicates");
    const QString news = Text(p.node("\u041d\u043e\u0432\u043e\u0441\u0442\u0438"));
    QCOMPARE(Listed(list), (QStringList{
                               "2 links | https://maps.example/ | ",
                               "Karten | https://maps.example/ | " + Text(p.node("Stra\u00dfen")),
                               Text(p.node("\u041d\u043e\u0432\u043e\u0441\u0442\u0438 "
                                           "\u0434\u043d\u044f")) +
                                   " | http://maps.example | " + news,
                           }));
    QCOMPARE(Listed(list), Expected(p.tree()));
    QCOMPARE(form->findChild<QLabel*>("lblDuplicates")->text(),
             QString("1 address is used more than once"));

    const QAbstractItemModel* rows = list->model();
    list->setCurrentIndex(RowShowing(rows, {}, news + " \u0434\u043d\u044f"));
    QCOMPARE(p.Selected(), "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f");
    list->setCurrentIndex(RowShowing(rows, {}, "Karten"));
    QCOMPARE(p.Selected(), "Karten");
    QVERIFY(p.view()->IsShown(p.node("Karten")));
    // A group's own row selects its first link.
    p.tree().SetSelected(p.tree().NodeAt(0));
    list->setCurrentIndex(RowShowing(rows, {}, "2 links"));
    QCOMPARE(p.Selected(), "Karten");

    // The list follows the tree: one of the two gone, no duplicates are left.
    p.tree().DeleteNode(p.node("Karten"));
    QTRY_COMPARE(rows->rowCount(), 0);
    QCOMPARE(form->findChild<QLabel*>("lblDuplicates")->text(), QString("No duplicate addresses"));
}

// In a tree taller than the view, the duplicate chosen in the list (another window, which keeps
// the focus) and the match found by the find bar are scrolled into view and drawn selected: the
// duplicate in the tree's inactive colours.
void FindTest::aDuplicateOrAMatchChosenShowsItsNodeSelectedInTheTree() {
    Program p;
    LinkTree& t = p.tree();
    LinkNode* category = t.InsertBefore(t.NodeAt(1), "Many");
    for (int i = 0; i < 40; ++i)
        p.Link(category, "Link " + std::to_string(i), "https://site" + std::to_string(i) + "/");
    p.Link(category, "Twin", "https://site0/");
    t.ExpandAll();
    p.main().resize(500, 400);
    LinkTreeView* view = p.view();
    const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
    const auto colourOf = [&](const char* text) {
        const QRect row = view->visualRect(p.index(text));
        return view->viewport()->grab().toImage().pixelColor(row.right() - 2, row.center().y());
    };
    const auto inView = [&](const char* text) {
        return view->viewport()->rect().contains(view->visualRect(p.index(text)));
    };
    QVERIFY(!inView("Twin"));

    p.action("FindDuplicates1")->trigger();
    auto* form = p.main().findChild<QDialog*>("frmDuplicates");
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QApplication::setActiveWindow(form);
    auto* list = form->findChild<QAbstractItemView*>("lvDuplicates");
    list->setFocus();
    list->setCurrentIndex(RowShowing(list->model(), {}, "Twin"));
    QCOMPARE(p.Selected(), "Twin");
    QVERIFY(!view->hasFocus());
    QVERIFY(inView("Twin"));
    QVERIFY(colourOf("Twin") != base);
    QVERIFY(colourOf("Twin") != view->palette().color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(colourOf("Link 39"), base);
    form->hide();

    QApplication::setActiveWindow(&p.main());
    p.action("Find1")->trigger();
    QTest::keyClicks(p.field(), "Link 1");
    QCOMPARE(p.Selected(), "Link 1");
    p.tree().SetSelected(p.node("Twin"));
    QTest::keyClick(p.field(), Qt::Key_Return);
    QVERIFY(p.field()->hasFocus());
    QCOMPARE(p.Selected(), "Link 1");
    QVERIFY(inView("Link 1"));
    QVERIFY(colourOf("Link 1") != base);
}

namespace {

// Counts the rows the list's model makes or writes again: the rows it inserts, those whose data
// changed, and all of them when it is made afresh.
struct RowsMade : QObject {
    int rows = 0;
    explicit RowsMade(QAbstractItemModel* model) {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { rows += last - first + 1; });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    rows += to.row() - from.row() + 1;
                });
        connect(model, &QAbstractItemModel::modelReset, this,
                [this, model] { rows += model->rowCount(); });
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this, model] { rows += model->rowCount(); });
    }
};

// The window with the list of duplicates open on categories of ten links, link i and link
// `groups` + i sharing an address: renames, an addition, a deletion and their undoing, each
// checked against the duplicates found afresh. Gives how many rows the edits made anew, or -1
// when the list was not what the duplicates are.
int RowsMadeByEdits(int groups) {
    Program p;
    LinkTree& t = p.tree();
    LinkNode* book = t.NodeAt(1);
    LinkNode* category = nullptr;
    for (int i = 0; i < 2 * groups; ++i) {
        if (i % 10 == 0)
            category = t.InsertBefore(book, "Category " + std::to_string(i / 10));
        p.Link(category, "Link " + std::to_string(i),
               "https://site" + std::to_string(i % groups) + ".example/");
    }
    p.action("FindDuplicates1")->trigger();
    auto* form = p.main().findChild<QDialog*>("frmDuplicates");
    auto* list = form->findChild<QAbstractItemView*>("lvDuplicates");
    QCoreApplication::processEvents();
    if (Listed(list) != Expected(t) || Expected(t).size() != 3 * groups)
        return -1;

    // Each edit as the window makes it, and the list as it then stands.
    RowsMade made(list->model());
    bool right = true;
    const auto edit = [&](const std::function<void()>& change) {
        change();
        QCoreApplication::processEvents();
        right = right && Listed(list) == Expected(t);
    };
    LinkNode* middle = t.TopLevel(1 + groups / 10);
    LinkTreeModel* model = p.model();
    const auto rename = [&](LinkNode* node, const QString& text) {
        edit([&] { model->setData(model->IndexOf(node), text); });
    };
    rename(middle->Child(3), "Renamed link");
    rename(middle, "Renamed category");
    rename(middle->Child(4)->Child(0), "https://site7.example");
    rename(middle->Child(5)->Child(0), "https://nowhere.example");
    // The first link of the first group joins the sixth, which then comes first.
    rename(t.TopLevel(1)->Child(0)->Child(0), "https://site5.example/");
    p.tree().SetSelected(middle);
    edit([&] {
        AddLink(t, "A new link", "https://site2.example", {"Added"}, p.ws().document.Applying());
    });
    p.tree().SetSelected(middle->Child(6));
    p.prompts.answers.push_back(Prompts::Answer::Yes);
    edit([&] { p.action("DeleteItem2")->trigger(); });
    for (int undo = 0; undo < 7; ++undo)
        edit([&] { p.action("Undo1")->trigger(); });
    right = right && middle->Text() == std::string_view("Category " + std::to_string(groups / 10));
    return right ? made.rows : -1;
}

} // namespace

// An edit with the list of duplicates open makes anew only the rows of the groups it touched,
// however many groups there are; and the list stays what the duplicates are.
void FindTest::theDuplicatesListRemakesOnlyTheGroupsAnEditTouches() {
    const int few = RowsMadeByEdits(100);
    QVERIFY2(few >= 0, "the list with 100 groups was not what the duplicates are");
    const int many = RowsMadeByEdits(2000);
    QVERIFY2(many >= 0, "the list with 2000 groups was not what the duplicates are");
    QCOMPARE(many, few);
    QVERIFY2(few < 100, QByteArray::number(few));
}

void FindTest::sortingIsOneCommandThatUndoes() {
    Program p;
    Build(p);
    QAction* sortLinks = p.action("SortLinks1");
    QVERIFY(!sortLinks->isEnabled()); // About is selected
    LinkNode* streets = p.node("Stra\u00dfen");
    p.Link(streets, "atlas", "https://atlas.example/");
    p.tree().InsertBefore(streets, "Zoo");
    p.tree().SetSelected(p.node("Routes"));
    QVERIFY(sortLinks->isEnabled());

    sortLinks->trigger();
    QCOMPARE(streets->Child(0)->Text(), std::string_view("atlas"));
    QCOMPARE(streets->Child(1)->Text(), std::string_view("Karten"));
    QCOMPARE(streets->Child(2)->Text(), std::string_view("Routes"));
    QCOMPARE(p.action("Undo1")->text(), QString("&Undo Sort Links by Title"));
    QVERIFY(p.app->workspace().document.IsModified());

    p.action("SortCategories1")->trigger();
    QCOMPARE(p.tree().TopLevel(1)->Text(), std::string_view("Stra\u00dfen"));
    p.action("Undo1")->trigger();
    p.action("Undo1")->trigger();
    QCOMPARE(streets->Child(0)->Text(), std::string_view("Karten"));
    QCOMPARE(streets->Child(2)->Text(), std::string_view("atlas"));
}

QTEST_MAIN(FindTest)
#include "FindTest.moc"
