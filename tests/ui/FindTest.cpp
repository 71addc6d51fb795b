#include "TestSupport.h"
#include "ui/Program.h"

#include "platform/Paths.h"
#include "qt/Charset.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/panels/FindBar.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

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

void FindTest::duplicateAddressesAreListedAndEachRowSelectsItsNode() {
    Program p;
    Build(p);
    p.action("FindDuplicates1")->trigger();
    auto* form = p.main().findChild<QDialog*>("frmDuplicates");
    QVERIFY(form && form->isVisible());
    auto* list = form->findChild<QTreeWidget*>("lvDuplicates");
    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem* group = list->topLevelItem(0);
    QCOMPARE(group->childCount(), 2);
    QCOMPARE(group->child(1)->text(2),
             FromProgramText(p.node("\u041d\u043e\u0432\u043e\u0441\u0442\u0438")->Text()));

    list->setCurrentItem(group->child(1));
    QCOMPARE(p.Selected(), "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f");
    list->setCurrentItem(group->child(0));
    QCOMPARE(p.Selected(), "Karten");
    QVERIFY(p.view()->IsShown(p.node("Karten")));

    // The list follows the tree: one of the two gone, no duplicates are left.
    p.tree().DeleteNode(p.node("Karten"));
    QTRY_COMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(form->findChild<QLabel*>("lblDuplicates")->text(), QString("No duplicate addresses"));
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
