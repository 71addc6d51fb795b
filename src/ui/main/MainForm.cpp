/*
 * Runs the main window: builds its toolbar, menus, tree and link check dock, and answers their
 * commands. Handlers mostly wrap their work in Run, which shows a failure and renames Undo and
 * Redo afterwards. Edits go to the document as commands, and tvLinksChange then sets the items
 * that depend on the selection. Link checks and page reads answer later through signals, and are
 * matched to their rows and links through asking_ and reading_. LinksFileReplaced empties both
 * when the model is reset, so answers for an earlier tree find nothing.
 */
#include "ui/main/MainForm.h"

#include "bookmarks/BrowserProfiles.h"

#include "document/Document.h"
#include "document/FileCommands.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "document/Workspace.h"
#include "generator/GeneratePages.h"
#include "generator/PublishSite.h"
#include "linkcheck/LinkAddresses.h"
#include "model/EditCommands.h"
#include "model/Error.h"
#include "model/OffPage.h"
#include "model/PasteRules.h"
#include "model/Prompts.h"
#include "model/Sort.h"
#include "model/TextRules.h"
#include "model/TreeEdits.h"
#include "platform/Paths.h"
#include "platform/UserData.h"
#include "qt/Charset.h"
#include "ui/dialogs/AddCategory.h"
#include "ui/dialogs/AddEmail.h"
#include "ui/dialogs/AddLink.h"
#include "ui/dialogs/EntryDialog.h"
#include "ui/dialogs/HelpViewer.h"
#include "ui/dialogs/ImportPreview.h"
#include "ui/dialogs/PageReport.h"
#include "ui/dialogs/PublishDialog.h"
#include "ui/main/CommandBoundary.h"
#include "ui/main/QtPrompts.h"
#include "ui/main/WindowColours.h"
#include "ui/panels/Duplicates.h"
#include "ui/panels/FindBar.h"
#include "ui/panels/LinkCheckPanel.h"
#include "ui/tree/KindPictures.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"
#include "ui/tree/TreeClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace quillory {

namespace {

// A pick-only list that tells before it drops down and after it has closed up.
class FileListBox : public QComboBox {
public:
    FileListBox(QWidget* parent, std::function<void()> dropDown, std::function<void()> closed)
        : QComboBox(parent), dropDown_(std::move(dropDown)), closed_(std::move(closed)) {
        // The popup also closes without hidePopup, when the system closes popups.
        view()->window()->installEventFilter(this);
    }

    // dropDown_ runs before the count is read, so a change it makes to the entries counts. With no
    // entries closed_ is called at once, because no popup will hide later to call it.
    void showPopup() override {
        dropDown_();
        // An empty list does not drop down: no pick and no closing follow.
        if (count() <= 0)
            closed_();
        QComboBox::showPopup();
    }

protected:
    // The zero timer puts closed_ behind the events already under way, so cboFilesChange can still
    // read askedOnOpening_ before closed_ clears it. The event itself is only watched and goes on
    // to QComboBox.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the pick, if any, has been handled.
        if (watched == view()->window() && event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, closed_);
        return QComboBox::eventFilter(watched, event);
    }

private:
    std::function<void()> dropDown_;
    std::function<void()> closed_;
};

constexpr int ToolbarHeight = 33;
constexpr int MinimumPaneHeight = 38;
constexpr int HelpContents = 5;
constexpr auto NothingToCheck = "There Are No Web Addresses to Check in This Links File";
constexpr auto BookmarksFilter = "Bookmarks files (*.html *.htm *.xbel *.md *.json *.jsonlz4 "
                                 "*.sqlite Bookmarks);;Address books (*.vcf *.vcard);;"
                                 "All files (*)";
constexpr int StatusTimeoutMs = 15000;
constexpr auto UseNewAddressHint = "Select a link that the link check found moved to a new address";

// Enables or greys an item; a greyed one carries the reason as its status tip and tooltip.
void SetAvailable(QAction* action, bool available, const QString& why) {
    action->setEnabled(available);
    action->setStatusTip(available ? QString() : why);
    action->setToolTip(available ? QString() : why);
}

QFrame* Panel(QWidget* parent, const char* name, QFrame::Shape shape, QFrame::Shadow shadow) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(shape | shadow);
    return panel;
}

} // namespace

// The steps depend on each other. The tree and the link check dock come before BuildMenus, which
// adds actions to the one and takes the toggle action of the other. The model comes after the
// menus, because its signals run tvLinksChange, which sets their items. The event filters go on
// once all menus are made, and FormCreate resets the document last, when the connections stand.
MainForm::MainForm(Workspace& ws, Prompts& prompts, HelpViewer& help)
    : ws_(ws), prompts_(prompts), help_(help), memory_(Environment::OfProcess()) {
    setObjectName("frmMain");
    setWindowTitle(ApplicationTitle);
    // The window's controls share one small sans-serif face; the nearest installed one stands in.
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName("Splitter1");
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);

    QFrame* panel1 = Panel(splitter_, "Panel1", QFrame::Box, QFrame::Plain);
    BuildToolbar(panel1);
    QFrame* panLinks = Panel(splitter_, "panLinks", QFrame::Box, QFrame::Plain);
    panLinks->setMinimumHeight(MinimumPaneHeight);
    auto* linksLayout = new QVBoxLayout(panLinks);
    linksLayout->setContentsMargins(1, 1, 1, 1);
    tvLinks_ = new LinkTreeView(panLinks);
    linksLayout->addWidget(tvLinks_);
    splitter_->addWidget(panel1);
    splitter_->addWidget(panLinks);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // Dragging the splitter keeps the toolbar at least 38 high.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        // A drag to heights 20 and 400 lacks 18 for the toolbar: the tree gives them up and the
        // panes become 38 and 382, so the sum stays the same.
        QList<int> sizes = splitter_->sizes();
        if (sizes[0] < MinimumPaneHeight) {
            sizes[1] -= MinimumPaneHeight - sizes[0];
            sizes[0] = MinimumPaneHeight;
            splitter_->setSizes(sizes);
        }
    });
    setCentralWidget(central);

    // The link check's progress and results, below the tree once a check has run.
    checkDock_ = new QDockWidget("Link Check", this);
    checkDock_->setObjectName("dockLinkCheck");
    checkDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                            QDockWidget::DockWidgetFloatable);
    checkPanel_ = new LinkCheckPanel(checkResults_, checkDock_);
    checkDock_->setWidget(checkPanel_);
    addDockWidget(Qt::BottomDockWidgetArea, checkDock_);
    checkDock_->hide();

    BuildMenus();

    // Lets the model, the tree, the find bar and the list of duplicates run their handlers through
    // Run, so that their failures are shown like a menu command's and the Undo and Redo items
    // follow their edits.
    const CommandBoundary boundary = [this](const std::function<void()>& command) {
        return Run(command);
    };
    model_ = new LinkTreeModel(ws_.document.Tree(), this);
    model_->setCommandBoundary(boundary);
    tvLinks_->setCommandBoundary(boundary);
    tvLinks_->setLinkModel(model_);
    // tvLinksChange: the commands follow the selected node, also when a new tree leaves none,
    // and after a move, which changes what the selected node is without selecting another.
    connect(model_, &LinkTreeModel::selectedNodeChanged, this, &MainForm::tvLinksChange);
    connect(model_, &QAbstractItemModel::modelReset, this, &MainForm::tvLinksChange);
    connect(model_, &QAbstractItemModel::rowsMoved, this, &MainForm::tvLinksChange);
    // Renames in place and moves by drag and drop are applied to the document, whose history
    // keeps the modified flag.
    model_->setApplier(ws_.document.Applying());
    // The find bar below the tree, and the list of duplicate addresses.
    findBar_ = new FindBar(tvLinks_, panLinks);
    findBar_->setCommandBoundary(boundary);
    linksLayout->addWidget(findBar_);
    frmDuplicates_ = new DuplicatesForm(tvLinks_, this);
    frmDuplicates_->setCommandBoundary(boundary);
    model_->setCheckResults(&checkResults_);
    connect(model_, &QAbstractItemModel::modelReset, this, &MainForm::LinksFileReplaced);
    connect(&checker_, &LinkChecker::checked, this, &MainForm::LinkChecked);
    // A check that runs to its end reports false here; CancelLinkCheck calls LinkCheckEnded itself
    // with true.
    connect(&checker_, &LinkChecker::finished, this, [this] { LinkCheckEnded(false); });
    connect(checkPanel_, &LinkCheckPanel::cancelRequested, this, &MainForm::CancelLinkCheck);
    connect(checkPanel_, &LinkCheckPanel::addressChosen, this, &MainForm::SelectLinkWithAddress);
    // The tree shows its selection while it has the focus.
    connect(checkPanel_, &LinkCheckPanel::addressActivated, this,
            [this](const std::string& address) {
                SelectLinkWithAddress(address);
                tvLinks_->setFocus();
            });
    connect(checkPanel_, &LinkCheckPanel::newAddressesRequested, this, &MainForm::UseNewAddresses);
    connect(checkPanel_, &LinkCheckPanel::checkAgainRequested, this, &MainForm::CheckAgain);
    checkPanel_->SetTitles([this](const std::string& address) { return FirstTitleOf(address); });
    // Any change of the tree may change a title the results show, or which link comes first.
    const auto titlesChanged = [this] {
        // The titles are dropped before the panel is told, since the panel gets them from
        // FirstTitleOf, which collects them again when it finds none.
        linkTitles_.reset();
        checkPanel_->TitlesChanged();
    };
    connect(model_, &QAbstractItemModel::dataChanged, this, titlesChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, titlesChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, titlesChanged);
    connect(model_, &QAbstractItemModel::rowsMoved, this, titlesChanged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, titlesChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, titlesChanged);
    // What a drop or a paste added or left out.
    statusBar()->setObjectName("StatusBar1");
    connect(tvLinks_, &LinkTreeView::entriesTaken, this,
            [this](const QString& message) { statusBar()->showMessage(message, 15000); });
    // A link dropped or pasted without a title takes its page's.
    connect(tvLinks_, &LinkTreeView::untitledLinksAdded, this, &MainForm::ReadPagesOf);
    connect(&fetcher_, &PageFetcher::answered, this, &MainForm::PageRead);
    // The model asks by address, not by link: an address counts as being read as long as
    // readingAddresses_ has an entry for it, which ReadPagesOf adds and PageRead removes with the
    // last answer.
    model_->setReadingPages([this](std::string_view address) {
        return readingAddresses_.find(address) != readingAddresses_.end();
    });
    // On a row, the commands of the selected node; below the rows, or with nothing selected,
    // what can be done there.
    connect(tvLinks_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool onNode = tvLinks_->indexAt(at).isValid() && ws_.document.Tree().Selected();
        (onNode ? popMenu1_ : popMenu2_)->popup(tvLinks_->viewport()->mapToGlobal(at));
    });

    // The dialogs and the browser are reached through replaceable functions. The handlers rely
    // only on their answers: an empty path for a cancelled file dialog, -1 for a cancelled list,
    // false for a publish turned down or a page that could not be opened.
    openFile_ = [this](const QString& caption, const QString& suggested, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, suggested, filter);
    };
    saveFile_ = [this](const QString& caption, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, suggested, filter);
    };
    chooseItem_ = [this](const QString& caption, const QString& question,
                         const QStringList& items) {
        bool chosen = false;
        const QString item =
            QInputDialog::getItem(this, caption, question, items, 0, false, &chosen);
        return chosen ? static_cast<int>(items.indexOf(item)) : -1;
    };
    frmPublish_ = new PublishForm(this);
    choosePublish_ = [this](const QString& name, const PublishTarget& current,
                            PublishTarget& chosen) {
        return frmPublish_->Ask(name, current, chosen);
    };
    reviewPublish_ = [this] { return ShowPageReport(true); };
    openPage_ = [](const QUrl& page) { return QDesktopServices::openUrl(page); };

    // Runs after BuildMenus, so it finds the popup menus as well as those of the menu bar. QMenu
    // hides tooltips unless told otherwise, and the filter is what leads to ShowWhyGreyed.
    for (QMenu* menu : findChildren<QMenu*>()) {
        menu->setToolTipsVisible(true);
        menu->installEventFilter(this);
    }

    resize(594, 469);
    splitter_->setSizes({ToolbarHeight, height() - ToolbarHeight});
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

// Members of this class are gone before QObject deletes the child widgets, so what a child could
// still read through a pointer or a captured this is cut here. Both senders of late answers are
// stopped, the model's question about readingAddresses_ is replaced by an empty one, the dock goes
// with its panel, and the model forgets checkResults_.
MainForm::~MainForm() {
    // The results list and the tree's marks read the results, which go first.
    checker_.Cancel();
    fetcher_.CancelAll();
    model_->setReadingPages({});
    delete checkDock_;
    model_->setCheckResults(nullptr);
}

void MainForm::FormCreate() {
    ws_.document.Reset();
}

void MainForm::BuildToolbar(QFrame* panel1) {
    auto* row = new QHBoxLayout(panel1);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    QFrame* panel2 = Panel(panel1, "Panel2", QFrame::Panel, QFrame::Sunken);
    panel2->setFixedWidth(200);
    auto* buttons = new QHBoxLayout(panel2);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(0);
    auto* spdGenerate = new QToolButton(panel2);
    spdGenerate->setObjectName("spdGenerate");
    spdGenerate->setIcon(GeneratePicture());
    spdGenerate->setIconSize(QSize(32, 16));
    spdGenerate->setFixedSize(46, 21);
    spdGenerate->setToolTip("Generate Links Web Page");
    spdGenerate->setAutoRaise(true);
    connect(spdGenerate, &QToolButton::clicked, this, &MainForm::GeneratePage1Click);
    auto* spdSave = new QToolButton(panel2);
    spdSave->setObjectName("spdSave");
    spdSave->setIcon(SavePicture());
    spdSave->setFixedSize(27, 21);
    spdSave->setToolTip("Save Data File");
    spdSave->setAutoRaise(true);
    connect(spdSave, &QToolButton::clicked, this, &MainForm::Save1Click);
    auto* label1 = new QLabel("Current Links File:", panel2);
    label1->setObjectName("Label1");
    label1->setMinimumWidth(104);
    label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = label1->font();
    bold.setBold(true);
    label1->setFont(bold);
    FollowDarkPalette(label1, QPalette::WindowText, QColor(0, 0, 128));
    buttons->addWidget(spdGenerate);
    buttons->addWidget(spdSave);
    buttons->addWidget(label1, 1);
    row->addWidget(panel2);

    panelcbo_ = Panel(panel1, "panelcbo", QFrame::Panel, QFrame::Sunken);
    // cboFilesDropDown sets askedOnOpening_ as the list opens and the second function clears it
    // once the list has closed, so a question counts for a pick from that opening only.
    cboFiles_ = new FileListBox(
        panelcbo_, [this] { cboFilesDropDown(); }, [this] { askedOnOpening_ = false; });
    cboFiles_->setObjectName("cboFiles");
    cboFiles_->setEditable(false);
    // activated comes from the user's picks, not from ShowFileList setting the index. It also
    // comes when the current entry is picked again, which cboFilesChange sorts out.
    connect(cboFiles_, &QComboBox::activated, this, &MainForm::cboFilesChange);
    // The panel has no layout: the list's place is fixed here, and its width follows in FormResize
    // each time the panel is resized.
    cboFiles_->move(2, 3);
    panelcbo_->installEventFilter(this);
    row->addWidget(panelcbo_, 1);
}

// The window owns the action, not the menu, and the name becomes its object name, by which
// BuildMenus finds some of them again to give them their keys.
QAction* MainForm::AddAction(QMenu* menu, const char* name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    menu->addAction(action);
    return action;
}

void MainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    connect(AddAction(file, "New1", "&New"), &QAction::triggered, this, &MainForm::New1Click);
    connect(AddAction(file, "Load1", "&Load"), &QAction::triggered, this, &MainForm::Load1Click);
    file->addSeparator()->setObjectName("N4");
    connect(AddAction(file, "Save1", "&Save"), &QAction::triggered, this, &MainForm::Save1Click);
    connect(AddAction(file, "SaveAs1", "Save &As"), &QAction::triggered, this,
            &MainForm::SaveAs1Click);
    file->addSeparator()->setObjectName("N7");
    connect(AddAction(file, "DeleteFile1", "&Delete File"), &QAction::triggered, this,
            &MainForm::DeleteFile1Click);
    file->addSeparator()->setObjectName("N8");
    connect(AddAction(file, "ImportBookmarks1", "&Import Bookmarks..."), &QAction::triggered, this,
            &MainForm::ImportBookmarks1Click);
    connect(AddAction(file, "ImportBookmarksInto1", "Import Bookmarks into &This File..."),
            &QAction::triggered, this, &MainForm::ImportBookmarksInto1Click);
    connect(AddAction(file, "ImportFromBrowser1", "Import from &Browser..."), &QAction::triggered,
            this, &MainForm::ImportFromBrowser1Click);
    connect(AddAction(file, "ExportBookmarks1", "&Export Bookmarks..."), &QAction::triggered, this,
            &MainForm::ExportBookmarks1Click);
    file->addSeparator()->setObjectName("N16");
    connect(AddAction(file, "Publish1", "&Publish..."), &QAction::triggered, this,
            &MainForm::Publish1Click);
    connect(AddAction(file, "PublishAgain1", "Publish A&gain"), &QAction::triggered, this,
            &MainForm::PublishAgain1Click);
    file->addSeparator()->setObjectName("N5");
    connect(AddAction(file, "Exit1", "E&xit"), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("Edit1");
    undo_ = AddAction(edit, "Undo1", "&Undo");
    undo_->setShortcut(QKeySequence::Undo);
    connect(undo_, &QAction::triggered, this, &MainForm::Undo1Click);
    redo_ = AddAction(edit, "Redo1", "&Redo");
    // Both keys are named outright, so that each works whichever of them the platform has as its
    // standard for Redo.
    redo_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo_, &QAction::triggered, this, &MainForm::Redo1Click);
    ShowHistory();
    edit->addSeparator()->setObjectName("N14");
    cut_ = AddAction(edit, "Cut1", "Cu&t");
    cut_->setShortcuts(QKeySequence::Cut);
    connect(cut_, &QAction::triggered, this, &MainForm::Cut1Click);
    copy_ = AddAction(edit, "Copy1", "&Copy");
    copy_->setShortcuts(QKeySequence::Copy);
    connect(copy_, &QAction::triggered, this, &MainForm::Copy1Click);
    QAction* paste = AddAction(edit, "Paste1", "&Paste");
    paste->setShortcuts(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, &MainForm::Paste1Click);
    edit->addSeparator()->setObjectName("N15");
    moveUp_ = AddAction(edit, "MoveUp1", "&Move Up");
    moveDown_ = AddAction(edit, "MoveDown1", "Move Do&wn");
    // The keys move entries while the tree has the focus; elsewhere Alt+Down keeps opening a list.
    for (const auto& [action, key, step] : {std::tuple{moveUp_, Qt::Key_Up, Step::Up},
                                            std::tuple{moveDown_, Qt::Key_Down, Step::Down}}) {
        action->setShortcut(QKeySequence(Qt::ALT | key));
        // This context needs the action to be added to the tree too, as below. It also covers
        // widgets inside the tree, such as an editor open in a row, which is why MoveStep looks at
        // the focus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tvLinks_->addAction(action);
        connect(action, &QAction::triggered, this, [this, way = step] { MoveStep(way); });
    }
    edit->addSeparator()->setObjectName("N10");
    QAction* find = AddAction(edit, "Find1", "&Find...");
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, &MainForm::Find1Click);
    QAction* findNext = AddAction(edit, "FindNext1", "Find &Next");
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    connect(findNext, &QAction::triggered, this, [this] { FindStep(true); });
    QAction* findPrevious = AddAction(edit, "FindPrevious1", "Find Pre&vious");
    findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(findPrevious, &QAction::triggered, this, [this] { FindStep(false); });
    edit->addSeparator()->setObjectName("N11");
    connect(AddAction(edit, "FindDuplicates1", "Find &Duplicate Addresses..."), &QAction::triggered,
            this, &MainForm::FindDuplicates1Click);

    QMenu* options = menuBar()->addMenu("&Options");
    options->setObjectName("Options1");
    addCategory_.options = AddAction(options, "AddCategory2", "Add &Category");
    addLink_.options = AddAction(options, "AddLink2", "Add &Link");
    addEmailAddress_.options = AddAction(options, "AddEmailAddress2", "Add &Email Address");
    options->addSeparator()->setObjectName("N1");
    deleteItem_.options = AddAction(options, "DeleteItem2", "&Delete Item");
    deleteItem_.options->setShortcut(QKeySequence::Delete);
    showOnPage_.options = AddAction(options, "ShowOnPage2", "S&how on Page");
    options->addSeparator()->setObjectName("N9");
    sortLinks_ = AddAction(options, "SortLinks1", "Sort Links by &Title");
    connect(sortLinks_, &QAction::triggered, this, &MainForm::SortLinks1Click);
    connect(AddAction(options, "SortCategories1", "&Sort Categories"), &QAction::triggered, this,
            &MainForm::SortCategories1Click);
    options->addSeparator()->setObjectName("N3");
    connect(AddAction(options, "GeneratePage1", "&Generate Page"), &QAction::triggered, this,
            &MainForm::GeneratePage1Click);
    connect(AddAction(options, "PageSetup1", "&Page Setup"), &QAction::triggered, this,
            &MainForm::PageSetup1Click);
    connect(AddAction(options, "PageReport1", "Page Rep&ort..."), &QAction::triggered, this,
            &MainForm::PageReport1Click);
    connect(AddAction(options, "ViewPage1", "&View Page"), &QAction::triggered, this,
            &MainForm::ViewPage1Click);
    options->addSeparator()->setObjectName("N12");
    connect(AddAction(options, "CheckLinks1", "Chec&k Links"), &QAction::triggered, this,
            &MainForm::CheckLinks1Click);
    checkProblems_ = AddAction(options, "CheckProblems1", "Check &Again: Problems Only");
    UpdateCheckProblems();
    connect(checkProblems_, &QAction::triggered, this, &MainForm::CheckProblems1Click);
    // The dock makes this action itself and keeps its check mark in step with whether the dock is
    // shown, also when the user closes it.
    QAction* results = checkDock_->toggleViewAction();
    results->setObjectName("LinkCheckResults1");
    results->setText("Link Check &Results");
    options->addAction(results);

    QMenu* helpMenu = menuBar()->addMenu("&Help");
    helpMenu->setObjectName("Help1");
    connect(AddAction(helpMenu, "HelpTopics1", "&Help Topics"), &QAction::triggered, this,
            &MainForm::HelpTopics1Click);
    helpMenu->addSeparator()->setObjectName("N6");
    connect(AddAction(helpMenu, "About1", "&About"), &QAction::triggered, this,
            &MainForm::About1Click);

    // The desktop's standard keys; the access keys stay as they are.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"New1", QKeySequence::New},
        {"Save1", QKeySequence::Save},
        {"SaveAs1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"Exit1", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"PublishAgain1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"HelpTopics1", QKeySequence(Qt::Key_F1)},
    };
    // A name has to be one given to AddAction above: findChild gives null for a name it does not
    // find.
    for (const auto& [name, key] : keys)
        findChild<QAction*>(name)->setShortcut(key);

    popMenu1_ = new QMenu(this);
    popMenu1_->setObjectName("popMenu1");
    addCategory_.popup = AddAction(popMenu1_, "AddCategory1", "Add Category");
    addLink_.popup = AddAction(popMenu1_, "AddLink1", "Add Link");
    addEmailAddress_.popup = AddAction(popMenu1_, "AddEmailAddress1", "Add Email Address");
    popMenu1_->addSeparator()->setObjectName("N2");
    deleteItem_.popup = AddAction(popMenu1_, "DeleteItem1", "Delete Item");
    showOnPage_.popup = AddAction(popMenu1_, "ShowOnPage1", "Show on Page");
    popMenu1_->addSeparator()->setObjectName("N13");
    useNewAddress_ = AddAction(popMenu1_, "UseNewAddress1", "Use New Address");
    SetAvailable(useNewAddress_, false, UseNewAddressHint);
    connect(useNewAddress_, &QAction::triggered, this, &MainForm::UseNewAddress1Click);

    popMenu2_ = new QMenu(this);
    popMenu2_->setObjectName("popMenu2");
    connect(AddAction(popMenu2_, "AddCategoryAtEnd1", "Add Category at the End"),
            &QAction::triggered, this, &MainForm::AddCategoryAtEnd1Click);

    // Both items of a pair run the same handler.
    const auto wire = [this](const CommandItems& items, void (MainForm::*handler)()) {
        for (QAction* action : {items.options, items.popup})
            connect(action, &QAction::triggered, this, handler);
    };
    wire(addCategory_, &MainForm::AddCategory1Click);
    wire(addLink_, &MainForm::AddLink1Click);
    wire(addEmailAddress_, &MainForm::AddEmailAddress1Click);
    wire(deleteItem_, &MainForm::DeleteItem1Click);
    // The item shows a state, so it has a check mark. Only triggered is connected, which
    // setChecked does not send: UpdateShowOnPage can set the mark without starting
    // ShowOnPage1Click.
    for (QAction* action : {showOnPage_.options, showOnPage_.popup}) {
        action->setCheckable(true);
        action->setChecked(true);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, &MainForm::ShowOnPage1Click);
    }
}

void MainForm::CommandItems::setEnabled(bool enabled, std::string_view why) const {
    for (QAction* action : {options, popup})
        SetAvailable(action, enabled, FromMessageText(why));
}

void MainForm::SetTreeCommands(bool addCategory, bool addLink, bool addEmailAddress,
                               bool deleteItem) {
    addCategory_.setEnabled(addCategory, AddCategoryHint);
    addLink_.setEnabled(addLink, AddLinkHint);
    addEmailAddress_.setEnabled(addEmailAddress, AddEmailAddressHint);
    deleteItem_.setEnabled(deleteItem, DeleteItemHint);
}

// Follows the pointer through a menu. A move looks up the item under it; Hide and Leave count as
// no item; other events are passed over. whyShown_ holds the reason now wanted, so further moves
// over the same greyed item end at the comparison.
void MainForm::ShowWhyGreyed(QMenu* menu, QEvent* event) {
    const QAction* action = nullptr;
    if (event->type() == QEvent::MouseMove)
        action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (event->type() != QEvent::Hide && event->type() != QEvent::Leave)
        return;
    const QString why = action && !action->isEnabled() ? action->statusTip() : QString();
    if (why == whyShown_)
        return;
    whyShown_ = why;
    if (why.isEmpty()) {
        // An available item has put its own status tip there by now, or cleared it.
        if (statusBar()->currentMessage() == whyShown_)
            statusBar()->clearMessage();
        return;
    }
    // After the menu has handled the move, which clears the status of the item it leaves.
    QTimer::singleShot(0, this, [this, why] {
        // If the pointer has gone on to another item before the timer fires, whyShown_ differs and
        // the older reason is not shown.
        if (whyShown_ == why)
            statusBar()->showMessage(why);
    });
}

// quillory:: names the free function, which this method would otherwise hide. When it gives no
// states, the items stay as they were.
void MainForm::UpdateTreeCommands() {
    if (const auto states = quillory::UpdateTreeCommands(ws_.document.Tree()))
        SetTreeCommands(states->addCategory, states->addLink, states->addEmailAddress,
                        states->deleteItem);
}

// Brings the commands in line with the selected node. It only reads the document, so handlers can
// call it after an edit even where a signal has led here already: an edit may change what can be
// done with the node without selecting another.
void MainForm::tvLinksChange() {
    Run([this] {
        UpdateTreeCommands();
        const LinkTree& tree = ws_.document.Tree();
        SetAvailable(cut_, CanCut(), "Select a category, a link or a person to cut it");
        SetAvailable(copy_, CanCopy(), "Select a category, a link or a person to copy it");
        SetAvailable(sortLinks_, CategoryOfSelection(tree) != nullptr,
                     "Select a category or one of its links to sort its links by title");
        // The reason doubles as the answer: an empty text means the step is possible, and any
        // other greys the item and becomes its hint.
        const QString up = FromMessageText(WhyNoStep(tree, Step::Up));
        SetAvailable(moveUp_, up.isEmpty(), up);
        const QString down = FromMessageText(WhyNoStep(tree, Step::Down));
        SetAvailable(moveDown_, down.isEmpty(), down);
        const CheckResult* result = SelectedLinkResult();
        SetAvailable(useNewAddress_, result && result->outcome == CheckOutcome::Redirected,
                     UseNewAddressHint);
        UpdateShowOnPage();
        // Why an entry the page passes over is grey.
        if (const std::string reason = OffPageReason(ws_.document.Tree().Selected());
            !reason.empty())
            statusBar()->showMessage(FromProgramText(reason), 15000);
        tvLinks_->viewport()->update();
    });
}

// An entry that cannot be kept off the page is shown with the mark on and greyed. The order of the
// test matters: the node is read for its own state only when can is true.
void MainForm::UpdateShowOnPage() {
    const LinkTree& tree = ws_.document.Tree();
    const LinkNode* node = tree.Selected();
    const bool can = CanKeepOffPage(tree, node);
    showOnPage_.setEnabled(can, ShowOnPageHint);
    for (QAction* action : {showOnPage_.options, showOnPage_.popup})
        action->setChecked(!can || !node->OffPage());
}

// Clicking has already turned the mark of the clicked item when this runs, and shown is the new
// state. UpdateShowOnPage therefore runs after Run, also when the command was refused or failed:
// it puts the marks of both items back to what the tree says.
void MainForm::ShowOnPage1Click(bool shown) {
    Run([&] {
        LinkTree& tree = ws_.document.Tree();
        const LinkNode* node = tree.Selected();
        if (!CanKeepOffPage(tree, node)) {
            prompts_.Message(std::string(OffPageRefusal));
            return;
        }
        // OffPage and shown are opposites at rest: false and true, or true and false, mean the
        // entry already is as asked. Only equal values, such as off the page and to be shown, need
        // a command.
        if (node->OffPage() != shown)
            return;
        ws_.document.Apply(OffPageCommand(tree, node, !shown));
        statusBar()->showMessage(shown ? QStringLiteral("Shown on the Page")
                                       : FromProgramText(OffPageReason(node)),
                                 15000);
    });
    UpdateShowOnPage();
}

void MainForm::PageReport1Click() {
    ShowPageReport();
}

// goOn starts as false, so a report that cannot be made or shown counts as a no when it is asked
// for through reviewPublish_. The report draws on remembered check results, and trouble with the
// memory is shown before the dialog opens.
bool MainForm::ShowPageReport(bool beforePublishing) {
    bool goOn = false;
    Run([&] {
        const LinkTree& tree = ws_.document.Tree();
        const auto problemOf = RememberedProblems(tree, memory_);
        ShowMemoryTrouble();
        const PageReport report =
            MakePageReport(tree, ws_.document.Settings(), ws_.programDir, problemOf);
        PageReportForm form(this);
        goOn = form.Ask(report, tree, beforePublishing);
    });
    return goOn;
}

// The common course of the entry commands: add is called only after the dialog was accepted,
// because it reads the dialog's fields. The dialogs are kept and used again, hence the Clear
// before exec. When add gives null, nothing is revealed.
void MainForm::AddEntry(bool (*canAdd)(const LinkTree&), EntryDialog* dialog,
                        const std::function<LinkNode*()>& add) {
    Run([&] {
        if (!canAdd(ws_.document.Tree()))
            return;
        dialog->Clear();
        if (dialog->exec() != QDialog::Accepted)
            return;
        if (LinkNode* added = add())
            tvLinks_->RevealNode(added);
    });
}

void MainForm::AddCategory1Click() {
    AddEntry(CanAddCategory, frmCategory_, [this] {
        return AddCategory(ws_.document.Tree(), ToProgramText(frmCategory_->txtName()->text()),
                           ws_.document.Applying());
    });
}

void MainForm::AddCategoryAtEnd1Click() {
    AddEntry([](const LinkTree&) { return true; }, frmCategory_,
             [this] {
                 return AddCategoryAtEnd(ws_.document.Tree(),
                                         ToProgramText(frmCategory_->txtName()->text()),
                                         ws_.document.Applying());
             });
}

void MainForm::AddLink1Click() {
    AddEntry(CanAddLink, frmLink_, [this] {
        return AddLink(ws_.document.Tree(), ToProgramText(frmLink_->txtTitle()->text()),
                       ToProgramText(frmLink_->txtAddress()->text()),
                       MemoLines(frmLink_->memDesc()), ws_.document.Applying());
    });
}

void MainForm::AddEmailAddress1Click() {
    AddEntry(CanAddEmailAddress, frmEmail_, [this] {
        return AddEmailAddress(ws_.document.Tree(), ToProgramText(frmEmail_->txtName()->text()),
                               ToProgramText(frmEmail_->txtEmail()->text()),
                               MemoLines(frmEmail_->memDesc()), ws_.document.Applying());
    });
}

void MainForm::DeleteItem1Click() {
    Run([this] { DeleteItem(ws_.document.Tree(), prompts_, ws_.document.Applying()); });
}

// The message is made inside the catch, while the exception is still the current one; doing names
// the task for it. Calls may nest, as when a command ends with tvLinksChange: the inner Run shows
// its own failure and gives false, and the outer command goes on with its next line.
bool MainForm::Run(const std::function<void()>& command, std::string_view doing) {
    bool done = true;
    try {
        command();
    } catch (...) {
        prompts_.ShowError(FailureMessage(doing));
        done = false;
    }
    // Whatever the command did, Undo and Redo now name what they would take back.
    ShowHistory();
    return done;
}

// Does nothing until BuildMenus has made the Undo item, as Run may be called before. With the
// label Paste the item reads Undo Paste; without a change to take back it is greyed and reads
// Undo.
void MainForm::ShowHistory() {
    if (!undo_)
        return;
    SetAvailable(undo_, ws_.document.Changes().CanUndo(), "Nothing to undo");
    undo_->setText(ws_.document.Changes().CanUndo()
                       ? "&Undo " + FromProgramText(ws_.document.Changes().UndoLabel())
                       : QStringLiteral("&Undo"));
    SetAvailable(redo_, ws_.document.Changes().CanRedo(), "Nothing to redo");
    redo_->setText(ws_.document.Changes().CanRedo()
                       ? "&Redo " + FromProgramText(ws_.document.Changes().RedoLabel())
                       : QStringLiteral("&Redo"));
}

// The tree may come back with another node selected or with the same node in another place, so the
// selection is revealed and the commands are set again. documentChanged goes out after Run, also
// when the step failed; Application connects it to the settings dialog.
void MainForm::UndoRedo(bool undo) {
    Run([&] {
        undo ? ws_.document.Undo() : ws_.document.Redo();
        if (const LinkNode* node = ws_.document.Tree().Selected())
            tvLinks_->RevealNode(node);
        tvLinksChange();
    });
    emit documentChanged();
}

void MainForm::Undo1Click() {
    UndoRedo(true);
}

void MainForm::Redo1Click() {
    UndoRedo(false);
}

bool MainForm::CanCopy() const {
    const LinkTree& tree = ws_.document.Tree();
    return EntryToCopy(tree.Selected()) != nullptr;
}

// Stricter than CanCopy. EntryToCopy may give another node than the selected one; cutting would
// then delete something other than what was copied, so the two must be the same node, and it must
// be one that Delete Item accepts.
bool MainForm::CanCut() const {
    const LinkTree& tree = ws_.document.Tree();
    const LinkNode* node = tree.Selected();
    const auto states = quillory::UpdateTreeCommands(tree);
    return node && EntryToCopy(node) == node && states && states->deleteItem;
}

void MainForm::Copy1Click() {
    Run([this] {
        const LinkTree& tree = ws_.document.Tree();
        const LinkNode* entry = EntryToCopy(tree.Selected());
        if (!entry)
            return;
        // The clipboard takes ownership of the data, so it is not deleted here.
        auto* data = new QMimeData;
        PutEntryForms(*data, entry);
        QGuiApplication::clipboard()->setMimeData(data);
    });
}

void MainForm::Cut1Click() {
    Run([this] {
        if (!CanCut())
            return;
        // Copying comes first, because after the delete command the entry is no longer in the tree
        // to be read.
        Copy1Click();
        LinkTree& tree = ws_.document.Tree();
        ws_.document.Apply(DeleteCommand(tree, "Cut", tree.Selected()));
        tvLinksChange();
    });
}

void MainForm::Paste1Click() {
    Run([this] {
        tvLinks_->TakeEntries(QGuiApplication::clipboard()->mimeData(),
                              ws_.document.Tree().Selected(), false, "Paste");
        tvLinksChange();
    });
}

void MainForm::MoveStep(Step step) {
    // Keys pressed while a text is edited in place are the edit's.
    if (const QWidget* focus = QApplication::focusWidget();
        focus && focus != tvLinks_ && tvLinks_->isAncestorOf(focus))
        return;
    Run([&] {
        LinkTree& tree = ws_.document.Tree();
        // Gives false when nothing moved, and then the view is left where it is. tvLinksChange
        // follows in either case: at its new place the entry may have no further step up or down.
        if (StepSelected(tree, step, ws_.document.Applying()))
            tvLinks_->scrollTo(model_->IndexOf(tree.Selected()));
        tvLinksChange();
    });
}

void MainForm::Find1Click() {
    Run([this] { findBar_->Open(); });
}

void MainForm::FindStep(bool forward) {
    Run([&] {
        if (findBar_->isHidden())
            findBar_->Open();
        findBar_->Step(forward);
    });
}

void MainForm::FindDuplicates1Click() {
    Run([this] {
        frmDuplicates_->Refresh();
        frmDuplicates_->show();
        frmDuplicates_->raise();
        frmDuplicates_->activateWindow();
    });
}

void MainForm::SortLinks1Click() {
    Run([this] {
        if (SortLinksByTitle(ws_.document.Tree(), ws_.document.Applying()))
            tvLinks_->scrollTo(model_->IndexOf(ws_.document.Tree().Selected()));
    });
}

void MainForm::SortCategories1Click() {
    Run([this] {
        if (SortCategories(ws_.document.Tree(), ws_.document.Applying()))
            tvLinks_->scrollTo(model_->IndexOf(ws_.document.Tree().Selected()));
    });
}

// Two runs, not one: the list is shown again even when the command failed half way, since it may
// have changed the files by then.
void MainForm::RunShowingFiles(const std::function<void()>& command) {
    Run(command);
    Run([this] { ShowFileList(); });
}

void MainForm::ReadFileList() {
    Run([this] { StartUpLoad(ws_, prompts_); }, "Load the Links File");
    Run([this] { ShowFileList(); });
}

void MainForm::ShowFileList() {
    // Filling moves the current row by itself, to -1 on clear and to 0 with the first item, before
    // the last line sets the real one; the blocker keeps these steps from being heard. Rows stand
    // in the order of Names, so a row number is also the index that cboFilesChange hands to
    // FileListPicked.
    const QSignalBlocker quiet(cboFiles_);
    cboFiles_->clear();
    for (const std::string& name : ws_.files.Names())
        cboFiles_->addItem(FromWindows1252(name));
    cboFiles_->setCurrentIndex(ws_.files.Selected());
}

void MainForm::FormResize() {
    // Leaves 2 to the left of the list and 3 to the right: a panel 300 wide gives a list of 295. A
    // panel narrower than 5 would give a negative width, which the max turns into 0.
    cboFiles_->setFixedWidth(std::max(0, panelcbo_->width() - 5));
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    // The file list follows the width of its panel, which follows the window's.
    if (watched == panelcbo_ && event->type() == QEvent::Resize)
        FormResize();
    if (auto* menu = qobject_cast<QMenu*>(watched))
        ShowWhyGreyed(menu, event);
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::closeEvent(QCloseEvent* event) {
    // FormCloseQuery: the window closes only when the user confirms.
    bool mayClose = false;
    // mayClose stays false when the query fails, so an error keeps the window open rather than
    // closing it without an answer.
    Run([&] { mayClose = CloseQuery(ws_, prompts_); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // FormClose: no help window outlives the program.
    help_.Quit();
    event->accept();
}

void MainForm::GeneratePage1Click() {
    Run([this] {
        GeneratePages(ws_.programDir, ws_.document.Tree(), ws_.document.Settings(),
                      ws_.files.CurrentName(), prompts_, CharsetForTexts(ws_.document));
    });
}

namespace {

// The key of a links file's target in memory: names that differ only in letter case are one.
std::string TargetKey(const std::string& name) {
    return UpperCase(name);
}

} // namespace

// The target comes from the user's settings where the window has them, otherwise from a map that
// lasts as long as the window. A file missing from the map gets a default target with an empty
// folder, which PublishAgain1Click reads as nothing remembered.
PublishTarget MainForm::CurrentPublishTarget() const {
    const std::string& name = ws_.files.CurrentName();
    if (userSettings_)
        return PublishTargetOf(*userSettings_, name);
    const auto found = publishTargets_.find(TargetKey(name));
    return found == publishTargets_.end() ? PublishTarget() : found->second;
}

void MainForm::Publish1Click() {
    Run(
        [this] {
            const std::string& name = ws_.files.CurrentName();
            CheckNameStaysInFolder(name);
            PublishTarget chosen;
            if (!choosePublish_(FromWindows1252(name), CurrentPublishTarget(), chosen))
                return;
            // Remembered before publishing: if the site is then turned down in the review or fails
            // to be written, the choice is still there for the next time.
            if (userSettings_)
                RememberPublishTarget(*userSettings_, name, chosen);
            else
                publishTargets_[TargetKey(name)] = chosen;
            PublishTo(chosen);
        },
        "Publish the Site");
}

void MainForm::PublishAgain1Click() {
    const PublishTarget target = CurrentPublishTarget();
    // Without a folder there is nothing to repeat, so this becomes Publish. Otherwise the dialog
    // is skipped, but PublishTo still passes on the review of the report.
    if (target.folder.empty()) {
        Publish1Click();
        return;
    }
    Run([&] { PublishTo(target); }, "Publish the Site");
}

// Both callers run this inside Run, which it needs, as OpenPage throws when the page cannot be
// opened. PublishSite gets the review as a function and decides when to ask it; with published
// false the method ends without a message.
void MainForm::PublishTo(const PublishTarget& target) {
    const PublishResult result = PublishSite(
        ws_.programDir, ws_.document.Tree(), ws_.document.Settings(), ws_.files.CurrentName(),
        target.folder, {.separateWindow = target.separateWindow, .iconFile = target.iconFile},
        CharsetForTexts(ws_.document), reviewPublish_);
    if (!result.published)
        return;
    statusBar()->showMessage(FromMessageText(PublishedMessage(result)));
    if (prompts_.Confirm(PublishedMessage(result) + " - View the Published Page?") ==
        Prompts::Answer::Yes)
        OpenPage(result.indexPage);
}

void MainForm::ViewPage1Click() {
    Run(
        [this] {
            const std::string page =
                PageToView(ws_.programDir, ws_.files.CurrentName(), CurrentPublishTarget().folder);
            if (page.empty())
                prompts_.Message(std::string(NoPageToView));
            else
                OpenPage(page);
        },
        "View the Page");
}

void MainForm::OpenPage(const std::string& path) {
    // decodeName turns the file system's bytes into text, and fromLocalFile makes the URL, so a
    // space or a # in a folder name stays part of the path.
    const QUrl page = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!openPage_(page))
        throw Error("Unable to open " + path + " in the browser");
}

void MainForm::CheckLinks1Click() {
    Run(
        [this] {
            std::vector<std::string> addresses = CheckableAddresses(ws_.document.Tree());
            if (addresses.empty()) {
                prompts_.Message(NothingToCheck);
                return;
            }
            // A full check asks for each row in order: for three addresses asking is 0, 1, 2. Its
            // size is taken before the lambda moves the addresses away.
            std::vector<int> asking(addresses.size());
            std::iota(asking.begin(), asking.end(), 0);
            StartCheck(std::move(asking), [&] { checkResults_.Begin(std::move(addresses)); });
        },
        "Check the Links");
}

void MainForm::CheckProblems1Click() {
    Run(
        [this] {
            // A running check is left alone here, while CheckLinks1Click starts over: StartCheck
            // cancels whatever runs.
            if (checker_.IsRunning())
                return;
            std::vector<int> asking = checkResults_.Unsettled();
            if (asking.empty())
                return;
            // asking is passed as a copy, since the lambda still reads the original from within
            // StartCheck.
            StartCheck(asking, [&] { checkResults_.AskAgain(asking); });
        },
        "Check the Links");
}

// The running check is cancelled before anything changes, because its positions belong to the old
// asking_. begin changes the results by way of checkPanel_->Begin, and the addresses are read only
// after it, so they are those of the new run. The checker sees plain texts and answers with
// positions among them; asking_ leads back to the rows. With asking 2 and 5, position 1 means row
// 5.
void MainForm::StartCheck(std::vector<int> asking, const std::function<void()>& begin) {
    checker_.Cancel();
    checkPanel_->Begin(begin);
    asking_ = std::move(asking);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(asking_.size()));
    for (const int index : asking_)
        texts << FromProgramText(checkResults_.Address(index));
    // Set directly, because UpdateCheckProblems asks the checker, which is started only on the
    // last line.
    SetAvailable(checkProblems_, false, "Available once the running link check has ended");
    checkDock_->show();
    tvLinks_->viewport()->update();
    // The file is made now rather than when the first answer comes.
    memory_.Prepare();
    ShowMemoryTrouble();
    checker_.Start(texts);
}

void MainForm::LinkChecked(int index, const CheckResult& result) {
    Run([&] {
        // An answer outside asking_ belongs to no row: LinksFileReplaced empties the list for a
        // new tree.
        if (index < 0 || static_cast<std::size_t>(index) >= asking_.size())
            return;
        const int slot = asking_[static_cast<std::size_t>(index)];
        // The row takes what Record gives back, not the bare answer: the memory has its say before
        // the result is shown.
        checkResults_.Set(slot, memory_.Record(checkResults_.Address(slot), result,
                                               QDateTime::currentSecsSinceEpoch()));
        ShowMemoryTrouble();
        checkPanel_->Answered(slot);
        // The marks of the links shown; the tree's rows ask for their results as they paint.
        tvLinks_->viewport()->update();
        // The answer may be for the selected link, whose Use New Address item depends on it.
        if (ws_.document.Tree().Selected())
            tvLinksChange();
    });
}

void MainForm::LinkCheckEnded(bool cancelled) {
    Run([&] {
        checkPanel_->Ended(cancelled);
        UpdateCheckProblems();
    });
}

void MainForm::CancelLinkCheck() {
    Run([this] {
        // A cancel that comes after the end is ignored, so a finished check is not marked as
        // cancelled. The checker is stopped before LinkCheckEnded, whose UpdateCheckProblems asks
        // whether it is still running.
        if (!checker_.IsRunning())
            return;
        checker_.Cancel();
        LinkCheckEnded(true);
    });
}

// Starts a read for each link that has a web address and files it under the id the fetcher gives.
// The link is remembered by its path and address, not by pointer, as the tree may change before
// the answer comes. readingAddresses_ counts the open reads: two links with one address make 2,
// and the address counts as being read until both are answered.
void MainForm::ReadPagesOf(const std::vector<NodePath>& links) {
    for (const NodePath& path : links) {
        const LinkNode* link = NodeAtPath(ws_.document.Tree(), path);
        const LinkNode* address = AddressOfLink(link);
        if (!address || !IsWebAddress(address->Text()))
            continue;
        const quint64 id = fetcher_.Fetch(FromProgramText(address->Text()));
        reading_[id] = {path, std::string(address->Text())};
        ++readingAddresses_[std::string(address->Text())];
        model_->ShowReading(link);
    }
}

// Takes the answer for one link in two stages. The bookkeeping is cleared first, whatever the
// answer is, so that the address stops counting as being read even if the link is gone; then the
// texts go in, if the link is still the one that was asked for and the page could be read.
void MainForm::PageRead(quint64 id, const PageAnswer& answer) {
    Run([&] {
        const auto found = reading_.find(id);
        if (found == reading_.end())
            return;
        const Reading reading = std::move(found->second);
        reading_.erase(found);
        // With two open reads of the address the first answer leaves 1 and the entry stays; the
        // second leaves 0 and removes it.
        if (const auto count = readingAddresses_.find(reading.address);
            count != readingAddresses_.end() && --count->second <= 0)
            readingAddresses_.erase(count);
        // The link is looked for where the drop put it; one moved since, or given another
        // address, is no longer the one the page was read for.
        LinkTree& tree = ws_.document.Tree();
        LinkNode* link = NodeAtPath(tree, reading.path);
        const LinkNode* address = AddressOfLink(link);
        if (!address || address->Text() != reading.address)
            return;
        model_->ShowReading(link);
        if (!answer.read)
            return; // the address stays the title, and "No Desc" the description
        // Only a field as the drop left it takes the page's text: one the user edited is theirs.
        std::vector<std::pair<NodePath, std::string>> texts;
        if (!answer.texts.title.empty() && link->Text() == reading.address)
            texts.emplace_back(reading.path, answer.texts.title);
        for (int row = 0; row < link->ChildCount(); ++row) {
            const LinkNode* child = link->Child(row);
            if (child->Kind() != NodeKind::LinkDescription)
                continue;
            if (!answer.texts.description.empty() && child->Text() == NoDescText) {
                // The description is addressed by the link's path plus its own row: path 2, 0 with
                // the description in row 1 gives 2, 0, 1.
                NodePath path = reading.path;
                path.push_back(row);
                texts.emplace_back(std::move(path), answer.texts.description);
            }
            // Only the first description of the link is looked at; whether or not it took a text,
            // the search ends.
            break;
        }
        if (texts.empty())
            return;
        // Right after the drop, the texts become part of its command (TextsCommand absorbs into
        // it), so that one undo takes the link away whole. After another change they are a step
        // of their own: undo takes them back first, and the link stays as the drop made it.
        ws_.document.Apply(TextsCommand(tree, "Texts from the Page", std::move(texts)));
    });
}

// Runs on each reset of the model. What was under way for the old tree is stopped and its records
// emptied; then the results list is either filled with what the memory knows of the new tree's
// addresses, or emptied if it still holds something, or left alone.
void MainForm::LinksFileReplaced() {
    Run([this] {
        checker_.Cancel();
        // The pages read were for links of the file that was.
        fetcher_.CancelAll();
        reading_.clear();
        readingAddresses_.clear();
        asking_.clear();
        std::vector<std::string> addresses;
        std::vector<std::optional<CheckResult>> remembered;
        // Only a memory that holds results is worth the addresses of a large tree.
        if (memory_.MayHoldResults()) {
            addresses = CheckableAddresses(ws_.document.Tree());
            remembered = memory_.Recall(addresses);
            ShowMemoryTrouble();
        }
        // One known result is enough to fill the list with all the addresses, known or not. When
        // the memory was not asked, remembered is empty and the test is false.
        if (std::ranges::any_of(remembered, [](const auto& r) { return r.has_value(); })) {
            checkPanel_->ShowRemembered(
                [&] { checkResults_.Begin(std::move(addresses), std::move(remembered)); });
            checkDock_->show();
        } else if (checkResults_.Count() != 0) {
            checkPanel_->Clear([this] { checkResults_.Clear(); });
        }
        UpdateCheckProblems();
        tvLinks_->viewport()->update();
    });
}

void MainForm::UpdateCheckProblems() {
    const bool running = checker_.IsRunning();
    SetAvailable(checkProblems_, !running && !checkResults_.Unsettled().empty(),
                 running ? "Available once the running link check has ended"
                         : "Available after a link check that found problems");
}

void MainForm::ShowMemoryTrouble() {
    const std::string trouble = memory_.TakeTrouble();
    if (trouble.empty())
        return;
    // statusBar() makes a bar when the window has none. The name is given in that case too, so the
    // bar can be found under the same name as the one from the constructor.
    if (!findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        statusBar()->setObjectName("StatusBar1");
    statusBar()->showMessage(FromMessageText(trouble));
}

// Only the first link with the address is selected, though others may share it. Its folded parents
// are opened from the link upwards, before it is selected and revealed; those already open are
// passed over.
void MainForm::SelectLinkWithAddress(const std::string& address) {
    Run([&] {
        LinkNode* link = FirstLinkWithAddress(ws_.document.Tree(), address);
        if (!link)
            return; // edited away since the check
        for (LinkNode* parent = link->Parent(); parent; parent = parent->Parent())
            if (!parent->Expanded())
                ws_.document.Tree().SetExpanded(parent, true);
        ws_.document.Tree().SetSelected(link);
        tvLinks_->RevealNode(link);
    });
}

// All moves make one command, so one undo takes them back together. A null command means there was
// nothing to change in the tree, and then the results stay as they are too.
void MainForm::UseNewAddresses(const std::vector<std::pair<std::string, std::string>>& moves) {
    Run([&] {
        if (auto command = quillory::UseNewAddresses(ws_.document.Tree(), moves)) {
            ws_.document.Apply(std::move(command));
            FollowNewAddresses(moves);
        }
        tvLinksChange();
    });
}

// Carries the results over after links took their new addresses, without a new check. It must run
// after the command was applied, since it looks up in the tree which addresses are in use. If A
// moved to B and no link has A any more, A's row becomes B's; if some link still has A, its row
// stays and B gets a row of its own, unless it has one. The steps are gathered first and carried
// out together, because checkPanel_->Change is told beforehand what will change.
void MainForm::FollowNewAddresses(const std::vector<std::pair<std::string, std::string>>& moves) {
    linkTitles_.reset();
    const std::unordered_map<std::string, std::string> inTree =
        FirstLinkTitles(ws_.document.Tree());
    struct Step {
        int index;           // the row of the old address
        std::string address; // the new one
        CheckResult result;
        bool append; // the old address keeps its row: links of it are left
    };
    std::vector<Step> steps;
    std::vector<std::string> added;
    for (const auto& [from, to] : moves) {
        const int index = checkResults_.IndexOf(from);
        // The new address is brought into the form the tree keeps, or the lookup in inTree could
        // miss it.
        const std::string address = TreeText(to);
        if (index < 0 || address.empty() || !inTree.contains(address))
            continue;
        const std::optional<CheckResult>& old = checkResults_.Result(index);
        if (!old || old->outcome != CheckOutcome::Redirected)
            continue;
        // The new address answered where the old one led.
        CheckResult result = *old;
        result.outcome = CheckOutcome::Ok;
        result.finalAddress.clear();
        result.error.clear();
        result.trivial = false;
        result.brokenInARow = 0;
        const bool append = inTree.contains(from);
        // If A and C both moved to B and both are still in use, A's step adds B; for C, B is found
        // in added and no second row is made.
        if (append && (checkResults_.IndexOf(address) >= 0 ||
                       std::find(added.begin(), added.end(), address) != added.end()))
            continue; // the new address has its row already
        if (append)
            added.push_back(address);
        steps.push_back({index, address, result, append});
    }
    if (steps.empty())
        return;
    std::vector<int> changed;
    for (const Step& step : steps)
        if (!step.append)
            changed.push_back(step.index);
    // The rows are changed only inside the function, after the panel was told which rows change
    // and how many are added.
    checkPanel_->Change(changed, static_cast<int>(added.size()), [&] {
        for (Step& step : steps) {
            // Record comes before the address is moved out of the step. A result without a time of
            // its own, checkedAt 0, is recorded as of now.
            memory_.Record(step.address, step.result,
                           step.result.checkedAt ? step.result.checkedAt
                                                 : QDateTime::currentSecsSinceEpoch());
            if (step.append)
                checkResults_.Append(std::move(step.address), step.result);
            else
                checkResults_.Readdress(step.index, std::move(step.address), step.result);
        }
    });
    ShowMemoryTrouble();
    UpdateCheckProblems();
    tvLinks_->viewport()->update();
}

void MainForm::CheckAgain(const std::vector<int>& indexes) {
    Run(
        [&] {
            if (checker_.IsRunning() || indexes.empty())
                return;
            StartCheck(indexes, [&] { checkResults_.AskAgain(indexes); });
        },
        "Check the Links");
}

// linkTitles_ is built at the first question after a change and then kept, so listing many results
// goes through the tree once. An address without a link gives an empty title.
QString MainForm::FirstTitleOf(const std::string& address) {
    if (!linkTitles_)
        linkTitles_ = FirstLinkTitles(ws_.document.Tree());
    const auto found = linkTitles_->find(address);
    return found == linkTitles_->end() ? QString() : FromProgramText(found->second);
}

// The address line below a link counts as the link itself, so the commands for a new address work
// from either.
const CheckResult* MainForm::SelectedLinkResult() const {
    const LinkNode* node = ws_.document.Tree().Selected();
    if (node && node->Kind() == NodeKind::LinkAddress)
        node = node->Parent();
    return model_->CheckResultOf(node);
}

// Moves one link only. Others with the same old address keep it, in which case FollowNewAddresses
// leaves the old row and sees that the new address has one too.
void MainForm::UseNewAddress1Click() {
    Run([this] {
        LinkNode* node = ws_.document.Tree().Selected();
        if (node && node->Kind() == NodeKind::LinkAddress)
            node = node->Parent();
        const CheckResult* result = model_->CheckResultOf(node);
        if (!result || result->outcome != CheckOutcome::Redirected)
            return;
        const LinkNode* address = AddressOfLink(node);
        if (!address)
            return;
        // Both texts are copied before the command is applied: applying changes the address of the
        // link, and FollowNewAddresses needs the old one.
        const std::pair<std::string, std::string> move(std::string(address->Text()),
                                                       ToProgramText(result->finalAddress));
        if (auto command = UseNewAddress(ws_.document.Tree(), node, move.second)) {
            ws_.document.Apply(std::move(command));
            FollowNewAddresses({move});
        }
        tvLinksChange();
    });
}

void MainForm::Save1Click() {
    Run([this] { SaveCurrentFile(ws_, prompts_); }, "Save the Links File");
}

void MainForm::New1Click() {
    RunShowingFiles([this] { NewFile(ws_, prompts_); });
}

void MainForm::Load1Click() {
    Run([this] { LoadCurrentFile(ws_, prompts_); });
}

void MainForm::SaveAs1Click() {
    RunShowingFiles([this] { SaveFileAs(ws_, prompts_); });
}

void MainForm::DeleteFile1Click() {
    RunShowingFiles([this] { DeleteCurrentFile(ws_, prompts_); });
}

// The folder of the last pick, shared by import and export, is tried first, then the documents
// folder, then home. The first two are tested for being a folder, as one used before may have been
// removed since.
QString MainForm::StartFolder() const {
    if (!fileFolder_.isEmpty() && QFileInfo(fileFolder_).isDir())
        return fileFolder_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString MainForm::ImportFileChoice(const QString& caption) {
    const QString path = openFile_(caption, StartFolder(), BookmarksFilter);
    if (!path.isEmpty())
        fileFolder_ = QFileInfo(path).absolutePath();
    return path;
}

// ImportBookmarks leads the import and calls back for what it needs of the user: a name for the
// new file, another name if that one is refused, and a go-ahead for the preview. A cancelled file
// choice ends the command before any of that.
void MainForm::ImportBookmarks1Click() {
    RunShowingFiles([this] {
        const QString path = ImportFileChoice("Import Bookmarks");
        if (path.isEmpty())
            return;
        // The new file stands in the list before the closing message tells what it holds.
        ImportBookmarks(
            ws_, prompts_, ToSystemPath(path),
            [this] { return AskNewFileName(ws_, prompts_, "Import Bookmarks"); },
            [this] { ShowFileList(); },
            [this](bool into, const ImportReportFor& reportFor, DuplicateLinks& duplicates) {
                return PreviewImport(into, reportFor, duplicates);
            },
            [this](std::string_view reason, std::string_view refused) {
                return AskNameAgain(prompts_, "Import Bookmarks", reason, refused);
            });
    });
}

// Adds to the open file, so no name is asked for and the file list is not shown again; the
// commands are set anew instead, as the tree may have changed around the selection.
void MainForm::ImportBookmarksInto1Click() {
    Run([this] {
        const QString path = ImportFileChoice("Import Bookmarks into This File");
        if (path.isEmpty())
            return;
        ImportBookmarksInto(
            ws_, prompts_, ToSystemPath(path),
            [this](bool into, const ImportReportFor& reportFor, DuplicateLinks& duplicates) {
                return PreviewImport(into, reportFor, duplicates);
            });
        tvLinksChange();
    });
}

void MainForm::ImportFromBrowser1Click() {
    RunShowingFiles([this] {
        const std::string home = HomeFolder(Environment::OfProcess());
        const FoundProfiles found = FindBrowserProfiles(home);
        if (found.profiles.empty()) {
            prompts_.Message("No Browser Profiles Found in " + home);
            return;
        }
        QStringList items;
        for (const BrowserProfile& profile : found.profiles) {
            // The bookmarks of each profile are read here just to count them for the question; the
            // import itself starts again from profile.bookmarks.
            const std::size_t bookmarks = BookmarkCount(ReadBrowserBookmarks(profile));
            items << QStringLiteral("%1 - %2 (%3 bookmark%4)")
                         .arg(QString::fromUtf8(BrowserName(profile.browser)),
                              FromProgramText(profile.name))
                         .arg(bookmarks)
                         .arg(bookmarks == 1 ? "" : "s");
        }
        // The items stand in the order of found.profiles, so the answer is the index of the
        // profile; -1 means cancelled.
        const int chosen =
            chooseItem_("Import from Browser", "Import the bookmarks of this profile:", items);
        if (chosen < 0 || chosen >= static_cast<int>(found.profiles.size()))
            return;
        const BrowserProfile& profile = found.profiles[static_cast<std::size_t>(chosen)];
        ImportBookmarks(
            ws_, prompts_, profile.bookmarks,
            [this] { return AskNewFileName(ws_, prompts_, "Import from Browser"); },
            [this] { ShowFileList(); },
            [this](bool into, const ImportReportFor& reportFor, DuplicateLinks& duplicates) {
                return PreviewImport(into, reportFor, duplicates);
            },
            [this](std::string_view reason, std::string_view refused) {
                return AskNameAgain(prompts_, "Import from Browser", reason, refused);
            });
    });
}

bool MainForm::PreviewImport(bool intoOpenFile, const ImportReportFor& reportFor,
                             DuplicateLinks& duplicates) {
    ImportPreviewForm preview(this);
    return preview.Ask(intoOpenFile, reportFor, duplicates);
}

void MainForm::ExportBookmarks1Click() {
    Run([this] {
        // A name after the links file, in the folder of the last pick or the user's documents.
        const std::string current = ws_.files.CurrentName();
        const QString name =
            (current.empty() ? QStringLiteral("bookmarks") : FromWindows1252(current)) + ".html";
        // The name's extension chooses the format, as the filters show.
        const QString path = saveFile_("Export Bookmarks", QDir(StartFolder()).filePath(name),
                                       "Bookmarks files (*.html *.htm);;XBEL files (*.xbel);;"
                                       "Markdown lists (*.md *.markdown);;"
                                       "Address book as vCards (*.vcf)");
        if (path.isEmpty())
            return;
        // Kept before the export, so the folder is offered again even when writing fails.
        fileFolder_ = QFileInfo(path).absolutePath();
        ExportBookmarks(ws_, ToSystemPath(path));
        statusBar()->showMessage("Bookmarks exported to " + QDir::toNativeSeparators(path),
                                 StatusTimeoutMs);
    });
}

void MainForm::cboFilesDropDown() {
    bool saved = false;
    // saved stays false when the question fails, and the switch is then held as it is for a file
    // left unsaved.
    Run([&] { saved = FileListOpening(ws_, prompts_); });
    // The question covers the pick made from this opening, not a later one.
    askedOnOpening_ = true;
    holdSwitch_ = !saved;
}

// Reads and clears askedOnOpening_ at once, so one question serves one pick. With entry 1 open and
// entry 3 picked: after an opening that did not save, the list is put back to 1; after one that
// did, FileListPicked gets index 3 and is told by asked that the question was put already. A pick
// made without opening the list, say with the arrow keys, has asked false and does not look at
// holdSwitch_, which may be left over from an earlier opening.
void MainForm::cboFilesChange(int index) {
    const bool asked = std::exchange(askedOnOpening_, false);
    if (index == ws_.files.Selected())
        return;
    if (asked && std::exchange(holdSwitch_, false)) {
        Run([this] { ShowFileList(); }); // back to the current entry: its changes are unsaved
        return;
    }
    RunShowingFiles([&] { FileListPicked(ws_, prompts_, index, asked); });
}

void MainForm::HelpTopics1Click() {
    Run([this] { help_.ShowTopic(HelpContents); });
}

void MainForm::PageSetup1Click() {
    Run([this] {
        // The dialog is handed over after the window is made, through SetPageSetupDialog; until
        // then the item does nothing.
        if (pageSetup_)
            pageSetup_->exec();
    });
}

void MainForm::About1Click() {
    Run([this] {
        if (about_)
            about_->exec();
    });
}

} // namespace quillory
