#include "TreeHelpers.h"

#include "model/Find.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"
#include "ui/tree/TreeAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quillory;

// The tree view read as a screen reader reads it: through QAccessible alone, as the platform's
// bridge (AT-SPI) does, with the events it is sent recorded. Qt sends events only while the
// platform's accessibility is on, which it is only when assistive technology asks: the test turns
// it on as Qt's own tests do.

namespace {

const std::vector<test::Row> Sample = {
    {0, "About", NodeKind::Category},
    {0, "Search Engines", NodeKind::Category},
    {1, "Finder", NodeKind::LinkTitle},
    {2, "https://finder.example/", NodeKind::LinkAddress},
    {2, "Finds things", NodeKind::LinkDescription},
    {0, "Programming", NodeKind::Category},
    {1, "Compilers", NodeKind::LinkTitle},
    {2, "https://cc.example/", NodeKind::LinkAddress},
    {2, "No Desc", NodeKind::LinkDescription},
    {0, "Address Book", NodeKind::AddressBook},
};

// An event as "Type child", a change of the open state marked "expanded".
QStringList* recorded = nullptr;

void Record(QAccessibleEvent* event) {
    if (!recorded || !qobject_cast<LinkTreeView*>(event->object()))
        return;
    QString line =
        QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type())) +
        " " + QString::number(event->child());
    if (event->type() == QAccessible::StateChanged &&
        static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().expanded)
        line += " expanded";
    if (event->type() == QAccessible::TableModelChanged) {
        auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        line += QString(" %1 %2..%3")
                    .arg(change->modelChangeType())
                    .arg(change->firstRow())
                    .arg(change->lastRow());
    }
    recorded->append(line);
}

void SetActive(bool active) {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(active);
}

// The tree, its model and its view in a window of their own, and the events sent meanwhile.
struct Fixture {
    LinkTree tree;
    std::unique_ptr<LinkTreeModel> model;
    std::unique_ptr<LinkTreeView> view;
    QStringList events;

    explicit Fixture(const std::vector<test::Row>& rows = Sample) {
        test::Build(tree, rows);
        model = std::make_unique<LinkTreeModel>(tree);
        view = std::make_unique<LinkTreeView>();
        view->setLinkModel(model.get());
        view->resize(400, 600);
        QAccessible::installUpdateHandler(Record);
        SetActive(true);
        recorded = &events;
    }
    ~Fixture() {
        recorded = nullptr;
        SetActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }

    QAccessibleInterface* Tree() const { return QAccessible::queryAccessibleInterface(view.get()); }
    QAccessibleInterface* RowOf(const char* text) const {
        QAccessibleInterface* tree = Tree();
        for (int i = 0; i < tree->childCount(); ++i)
            if (tree->child(i)->text(QAccessible::Name) == QString::fromUtf8(text))
                return tree->child(i);
        return nullptr;
    }
    LinkNode* Node(const char* text) const { return test::Find(tree, text); }
    // Each row: level, name, and '+' open, '-' closed, '*' selected, '>' current.
    QStringList Read() const {
        QAccessibleInterface* tree = Tree();
        QStringList lines;
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface* row = tree->child(i);
            const QAccessible::State s = row->state();
            auto* ours = static_cast<LinkRowAccessible*>(row);
            QString line = QString::number(ours->Level()) + " " + row->text(QAccessible::Name);
            if (s.expandable)
                line += s.expanded ? " +" : s.collapsed ? " -" : " ?";
            if (s.selected)
                line += " *";
            if (s.focused)
                line += " >";
            lines << line;
        }
        return lines;
    }
};

} // namespace

class TreeAccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void theTreeReadsAsRowsOfATree();
    void rowsFollowTheirNodes();
    void eventsTellWhatChanged();
    void aQueryCostsTheSameInAHugeTree();
};

// The view and its rows as Qt's own tree view gives them: a tree, one tree item per shown row
// in order, each with its text, kind, level, open or closed state and selection; the row under
// a point, the table's cells and the selection read the same rows.
void TreeAccessibilityTest::theTreeReadsAsRowsOfATree() {
    Fixture f;
    f.tree.SetExpanded(f.Node("Search Engines"), true);
    f.tree.SetExpanded(f.Node("Finder"), true);
    f.tree.SetSelected(f.Node("Finder"));
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));

    QAccessibleInterface* tree = f.Tree();
    QVERIFY(tree && tree->isValid());
    QCOMPARE(tree->role(), QAccessible::Tree);
    QCOMPARE(f.Read(), (QStringList{"1 About", "1 Search Engines +", "2 Finder + * >",
                                    "3 https://finder.example/", "3 Finds things",
                                    "1 Programming -", "1 Address Book"}));

    QAccessibleInterface* finder = f.RowOf("Finder");
    QCOMPARE(finder->role(), QAccessible::TreeItem);
    QCOMPARE(finder->parent(), tree);
    QCOMPARE(tree->indexOfChild(finder), 2);
    QCOMPARE(finder->text(QAccessible::Description), QString("Link"));
    QCOMPARE(f.RowOf("https://finder.example/")->text(QAccessible::Description),
             QString("Address"));
    QCOMPARE(f.RowOf("Address Book")->text(QAccessible::Description), QString("Address Book"));
    // The same interface every time it is asked for.
    QCOMPARE(tree->child(2), finder);

    // Where it lies on the screen, and what lies there.
    const QRect rect = finder->rect();
    QVERIFY(rect.isValid());
    QCOMPARE(tree->childAt(rect.center().x(), rect.center().y()), finder);
    QVERIFY(tree->rect().contains(rect.center()));

    QAccessibleTableInterface* table = tree->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->columnCount(), 1);
    QCOMPARE(table->cellAt(2, 0), finder);
    QCOMPARE(table->selectedRows(), QList<int>{2});
    QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>{finder});
    QVERIFY(table->isRowSelected(2));
    QCOMPARE(finder->tableCellInterface()->rowIndex(), 2);

    // Selecting a row through assistive technology selects its node.
    QVERIFY(table->selectRow(5));
    QCOMPARE(f.tree.Selected(), f.Node("Programming"));
    f.RowOf("About")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(f.tree.Selected(), f.Node("About"));
}

// A row keeps its interface while rows above it open and close; a row hidden under a closed
// node is no child of the tree, and comes back as itself; a row whose node goes is let go, and a
// node made later is a row of its own.
void TreeAccessibilityTest::rowsFollowTheirNodes() {
    Fixture f;
    f.tree.SetExpanded(f.Node("Search Engines"), true);
    QAccessibleInterface* tree = f.Tree();
    QAccessibleInterface* programming = f.RowOf("Programming");
    QAccessibleInterface* finder = f.RowOf("Finder");
    const QAccessible::Id programmingId = QAccessible::uniqueId(programming);
    const QAccessible::Id finderId = QAccessible::uniqueId(finder);
    QCOMPARE(tree->indexOfChild(programming), 3);

    f.tree.SetExpanded(f.Node("Finder"), true);
    QCOMPARE(tree->indexOfChild(programming), 5);
    QCOMPARE(tree->child(5), programming);

    f.tree.SetExpanded(f.Node("Search Engines"), false);
    QCOMPARE(tree->indexOfChild(programming), 2);
    QCOMPARE(tree->indexOfChild(finder), -1);
    QVERIFY(finder->state().invisible);
    f.tree.SetExpanded(f.Node("Search Engines"), true);
    QCOMPARE(f.RowOf("Finder"), finder);

    // Filtered, the rows are those the filter shows, each still itself.
    auto matcher = std::make_shared<TextMatcher>("compilers");
    std::vector<LinkNode*> matches;
    std::vector<ShownNode> shown;
    FindNodes(f.tree, *matcher, matches, &shown);
    f.view->SetFilter(matcher, shown);
    QCOMPARE(f.Read(), (QStringList{"1 Programming +", "2 Compilers"}));
    QCOMPARE(tree->child(0), programming);
    f.view->ClearFilter();
    QCOMPARE(tree->indexOfChild(programming), 5);

    // The node goes: its interface goes with it, and a new node is a new row.
    f.events.clear();
    f.tree.DeleteNode(f.Node("Programming"));
    QCOMPARE(QAccessible::accessibleInterface(programmingId), nullptr);
    QCOMPARE(QAccessible::accessibleInterface(finderId), finder);
    LinkNode* added = f.tree.AddSibling(f.Node("Search Engines"), "Added");
    QAccessibleInterface* row = f.RowOf("Added");
    QVERIFY(row && row->isValid());
    QCOMPARE(static_cast<LinkRowAccessible*>(row)->Node(), added);
    QCOMPARE(tree->indexOfChild(row), f.view->ShownRowOf(added));

    // A new file: every row handed out is let go.
    f.tree.Clear();
    QCOMPARE(QAccessible::accessibleInterface(finderId), nullptr);
    QCOMPARE(tree->childCount(), 0);
}

// What a screen reader follows: the focus moving with the current row while the view has it,
// the selection leaving a row and coming to another, a node opened or closed with the rows that
// came or went, a rename, and a filter showing other rows.
void TreeAccessibilityTest::eventsTellWhatChanged() {
    Fixture f;
    f.tree.SetExpanded(f.Node("Programming"), true);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
    f.tree.SetSelected(f.Node("About"));
    f.view->clearFocus();
    f.events.clear();
    // The view takes the focus, then its current row.
    f.view->setFocus();
    QTRY_COMPARE(f.events, (QStringList{"Focus -1", "Focus 0"}));
    // A click that gives the focus to another row tells the row once.
    f.view->clearFocus();
    f.events.clear();
    const QRect programming =
        f.view->visualRect(f.view->linkModel()->IndexOf(f.Node("Programming")));
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, programming.center());
    QTest::qWait(20);
    QCOMPARE(f.events, (QStringList{"Focus -1", "SelectionRemove 0", "SelectionAdd 2", "Focus 2"}));
    f.tree.SetSelected(f.Node("About"));

    f.events.clear();
    QTest::keyClick(f.view.get(), Qt::Key_Down);
    QCOMPARE(f.tree.Selected(), f.Node("Search Engines"));
    QCOMPARE(f.events, (QStringList{"SelectionRemove 0", "SelectionAdd 1", "Focus 1"}));

    // Opened, closed: the row's state and the rows under it (type 2 inserted, 4 removed).
    f.events.clear();
    QTest::keyClick(f.view.get(), Qt::Key_Right);
    QVERIFY(f.Node("Search Engines")->Expanded());
    QCOMPARE(f.events, (QStringList{"StateChanged 1 expanded", "TableModelChanged -1 2 2..2"}));
    QCOMPARE(f.Read().at(1), QString("1 Search Engines + * >"));
    f.tree.SetExpanded(f.Node("Finder"), true);
    f.events.clear();
    QTest::keyClick(f.view.get(), Qt::Key_Left);
    QVERIFY(!f.Node("Search Engines")->Expanded());
    QCOMPARE(f.events, (QStringList{"StateChanged 1 expanded", "TableModelChanged -1 4 2..4"}));
    QCOMPARE(f.Read().at(1), QString("1 Search Engines - * >"));

    // Renamed: the row's name (Qt's own data change names the model's row).
    f.events.clear();
    f.tree.SetText(f.Node("Compilers"), "Compilers and Linkers");
    QVERIFY2(f.events.contains("NameChanged 3"), qPrintable(f.events.join(", ")));
    QCOMPARE(f.RowOf("Compilers and Linkers")->text(QAccessible::Name),
             QString("Compilers and Linkers"));

    // Filtered and back: other rows altogether.
    f.events.clear();
    auto matcher = std::make_shared<TextMatcher>("linkers");
    std::vector<LinkNode*> matches;
    std::vector<ShownNode> shown;
    FindNodes(f.tree, *matcher, matches, &shown);
    f.view->SetFilter(matcher, shown);
    QCOMPARE(f.events, (QStringList{"TableModelChanged -1 0 -1..-1"}));
    f.events.clear();
    f.view->ClearFilter();
    QCOMPARE(f.events, (QStringList{"TableModelChanged -1 0 -1..-1"}));

    // With the focus elsewhere, the current row moves without a focus event.
    f.view->clearFocus();
    f.events.clear();
    f.tree.SetSelected(f.Node("About"));
    QCOMPARE(f.events, (QStringList{"SelectionRemove 1", "SelectionAdd 0"}));
}

// Reading the rows of a tree of 200,000 shown nodes costs no walk over them: the count, the
// last row, its text, state, level and place, and the row of a point, each looks at a few
// nodes' counts, whatever the size.
void TreeAccessibilityTest::aQueryCostsTheSameInAHugeTree() {
    constexpr int Links = 100000;
    std::vector<test::Row> rows = {{0, "Big", NodeKind::Category}};
    rows.reserve(2 * Links + 1);
    for (int i = 0; i < Links; ++i) {
        rows.push_back({1, "Link " + std::to_string(i), NodeKind::LinkTitle});
        rows.push_back({2, "https://example.org/" + std::to_string(i), NodeKind::LinkAddress});
    }
    Fixture f(rows);
    f.tree.ExpandAll();
    QAccessibleInterface* tree = f.Tree();
    QCOMPARE(tree->childCount(), 2 * Links + 1); // the counts made once, as the view needs them

    const std::uint64_t before = f.tree.BookkeepingVisits();
    QAccessibleInterface* last = tree->child(tree->childCount() - 1);
    QCOMPARE(last->text(QAccessible::Name), QString("https://example.org/%1").arg(Links - 1));
    QCOMPARE(static_cast<LinkRowAccessible*>(last)->Level(), 3);
    QCOMPARE(tree->indexOfChild(last), 2 * Links);
    QVERIFY(!last->state().selected);
    QAccessibleInterface* middle = tree->child(Links);
    QCOMPARE(middle->state().expandable, Links % 2 == 1);
    const std::uint64_t visits = f.tree.BookkeepingVisits() - before;
    QVERIFY2(visits < 5000, qPrintable(QString::number(visits)));
}

QTEST_MAIN(TreeAccessibilityTest)
#include "TreeAccessibilityTest.moc"
