#pragma once

#include "document/ImportExport.h"
#include "linkcheck/CheckMemory.h"
#include "linkcheck/CheckResults.h"
#include "linkcheck/LinkChecker.h"
#include "linkcheck/PageFetcher.h"
#include "model/DragRules.h"
#include "model/TreeEdits.h"
#include "ui/main/Session.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QDockWidget;
class QFrame;
class QLabel;
class QMenu;
class QSettings;
class QUrl;
class QSplitter;
class QToolButton;

namespace quillory {

class AddCategoryForm;
class AddEmailForm;
class AddLinkForm;
class DuplicatesForm;
class EntryDialog;
class FindBar;
class LinkNode;
class LinkTree;
class HelpViewer;
class LinkTreeModel;
class LinkTreeView;
class LinkCheckPanel;
class Prompts;
class PublishForm;
struct Workspace;

// The main window: the tree of the current links file, the list of links files, the toolbar
// and the menus. Its handlers read the widgets, run the command's rules and show the result.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    MainForm(Workspace& ws, Prompts& prompts, HelpViewer& help);
    ~MainForm() override;

    // The windows the menus open; they are created after the main window.
    void SetPageSetupDialog(QDialog* dialog) { pageSetup_ = dialog; }
    void SetAboutBox(QDialog* dialog) { about_ = dialog; }
    void SetEntryDialogs(AddLinkForm* link, AddCategoryForm* category, AddEmailForm* email) {
        frmLink_ = link;
        frmCategory_ = category;
        frmEmail_ = email;
    }

    // The start-up load: reads the list of links files into cboFiles and loads the first one.
    void ReadFileList();
    // Shows the FileList in cboFiles with its selected entry, selecting nothing by itself.
    void ShowFileList();

    LinkTreeView* TreeView() const { return tvLinks_; }
    LinkCheckPanel* CheckPanel() const { return checkPanel_; }
    LinkChecker& Checker() { return checker_; }
    const CheckResults& LinkCheckResults() const { return checkResults_; }

    // How the user names a file to read (Import Bookmarks) or to write (Export Bookmarks): the
    // caption, a suggested name and the filter in; the path chosen, or nothing, out. The
    // platform's file dialogs unless set otherwise.
    using FileChoice = std::function<QString(const QString& caption, const QString& suggested,
                                             const QString& filter)>;
    void SetFileDialogs(FileChoice open, FileChoice save) {
        openFile_ = std::move(open);
        saveFile_ = std::move(save);
    }
    // The folder the file dialogs of imports and exports start in: the one a file was last
    // picked in, kept between runs among the user's settings; empty before the first pick.
    const QString& FileFolder() const { return fileFolder_; }
    void SetFileFolder(const QString& folder) { fileFolder_ = folder; }

    // How the user picks one of several items (Import from Browser: a browser's profile): the
    // caption, the question and the items in; the position chosen, or -1, out. A list to choose
    // from unless set otherwise.
    using ItemChoice = std::function<int(const QString& caption, const QString& question,
                                         const QStringList& items)>;
    void SetItemChoice(ItemChoice choose) { chooseItem_ = std::move(choose); }
    // How the user names where a links file's site is published (Publish): the links file's
    // name and its remembered target in; whether to publish, and the target chosen, out. The
    // Publish dialog unless set otherwise.
    using PublishChoice = std::function<bool(const QString& name, const PublishTarget& current,
                                             PublishTarget& chosen)>;
    void SetPublishChoice(PublishChoice choose) { choosePublish_ = std::move(choose); }
    // What Publish shows before it writes anything, and whether to go on: the page report with
    // Go On and Cancel (ShowPageReport) unless set otherwise.
    using PublishReview = std::function<bool()>;
    void SetPublishReview(PublishReview review) { reviewPublish_ = std::move(review); }
    // How a page is shown (View Page): the platform's default browser unless set otherwise.
    using PageOpener = std::function<bool(const QUrl& page)>;
    void SetPageOpener(PageOpener open) { openPage_ = std::move(open); }
    // The user's settings, where each links file's publish target is remembered; without them
    // the targets last as long as the window.
    void SetUserSettings(QSettings* settings) { userSettings_ = settings; }

    // The command boundary: runs a command; a failure is shown in the user's words and the
    // program goes on. Every handler of the program's windows runs through it. `doing` names the
    // command in the message for a failure that is not the program's own (out of memory).
    bool Run(const std::function<void()>& command,
             std::string_view doing = "Carry Out the Command");

    // The page report of the current links file (Page Report): what the page will hold and what
    // on it needs a look. With beforePublishing it asks whether to go on and gives the answer.
    bool ShowPageReport(bool beforePublishing = false);

signals:
    // An undo or redo changed the links file: windows showing part of it show it afresh.
    void documentChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void BuildMenus();
    void BuildToolbar(QFrame* panel);
    QAction* AddAction(QMenu* menu, const char* name, const QString& caption);
    // Runs a command that may change the list of links files, then shows the list as it stands.
    void RunShowingFiles(const std::function<void()>& command);

    // Runs an Add command: its entry dialog, then add(), which applies the addition.
    void AddEntry(bool (*canAdd)(const LinkTree&), EntryDialog* dialog,
                  const std::function<LinkNode*()>& add);
    void AddCategory1Click();
    // Add Category from the empty space below the rows: after the last category.
    void AddCategoryAtEnd1Click();
    void AddLink1Click();
    void AddEmailAddress1Click();
    void DeleteItem1Click();
    void Undo1Click();
    void Redo1Click();
    // Cut, Copy and Paste of entries with their subtrees, through the system's clipboard in the
    // program's own form and as links for other programs (TreeClipboard.h).
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    // Whether the selected entry may be copied, and cut (as Delete Item would delete it).
    bool CanCopy() const;
    bool CanCut() const;
    // Move Up and Move Down: the selected entry passes one sibling, as one undoable move.
    void MoveStep(Step step);
    void Find1Click();
    void FindStep(bool forward);
    void FindDuplicates1Click();
    void SortLinks1Click();
    void SortCategories1Click();
    void UndoRedo(bool undo);
    // Undo and Redo enabled and captioned after what they would take back or do again.
    void ShowHistory();
    // Brings the four tree commands up to date with the selected node.
    void UpdateTreeCommands();
    void SetTreeCommands(bool addCategory, bool addLink, bool addEmailAddress, bool deleteItem);
    // A greyed item of a menu says why in the status bar while the pointer rests on it (Qt shows
    // the status tips of available items only), and in its tooltip.
    void ShowWhyGreyed(QMenu* menu, QEvent* event);
    void tvLinksChange();

    void New1Click();
    void Load1Click();
    void SaveAs1Click();
    void DeleteFile1Click();
    void ImportBookmarks1Click();
    // Import Bookmarks into This File: the bookmarks added to the open links file, one change.
    void ImportBookmarksInto1Click();
    // Import from Browser: a new links file made from a browser profile's bookmarks, the profile
    // chosen among those found in the user's home folder.
    void ImportFromBrowser1Click();
    // Shows the import's report in the preview dialog before anything changes; gives whether to
    // go on.
    bool PreviewImport(bool intoOpenFile, const ImportReportFor& reportFor,
                       DuplicateLinks& duplicates);
    void ExportBookmarks1Click();
    // Where a file dialog starts: the folder of the last pick, else the user's documents folder.
    QString StartFolder() const;
    // Asks a file to import through openFile_, the pick's folder kept for the next dialog.
    QString ImportFileChoice(const QString& caption);
    void cboFilesDropDown();
    void cboFilesChange(int index);

    void GeneratePage1Click();
    // Show on Page: the selected entry kept off the page, with what lies under it, or put back.
    void ShowOnPage1Click(bool shown);
    // Show on Page enabled for an entry that may be kept off, and checked while it is not.
    void UpdateShowOnPage();
    void PageReport1Click();
    // Publish: the site of the links file into the folder the dialog names, remembered for
    // Publish Again, which publishes there at once (and asks only while there is none).
    void Publish1Click();
    void PublishAgain1Click();
    void PublishTo(const PublishTarget& target);
    PublishTarget CurrentPublishTarget() const;
    // View Page: the published page, else the generated one, in the default browser.
    void ViewPage1Click();
    void OpenPage(const std::string& path);
    // Check Links: every web address of the links file, in the background; the results list
    // shows them as they come and the tree marks the links.
    void CheckLinks1Click();
    // Check Again: Problems Only: only the addresses whose result is a problem or blocked; the
    // others' results stay.
    void CheckProblems1Click();
    // Asks the checker about these addresses of the results, which `begin` has made ready.
    void StartCheck(std::vector<int> asking, const std::function<void()>& begin);
    // Each result is remembered as it comes, and shown as remembered.
    void LinkChecked(int index, const CheckResult& result);
    void LinkCheckEnded(bool cancelled);
    void CancelLinkCheck();
    // A tree read afresh (another links file, New, Load): the results no longer apply; the ones
    // remembered of its addresses are shown.
    void LinksFileReplaced();
    // The links a drop or a paste made from an address alone: their pages are read for their
    // title and description.
    void ReadPagesOf(const std::vector<NodePath>& links);
    void PageRead(quint64 id, const PageAnswer& answer);
    // Check Again: Problems Only is enabled while no check runs and a result shown is unsettled.
    void UpdateCheckProblems();
    // What went wrong with the memory of results, once, in the status bar.
    void ShowMemoryTrouble();
    // Selects the first link with address and shows it.
    void SelectLinkWithAddress(const std::string& address);
    // Use New Address: one command for every link of the addresses given.
    void UseNewAddresses(const std::vector<std::pair<std::string, std::string>>& moves);
    void UseNewAddress1Click();
    // After links were given the addresses they moved to: the results follow them, each row
    // whose address no link has now showing the new address with its answer, and a row added
    // for a new address that stands beside its old one.
    void FollowNewAddresses(const std::vector<std::pair<std::string, std::string>>& moves);
    // Check Again from the results' menu: these addresses only.
    void CheckAgain(const std::vector<int>& indexes);
    // The title of the first link of an address, for the results list; the titles are found in
    // one pass when first asked after a change of the tree.
    QString FirstTitleOf(const std::string& address);
    // The check result of the selected link (or of the link of a selected address).
    const CheckResult* SelectedLinkResult() const;
    void Save1Click();
    void HelpTopics1Click();
    void PageSetup1Click();
    void About1Click();

    Workspace& ws_;
    Prompts& prompts_;
    HelpViewer& help_;
    LinkTreeModel* model_ = nullptr;
    LinkTreeView* tvLinks_ = nullptr;
    FindBar* findBar_ = nullptr;
    DuplicatesForm* frmDuplicates_ = nullptr;
    QComboBox* cboFiles_ = nullptr;
    // The file list's opening asked about unsaved changes for the pick that follows it.
    bool askedOnOpening_ = false;
    // The opening's save question was answered Yes and the changes were not saved: no switch.
    bool holdSwitch_ = false;
    QFrame* panelcbo_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QMenu* popMenu1_ = nullptr;
    // What a right click on the empty space below the rows offers.
    QMenu* popMenu2_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* sortLinks_ = nullptr;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    QString whyShown_; // the reason the status bar shows for a greyed item
    QDialog* pageSetup_ = nullptr;
    QDialog* about_ = nullptr;
    AddLinkForm* frmLink_ = nullptr;
    AddCategoryForm* frmCategory_ = nullptr;
    AddEmailForm* frmEmail_ = nullptr;
    FileChoice openFile_, saveFile_;
    QString fileFolder_;
    ItemChoice chooseItem_;
    PublishChoice choosePublish_;
    PublishReview reviewPublish_;
    PageOpener openPage_;
    QSettings* userSettings_ = nullptr;
    std::map<std::string, PublishTarget> publishTargets_; // by upper-cased name, without settings
    PublishForm* frmPublish_ = nullptr;
    // Each tree command's item in the Options menu and in the popup menu.
    struct CommandItems {
        QAction* options = nullptr;
        QAction* popup = nullptr;
        void setEnabled(bool enabled, std::string_view why) const;
    };
    CommandItems addCategory_, addLink_, addEmailAddress_, deleteItem_;
    CommandItems showOnPage_;
    QAction* useNewAddress_ = nullptr;
    QAction* checkProblems_ = nullptr;

    LinkChecker checker_;
    CheckResults checkResults_;
    CheckMemory memory_;
    // The index in checkResults_ of each address the running check asks, in the checker's order.
    std::vector<int> asking_;
    // The pages being read, for the links at these paths with these addresses.
    struct Reading {
        NodePath path;
        std::string address;
    };
    PageFetcher fetcher_;
    std::map<quint64, Reading> reading_;
    std::map<std::string, int, std::less<>> readingAddresses_; // address -> readings of it
    std::optional<std::unordered_map<std::string, std::string>> linkTitles_;
    QDockWidget* checkDock_ = nullptr;
    LinkCheckPanel* checkPanel_ = nullptr;
};

} // namespace quillory
