#include "Cases.h"
#include "Corpus.h"
#include "Measure.h"
#include "TestSupport.h"

#include "storage/Files.h"
#include "storage/Paths.h"
#include "ui/Application.h"
#include "ui/FindBar.h"
#include "ui/LinkTreeView.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>
#include <stdexcept>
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
    if (static_cast<std::size_t>(app->workspace().tree.NodeCount()) != nodes ||
        !prompts.log.empty())
        throw std::runtime_error("the window did not load the corpus");
    return seconds;
}

// What plain Qt needs for the same: read the tree file, build a QStandardItemModel of the same
// shape, show it fully expanded in a QTreeView set up like the program's, first paint.
double OpenBareView(const std::string& programDir, std::size_t nodes) {
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QTreeView> view;
    std::size_t items = 0;
    const double seconds = Seconds([&] {
        const auto text = ReadWholeFile(PathsOf(programDir, CorpusName).treeFile);
        model = std::make_unique<QStandardItemModel>();
        std::vector<QStandardItem*> parents; // by level
        QList<QStandardItem*> top;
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
            auto* item = new QStandardItem(QString::fromLatin1(
                line.data() + level, static_cast<qsizetype>(line.size() - level)));
            parents.resize(level);
            if (level == 0)
                top.append(item);
            else
                parents.back()->appendRow(item);
            parents.push_back(item);
            ++items;
        }
        model->invisibleRootItem()->appendRows(top);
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
    {
        PaintWatch watch(view->viewport());
        app.Show();
        watch.Wait();
    }
    auto* bar = app.mainForm().findChild<FindBar*>("FindBar");
    bar->Open();
    bar->chkOnlyMatches()->setChecked(true);
    const LinkTree& tree = app.workspace().tree;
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

} // namespace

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
