#include "Cases.h"
#include "Corpus.h"
#include "Measure.h"
#include "TestSupport.h"

#include "document/Document.h"
#include "model/DragRules.h"
#include "model/EditCommands.h"
#include "model/TreeEdits.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/panels/FindBar.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory::bench {

namespace {

// Tells when a widget has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { widget_->removeEventFilter(this); }

    // Runs the event loop until the first paint has been handled.
    void Wait() {
        QElapsedTimer timer;
        timer.start();
        while (!painted_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (timer.elapsed() > 600000)
                throw std::runtime_error("the view was never painted");
        }
        // The paint itself runs after the filter saw it; let it finish.
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    QWidget* widget_;
    bool painted_ = false;
};

// The program's window: start-up with the corpus as the first links file, until the tree view
// is first painted.
double OpenWindow(const std::string& programDir, std::size_t nodes) {
    test::ScriptedPrompts prompts;
    std::unique_ptr<Application> app;
    const double seconds = Seconds([&] {
        app = std::make_unique<Application>(programDir, &prompts);
        PaintWatch watch(app->mainForm().TreeView()->viewport());
        app->Show();
        watch.Wait();
    });
    if (static_cast<std::size_t>(app->workspace().document.Tree().NodeCount()) != nodes ||
        !prompts.log.empty())
        throw std::runtime_error("the window did not load the corpus");
    return seconds;
}

// Fills model with the corpus's tree file, one item a line, as plain Qt reads it; gives the
// number of items.
std::size_t FillBareModel(QStandardItemModel& model, const std::string& programDir) {
    const auto text = ReadWholeFile(PathsOf(programDir, CorpusName).treeFile);
    std::vector<QStandardItem*> parents; // by level
    QList<QStandardItem*> top;
    std::size_t items = 0;
    const std::string_view all(*text);
    for (std::size_t pos = 0; pos < all.size();) {
        std::size_t end = all.find('\n', pos);
        std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t level = 0;
        while (level < line.size() && line[level] == '\t')
            ++level;
        auto* item = new QStandardItem(
            QString::fromLatin1(line.data() + level, static_cast<qsizetype>(line.size() - level)));
        parents.resize(level);
        if (level == 0)
            top.append(item);
        else
            parents.back()->appendRow(item);
        parents.push_back(item);
        ++items;
    }
    model.invisibleRootItem()->appendRows(top);
    return items;
}

// Shows the program's window and waits for the tree view's first paint.
void ShowAndPaint(Application& app, LinkTreeView* view) {
    PaintWatch watch(view->viewport());
    app.Show();
    watch.Wait();
}

// The window's action of that object name.
QAction* ActionOf(MainForm& form, const char* name) {
    auto* found = form.findChild<QAction*>(name);
    if (!found)
        throw std::runtime_error(std::string("no action ") + name);
    return found;
}

// What plain Qt needs for the same: read the tree file, build a QStandardItemModel of the same
// shape, show it fully expanded in a QTreeView set up like the program's, first paint.
double OpenBareView(const std::string& programDir, std::size_t nodes) {
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QTreeView> view;
    std::size_t items = 0;
    const double seconds = Seconds([&] {
        model = std::make_unique<QStandardItemModel>();
        items = FillBareModel(*model, programDir);
        view = std::make_unique<QTreeView>();
        view->setHeaderHidden(true);
        view->setUniformRowHeights(true);
        view->setModel(model.get());
        view->expandAll();
        view->resize(400, 600);
        PaintWatch watch(view->viewport());
        view->show();
        watch.Wait();
    });
    if (items != nodes)
        throw std::runtime_error("the bare view did not read the corpus");
    view.reset();
    return seconds;
}

// The find bar on the program's window, "Show only matches" on: a word typed a letter at a time,
// each keystroke timed until the tree view has been painted with what it finds; the slowest
// keystroke counts. The floor is looking for the same text, letter case as typed, in every node's
// text, once per keystroke.
CaseResult FindCase(const std::string& programDir, int repeats, const QString& word) {
    test::ScriptedPrompts prompts;
    Application app(programDir, &prompts);
    LinkTreeView* view = app.mainForm().TreeView();
    ShowAndPaint(app, view);
    auto* bar = app.mainForm().findChild<FindBar*>("FindBar");
    bar->Open();
    bar->chkOnlyMatches()->setChecked(true);
    const LinkTree& tree = app.workspace().document.Tree();
    CaseResult result;
    result.seconds = result.floorSeconds = 1e30;
    for (int r = 0; r < repeats; ++r) {
        bar->txtFind()->clear();
        QCoreApplication::processEvents();
        double slowest = 0;
        for (qsizetype typed = 1; typed <= word.size(); ++typed) {
            PaintWatch watch(view->viewport());
            slowest = std::max(slowest, Seconds([&] {
                                   bar->txtFind()->setText(word.left(typed));
                                   view->viewport()->update();
                                   watch.Wait();
                               }));
        }
        if (bar->Matches().empty())
            throw std::runtime_error("the find bar found nothing");
        result.seconds = std::min(result.seconds, slowest);

        double floorSlowest = 0;
        std::size_t found = 0;
        for (qsizetype typed = 1; typed <= word.size(); ++typed) {
            const std::string text = word.left(typed).toStdString();
            floorSlowest = std::max(floorSlowest, Seconds([&] {
                                        tree.ForEachInPreOrder([&](const LinkNode* n, int) {
                                            found += n->Text().find(text) != std::string::npos;
                                        });
                                    }));
        }
        if (found == 0)
            throw std::runtime_error("the floor found nothing");
        result.floorSeconds = std::min(result.floorSeconds, floorSlowest);
    }
    return result;
}

// Times one edit from its call to the view's next paint.
double UntilPainted(QWidget* viewport, const std::function<void()>& edit) {
    PaintWatch watch(viewport);
    return Seconds([&] {
        edit();
        viewport->update(); // an edit that shows nothing new still ends in a paint
        watch.Wait();
    });
}

// The edits, in the order they run: each leaves the tree as the next one expects it, and a
// round of them leaves it as it was.
constexpr const char* EditNames[] = {"select", "rename", "add",      "undo",   "redo",
                                     "delete", "move",   "collapse", "expand", "find step"};

// A category in the middle of the tree, and the one after it.
struct Targets {
    int category, other; // rows among the top level
};

Targets Middle(int topLevelCount) {
    const int middle = topLevelCount / 2;
    return {middle, middle + 1};
}

// The program's window on the corpus, fully expanded: each edit as its handler does it.
std::map<std::string, double> EditWindow(const std::string& programDir, int repeats) {
    test::ScriptedPrompts prompts;
    Application app(programDir, &prompts);
    MainForm& form = app.mainForm();
    LinkTreeView* view = form.TreeView();
    LinkTreeModel* model = view->linkModel();
    Workspace& ws = app.workspace();
    LinkTree& tree = ws.document.Tree();
    ShowAndPaint(app, view);
    const auto action = [&](const char* name) { return ActionOf(form, name); };
    auto* bar = form.findChild<FindBar*>("FindBar");
    const Targets at = Middle(tree.TopLevelCount());
    LinkNode* category = tree.TopLevel(at.category);
    LinkNode* other = tree.TopLevel(at.other);
    if (category->ChildCount() < 2 || !category->Expanded())
        throw std::runtime_error("the middle category is not as the corpus makes it");
    const auto select = [&](LinkNode* node) { view->setCurrentIndex(model->IndexOf(node)); };
    const auto check = [](bool ok, const char* what) {
        if (!ok)
            throw std::runtime_error(std::string("edits: ") + what);
    };

    std::map<std::string, double> best;
    for (const char* name : EditNames)
        best[name] = 1e30;
    const auto keep = [&](const char* name, double seconds) {
        best[name] = std::min(best[name], seconds);
    };
    QWidget* viewport = view->viewport();
    for (int r = 0; r < repeats; ++r) {
        LinkNode* first = category->Child(0);
        LinkNode* second = category->Child(1);
        select(first);
        view->scrollTo(model->IndexOf(category), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();

        keep("select", UntilPainted(viewport, [&] { select(second); }));
        const std::string title(second->Text());
        keep("rename", UntilPainted(viewport, [&] {
                 model->setData(model->IndexOf(second), QStringLiteral("Renamed link"));
             }));
        check(second->Text() == "Renamed link", "the rename did not take");
        model->setData(model->IndexOf(second), QString::fromStdString(title));

        // Add Link on a category adds a main link at its end.
        select(category);
        QCoreApplication::processEvents();
        const int links = category->ChildCount();
        keep("add", UntilPainted(viewport, [&] {
                 form.Run([&] {
                     LinkNode* added = AddLink(tree, "A new link", "new.example", {"Added"},
                                               ws.document.Applying());
                     view->RevealNode(added);
                 });
             }));
        check(category->ChildCount() == links + 1, "the link was not added");
        keep("undo", UntilPainted(viewport, [&] { action("Undo1")->trigger(); }));
        check(category->ChildCount() == links, "the addition was not undone");
        keep("redo", UntilPainted(viewport, [&] { action("Redo1")->trigger(); }));
        check(category->ChildCount() == links + 1, "the addition was not redone");
        prompts.answers.push_back(Prompts::Answer::Yes);
        keep("delete", UntilPainted(viewport, [&] { action("DeleteItem2")->trigger(); }));
        check(category->ChildCount() == links, "the link was not deleted");

        select(second);
        view->scrollTo(model->IndexOf(category), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        keep("move", UntilPainted(viewport, [&] {
                 form.Run([&] { DropOnto(tree, second, other, model->applier()); });
             }));
        check(second->Parent() == other, "the link was not moved");
        action("Undo1")->trigger();
        check(second->Parent() == category, "the move was not undone");
        // Undo leaves the moved link closed, as it was on load.
        tree.Expand(second, true);

        select(category);
        view->scrollTo(model->IndexOf(category), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        keep("collapse", UntilPainted(viewport, [&] { view->collapse(model->IndexOf(category)); }));
        keep("expand", UntilPainted(viewport, [&] { view->expand(model->IndexOf(category)); }));
        check(category->Expanded(), "the category did not open again");

        bar->Open();
        bar->txtFind()->setText(QStringLiteral("Kitchen"));
        QCoreApplication::processEvents();
        keep("find step", UntilPainted(viewport, [&] { action("FindNext1")->trigger(); }));
        bar->Close();
        QCoreApplication::processEvents();
    }
    // The one question each round asks is Delete Item's.
    if (prompts.log.size() != static_cast<std::size_t>(repeats))
        throw std::runtime_error("edits: a message was shown");
    return best;
}

// A bare QTreeView over a QStandardItemModel of the same shape, fully expanded, doing the same
// edits with the model's own calls; its undo and redo are the edit's reverse and the edit again.
std::map<std::string, double> EditBareView(const std::string& programDir, int repeats) {
    QStandardItemModel model;
    FillBareModel(model, programDir);
    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.expandAll();
    view.resize(400, 600);
    {
        PaintWatch watch(view.viewport());
        view.show();
        watch.Wait();
    }
    QStandardItem* root = model.invisibleRootItem();
    const Targets at = Middle(root->rowCount());
    QStandardItem* category = root->child(at.category);
    QStandardItem* other = root->child(at.other);
    const auto select = [&](QStandardItem* item) { view.setCurrentIndex(item->index()); };
    const auto newLink = [] {
        auto* link = new QStandardItem(QStringLiteral("A new link"));
        link->appendRow(new QStandardItem(QStringLiteral("new.example")));
        link->appendRow(new QStandardItem(QStringLiteral("Added")));
        return link;
    };
    std::map<std::string, double> best;
    for (const char* name : EditNames)
        best[name] = 1e30;
    const auto keep = [&](const char* name, double seconds) {
        best[name] = std::min(best[name], seconds);
    };
    QWidget* viewport = view.viewport();
    for (int r = 0; r < repeats; ++r) {
        select(category->child(0));
        view.scrollTo(category->index(), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        QStandardItem* second = category->child(1);
        keep("select", UntilPainted(viewport, [&] { select(second); }));
        const QString title = second->text();
        keep("rename", UntilPainted(viewport, [&] { second->setText("Renamed link"); }));
        second->setText(title);
        const int row = category->rowCount();
        const auto add = [&] {
            category->appendRow(newLink());
            view.expand(category->child(row)->index());
            select(category->child(row));
            view.scrollTo(category->child(row)->index());
        };
        keep("add", UntilPainted(viewport, add));
        keep("undo", UntilPainted(viewport, [&] {
                 category->removeRow(row);
                 select(category);
             }));
        keep("redo", UntilPainted(viewport, add));
        keep("delete", UntilPainted(viewport, [&] {
                 category->removeRow(row);
                 select(root->child(0));
             }));
        select(second);
        view.scrollTo(category->index(), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        keep("move", UntilPainted(viewport, [&] {
                 const QList<QStandardItem*> taken = category->takeRow(1);
                 other->appendRow(taken);
                 view.expand(taken.front()->index());
                 select(taken.front());
             }));
        category->insertRow(1, other->takeRow(other->rowCount() - 1));
        view.expand(category->child(1)->index());
        select(category);
        view.scrollTo(category->index(), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        keep("collapse", UntilPainted(viewport, [&] { view.collapse(category->index()); }));
        keep("expand", UntilPainted(viewport, [&] { view.expand(category->index()); }));
        // A find step: the next node holding the word, a little further on, selected and shown.
        QStandardItem* found = root->child(std::min(at.other + 50, root->rowCount() - 1));
        keep("find step", UntilPainted(viewport, [&] {
                 select(found);
                 view.scrollTo(found->index());
             }));
    }
    return best;
}

// The edits timed with Find Duplicate Addresses open, in the order they run.
constexpr const char* DuplicateEditNames[] = {"rename a title",  "rename an address",
                                              "add a duplicate", "undo the addition",
                                              "delete a link",   "undo the deletion"};

// The program's window on the corpus, its addresses made into groups of six links each, with
// Find Duplicate Addresses open: each edit of a link in the middle of the tree, from its call to
// the next paint of the list. The first line gives the number of groups.
std::vector<std::pair<std::string, double>> EditWithDuplicates(const std::string& programDir,
                                                               int repeats) {
    test::ScriptedPrompts prompts;
    Application app(programDir, &prompts);
    MainForm& form = app.mainForm();
    LinkTreeView* view = form.TreeView();
    LinkTreeModel* model = view->linkModel();
    Workspace& ws = app.workspace();
    LinkTree& tree = ws.document.Tree();
    std::vector<LinkNode*> addresses;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        if (n->Kind() == NodeKind::LinkAddress)
            addresses.push_back(const_cast<LinkNode*>(n));
    });
    const std::size_t groups = addresses.size() / 6;
    const auto addressOf = [](std::size_t group) {
        return "https://www.site" + std::to_string(group) + ".example.com/";
    };
    {
        LinkTree::Rebuild rebuild(tree);
        for (std::size_t k = 0; k < addresses.size(); ++k)
            tree.SetText(addresses[k], addressOf(k % groups));
    }
    ShowAndPaint(app, view);
    const auto action = [&](const char* name) { return ActionOf(form, name); };
    auto* list = form.findChild<QAbstractItemView*>("lvDuplicates");
    if (!list)
        throw std::runtime_error("duplicates: no list");
    // A row for each group, and one for each of its links.
    const int rows = static_cast<int>(groups + addresses.size());
    {
        PaintWatch watch(list->viewport());
        action("FindDuplicates1")->trigger();
        watch.Wait();
    }
    if (list->model()->rowCount() != rows)
        throw std::runtime_error("duplicates: the list does not hold every group");
    const auto check = [](bool ok, const char* what) {
        if (!ok)
            throw std::runtime_error(std::string("duplicates: ") + what);
    };
    std::map<std::string, double> best;
    for (const char* name : DuplicateEditNames)
        best[name] = 1e30;
    const auto keep = [&](const char* name, double seconds) {
        best[name] = std::min(best[name], seconds);
    };
    QWidget* viewport = list->viewport();
    LinkNode* category = tree.TopLevel(Middle(tree.TopLevelCount()).category);
    for (int r = 0; r < repeats; ++r) {
        LinkNode* link = category->Child(1);
        LinkNode* address = link->Child(0);
        const std::string title(link->Text()), text(address->Text());
        keep("rename a title", UntilPainted(viewport, [&] {
                 model->setData(model->IndexOf(link), QStringLiteral("Renamed link"));
             }));
        keep("rename an address", UntilPainted(viewport, [&] {
                 model->setData(model->IndexOf(address), QString::fromStdString(addressOf(7)));
             }));
        check(address->Text() == addressOf(7), "the address was not renamed");
        action("Undo1")->trigger();
        action("Undo1")->trigger();
        check(link->Text() == title && address->Text() == text, "the renames were not undone");

        view->setCurrentIndex(model->IndexOf(category));
        QCoreApplication::processEvents();
        const int links = category->ChildCount();
        keep("add a duplicate", UntilPainted(viewport, [&] {
                 form.Run([&] {
                     AddLink(tree, "A new link", addressOf(groups / 2), {"Added"},
                             ws.document.Applying());
                 });
             }));
        check(category->ChildCount() == links + 1, "the link was not added");
        keep("undo the addition", UntilPainted(viewport, [&] { action("Undo1")->trigger(); }));
        check(category->ChildCount() == links, "the addition was not undone");

        view->setCurrentIndex(model->IndexOf(category->Child(2)));
        QCoreApplication::processEvents();
        prompts.answers.push_back(Prompts::Answer::Yes);
        keep("delete a link", UntilPainted(viewport, [&] { action("DeleteItem2")->trigger(); }));
        check(category->ChildCount() == links - 1, "the link was not deleted");
        keep("undo the deletion", UntilPainted(viewport, [&] { action("Undo1")->trigger(); }));
        check(category->ChildCount() == links, "the deletion was not undone");
        check(list->model()->rowCount() == rows, "rows were lost");
    }
    std::vector<std::pair<std::string, double>> result = {{"groups", static_cast<double>(groups)}};
    for (const char* edit : DuplicateEditNames)
        result.emplace_back(edit, best.at(edit));
    return result;
}

} // namespace

std::vector<std::pair<std::string, double>> RunEditsCase(const std::string& name,
                                                         const std::string& programDir, int repeats,
                                                         int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    if (name == "edits-duplicates")
        return EditWithDuplicates(programDir, repeats);
    const auto best =
        name == "edits" ? EditWindow(programDir, repeats) : EditBareView(programDir, repeats);
    std::vector<std::pair<std::string, double>> result;
    for (const char* edit : EditNames)
        result.emplace_back(edit, best.at(edit));
    return result;
}

CaseResult RunWindowCase(const std::string& name, const std::string& programDir, int repeats,
                         int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const CorpusInfo info = ReadCorpusInfo(programDir);
    if (name == "find")
        return FindCase(programDir, repeats, QStringLiteral("Kitchen"));
    if (name == "find-cyrillic")
        return FindCase(programDir, repeats, QStringLiteral("Кухня"));
    const auto open = name == "window" ? OpenWindow : OpenBareView;

    // Fonts, styles and the platform are set up on first use; no run should pay for that.
    {
        QTreeView warmUp;
        PaintWatch watch(warmUp.viewport());
        warmUp.show();
        watch.Wait();
    }
    CaseResult result;
    ResetPeak();
    const std::size_t before = ResidentBytes();
    result.seconds = open(programDir, info.nodes);
    result.peakBytes = PeakResidentBytes() - before;
    for (int r = 1; r < repeats; ++r)
        result.seconds = std::min(result.seconds, open(programDir, info.nodes));
    return result;
}

} // namespace quillory::bench
