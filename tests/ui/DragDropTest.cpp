#include "TestSupport.h"
#include "TreeHelpers.h"
#include "ui/Program.h"

#include "model/DragRules.h"
#include "model/EditCommands.h"
#include "platform/Paths.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QDrag>
#include <QMimeData>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>

using namespace quillory;

namespace {

// The running program on a fresh program directory, its tree filled by the tests.
struct Program : test::Program {
    Program() { Start(); }

    LinkNode* Link(LinkNode* parent, const std::string& title) {
        LinkNode* t = tree().AddChild(parent, title, NodeKind::LinkTitle);
        tree().AddChild(t, title + ".a", NodeKind::LinkAddress);
        tree().AddChild(t, title + ".d", NodeKind::LinkDescription);
        return t;
    }

    // About, C1(M1, M2(m21, m22)), C2, Address Book(P1, P2), all open, About selected; shown
    // tall enough for every row.
    void FillAndShow() {
        LinkNode* book = tree().NodeAt(tree().NodeCount() - 1);
        LinkNode* c1 = tree().InsertBefore(book, "C1");
        Link(c1, "M1");
        LinkNode* m2 = Link(c1, "M2");
        Link(m2, "m21");
        Link(m2, "m22");
        tree().InsertBefore(book, "C2");
        for (const std::string name : {"P1", "P2"}) {
            LinkNode* p = tree().AddChild(book, name, NodeKind::Person);
            tree().AddChild(p, name + ".e", NodeKind::EmailAddress);
            tree().AddChild(p, name + ".d", NodeKind::PersonDescription);
        }
        tree().ExpandAll();
        tree().SetSelected(tree().NodeAt(0));
        ws().document.MarkClean();
        main().resize(600, 900);
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        const QRect last = view()->visualRect(index("P2.d"));
        QVERIFY(view()->viewport()->rect().contains(last));
    }
};

// "About C1(M1 M2(m21 m22)) C2 Address Book(P1 P2)": categories, links and persons.
QString Render(const LinkTree& tree) {
    return QString::fromStdString(test::Render(tree, test::Shown::Shape));
}

const QString Untouched = "About C1(M1 M2(m21 m22)) C2 Address Book(P1 P2)";

bool DragBegun(QWidget* view) {
    return !view->findChildren<QDrag*>().isEmpty();
}

// A style that scrolls item views by pixels, as some desktop styles do.
class PixelScrollStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ItemView_ScrollMode)
            return QAbstractItemView::ScrollPerPixel;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

class DragDropTest : public QObject {
    Q_OBJECT
private slots:
    void pressArmsADragOfTheSelectedNode_data();
    void pressArmsADragOfTheSelectedNode();
    void releaseBeforeFivePixelsEndsTheDrag();
    void dragOverAcceptsWhatTheRulesAcceptAndHighlightsIt();
    void dropMovesTheDraggedNode_data();
    void dropMovesTheDraggedNode();
    void dropFromAnotherSourceIsRefused();
    void theDropIndicatorShowsWhereTheEntryLands();
    void movesBringTheCommandsUpToDate();
    void edgesScrollOneNodePerEventWithoutATimer_data();
    void edgesScrollOneNodePerEventWithoutATimer();
};

void DragDropTest::pressArmsADragOfTheSelectedNode_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("drags");
    QTest::newRow("category, 5 down") << "C1" << Qt::LeftButton << QPoint(0, 5) << true;
    QTest::newRow("main link, 5 right") << "M1" << Qt::LeftButton << QPoint(5, 0) << true;
    QTest::newRow("minor link, 5 left") << "m21" << Qt::LeftButton << QPoint(-5, 0) << true;
    QTest::newRow("person, 5 up") << "P2" << Qt::LeftButton << QPoint(0, -5) << true;
    QTest::newRow("4 right and 4 down") << "C1" << Qt::LeftButton << QPoint(4, 4) << false;
    QTest::newRow("right button") << "C1" << Qt::RightButton << QPoint(10, 0) << false;
    QTest::newRow("About") << "About" << Qt::LeftButton << QPoint(10, 0) << false;
    QTest::newRow("Address Book") << "Address Book" << Qt::LeftButton << QPoint(10, 0) << false;
    QTest::newRow("address") << "M1.a" << Qt::LeftButton << QPoint(10, 0) << false;
    QTest::newRow("description") << "m21.d" << Qt::LeftButton << QPoint(10, 0) << false;
    QTest::newRow("e-mail address") << "P1.e" << Qt::LeftButton << QPoint(10, 0) << false;
    QTest::newRow("person description") << "P1.d" << Qt::LeftButton << QPoint(10, 0) << false;
}

// Real mouse events: the press selects first (the right button leaves the selection alone),
// then a drag of the selected node begins once the pointer has moved 5 pixels. The offscreen
// platform ends a drag as soon as it begins, without any drag event, so drags over the tree are
// driven through the handlers below.
void DragDropTest::pressArmsADragOfTheSelectedNode() {
    QFETCH(QString, node);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, move);
    QFETCH(bool, drags);
    Program p;
    p.FillAndShow();
    if (button != Qt::LeftButton)
        p.tree().SetSelected(p.node(node));
    QWidget* viewport = p.view()->viewport();
    const QPoint at = p.on(node);

    QTest::mousePress(viewport, button, {}, at);
    QCOMPARE(p.tree().Selected(), p.node(node));
    QTest::mouseMove(viewport, at + move);
    QCOMPARE(DragBegun(p.view()), drags);
    QTest::mouseRelease(viewport, button, {}, at + move);

    QCOMPARE(Render(p.tree()), Untouched);
    QCOMPARE(p.tree().Selected(), p.node(node));
    QVERIFY(!p.modified());
}

void DragDropTest::releaseBeforeFivePixelsEndsTheDrag() {
    Program p;
    p.FillAndShow();
    QWidget* viewport = p.view()->viewport();
    const QPoint at = p.on("C1");
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseMove(viewport, at + QPoint(3, 4));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(3, 4));
    QTest::mouseMove(viewport, at + QPoint(20, 20));
    QVERIFY(!DragBegun(p.view()));
    QCOMPARE(Render(p.tree()), Untouched);
    QCOMPARE(p.tree().Selected(), p.node("C1"));
}

// Over every row, for dragged nodes of each kind: the view takes exactly what the rules take,
// and shows the node under the pointer as the drop target only while it is taken.
void DragDropTest::dragOverAcceptsWhatTheRulesAcceptAndHighlightsIt() {
    Program p;
    p.FillAndShow();
    LinkTreeView* view = p.view();
    LinkTree& tree = p.tree();
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const auto painted = [&](const QString& text) {
        const QRect row = view->visualRect(p.index(text));
        return view->viewport()->grab().toImage().pixelColor(row.right() - 2, row.center().y());
    };
    for (const QString dragged : {"C1", "C2", "M1", "M2", "m21", "m22", "P1", "P2"}) {
        tree.SetSelected(p.node(dragged));
        int accepted = 0;
        for (int i = 0; i < tree.NodeCount(); ++i) {
            LinkNode* t = tree.NodeAt(i);
            const QString text = QString::fromStdString(std::string(t->Text()));
            const bool expected = AcceptsDrop(tree, p.node(dragged), t);
            const QByteArray what = (dragged + " over " + text).toLatin1();
            QVERIFY2(view->tvLinksDragOver(view, p.on(text)) == expected, what);
            QVERIFY2(view->DropTarget() == (expected ? p.index(text) : QModelIndex()), what);
            QVERIFY2((painted(text) == highlight) == expected, what);
            accepted += expected;
        }
        QVERIFY(accepted > 0);
        // Empty space below the last row and the border take nothing.
        const QRect last = view->visualRect(p.index("P2.d"));
        QVERIFY(!view->tvLinksDragOver(view, QPoint(last.center().x(), last.bottom() + 5)));
        QVERIFY(!view->DropTarget().isValid());
        QVERIFY(!view->tvLinksDragOver(view, QPoint(-1, p.on("C2").y())));
        QVERIFY(!view->DropTarget().isValid());
    }
    QCOMPARE(Render(tree), Untouched);
    QVERIFY(!p.modified());
}

void DragDropTest::dropMovesTheDraggedNode_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");
    QTest::newRow("category after category")
        << "C1"
        << "C2" << true << "About C2 C1(M1 M2(m21 m22)) Address Book(P1 P2)";
    QTest::newRow("category after About")
        << "C2"
        << "About" << true << "About C2 C1(M1 M2(m21 m22)) Address Book(P1 P2)";
    QTest::newRow("minor link onto category")
        << "m21"
        << "C2" << true << "About C1(M1 M2(m22)) C2(m21) Address Book(P1 P2)";
    QTest::newRow("main link onto minor link")
        << "M1"
        << "m22" << true << "About C1(M2(m21 m22 M1)) C2 Address Book(P1 P2)";
    QTest::newRow("minor link onto main link")
        << "m22"
        << "M1" << true << "About C1(M1(m22) M2(m21)) C2 Address Book(P1 P2)";
    QTest::newRow("person onto Address Book")
        << "P2"
        << "Address Book" << true << "About C1(M1 M2(m21 m22)) C2 Address Book(P2 P1)";
    QTest::newRow("category onto the one before") << "C2"
                                                  << "C1" << false << Untouched;
    QTest::newRow("link onto About") << "M1"
                                     << "About" << false << Untouched;
    QTest::newRow("link onto an address") << "m21"
                                          << "M1.a" << false << Untouched;
    QTest::newRow("first person onto Address Book") << "P1"
                                                    << "Address Book" << false << Untouched;
}

// The drop runs at the point of the last drag-over; a refused one changes nothing, the
// modified flag included.
void DragDropTest::dropMovesTheDraggedNode() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    Program p;
    p.FillAndShow();
    LinkTreeView* view = p.view();
    LinkNode* s = p.node(dragged);
    view->setCurrentIndex(p.index(dragged));
    QCOMPARE(p.tree().Selected(), s);
    QSignalSpy selectionNotices(p.model(), &LinkTreeModel::selectedNodeChanged);
    QSignalSpy moves(view, &LinkTreeView::nodeMoved);

    const QPoint at = p.on(target);
    QCOMPARE(view->tvLinksDragOver(view, at), accepted);
    view->tvLinksDragDrop(view, at);

    QCOMPARE(Render(p.tree()), result);
    QCOMPARE(p.modified(), accepted);
    QCOMPARE(moves.count(), accepted ? 1 : 0);
    QCOMPARE(p.tree().Selected(), s);
    QCOMPARE(view->currentIndex(), p.model()->IndexOf(s));
    QCOMPARE(selectionNotices.count(), 0);
    QVERIFY(!view->DropTarget().isValid());
    if (accepted)
        for (const LinkNode* n = s; n; n = LinkTree::NextInSubtree(n, s))
            if (n->ChildCount() > 0)
                QVERIFY2(view->isExpanded(p.model()->IndexOf(n)), std::string(n->Text()).c_str());
}

// Over a target that takes the entry among its siblings, a line below the target and what it
// shows under it, from the target's indentation; over one that takes it inside, a frame round
// the target's row; over a refused one, neither. The line and the frame go with the drag.
void DragDropTest::theDropIndicatorShowsWhereTheEntryLands() {
    Program p;
    p.FillAndShow();
    LinkTreeView* view = p.view();
    const QColor ink = view->palette().color(QPalette::Active, QPalette::Text);
    const struct {
        const char* dragged;
        const char* target;
        DropLanding landing;
        const char* nextRow; // after a line: the row it runs above
    } cases[] = {
        {"C1", "C2", DropLanding::AfterTarget, "Address Book"},
        {"C2", "About", DropLanding::AfterTarget, "C1"},
        {"M1", "M2", DropLanding::AfterTarget, "C2"},
        {"M2", "m21", DropLanding::Nowhere, ""},
        {"m21", "M1", DropLanding::IntoTarget, ""},
        {"M1", "C2", DropLanding::IntoTarget, ""},
        {"P2", "Address Book", DropLanding::IntoTarget, ""},
        {"C2", "C1", DropLanding::Nowhere, ""},
    };
    for (const auto& c : cases) {
        const QByteArray what = QByteArray(c.dragged) + " over " + c.target;
        p.tree().SetSelected(p.node(c.dragged));
        view->tvLinksDragOver(view, p.on(c.target));
        QVERIFY2(view->DropTargetLanding() == c.landing, what);
        const QImage shown = view->viewport()->grab().toImage();
        const QRect row = view->visualRect(p.index(c.target));
        const int right = view->viewport()->width() - 1;
        const bool framed = shown.pixelColor(row.left(), row.center().y()) == ink &&
                            shown.pixelColor(right, row.center().y()) == ink &&
                            shown.pixelColor(row.left() + 8, row.top()) == ink &&
                            shown.pixelColor(row.left() + 8, row.bottom()) == ink;
        QVERIFY2(framed == (c.landing == DropLanding::IntoTarget), what);
        if (c.landing == DropLanding::AfterTarget) {
            const int y = view->visualRect(p.index(c.nextRow)).top();
            for (const int x : {row.left() + 1, row.left() + 40, right})
                QVERIFY2(shown.pixelColor(x, y) == ink && shown.pixelColor(x, y - 1) == ink, what);
            QVERIFY2(shown.pixelColor(right, y + 3) != ink, what);
        }
    }
    view->tvLinksDragDrop(view, p.on("C2"));
    QCOMPARE(Render(p.tree()), Untouched); // C2 onto C1 was refused
    QVERIFY(view->DropTargetLanding() == DropLanding::Nowhere);
    p.tree().SetSelected(p.node("m21"));
    QVERIFY(view->tvLinksDragOver(view, p.on("M1")));
    view->tvLinksDragDrop(view, p.on("M1"));
    QVERIFY(view->DropTargetLanding() == DropLanding::Nowhere);
    const QRect m1 = view->visualRect(p.index("M1"));
    QVERIFY(view->viewport()->grab().toImage().pixelColor(m1.left(), m1.center().y()) != ink);
}

void DragDropTest::dropFromAnotherSourceIsRefused() {
    Program p;
    p.FillAndShow();
    LinkTreeView* view = p.view();
    p.tree().SetSelected(p.node("C1"));
    QObject elsewhere;
    const QPoint at = p.on("C2");
    for (const QObject* source :
         {static_cast<const QObject*>(&elsewhere), static_cast<const QObject*>(nullptr)}) {
        QVERIFY(!view->tvLinksDragOver(source, at));
        QVERIFY(!view->DropTarget().isValid());
        view->tvLinksDragDrop(source, at);
        QCOMPARE(Render(p.tree()), Untouched);
        QVERIFY(!p.modified());
    }
    QVERIFY(view->tvLinksDragOver(view, at)); // the same drop from the tree itself is taken
}

// A move changes what the selected node is without selecting another: the commands follow it
// at once. A main link dropped onto a minor link becomes one and takes no more links; a minor
// link dropped onto a category becomes a main link and takes them.
void DragDropTest::movesBringTheCommandsUpToDate() {
    Program p;
    p.FillAndShow();
    LinkTreeView* view = p.view();
    const struct {
        const char* dragged;
        const char* target;
        const char* before;
        const char* after;
        const char* result;
    } moves[] = {
        {"M1", "m22", "0101", "0001", "About C1(M2(m21 m22 M1)) C2 Address Book(P1 P2)"},
        {"m21", "C2", "0001", "0101", "About C1(M2(m22 M1)) C2(m21) Address Book(P1 P2)"},
    };
    for (const auto& move : moves) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p.on(move.dragged));
        QCOMPARE(p.tree().Selected(), p.node(move.dragged));
        QCOMPARE(p.commands(), QString(move.before));
        QVERIFY(view->tvLinksDragOver(view, p.on(move.target)));
        view->tvLinksDragDrop(view, p.on(move.target));
        QCOMPARE(Render(p.tree()), QString(move.result));
        QCOMPARE(p.tree().Selected(), p.node(move.dragged));
        QCOMPARE(p.commands(), QString(move.after));
    }
}

void DragDropTest::edgesScrollOneNodePerEventWithoutATimer_data() {
    QTest::addColumn<bool>("pixelStyle");
    QTest::newRow("default style") << false;
    QTest::newRow("style scrolling by pixels") << true;
}

// With more nodes than fit: below the client area each event brings the next node to the top
// until the last row leaves empty space at the bottom; above it, back to the first node. Only
// the events scroll.
void DragDropTest::edgesScrollOneNodePerEventWithoutATimer() {
    QFETCH(bool, pixelStyle);
    PixelScrollStyle style;
    Program p;
    LinkTree& tree = p.tree();
    LinkNode* book = tree.NodeAt(tree.NodeCount() - 1);
    for (int i = 1; i <= 30; ++i) {
        LinkNode* category = tree.InsertBefore(book, "Category " + std::to_string(i));
        if (i % 5 == 0)
            p.Link(p.Link(category, "Main " + std::to_string(i)), "Minor " + std::to_string(i));
    }
    tree.ExpandAll();
    tree.SetSelected(tree.NodeAt(1));
    LinkTreeView* view = p.view();
    if (pixelStyle)
        view->setStyle(&style);
    p.main().resize(400, 300);
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    QWidget* viewport = view->viewport();
    const int width = viewport->width();
    const int height = viewport->height();
    QVERIFY(view->visualRect(p.model()->IndexOf(book)).top() > height);

    // The top node; a row cut off at the top counts as none.
    const auto top = [&]() -> LinkNode* {
        const QModelIndex index = view->indexAt(QPoint(2, 0));
        return view->visualRect(index).top() == 0 ? p.model()->NodeOf(index) : nullptr;
    };
    // Nothing scrolls between events.
    const auto settled = [&](LinkNode* expected) {
        QTest::qWait(100);
        return top() == expected;
    };
    const QPoint below(width / 2, height + 1);
    const QPoint above(width / 2, -1);
    QCOMPARE(top(), tree.NodeAt(0));

    // Over a node, beside the client area, or above the first node, nothing scrolls.
    view->tvLinksDragOver(view, QPoint(width / 2, height - 2));
    view->tvLinksDragOver(view, QPoint(width + 1, height + 1));
    view->tvLinksDragOver(view, above);
    QVERIFY(settled(tree.NodeAt(0)));

    int scrolled = 0;
    for (LinkNode* before = top(); scrolled < tree.NodeCount(); ++scrolled) {
        const bool rowAtBottom = view->indexAt(QPoint(below.x(), height - 1)).isValid();
        QVERIFY(!view->tvLinksDragOver(view, below));
        LinkNode* after = top();
        if (after == before)
            break;
        QCOMPARE(after, tree.NextInOrder(before));
        QVERIFY(rowAtBottom);
        if (scrolled == 0)
            QVERIFY(settled(after));
        before = after;
    }
    // The last row is shown whole, with less than a row of empty space below it.
    const QRect last = view->visualRect(p.model()->IndexOf(book));
    QVERIFY(last.bottom() < height);
    QVERIFY(last.bottom() + last.height() >= height);
    QVERIFY(scrolled > 0);

    // A drag event over the view's bottom border lies outside the client area and scrolls too.
    // Outside a drag the application delivers no drag events, so the view is handed it directly.
    LinkNode* bottomTop = top();
    view->tvLinksDragOver(view, above);
    QCOMPARE(top(), tree.PrevInOrder(bottomTop));
    QMimeData data;
    const QPoint border = viewport->geometry().bottomLeft() + QPoint(width / 2, 1);
    QDragMoveEvent overBorder(border, Qt::MoveAction, &data, Qt::LeftButton, {});
    static_cast<QObject*>(view)->event(&overBorder);
    QVERIFY(settled(bottomTop));

    for (int back = 0; back < tree.NodeCount() && top() != tree.NodeAt(0); ++back) {
        LinkNode* before = top();
        QVERIFY(!view->tvLinksDragOver(view, above));
        QCOMPARE(top(), tree.PrevInOrder(before));
    }
    QCOMPARE(top(), tree.NodeAt(0));
    view->tvLinksDragOver(view, above);
    QVERIFY(settled(tree.NodeAt(0)));
}

QTEST_MAIN(DragDropTest)
#include "DragDropTest.moc"
