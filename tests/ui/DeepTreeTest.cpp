#include "ChildProcess.h"
#include "TestSupport.h"
#include "ui/Program.h"

#include "platform/Paths.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/panels/FindBar.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace quillory;
using test::ReadBytes;

namespace {

constexpr auto ChildVariable = "QUILLORY_DEEP_TREE_CHILD";
constexpr int Depth = 100000;
constexpr rlim_t Stack = 2u << 20;

// The child's checks: a failed one ends it with a message and exit code 2.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw std::runtime_error("check failed at line " + std::to_string(__LINE__) + ": " +   \
                                     #condition);                                                  \
    } while (false)

bool Shows(LinkTreeView* view, const LinkNode* node) {
    const QRect row = view->visualRect(view->linkModel()->IndexOf(node));
    const QRect client = view->viewport()->rect();
    return row.isValid() && row.top() >= 0 && row.bottom() <= client.bottom() && row.left() >= 0 &&
           row.left() + view->iconSize().width() <= client.right();
}

// In a child process whose stack is 2 MiB: the window shows a tree nested Depth levels, open all
// the way down, and goes on working: keys select and scroll, a node closes and opens, a text
// is edited in place, the file is saved.
void RunDeepWindow(int argc, char** argv) {
    QApplication qt(argc, argv);
    test::Program p;
    p.ListFiles({"Deep"});
    p.AddLinksFile("Deep", "About\r\nAddress Book\r\n", "[Images]\r\nIm0=0\r\nIm1=6\r\n");
    p.Start();
    Application& app = *p.app;
    LinkTree& tree = p.tree();
    LinkNode* category = nullptr;
    LinkNode* deepest = nullptr;
    {
        LinkTree::Rebuild rebuild(tree);
        tree.BuildDefaultTree();
        category = tree.InsertBefore(tree.NodeAt(1), "Deep");
        deepest = category;
        for (int level = 1; level < Depth; ++level)
            deepest = tree.AddChild(deepest, "Level " + std::to_string(level), NodeKind::LinkTitle);
        tree.ExpandAll();
    }
    tree.SetSelected(tree.NodeAt(0));
    MainForm& main = app.mainForm();
    main.resize(600, 400);
    app.Show();
    CHECK(QTest::qWaitForWindowExposed(&main));
    LinkTreeView* view = main.TreeView();
    view->viewport()->repaint();
    CHECK(Shows(view, tree.NodeAt(0)));

    // End goes to the last row, the address book; Up to the deepest node, scrolled into view
    // down and across.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Up);
    CHECK(tree.Selected() == deepest);
    view->viewport()->repaint();
    CHECK(Shows(view, deepest));
    CHECK(view->horizontalScrollBar()->value() > 0);
    QTest::keyClick(view, Qt::Key_PageUp);
    CHECK(Shows(view, tree.Selected()));
    CHECK(LinkTree::Level(tree.Selected()) < Depth - 1);
    QTest::keyClick(view, Qt::Key_Home);
    CHECK(tree.Selected() == tree.NodeAt(0));
    view->viewport()->repaint();
    CHECK(Shows(view, tree.NodeAt(0)));

    // The category closes and opens again from the keyboard.
    QTest::keyClick(view, Qt::Key_Down);
    CHECK(tree.Selected() == category);
    QTest::keyClick(view, Qt::Key_Left);
    CHECK(!category->Expanded());
    CHECK(!view->visualRect(view->linkModel()->IndexOf(deepest)).isValid());
    QTest::keyClick(view, Qt::Key_Asterisk);
    CHECK(deepest->Parent()->Expanded());
    CHECK(view->visualRect(view->linkModel()->IndexOf(deepest)).isValid());

    // An edit in place of the deepest node.
    view->setCurrentIndex(view->linkModel()->IndexOf(deepest));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    CHECK(editor != nullptr);
    editor->setText("Bottom");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits an edit after the key has been handled
    CHECK(deepest->Text() == "Bottom");

    // Found with only the matches shown: the deepest node with every ancestor.
    main.findChild<QAction*>("Find1")->trigger();
    auto* bar = main.findChild<FindBar*>("FindBar");
    bar->chkOnlyMatches()->setChecked(true);
    bar->txtFind()->setText("BOTTOM");
    CHECK(tree.Selected() == deepest);
    CHECK(view->ShownRowCount() == Depth);
    view->viewport()->repaint();
    CHECK(Shows(view, deepest));
    QTest::keyClick(bar->txtFind(), Qt::Key_Escape);
    CHECK(!view->Filtering());
    CHECK(tree.Selected() == deepest);

    // Saved through the menu, once the chain is short enough for a file of reasonable size
    // (its lines are indented one TAB per level).
    constexpr int Kept = 2000;
    LinkNode* cut = category;
    for (int level = 1; level < Kept; ++level)
        cut = LinkTree::FirstChild(cut);
    tree.DeleteNode(LinkTree::FirstChild(cut));
    main.findChild<QAction*>("Save1")->trigger();
    const std::string saved = ReadBytes(p.Data("Deep.Dat"));
    CHECK(saved.find(std::string(Kept - 1, '\t') + "Level " + std::to_string(Kept - 1) +
                     "\r\nAddress Book\r\n") != std::string::npos);
    CHECK(p.prompts.log.empty());
}

} // namespace

class DeepTreeTest : public QObject {
    Q_OBJECT
private slots:
    void windowShowsATreeOfAHundredThousandLevelsOnASmallStack();
};

void DeepTreeTest::windowShowsATreeOfAHundredThousandLevelsOnASmallStack() {
    // A stack limit applies to a program from its start: run this one again under it.
    const test::ProgramResult run = test::RunProgram("/proc/self/exe", {}, {.stack = Stack},
                                                     {std::string(ChildVariable) + "=1"});
    QVERIFY2(run.status < 128, qPrintable(QString("the window died of signal %1: %2")
                                              .arg(run.status - 128)
                                              .arg(QString::fromStdString(run.err))));
    QVERIFY2(run.status == 0, run.err.c_str());
}

int main(int argc, char** argv) {
    if (std::getenv(ChildVariable)) {
        try {
            RunDeepWindow(argc, argv);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    QApplication qt(argc, argv);
    DeepTreeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DeepTreeTest.moc"
