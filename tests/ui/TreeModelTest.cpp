#include "TestSupport.h"
#include "TreeHelpers.h"
#include "ui/Program.h"

#include "ui/dialogs/AddCategory.h"
#include "ui/dialogs/AddEmail.h"
#include "ui/dialogs/AddLink.h"
#include "ui/dialogs/EntryDialog.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <unordered_set>

using namespace quillory;

// Every kind of change of the tree made through the window, then undone and redone, with Qt's
// model tester watching the tree model (test::Program attaches it): a change the model signals
// wrongly ends the program. After each step the model also shows the tree exactly, and every
// persistent index kept from before the step has followed its node.

namespace {

using test::Row;

const std::vector<Row> Mine = {
    {0, "About", NodeKind::Category},
    {0, "Games", NodeKind::Category},
    {1, "Go", NodeKind::LinkTitle},
    {2, "go.example", NodeKind::LinkAddress},
    {2, "Stones", NodeKind::LinkDescription},
    {1, "Chess", NodeKind::LinkTitle},
    {2, "chess.example", NodeKind::LinkAddress},
    {2, "No Desc", NodeKind::LinkDescription},
    {2, "Openings", NodeKind::LinkTitle},
    {3, "openings.example", NodeKind::LinkAddress},
    {3, "First moves", NodeKind::LinkDescription},
    {0, "Music", NodeKind::Category},
    {0, "Art", NodeKind::Category},
    {0, "Address Book", NodeKind::AddressBook},
    {1, "Ann Lee", NodeKind::Person},
    {2, "ann@example.org", NodeKind::EmailAddress},
    {2, "Friend", NodeKind::PersonDescription},
    {1, "Bo", NodeKind::Person},
    {2, "bo@example.org", NodeKind::EmailAddress},
    {2, "No Desc", NodeKind::PersonDescription},
};

const std::vector<Row> Other = {
    {0, "About", NodeKind::Category},
    {0, "Other Links", NodeKind::Category},
    {0, "Address Book", NodeKind::AddressBook},
};

// The program on two links files, Mine current, its tree all open and every row in view.
struct Program : test::Program {
    Program() {
        ListFiles({"Mine", "Other"});
        AddLinksFile("Mine", Mine);
        AddLinksFile("Other", Other);
        Start();
    }
    void Show() {
        tree().ExpandAll();
        main().resize(600, 900);
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        const QRect last = view()->visualRect(index("bo@example.org"));
        QVERIFY(view()->viewport()->rect().contains(last));
    }

    // Triggers the Add item `item` with its dialog's fields filled (name:text each) and Add
    // clicked; a dialog that does not come up, or stays up, fails the test.
    void Add(const char* item, EntryDialog* dialog, const QStringList& entries) {
        bool opened = false;
        QTimer::singleShot(0, dialog, [&] {
            opened = QApplication::activeModalWidget() == dialog;
            for (const QString& entry : entries) {
                const QString name = entry.section(':', 0, 0), text = entry.section(':', 1);
                if (auto* field = dialog->findChild<QLineEdit*>(name))
                    field->setText(text);
                else if (auto* memo = dialog->findChild<QPlainTextEdit*>(name))
                    memo->setPlainText(text);
            }
            dialog->cmdAdd()->click();
            if (dialog->isVisible())
                dialog->reject();
        });
        action(item)->trigger();
        QVERIFY2(opened, item);
    }
    // Drags the node onto `target` and drops it there, the drop run as the window runs a drop
    // event.
    void Drop(const char* dragged, const char* target) {
        select(dragged);
        QVERIFY(view()->tvLinksDragOver(view(), on(target)));
        main().Run([&] { view()->tvLinksDragDrop(view(), on(target)); });
    }
    // Edits the node's text in place: F2, the new text, Enter.
    void Rename(const char* node, const char* text) {
        select(node);
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key_F2);
        auto* editor = view()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits an edit after the key is handled
    }
};

struct Operation {
    const char* name;
    std::function<void(Program&)> run;
    const char* label; // the Edit menu's name for it; nullptr for a new tree, which has no undo
};

const Operation Operations[] = {
    {"Add Category",
     [](Program& p) {
         p.select("Games");
         p.Add("AddCategory2", &p.app->categoryForm(), {"txtName:Hobbies"});
     },
     "Add Category"},
    {"Add Link",
     [](Program& p) {
         p.select("Music");
         p.Add("AddLink1", &p.app->linkForm(),
               {"txtTitle:Radio", "txtAddress:radio.example", "memDesc:Live"});
     },
     "Add Link"},
    {"Add Link under a main link",
     [](Program& p) {
         p.select("Chess");
         p.Add("AddLink2", &p.app->linkForm(), {"txtTitle:Endgames", "txtAddress:end.example"});
     },
     "Add Link"},
    {"Add Email Address",
     [](Program& p) {
         p.select("Address Book");
         p.Add("AddEmailAddress2", &p.app->emailForm(),
               {"txtName:Cy", "txtEmail:cy@example.org", "memDesc:Neighbour"});
     },
     "Add Email Address"},
    {"Delete Item, a link with a minor link",
     [](Program& p) {
         p.select("Chess");
         p.prompts.answers = {Prompts::Answer::Yes};
         p.action("DeleteItem2")->trigger();
     },
     "Delete Item"},
    {"Delete Item, a category",
     [](Program& p) {
         p.select("Games");
         p.prompts.answers = {Prompts::Answer::Yes};
         p.action("DeleteItem1")->trigger();
     },
     "Delete Item"},
    {"Delete Item, a person",
     [](Program& p) {
         p.select("Ann Lee");
         p.prompts.answers = {Prompts::Answer::Yes};
         p.action("DeleteItem2")->trigger();
     },
     "Delete Item"},
    {"Move, a category after another", [](Program& p) { p.Drop("Games", "Music"); }, "Move"},
    {"Move, a minor link onto a category", [](Program& p) { p.Drop("Openings", "Art"); }, "Move"},
    {"Move, a main link onto a minor link", [](Program& p) { p.Drop("Go", "Openings"); }, "Move"},
    {"Sort Links by Title",
     [](Program& p) {
         p.select("Go");
         p.action("SortLinks1")->trigger();
     },
     "Sort Links by Title"},
    {"Sort Categories", [](Program& p) { p.action("SortCategories1")->trigger(); },
     "Sort Categories"},
    {"Rename, a link title", [](Program& p) { p.Rename("Chess", "Draughts"); }, "Rename"},
    {"Rename, a link address", [](Program& p) { p.Rename("chess.example", "draughts.example"); },
     "Rename"},
    {"Load, another links file",
     [](Program& p) { QTest::keyClick(p.find<QComboBox>("cboFiles"), Qt::Key_Down); }, nullptr},
    {"Load, the current links file again",
     [](Program& p) {
         p.Rename("Music", "Unsaved");
         p.action("Load1")->trigger();
     },
     nullptr},
    {"New",
     [](Program& p) {
         p.prompts.texts = {"Fresh"};
         p.action("New1")->trigger();
     },
     nullptr},
};

// Every node's level, kind and text, one line each: what the model shows of the tree. (The
// expansion states reach the view by signals of their own.)
QString Dump(const LinkTree& tree) {
    QString out;
    for (const LinkNode* node : test::PreOrder(tree))
        out += QString("%1/%2 %3\n")
                   .arg(LinkTree::Level(node))
                   .arg(KindCode(node->Kind()))
                   .arg(QString::fromStdString(std::string(node->Text())));
    return out;
}

// The model shows the tree as it is: every node at its row under its parent, with its children
// and its text.
void VerifyModelShowsTree(Program& p) {
    LinkTreeModel* model = p.model();
    const LinkTree& tree = p.tree();
    QCOMPARE(model->rowCount(), tree.TopLevelCount());
    for (const LinkNode* node : test::PreOrder(tree)) {
        const QModelIndex parent = model->IndexOf(node->Parent());
        const QModelIndex index = model->index(node->Row(), 0, parent);
        QCOMPARE(model->NodeOf(index), node);
        QCOMPARE(model->parent(index), parent);
        QCOMPARE(model->rowCount(index), node->ChildCount());
        QCOMPARE(index.data().toString().toStdString(), std::string(node->Text()));
    }
}

// A persistent index of every node, taken before a step.
std::vector<QPersistentModelIndex> KeepIndexes(Program& p) {
    std::vector<QPersistentModelIndex> kept;
    for (const LinkNode* node : test::PreOrder(p.tree()))
        kept.emplace_back(p.model()->IndexOf(node));
    return kept;
}

// After the step: the indexes of the nodes that went are invalid (all of them after a new tree),
// and every other one stands where its node now is. A step either adds nodes, removes them, or
// keeps them all.
void VerifyKeptIndexes(Program& p, const std::vector<QPersistentModelIndex>& kept, bool newTree) {
    const std::vector<LinkNode*> nodes = test::PreOrder(p.tree());
    const std::unordered_set<const LinkNode*> live(nodes.begin(), nodes.end());
    std::size_t valid = 0;
    for (const QPersistentModelIndex& index : kept) {
        if (!index.isValid())
            continue;
        ++valid;
        const LinkNode* node = p.model()->NodeOf(index);
        QVERIFY(live.count(node));
        QCOMPARE(QModelIndex(index), p.model()->IndexOf(node));
        QCOMPARE(index.parent(), p.model()->IndexOf(node->Parent()));
    }
    QCOMPARE(valid, newTree ? std::size_t(0) : std::min(kept.size(), nodes.size()));
}

} // namespace

class TreeModelTest : public QObject {
    Q_OBJECT
private slots:
    void everyChangeKeepsTheModelTrue_data();
    void everyChangeKeepsTheModelTrue();
};

void TreeModelTest::everyChangeKeepsTheModelTrue_data() {
    QTest::addColumn<int>("operation");
    for (std::size_t i = 0; i < std::size(Operations); ++i)
        QTest::newRow(Operations[i].name) << static_cast<int>(i);
}

void TreeModelTest::everyChangeKeepsTheModelTrue() {
    QFETCH(int, operation);
    const Operation& op = Operations[operation];
    Program p;
    QVERIFY(p.model()->findChild<QAbstractItemModelTester*>());
    p.Show();
    VerifyModelShowsTree(p);
    if (QTest::currentTestFailed())
        return;
    const QString before = Dump(p.tree());

    // A step through the window, then the checks of what the model shows. Only a new tree
    // resets the model, once.
    const auto step = [&](const std::function<void()>& run, bool newTree) {
        const std::vector<QPersistentModelIndex> kept = KeepIndexes(p);
        QSignalSpy resets(p.model(), &QAbstractItemModel::modelReset);
        run();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(resets.count(), newTree ? 1 : 0);
        VerifyModelShowsTree(p);
        if (QTest::currentTestFailed())
            return;
        VerifyKeptIndexes(p, kept, newTree);
    };

    step([&] { op.run(p); }, !op.label);
    if (QTest::currentTestFailed())
        return;
    QAction* undo = p.action("Undo1");
    QAction* redo = p.action("Redo1");
    if (!op.label) {
        QVERIFY(!undo->isEnabled());
        return;
    }
    const QString after = Dump(p.tree());
    QVERIFY(after != before);
    QCOMPARE(undo->text(), "&Undo " + QString(op.label));

    step([&] { undo->trigger(); }, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Dump(p.tree()), before);
    QCOMPARE(redo->text(), "&Redo " + QString(op.label));

    step([&] { redo->trigger(); }, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Dump(p.tree()), after);

    step([&] { undo->trigger(); }, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Dump(p.tree()), before);
}

QTEST_MAIN(TreeModelTest)
#include "TreeModelTest.moc"
