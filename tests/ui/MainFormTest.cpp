/*
 * Drives the real main window through its menus, toolbar, keys and mouse, and checks the outcome
 * in the tree, the view, the prompt log and the files on disk. Most tests build a Program on a
 * temporary folder, write a Quillory.Cfg and a .Dat/.Ini pair into it, and then call Start, which
 * loads them. Questions take their answers from queues in the scripted prompts, so these must be
 * filled before a command is triggered. Real modal dialogs are ended from timers, because the
 * triggering call does not return until the dialog is closed.
 */
#include "BrowserFixtures.h"
#include "TestSupport.h"
#include "ui/Program.h"

#include "generator/PublishSite.h"
#include "model/EditCommands.h"
#include "platform/Paths.h"
#include "ui/dialogs/About.h"
#include "ui/dialogs/EntryDialog.h"
#include "ui/dialogs/HtmlSettings.h"
#include "ui/dialogs/ImportPreview.h"
#include "ui/dialogs/PublishDialog.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/main/Session.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <filesystem>

using namespace quillory;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

namespace {

// The log puts the kind of prompt before its text, here "message: ", elsewhere "confirm: " and
// "ask: ". Comparisons are exact, so the prefix belongs to the expected string.
constexpr auto MissingMessage = "message: Data Files Do Not Exist - Using Default";

using test::Program;

// One node to a line, with one tab for each level. In pre-order the six nodes are 0 About, 1
// Games, 2 Chess, 3 its address, 4 its description and 5 Address Book; the tests reach them by
// these numbers through NodeAt, so a line added here shifts them.
const std::string SmallTree = "About\r\nGames\r\n\tChess\r\n\t\thttps://chess.example/\r\n"
                              "\t\tNo Desc\r\nAddress Book\r\n";
// Im<n> holds the kind code of line n of the tree, counted from 0: Im2=1 makes Chess a link title,
// Im3=2 its address, Im4=3 its description and Im5=6 the address book. The two strings must be
// changed together. The face name is one that is not installed, which the font test relies on.
const std::string SmallIni = "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=6\r\n"
                             "[LnkFrame]\r\nMainTF=No Such Face\r\n";

// Answers whatever modal window a command opens: an entry dialog gets its fields filled and is
// ended with Add, a file dialog is cancelled, any other dialog is accepted.
class ModalAnswerer : public QObject {
public:
    // Must be constructed before the command is triggered: the trigger blocks inside the dialog,
    // and the timer is what still runs there, in the dialog's own event loop. It polls rather than
    // firing once, so several dialogs in a row get answered, and it ends with the object.
    ModalAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            // With no modal window open this is a null pointer, and the tick does nothing. The
            // visibility test skips a dialog that is not shown yet or is already closed, so a
            // later tick takes care of it.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The order of the casts matters: entry and file dialogs are QDialogs too and would
            // otherwise fall into the last branch and simply be accepted.
            if (auto* entry = qobject_cast<EntryDialog*>(dialog)) {
                // Every line edit gets the same text, whatever fields the dialog has for its kind
                // of entry, so the nodes it creates can be recognised by "Fresh".
                for (QLineEdit* field : entry->findChildren<QLineEdit*>())
                    field->setText("Fresh");
                // Add may stay greyed even with the fields filled. Clicking a disabled button does
                // nothing, so the dialog is rejected instead; otherwise it would stay open and the
                // test would hang.
                if (entry->cmdAdd()->isEnabled())
                    entry->cmdAdd()->click();
                else
                    entry->reject();
            } else if (qobject_cast<QFileDialog*>(dialog)) {
                // Accepting would need a file to be chosen. Cancelling makes the command take its
                // path for "no file picked".
                dialog->reject();
            } else {
                dialog->accept();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Answers the import preview each time it opens: notes what it shows, then runs `answer` on it
// (which ends it).
class PreviewAnswerer : public QObject {
public:
    // The callback has to accept or reject the preview. If it left the form open, the next tick 10
    // ms later would record the same preview again, and the tests that expect exactly one report
    // would fail.
    explicit PreviewAnswerer(std::function<void(ImportPreviewForm*)> answer)
        : answer_(std::move(answer)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* preview = qobject_cast<ImportPreviewForm*>(QApplication::activeModalWidget());
            // The form must be visible before its parts are examined: a child widget reports
            // itself as not visible while its window is hidden, which would make choiceShown false
            // for the wrong reason.
            if (!preview || !preview->isVisible())
                return;
            // Both facts are noted before the callback runs, as the callback may switch the
            // choice, which changes the report, or close the form, which hides the group.
            reports << preview->ReportText();
            choiceShown << preview->findChild<QWidget*>("grpDuplicates")->isVisible();
            answer_(preview);
        });
        timer_.start();
    }
    // One entry for each preview answered, at the same position in both lists.
    QStringList reports;
    QList<bool> choiceShown;

private:
    std::function<void(ImportPreviewForm*)> answer_;
    // Declared after the callback and so destroyed before it: no tick can reach a callback that is
    // already gone.
    QTimer timer_;
};

// Notes at each message what the file list shows.
class ListWatchingPrompts : public ScriptedPrompts {
public:
    // Stays null until the window exists, since the prompts are needed to construct the
    // application. A message that arrives before it is set records an empty list.
    QComboBox* list = nullptr;
    // One snapshot for each message, in order, so shown.back() is what the user saw in the list
    // behind the last message.
    std::vector<QStringList> shown;
    void Message(const std::string& text) override {
        // The base class still logs the message; the snapshot comes on top, so the usual checks of
        // the log work with this class as well.
        ScriptedPrompts::Message(text);
        QStringList items;
        for (int i = 0; list && i < list->count(); ++i)
            items << list->itemText(i);
        shown.push_back(items);
    }
};

// Every command of the main window by the name of its menu item or toolbar button.
const QStringList Commands = {"New1",
                              "Load1",
                              "Save1",
                              "SaveAs1",
                              "DeleteFile1",
                              "ImportBookmarks1",
                              "ImportBookmarksInto1",
                              "ImportFromBrowser1",
                              "ExportBookmarks1",
                              "AddCategory2",
                              "AddLink2",
                              "AddEmailAddress2",
                              "DeleteItem2",
                              "GeneratePage1",
                              "PageSetup1",
                              "HelpTopics1",
                              "About1",
                              "AddCategory1",
                              "AddLink1",
                              "AddEmailAddress1",
                              "DeleteItem1",
                              "Find1",
                              "FindNext1",
                              "FindPrevious1",
                              "FindDuplicates1",
                              "SortLinks1",
                              "SortCategories1",
                              "spdGenerate",
                              "spdSave",
                              "Exit1"};

} // namespace

// Qt Test runs the private slots as test functions in the order declared. Each one builds its own
// Program or Application on a temporary folder, so no links file or selection carries over from
// one test to the next.
class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void startUpLoadsTheAlphabeticallyFirstFileWithTheFontListsFilled();
    void startUpWithMissingFilesFallsBackToTheDefaultTree();
    void startUpWithoutConfigUsesTheUnnamedPair();
    void menusHoldEveryItemWithItsCaptionAndName();
    void toolbarAndTreeViewSettings();
    void fileListFollowsTheWindowWidth();
    // A slot ending in _data is not a test of its own: Qt Test calls it first to fill a table,
    // then runs the slot of the same name once for each row, where QFETCH reads the columns by
    // name.
    void closeAsksToSaveThenToQuit_data();
    void closeAsksToSaveThenToQuit();
    void generateFromMenuAndToolbar_data();
    void generateFromMenuAndToolbar();
    void publishAgainAndViewPage();
    void publishDialogOffersPublishOnceAFolderIsNamed();
    void saveFromMenuAndToolbar();
    void failuresAreShownAndTheProgramGoesOn();
    void everyCommandOnOddTreesKeepsTheProgramRunning_data();
    void everyCommandOnOddTreesKeepsTheProgramRunning();
    void treeViewFollowsTheTree();
    void theSelectedNodeAndNewEntriesAreScrolledIntoView();
    void rightClickLeavesTheSelectionAlone();
    void everyGreyedCommandSaysWhy();
    void rightClickBelowTheRowsOffersAddCategoryAtTheEnd();
    void altUpAndAltDownMoveTheSelectedEntryAsUndoableSteps();
    void aTextTooWideForTheViewShowsWholeAsItsTooltip();
    void aboutBoxIsModal();
    void keysUndoAndRedoEditsThroughTheWindow();
    void importListsTheNewFileBeforeItsClosingMessageAndWithoutBookmarksMakesNothing();
    void importIntoThisFileShowsThePreviewThenAddsAsOneChangeForUndo();
    void importOfVCardsFillsTheAddressBook();
    void importFromBrowserOffersTheProfilesFoundWithTheirCounts();
    void exportOffersTheThreeFormatsAndWritesTheOneItsNameAsksFor();
    void importsAndExportsKeepGoingAndRememberTheFolder();
};

void MainFormTest::startUpLoadsTheAlphabeticallyFirstFileWithTheFontListsFilled() {
    Program p;
    // The names stand in the configuration in another order than the list must show: zeta, Alpha,
    // beta becomes Alpha, beta, zeta.
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=zeta\r\nn2=Alpha\r\nn3=beta\r\n");
    // Alpha alone is given data files. Had start-up picked zeta or beta, the message about missing
    // files would be in the log, so the empty log checked below also tells which file was loaded.
    p.AddLinksFile("Alpha", SmallTree, SmallIni);
    p.Start();

    auto* combo = p.find<QComboBox>("cboFiles");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QString("Alpha"));
    QCOMPARE(combo->itemText(1), QString("beta"));
    QCOMPARE(combo->itemText(2), QString("zeta"));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(p.prompts.log.empty());
    QCOMPARE(p.ws().document.Tree().NodeCount(), 6);
    QCOMPARE(p.ws().document.Tree().Selected(), p.ws().document.Tree().NodeAt(0));
    // The replacement of the unknown font face, checked next, does not count as a change, so a
    // file that was merely opened does not ask to be saved.
    QVERIFY(!p.ws().document.IsModified());

    // A face that is not installed resolves to the first installed one: the lists were full
    // before the load.
    const auto& faces = p.ws().fontFaces;
    QVERIFY(!faces.empty());
    QCOMPARE(p.ws().document.Settings().LnkFrame.MainTF, faces.front());
    // Each font list of the settings form must hold the same faces as the workspace, in number and
    // with the same first entry. The name is passed as the failure text, so a failure tells which
    // list was wrong.
    for (const char* name : HtmlSettingsForm::FontListNames) {
        auto* list = p.app->settingsForm().findChild<QComboBox*>(name);
        QVERIFY2(list, name);
        QCOMPARE(list->count(), static_cast<int>(faces.size()));
        QCOMPARE(list->itemText(0).toStdString(), faces.front());
    }
    QVERIFY(std::find(faces.begin(), faces.end(), "Default") != faces.end());
}

// The configuration names a links file that has no .Dat or .Ini. Start-up tells the user once,
// puts up a default tree of two nodes and writes both files, so they exist without any save by the
// test.
void MainFormTest::startUpWithMissingFilesFallsBackToTheDefaultTree() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.Start();
    QCOMPARE(p.prompts.log, std::vector<std::string>{MissingMessage});
    QCOMPARE(p.ws().document.Tree().NodeCount(), 2);
    QVERIFY(std::filesystem::exists(DataFolder(p.dir.path()) + "/Mine.Dat"));
    QVERIFY(std::filesystem::exists(DataFolder(p.dir.path()) + "/Mine.Ini"));
}

// With no Quillory.Cfg there is no name to list, so the file list stays empty. The name used for
// the pair is then empty too, which leaves just the extensions: ".Dat" and ".Ini" in the data
// folder.
void MainFormTest::startUpWithoutConfigUsesTheUnnamedPair() {
    Program p;
    p.Start();
    QCOMPARE(p.prompts.log, std::vector<std::string>{MissingMessage});
    QCOMPARE(p.find<QComboBox>("cboFiles")->count(), 0);
    QVERIFY(std::filesystem::exists(DataFolder(p.dir.path()) + "/.Dat"));
    QVERIFY(std::filesystem::exists(DataFolder(p.dir.path()) + "/.Ini"));
}

void MainFormTest::menusHoldEveryItemWithItsCaptionAndName() {
    Program p;
    p.Start();
    // Each menu's items in order with their keys; "-" is a separator.
    struct Item {
        // Keys holds all shortcuts of the item joined with ", " in their order, or is empty when
        // it has none: Redo, with two, is "Ctrl+Y, Ctrl+Shift+Z".
        QString name, caption, keys;
    };
    // Cut, Copy and Paste take the desktop's standard keys, whatever they are where the test runs.
    const auto standard = [](QKeySequence::StandardKey key) {
        QStringList keys;
        // A standard key may have several bindings on a platform. They are joined in the same form
        // as the shortcuts read from the actions further down, so the two strings can be compared
        // directly.
        for (const QKeySequence& sequence : QKeySequence::keyBindings(key))
            keys << sequence.toString();
        return keys.join(", ");
    };
    // The outer pairs are the menu titles in the order of the menu bar. Separators have object
    // names as well and are checked like other items, so a new item or separator must be entered
    // here at its exact place.
    const std::vector<std::pair<QString, std::vector<Item>>> menus = {
        {"&File",
         {{"New1", "&New", "Ctrl+N"},
          {"Load1", "&Load", ""},
          {"N4", "-", ""},
          {"Save1", "&Save", "Ctrl+S"},
          {"SaveAs1", "Save &As", "Ctrl+Shift+S"},
          {"N7", "-", ""},
          {"DeleteFile1", "&Delete File", ""},
          {"N8", "-", ""},
          {"ImportBookmarks1", "&Import Bookmarks...", ""},
          {"ImportBookmarksInto1", "Import Bookmarks into &This File...", ""},
          {"ImportFromBrowser1", "Import from &Browser...", ""},
          {"ExportBookmarks1", "&Export Bookmarks...", ""},
          {"N16", "-", ""},
          {"Publish1", "&Publish...", ""},
          {"PublishAgain1", "Publish A&gain", "Ctrl+Shift+P"},
          {"N5", "-", ""},
          {"Exit1", "E&xit", "Ctrl+Q"}}},
        {"&Edit",
         {{"Undo1", "&Undo", "Ctrl+Z"},
          {"Redo1", "&Redo", "Ctrl+Y, Ctrl+Shift+Z"},
          {"N14", "-", ""},
          {"Cut1", "Cu&t", standard(QKeySequence::Cut)},
          {"Copy1", "&Copy", standard(QKeySequence::Copy)},
          {"Paste1", "&Paste", standard(QKeySequence::Paste)},
          {"N15", "-", ""},
          {"MoveUp1", "&Move Up", "Alt+Up"},
          {"MoveDown1", "Move Do&wn", "Alt+Down"},
          {"N10", "-", ""},
          {"Find1", "&Find...", "Ctrl+F"},
          {"FindNext1", "Find &Next", "F3"},
          {"FindPrevious1", "Find Pre&vious", "Shift+F3"},
          {"N11", "-", ""},
          {"FindDuplicates1", "Find &Duplicate Addresses...", ""}}},
        {"&Options",
         {{"AddCategory2", "Add &Category", ""},
          {"AddLink2", "Add &Link", ""},
          {"AddEmailAddress2", "Add &Email Address", ""},
          {"N1", "-", ""},
          {"DeleteItem2", "&Delete Item", "Del"},
          {"ShowOnPage2", "S&how on Page", ""},
          {"N9", "-", ""},
          {"SortLinks1", "Sort Links by &Title", ""},
          {"SortCategories1", "&Sort Categories", ""},
          {"N3", "-", ""},
          {"GeneratePage1", "&Generate Page", ""},
          {"PageSetup1", "&Page Setup", ""},
          {"PageReport1", "Page Rep&ort...", ""},
          {"ViewPage1", "&View Page", ""},
          {"N12", "-", ""},
          {"CheckLinks1", "Chec&k Links", ""},
          {"CheckProblems1", "Check &Again: Problems Only", ""},
          {"LinkCheckResults1", "Link Check &Results", ""}}},
        {"&Help",
         {{"HelpTopics1", "&Help Topics", "F1"}, {"N6", "-", ""}, {"About1", "&About", ""}}},
    };
    const QList<QAction*> bar = p.main().menuBar()->actions();
    // The sizes are compared before the items are indexed. A failed QCOMPARE returns from the
    // test, so the loops below cannot run past the end of either list.
    QCOMPARE(bar.size(), static_cast<qsizetype>(menus.size()));
    for (std::size_t m = 0; m < menus.size(); ++m) {
        QCOMPARE(bar[m]->text(), menus[m].first);
        const QList<QAction*> items = bar[m]->menu()->actions();
        QCOMPARE(items.size(), static_cast<qsizetype>(menus[m].second.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& item = menus[m].second[static_cast<std::size_t>(i)];
            QCOMPARE(items[i]->objectName(), item.name);
            QCOMPARE(items[i]->isSeparator(), item.caption == "-");
            // A separator is told by isSeparator alone; "-" is a mark in the table and not the
            // text of the action, so caption and keys are compared just for real items.
            if (item.caption != "-") {
                QCOMPARE(items[i]->text(), item.caption);
                QStringList keys;
                for (const QKeySequence& key : items[i]->shortcuts())
                    keys << key.toString();
                QCOMPARE(keys.join(", "), item.keys);
            }
        }
    }
    const QList<QAction*> popup = p.find<QMenu>("popMenu1")->actions();
    const QStringList popupNames = {"AddCategory1", "AddLink1",      "AddEmailAddress1",
                                    "N2",           "DeleteItem1",   "ShowOnPage1",
                                    "N13",          "UseNewAddress1"};
    // Runs parallel to popupNames. Here the captions of the separators N2 and N13 are compared
    // too, and their text is empty.
    const QStringList popupCaptions = {
        "Add Category", "Add Link", "Add Email Address", "", "Delete Item",
        "Show on Page", "",         "Use New Address"};
    QCOMPARE(popup.size(), popupNames.size());
    for (qsizetype i = 0; i < popup.size(); ++i) {
        QCOMPARE(popup[i]->objectName(), popupNames[i]);
        QCOMPARE(popup[i]->text(), popupCaptions[i]);
    }
}

void MainFormTest::toolbarAndTreeViewSettings() {
    Program p;
    p.Start();
    MainForm& main = p.main();
    QCOMPARE(main.windowTitle(), QString("Quillory v1.0"));
    // Taken before the window is shown, so this is the size the form gives itself, not one a
    // window manager has settled on.
    QCOMPARE(main.size(), QSize(594, 469));
    QCOMPARE(p.find<QToolButton>("spdGenerate")->toolTip(), QString("Generate Links Web Page"));
    QCOMPARE(p.find<QToolButton>("spdSave")->toolTip(), QString("Save Data File"));
    QCOMPARE(p.find<QToolButton>("spdGenerate")->size(), QSize(46, 21));
    QCOMPARE(p.find<QToolButton>("spdSave")->size(), QSize(27, 21));
    auto* label = p.find<QLabel>("Label1");
    QCOMPARE(label->text(), QString("Current Links File:"));
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QVERIFY(!p.find<QComboBox>("cboFiles")->isEditable());
    QCOMPARE(p.find<QFrame>("Panel2")->width(), 200);

    auto* view = p.find<LinkTreeView>("tvLinks");
    QVERIFY(!view->rootIsDecorated());
    QCOMPARE(view->indentation(), 19);
    // Row 0 of the default tree. The model must deliver both its text and an icon: an icon that
    // failed to load would still be a valid QIcon object, hence the test with isNull.
    const QModelIndex about = view->model()->index(0, 0);
    QCOMPARE(view->model()->data(about).toString(), QString("About"));
    QVERIFY(!view->model()->data(about, Qt::DecorationRole).value<QIcon>().isNull());
}

void MainFormTest::fileListFollowsTheWindowWidth() {
    Program p;
    p.Start();
    p.main().show();
    // The layout gets its final widths once the window is up, so the widths are read after the
    // exposure.
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    auto* combo = p.find<QComboBox>("cboFiles");
    auto* panel = p.find<QFrame>("panelcbo");
    QCOMPARE(combo->width(), panel->width() - 5);
    // The list keeps a margin of 5 pixels to its panel. Making the window 100 pixels wider must
    // therefore widen the list by 100 too, and the margin must come out the same again.
    const int before = combo->width();
    p.main().resize(p.main().width() + 100, p.main().height());
    // The resize reaches the child widgets through events, so the comparison is retried while
    // events are processed instead of being made once.
    QTRY_COMPARE(combo->width(), before + 100);
    QCOMPARE(combo->width(), panel->width() - 5);
}

// The expected result depends on three things: whether there are changes, whether Save is answered
// Yes, and whether Quit is. The save question comes up with changes alone; the quit question comes
// in every row.
void MainFormTest::closeAsksToSaveThenToQuit_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QList<int>>("answers"); // 1 = Yes, 0 = No
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    const QString save = "confirm: Save Changes to Current File Before Quitting";
    const QString quit = "confirm: Really Quit Quillory";
    QTest::newRow("unmodified, quit")
        << false << QList<int>{1} << QStringList{quit} << true << false;
    QTest::newRow("unmodified, stay")
        << false << QList<int>{0} << QStringList{quit} << false << false;
    QTest::newRow("no save, stay")
        << true << QList<int>{0, 0} << QStringList{save, quit} << false << false;
    // Saved but not closed: the save is done before the quit question is asked, so answering No to
    // quitting does not take it back.
    QTest::newRow("save, stay") << true << QList<int>{1, 0} << QStringList{save, quit} << false
                                << true;
    QTest::newRow("save, quit") << true << QList<int>{1, 1} << QStringList{save, quit} << true
                                << true;
    QTest::newRow("no save, quit")
        << true << QList<int>{0, 1} << QStringList{save, quit} << true << false;
}

void MainFormTest::closeAsksToSaveThenToQuit() {
    QFETCH(bool, modified);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, closed);
    QFETCH(bool, saved);

    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    // The text "Changed" does not occur in the file written here, so finding it on disk later
    // proves that a save took place.
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    p.main().show();
    if (modified) {
        // The text gives the save something to look for on disk, and the flag makes the close ask
        // about saving; the test sets both itself.
        p.ws().document.Tree().SetText(p.ws().document.Tree().NodeAt(1), "Changed");
        p.ws().document.MarkModified();
    }
    // Start-up may have logged something; clearing leaves just what the close asks.
    p.prompts.log.clear();
    for (int a : answers)
        p.prompts.answers.push_back(a ? Prompts::Answer::Yes : Prompts::Answer::No);

    // close() returns false when the window refuses its close event, which is how staying open
    // shows to the caller.
    QCOMPARE(p.main().close(), closed);

    QStringList asked;
    for (const std::string& line : p.prompts.log)
        asked << QString::fromStdString(line);
    QCOMPARE(asked, questions);
    QCOMPARE(p.main().isVisible(), !closed);
    const std::string onDisk = ReadBytes(DataFolder(p.dir.path()) + "/Mine.Dat");
    QCOMPARE(onDisk.find("Changed") != std::string::npos, saved);
    // Changes remain just when there were some and they were not saved. For "no save, quit" that
    // is true && !false, so the flag is still set although the window has closed; for "save, stay"
    // it is true && !true, so it is cleared.
    QCOMPARE(p.ws().document.IsModified(), modified && !saved);

    if (!closed) {
        // A second close asks again, the save question only while changes remain.
        p.prompts.log.clear();
        // Two answers are supplied, though one may be left over: after "no save, stay" both
        // questions come, after "save, stay" and "unmodified, stay" just the one about quitting.
        p.prompts.answers = {Prompts::Answer::No, Prompts::Answer::No};
        p.main().close();
        // IsModified is read after the close. Since the save question was answered No, the close
        // has not altered it, and it still tells how many questions were due.
        QCOMPARE(p.prompts.log.size(), std::size_t(p.ws().document.IsModified() ? 2 : 1));
    }
}

void MainFormTest::generateFromMenuAndToolbar_data() {
    QTest::addColumn<bool>("fromToolbar");
    QTest::addColumn<bool>("separateWindow");
    QTest::newRow("menu, no") << false << false;
    QTest::newRow("menu, yes") << false << true;
    QTest::newRow("toolbar, no") << true << false;
    QTest::newRow("toolbar, yes") << true << true;
}

void MainFormTest::generateFromMenuAndToolbar() {
    QFETCH(bool, fromToolbar);
    QFETCH(bool, separateWindow);
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=My Links\r\n");
    p.AddLinksFile("My Links", SmallTree, SmallIni);
    p.Start();
    // Marked without any edit, to see at the end that generating leaves the flag as it was.
    p.ws().document.MarkModified();
    p.prompts.log.clear();
    // The one question asked while generating is whether links open in a separate window, so one
    // answer is enough.
    p.prompts.answers = {separateWindow ? Prompts::Answer::Yes : Prompts::Answer::No};

    if (fromToolbar)
        p.find<QToolButton>("spdGenerate")->click();
    else
        p.find<QAction>("GeneratePage1")->trigger();

    // Question and closing message are compared as one list, which also checks their order and
    // that nothing else was said. The wording, with its spelling, must match the program's text
    // letter for letter.
    QCOMPARE(p.prompts.log,
             (std::vector<std::string>{
                 "confirm: Do You Want the Links to be Opened in a Seperate Browser Window?",
                 "message: Finished Creating Links Files - My Links.html is the Main File you "
                 "should Add to Your Bookmarks"}));
    // The links go to a numbered page in "Frame Files", while the main page that the message names
    // is in "BookMark Files".
    const std::string links = ReadBytes(p.dir.path() + "Frame Files/My Links [01].html");
    QVERIFY(links.find("https://chess.example/") != std::string::npos);
    // The target name must be present after Yes and absent after No; one comparison covers both
    // rows.
    QCOMPARE(links.find("TARGET=\"QUILLORYOW\"") != std::string::npos, separateWindow);
    QVERIFY(std::filesystem::exists(p.dir.path() + "BookMark Files/My Links.html"));
    QVERIFY(p.ws().document.IsModified()); // generating neither saves nor clears the flag
}

void MainFormTest::publishAgainAndViewPage() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=My Links\r\n");
    p.AddLinksFile("My Links", SmallTree, SmallIni);
    p.Start();
    TempDir home;
    // An .ini file in a temporary folder takes the place of the user's own settings, so publishing
    // in the test does not touch the settings of whoever runs it.
    QSettings settings(QString::fromStdString(home.File("quillory.conf")), QSettings::IniFormat);
    p.main().SetUserSettings(&settings);
    QStringList asked, opened;
    const std::string site = home.File("site");
    // Stands in for the publish dialog: it notes for which file it was asked and with which
    // remembered folder, then returns a fixed target. Returning true means OK.
    p.main().SetPublishChoice(
        [&](const QString& name, const PublishTarget& current, PublishTarget& chosen) {
            asked << name + " at " + QString::fromStdString(current.folder);
            chosen = {.folder = site, .iconFile = {}, .separateWindow = true};
            return true;
        });
    // Takes the place of the browser; returning true reports that the page was opened.
    p.main().SetPageOpener([&](const QUrl& page) {
        opened << page.toLocalFile();
        return true;
    });
    int reviews = 0;
    bool goOn = false;
    // Stands in for the page report shown before publishing. The callback holds goOn by reference,
    // so the test can change its answer between two triggers.
    p.main().SetPublishReview([&] {
        ++reviews;
        return goOn;
    });
    const QString index = QString::fromStdString(site + "/index.html");

    // Nothing to view yet; then the generated page; once published, the published one.
    p.action("ViewPage1")->trigger();
    QCOMPARE(p.prompts.log, std::vector<std::string>{"message: " + std::string(NoPageToView)});
    // Answers the question about a separate window that Generate Page asks.
    p.prompts.answers = {Prompts::Answer::No};
    p.action("GeneratePage1")->trigger();
    p.action("ViewPage1")->trigger();
    QCOMPARE(opened,
             QStringList{QString::fromStdString(p.dir.path() + "BookMark Files/My Links.html")});

    // Publish Again before any Publish asks where, as Publish does; the answer is remembered in
    // the user's settings, not in the links file. The page report comes before anything is
    // written: stopped there, nothing is.
    p.prompts.log.clear();
    p.action("PublishAgain1")->trigger();
    // The first attempt gets as far as the report and stops there: the target has been asked for,
    // but the site folder does not exist and no message appeared.
    QCOMPARE(reviews, 1);
    QCOMPARE(asked, QStringList{"My Links at "});
    QVERIFY(!std::filesystem::exists(site));
    QVERIFY(p.prompts.log.empty());
    goOn = true;
    p.prompts.answers = {Prompts::Answer::Yes};
    p.action("PublishAgain1")->trigger();
    QCOMPARE(reviews, 2);
    // Still the single entry from the first attempt: the target was remembered when it was chosen,
    // although the report then stopped that publishing, so it is not asked for a second time.
    QCOMPARE(asked, QStringList{"My Links at "});
    QCOMPARE(p.prompts.log.size(), std::size_t(1));
    // Only the start and the end of the question are compared; the counts between them depend on
    // how many files the generator writes.
    QVERIFY(QString::fromStdString(p.prompts.log[0]).startsWith("confirm: Published: "));
    QVERIFY(QString::fromStdString(p.prompts.log[0]).endsWith(" - View the Published Page?"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last(), index);
    QVERIFY(ReadBytes(site + "/My Links [01].html").find("TARGET=\"QUILLORYOW\"") !=
            std::string::npos);
    // The target was stored for "My Links" and is found as "MY LINKS": the settings are looked up
    // without regard to case.
    QCOMPARE(PublishTargetOf(settings, "MY LINKS").folder, site);
    QVERIFY(PublishTargetOf(settings, "MY LINKS").separateWindow);

    // Again, one keystroke: nothing asked but whether to look, nothing written.
    p.prompts.log.clear();
    p.prompts.answers = {Prompts::Answer::No};
    p.main().show();
    // Shortcuts reach an action just in the active window, so the key press has to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&p.main()));
    p.view()->setFocus();
    QTest::keyClick(p.view(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(p.prompts.log.size(), std::size_t(1));
    // Nothing has changed since the last publishing, so the second run compares equal and counts 0
    // changed files. The text is cut before the figure that follows.
    QVERIFY(QString::fromStdString(p.prompts.log[0])
                .startsWith("confirm: Published: 0 files changed, "));
    // Answered No, so the page was not opened; the count is still the two from before.
    QCOMPARE(opened.size(), 2);
    p.action("ViewPage1")->trigger();
    QCOMPARE(opened.last(), index);

    // Publish asks again, showing the target it remembers.
    p.prompts.answers = {Prompts::Answer::No};
    // Unlike Publish Again, this asks although a target is known, and hands the remembered folder
    // to the dialog as its starting value.
    p.action("Publish1")->trigger();
    QCOMPARE(asked.last(), "My Links at " + QString::fromStdString(site));
}

void MainFormTest::publishDialogOffersPublishOnceAFolderIsNamed() {
    Program p;
    p.Start();
    auto* dialog = p.main().findChild<PublishForm*>("frmPublish");
    QVERIFY(dialog);
    const auto field = [&](const char* name) { return dialog->findChild<QLineEdit*>(name); };
    auto* ok = dialog->findChild<QPushButton*>("cmdOK");
    auto* separate = dialog->findChild<QCheckBox*>("chkSeparateWindow");
    // Checked before use: the pointers are dereferenced inside the timer callback below, where a
    // missing widget would crash the run instead of failing a check.
    QVERIFY(field("txtFolder") && field("txtIcon") && ok && separate);

    // The remembered target shows; with the folder emptied there is nothing to publish to.
    bool sawEmpty = false;
    // Queued before Ask is called and run from the dialog's event loop, after Ask has filled the
    // fields from the target it was given. It works the dialog as a user would and ends it with a
    // click on OK.
    QTimer::singleShot(0, [&] {
        QCOMPARE(field("txtFolder")->text(), QString("/old/site"));
        QVERIFY(separate->isChecked());
        field("txtFolder")->clear();
        sawEmpty = !ok->isEnabled();
        // Typed with blanks around it and a slash at the end; the target that comes back must read
        // "/new/site", with both removed.
        field("txtFolder")->setText(" /new/site/ ");
        field("txtIcon")->setText("/icons/mine.png");
        separate->setChecked(false);
        QVERIFY(ok->isEnabled());
        ok->click();
    });
    PublishTarget chosen;
    QVERIFY(dialog->Ask("Mine", {.folder = "/old/site", .iconFile = {}, .separateWindow = true},
                        chosen));
    QVERIFY(sawEmpty);
    QCOMPARE(chosen.folder, std::string("/new/site"));
    QCOMPARE(chosen.iconFile, std::string("/icons/mine.png"));
    QVERIFY(!chosen.separateWindow);

    // Cancel publishes nothing.
    QTimer::singleShot(0, [&] { dialog->findChild<QPushButton*>("cmdCancel")->click(); });
    // The same object is given as current and as chosen target. The result false is what tells the
    // caller that the dialog was cancelled.
    QVERIFY(!dialog->Ask("Mine", chosen, chosen));
}

void MainFormTest::saveFromMenuAndToolbar() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    const std::string dat = DataFolder(p.dir.path()) + "/Mine.Dat";
    for (const bool fromToolbar : {false, true}) {
        // A different text for each pass: the second check cannot be met by what the first save
        // left in the file.
        const std::string text = fromToolbar ? "From toolbar" : "From menu";
        p.ws().document.Tree().SetText(p.ws().document.Tree().NodeAt(1), text);
        p.ws().document.MarkModified();
        if (fromToolbar)
            p.find<QToolButton>("spdSave")->click();
        else
            p.find<QAction>("Save1")->trigger();
        QVERIFY(ReadBytes(dat).find(text) != std::string::npos);
        // Saving clears the flag, and the next pass sets it again, so each way of saving is tested
        // from a modified document.
        QVERIFY(!p.ws().document.IsModified());
    }
}

void MainFormTest::failuresAreShownAndTheProgramGoesOn() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    // Removing the data folder under the running program makes the next write fail in a way that
    // does not depend on file permissions.
    std::filesystem::remove_all(DataFolder(p.dir.path()));
    p.ws().document.MarkModified();
    p.prompts.log.clear();
    p.find<QAction>("Save1")->trigger();
    // One message, naming the .Ini file: after that failure the save stops and does not report the
    // .Dat file as well.
    QCOMPARE(p.prompts.log, (std::vector<std::string>{"message: Unable to write to " +
                                                      DataFolder(p.dir.path()) + "/Mine.Ini"}));
    // The flag must survive a failed save, or the changes would count as stored and closing would
    // no longer ask about them.
    QVERIFY(p.ws().document.IsModified());

    // A save that fails while closing abandons the close.
    p.prompts.log.clear();
    // Two answers are ready, but the second is not used: the save question is answered Yes, the
    // save fails with its message, and the close ends there without the quit question.
    p.prompts.answers = {Prompts::Answer::Yes, Prompts::Answer::Yes};
    p.main().show();
    QVERIFY(!p.main().close());
    QCOMPARE(p.prompts.log.size(), std::size_t(2)); // the save question and the failure
    QVERIFY(p.main().isVisible());
}

void MainFormTest::everyCommandOnOddTreesKeepsTheProgramRunning_data() {
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("command");
    const struct {
        // Each tree has its kind codes beside it, since a shape is made by both: "Bob" is a person
        // because Im0 is 9, not because of where he stands in the tree.
        const char* name;
        const char* tree;
        const char* ini;
    } shapes[] = {
        {"empty", "", "[Images]\r\n"},
        {"only the address book", "Address Book\r\n", "[Images]\r\nIm0=6\r\n"},
        {"only a person", "Bob\r\n\tbob@example.org\r\n", "[Images]\r\nIm0=9\r\nIm1=10\r\n"},
        {"no About",
         "Games\r\n\tChess\r\n\t\thttps://chess.example/\r\n\t\tNo Desc\r\nAddress Book\r\n",
         "[Images]\r\nIm0=0\r\nIm1=1\r\nIm2=2\r\nIm3=3\r\nIm4=6\r\n"},
    };
    // Four shapes with 30 commands each give 120 rows, named for instance "empty, New1". Each row
    // starts a Program of its own, so no command meets the remains of another.
    for (const auto& shape : shapes)
        for (const QString& command : Commands)
            QTest::addRow("%s, %s", shape.name, qPrintable(command))
                << shape.tree << shape.ini << command;
}

// A hand-edited links file may hold any shape. Whatever a command meets there, a failure is
// shown with its message and the program goes on; every question is answered Yes.
void MainFormTest::everyCommandOnOddTreesKeepsTheProgramRunning() {
    QFETCH(QString, tree);
    QFETCH(QString, ini);
    QFETCH(QString, command);
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Odd\r\n");
    p.AddLinksFile("Odd", tree.toStdString(), ini.toStdString());
    p.Start();
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    p.prompts.log.clear();
    // More answers than the commands are expected to use, so that none of them runs dry in the
    // middle of its questions.
    p.prompts.answers.assign(10, Prompts::Answer::Yes);
    p.prompts.texts = {"Fresh"};
    // Taken before the command, because the command may change the count, and the check on
    // generating below needs to know whether the tree was empty to begin with.
    const int nodes = p.ws().document.Tree().NodeCount();
    ModalAnswerer answerer;

    // The names cover both toolbar buttons and menu actions. A button is looked for first, and the
    // null result for any other name leads to the action, so an entry in Commands must be the
    // object name of one or the other.
    if (auto* button = p.find<QToolButton>(qPrintable(command)))
        button->click();
    else
        p.find<QAction>(qPrintable(command))->trigger();

    // Still running, and any failure was told: a person standing alone can be deleted, and
    // selecting the first node afterwards fails with its message; the deletion is a change.
    const auto told = [&](const std::string& line) {
        return std::find(p.prompts.log.begin(), p.prompts.log.end(), line) != p.prompts.log.end();
    };
    // Covers DeleteItem1 and DeleteItem2 alike. The person goes together with the e-mail address
    // below it, so the count drops from 2 to 0; the name appears in capitals in the question.
    if (command.startsWith("DeleteItem") && tree.startsWith("Bob")) {
        QVERIFY(told("confirm: Are you Sure you Want to Delete the Email Address for BOB"));
        QVERIFY(told("message: Invalid index"));
        QCOMPARE(p.ws().document.Tree().NodeCount(), 0);
        QVERIFY(p.ws().document.IsModified());
    }
    // Generating starts from the first node, and an empty tree has none, so the failure must reach
    // the user as a message.
    if ((command == "GeneratePage1" || command == "spdGenerate") && nodes == 0)
        QVERIFY(told("message: Invalid index"));
    // The window goes on taking events; only Exit, answered Yes, closes it.
    QCoreApplication::processEvents();
    // With every question answered Yes, Exit1 goes through and hides the window; after all other
    // commands it must still be there.
    QCOMPARE(p.main().isVisible(), command != "Exit1");
}

void MainFormTest::treeViewFollowsTheTree() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    auto* view = p.find<LinkTreeView>("tvLinks");
    LinkTreeModel* model = view->linkModel();
    LinkTree& tree = p.ws().document.Tree();

    // After a load the whole tree is open and the first node current.
    for (int i = 0; i < tree.NodeCount(); ++i)
        if (tree.NodeAt(i)->ChildCount() > 0)
            QVERIFY(view->isExpanded(model->IndexOf(tree.NodeAt(i))));
    QCOMPARE(view->currentIndex(), model->IndexOf(tree.NodeAt(0)));

    // Selecting in the view selects in the tree, and the other way round.
    view->setCurrentIndex(model->IndexOf(tree.NodeAt(2)));
    QCOMPARE(tree.Selected(), tree.NodeAt(2));
    tree.SetSelected(tree.NodeAt(1));
    QCOMPARE(view->currentIndex(), model->IndexOf(tree.NodeAt(1)));

    // Collapsing in the view collapses in the tree; a move follows the tree's rules.
    LinkNode* games = tree.NodeAt(1);
    // Collapsing hides the rows, but the tree keeps counting them: Chess is still NodeAt(2) right
    // after this.
    view->collapse(model->IndexOf(games));
    QVERIFY(!games->Expanded());
    LinkNode* chess = tree.NodeAt(2);
    // The second argument takes the nodes below along, which is why Chess, one level further down,
    // is checked for being open.
    tree.Expand(games, true);
    QVERIFY(view->isExpanded(model->IndexOf(chess)));
    // The new node goes before the last one, the address book, which is the place for a top-level
    // category.
    LinkNode* added = tree.InsertBefore(tree.NodeAt(tree.NodeCount() - 1), "Music");
    // Chess becomes a child of Music. The new parent opens to show it, Chess itself arrives
    // closed, and Games, which has lost its one child, is closed as well.
    tree.MoveTo(chess, added, MoveMode::AttachAddChild);
    QVERIFY(view->isExpanded(model->IndexOf(added)));
    QVERIFY(!view->isExpanded(model->IndexOf(chess)));
    QVERIFY(!view->isExpanded(model->IndexOf(games)));
    // Read through the model, since the view shows what the model reports: one row below Music,
    // and it is Chess.
    QCOMPARE(model->rowCount(model->IndexOf(added)), 1);
    QCOMPARE(model->data(model->index(0, 0, model->IndexOf(added))).toString(), QString("Chess"));

    // Texts cross into the view from UTF-8; bytes that are not UTF-8 show as the replacement
    // character.
    tree.SetText(added, "Caf\xC3\xA9 \xE4\xB8\xAD");
    QCOMPARE(model->data(model->IndexOf(added)).toString(), QString::fromUtf8("Café 中"));
    // A single byte E9 starts a sequence of three bytes in UTF-8 but nothing follows it, so it
    // decodes to U+FFFD; the three letters before it are kept.
    tree.SetText(added, "Caf\xE9");
    QCOMPARE(model->data(model->IndexOf(added)).toString(), QString::fromUtf8("Caf\uFFFD"));
}

// Keys move the selection and the view follows it; an entry just added is shown, and so is the
// node it was added to.
void MainFormTest::theSelectedNodeAndNewEntriesAreScrolledIntoView() {
    Program p;
    std::string dat = "About\r\n", ini = "[Images]\r\nIm0=0\r\n";
    // Starts at 1 because About, written above, already has Im0. Each call adds one line to the
    // tree and one entry to the .ini, so the numbers cannot drift apart.
    int lines = 1;
    const auto line = [&](int level, const std::string& text, NodeKind kind) {
        dat += std::string(static_cast<std::size_t>(level), '\t') + text + "\r\n";
        ini += "Im" + std::to_string(lines++) + "=" + std::to_string(KindCode(kind)) + "\r\n";
    };
    for (int c = 1; c <= 40; ++c) {
        line(0, "C" + std::to_string(c), NodeKind::Category);
        // The test on c in the loop condition lets the body run for C10 alone, which gets two
        // links of three lines each. C1 to C9 have nothing below them, so C10 is node 10, and the
        // tree has 1 + 40 + 6 + 1 = 48 nodes.
        for (int l = 1; c == 10 && l <= 2; ++l) {
            line(1, "L" + std::to_string(l), NodeKind::LinkTitle);
            line(2, "l.example", NodeKind::LinkAddress);
            line(2, "No Desc", NodeKind::LinkDescription);
        }
    }
    line(0, "Address Book", NodeKind::AddressBook);
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Many\r\n");
    p.AddLinksFile("Many", dat, ini);
    p.Start();
    // Small enough that 48 rows do not fit, which the check further down confirms before anything
    // else is tested.
    p.main().resize(400, 400);
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    auto* view = p.find<LinkTreeView>("tvLinks");
    LinkTreeModel* model = view->linkModel();
    LinkTree& tree = p.ws().document.Tree();
    // A row hidden under a closed parent has an invalid rectangle and counts as not shown. The row
    // must lie wholly inside the viewport in height; one cut off at an edge is not enough.
    const auto shown = [&](const LinkNode* node) {
        const QRect row = view->visualRect(model->IndexOf(node));
        return row.isValid() && row.top() >= 0 && row.bottom() < view->viewport()->height();
    };
    // Guards the test itself: if the last row were visible at the start, nothing would need
    // scrolling and the rest would prove nothing.
    QVERIFY(!shown(tree.NodeAt(tree.NodeCount() - 1)));

    view->setFocus();
    // Steps and jumps in both directions, with Home at the end so that the selection finishes on
    // the first node.
    const std::vector<std::pair<Qt::Key, int>> keys = {{Qt::Key_Down, 30}, {Qt::Key_PageDown, 2},
                                                       {Qt::Key_End, 1},   {Qt::Key_PageUp, 2},
                                                       {Qt::Key_Up, 12},   {Qt::Key_Home, 1}};
    int top = 0;
    for (const auto& [key, times] : keys)
        for (int i = 0; i < times; ++i) {
            // The view must have followed after every single press, not just at the end of a run
            // of presses.
            QTest::keyClick(view, key);
            QVERIFY2(shown(tree.Selected()), ("key " + std::to_string(int(key))).c_str());
            // The row number of the topmost visible entry among its siblings. The largest one is
            // kept, because Home brings the view back to row 0 at the end.
            top = std::max(top, view->indexAt(QPoint(2, 2)).row());
        }
    QCOMPARE(tree.Selected(), tree.NodeAt(0));
    QVERIFY(top > 0); // the view did scroll

    // A link added to a category standing on the view's last row.
    LinkNode* c10 = tree.NodeAt(10);
    QCOMPARE(c10->Text(), "C10");
    view->setCurrentIndex(model->IndexOf(c10));
    // Puts C10 on the last visible line, the hardest place: whatever is added under it lies below
    // the edge until the view scrolls.
    view->scrollTo(model->IndexOf(c10), QAbstractItemView::PositionAtBottom);
    QVERIFY(shown(c10));
    ModalAnswerer answerer;
    p.find<QAction>("AddLink2")->trigger();
    // The new link is added after L1 and L2, so it is the last child of C10.
    LinkNode* added = LinkTree::LastChild(c10);
    QCOMPARE(added->Text(), "Fresh");
    // The title, the last of its own lines and the category must all be in view together; showing
    // the new lines may not push C10 out at the top.
    for (const LinkNode* node : {added, LinkTree::LastChild(added), c10})
        QVERIFY2(shown(node), std::string(node->Text()).c_str());
}

void MainFormTest::rightClickLeavesTheSelectionAlone() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    auto* view = p.find<LinkTreeView>("tvLinks");
    LinkTree& tree = p.ws().document.Tree();
    // The rectangle is in coordinates of the viewport, and the viewport is the widget that
    // receives the mouse events, so the clicks below go there and not to the view itself.
    const QRect chessRow = view->visualRect(view->linkModel()->IndexOf(tree.NodeAt(2)));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, chessRow.center());
    QCOMPARE(tree.Selected(), tree.NodeAt(0));
    // The left click on the same point does select Chess, which shows that the right click before
    // it had really hit the row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, chessRow.center());
    QCOMPARE(tree.Selected(), tree.NodeAt(2));
}

namespace {

// About, Games (Chess with a minor link Openings, Go), Music, Address Book (Ann): every kind of
// node, a category without links, and something to move each way.
const std::string WideTree = "About\r\nGames\r\n\tChess\r\n\t\thttps://chess.example/\r\n"
                             "\t\tNo Desc\r\n\t\tOpenings\r\n\t\t\thttps://openings.example/\r\n"
                             "\t\t\tNo Desc\r\n\tGo\r\n\t\thttps://go.example/\r\n\t\tNo Desc\r\n"
                             "Music\r\nAddress Book\r\n\tAnn\r\n\t\tann@example.org\r\n"
                             "\t\tFriend\r\n";
// Sixteen codes for the sixteen lines of WideTree: Im5=1 is Openings, a link title below another
// link, Im11=0 is Music, Im12=6 the address book, and Im13 to Im15 are Ann, her e-mail address and
// her note.
const std::string WideIni = "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=1\r\n"
                            "Im6=2\r\nIm7=3\r\nIm8=1\r\nIm9=2\r\nIm10=3\r\nIm11=0\r\nIm12=6\r\n"
                            "Im13=9\r\nIm14=10\r\nIm15=11\r\n";

void StartWide(Program& p) {
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", WideTree, WideIni);
    p.Start();
    // Everything is opened so that each node has a row on screen; tests that click on a node or
    // measure its rectangle depend on this.
    p.tree().ExpandAll();
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
}

} // namespace

// Whatever is selected, each greyed item of every menu carries its reason as status tip and
// tooltip, and an available one carries none; the status bar shows the reason while the pointer
// rests on the greyed item, and the menu's tooltip shows it too.
void MainFormTest::everyGreyedCommandSaysWhy() {
    Program p;
    StartWide(p);
    const QList<QMenu*> menus = p.main().findChildren<QMenu*>();
    // The four menus of the menu bar and the two popup menus of the tree. A lower count would mean
    // that the search had missed some and the loop below checked less than it claims.
    QVERIFY(menus.size() >= 6);
    // The empty string stands for no selection; the others pick a node by its text, so that each
    // kind of node is selected at least once.
    for (const char* selected : {"", "About", "Games", "Chess", "https://chess.example/",
                                 "Openings", "No Desc", "Music", "Address Book", "Ann", "Friend"}) {
        p.tree().SetSelected(*selected ? p.node(selected) : nullptr);
        for (const QMenu* menu : menus)
            for (const QAction* action : menu->actions()) {
                // Separators carry no command, and the title of a submenu is not one either, so
                // neither owes a reason.
                if (action->isSeparator() || action->menu())
                    continue;
                // Names the selection and the item in the failure text, for example "Ann:
                // AddLink2"; without it a failure would not tell which of the many combinations it
                // was.
                const QByteArray what = (QString(selected) + ": " + action->objectName()).toUtf8();
                if (action->isEnabled()) {
                    QVERIFY2(action->statusTip().isEmpty(), what);
                } else {
                    QVERIFY2(!action->statusTip().isEmpty(), what);
                    QVERIFY2(action->toolTip() == action->statusTip(), what);
                }
            }
    }
    // A link's address selected: Add Link and Delete Item tell what to select.
    p.tree().SetSelected(p.node("https://chess.example/"));
    QCOMPARE(p.action("AddLink2")->statusTip(), QString::fromUtf8(AddLinkHint));
    QCOMPARE(p.action("DeleteItem1")->toolTip(), QString::fromUtf8(DeleteItemHint));
    // With Chess selected Add Category is greyed and Add Link is available. The part with the
    // pointer below needs one of each and relies on this selection.
    p.tree().SetSelected(p.node("Chess"));
    QCOMPARE(p.action("AddCategory2")->statusTip(), QString::fromUtf8(AddCategoryHint));
    QVERIFY(p.action("AddLink2")->statusTip().isEmpty());

    // The pointer on the greyed Add Category of the Options menu, opened from the menu bar.
    QMenuBar* bar = p.main().menuBar();
    QAction* optionsTitle = p.find<QMenu>("Options1")->menuAction();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(optionsTitle).center());
    auto* options = p.find<QMenu>("Options1");
    // The menu opens through events, and the geometry of its items is wanted next, so the test
    // waits until it is visible.
    QTRY_VERIFY(options->isVisible());
    QStatusBar* status = p.main().statusBar();
    const QPoint onAddCategory = options->actionGeometry(p.action("AddCategory2")).center();
    QTest::mouseMove(options, onAddCategory);
    QTRY_COMPARE(status->currentMessage(), QString::fromUtf8(AddCategoryHint));
    // The tooltip event is sent directly, which avoids waiting for the hover delay and resting the
    // pointer on one spot.
    QHelpEvent help(QEvent::ToolTip, onAddCategory, options->mapToGlobal(onAddCategory));
    QCoreApplication::sendEvent(options, &help);
    QCOMPARE(QToolTip::text(), QString::fromUtf8(AddCategoryHint));
    // On an available item the reason goes, and with the menu closed.
    QTest::mouseMove(options, options->actionGeometry(p.action("AddLink2")).center());
    // Moving to an available item has to remove the reason, or it would seem to belong to that
    // item.
    QTRY_VERIFY(status->currentMessage().isEmpty());
    // Back on the greyed item first, so that the status bar has a message again for the closing of
    // the menu to clear.
    QTest::mouseMove(options, onAddCategory);
    QTRY_COMPARE(status->currentMessage(), QString::fromUtf8(AddCategoryHint));
    options->hide();
    QTRY_VERIFY(status->currentMessage().isEmpty());
}

// Below the last row, and with nothing selected, the right click offers Add Category at the end,
// available whatever is selected; on a row with a node selected, the selected node's commands.
void MainFormTest::rightClickBelowTheRowsOffersAddCategoryAtTheEnd() {
    Program p;
    StartWide(p);
    LinkTreeView* view = p.view();
    const auto rightClick = [&](QPoint at) -> QMenu* {
        // Sends the event a right click leads to. sendEvent returns when it has been handled, with
        // the menu already up, so the active popup can be read at once.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Hidden before returning, so the next call does not find this menu still open. The object
        // stays alive, and the callers go on to read its name and actions.
        if (menu)
            menu->hide();
        return menu;
    };
    const QRect last = view->visualRect(p.index("Friend"));
    // Friend is the last row because the whole tree is open; 10 pixels beneath it is empty space.
    // The next check makes sure the point is still inside the viewport.
    const QPoint below(last.center().x(), last.bottom() + 10);
    QVERIFY(view->viewport()->rect().contains(below));
    // With a link's address selected the ordinary Add commands are not all available, so the
    // enabled items found below do not owe that to the selection.
    p.tree().SetSelected(p.node("https://chess.example/"));
    QMenu* space = rightClick(below);
    QVERIFY(space);
    QCOMPARE(space->objectName(), QString("popMenu2"));
    for (const QAction* action : space->actions())
        QVERIFY(action->isEnabled());
    QCOMPARE(rightClick(p.on("Go"))->objectName(), QString("popMenu1"));
    // The same row as before, now with no node selected: this time the menu for the empty space
    // comes up, as there is no node for the other one to act on.
    p.tree().SetSelected(nullptr);
    QCOMPARE(rightClick(p.on("Go"))->objectName(), QString("popMenu2"));

    // The Add Category dialog, then the new category after Music, before the Address Book; the
    // selection stays; one undo takes it away.
    p.tree().SetSelected(p.node("https://chess.example/"));
    ModalAnswerer answerer;
    p.action("AddCategoryAtEnd1")->trigger();
    QCOMPARE(test::TopLevel(p.tree()), "About|Games|Music|Fresh|Address Book");
    // The command works at the end of the list and not at the selection, so the selection has no
    // reason to move to the new category.
    QCOMPARE(p.tree().Selected(), p.node("https://chess.example/"));
    QVERIFY(p.modified());
    // Fresh is added without being selected, and still its whole row must have been scrolled into
    // view.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(p.index("Fresh"))));
    p.action("Undo1")->trigger();
    QCOMPARE(test::TopLevel(p.tree()), "About|Games|Music|Address Book");
}

// With the focus in the tree, Alt+Up and Alt+Down move the selected entry past one sibling by
// the move rules, each step one undo; at the ends the Edit menu's items are greyed with the
// reason. Elsewhere the keys are the other widget's (Alt+Down opens the file list).
void MainFormTest::altUpAndAltDownMoveTheSelectedEntryAsUndoableSteps() {
    Program p;
    StartWide(p);
    LinkTreeView* view = p.view();
    QApplication::setActiveWindow(&p.main());
    view->setFocus();
    // Focus arrives through events, and the two keys act on entries just while the tree has it.
    QTRY_VERIFY(view->hasFocus());
    // Renders the titles with their nesting as one line, which makes a move easy to read;
    // addresses and descriptions are left out.
    const auto shape = [&] { return test::Render(p.tree(), test::Shown::Shape); };
    const std::string start = "About Games(Chess(Openings) Go) Music Address Book(Ann)";
    QCOMPARE(shape(), start);

    p.tree().SetSelected(p.node("Go"));
    QVERIFY(p.action("MoveUp1")->isEnabled());
    // Go is the last link of Games, so there is nothing below it to pass, and the greyed item says
    // so.
    QVERIFY(!p.action("MoveDown1")->isEnabled());
    QCOMPARE(p.action("MoveDown1")->statusTip(),
             QString("The selected entry is already at the bottom of its list"));
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
    // Go has passed Chess together with everything below it: Openings is still inside Chess.
    QCOMPARE(shape(), "About Games(Go Chess(Openings)) Music Address Book(Ann)");
    QCOMPARE(p.tree().Selected(), p.node("Go"));
    QVERIFY(p.modified());
    QCOMPARE(p.action("Undo1")->text(), QString("&Undo Move Up"));
    QVERIFY(!p.action("MoveUp1")->isEnabled());
    QVERIFY(p.action("MoveDown1")->isEnabled());
    // Must not record an undo step either. The three undos below take back exactly three moves; a
    // step that changed nothing would use up one of them and leave the tree short of its start.
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier); // already first: nothing
    QCOMPARE(shape(), "About Games(Go Chess(Openings)) Music Address Book(Ann)");

    p.tree().SetSelected(p.node("Games"));
    // Games moves past Music with its links. Its next sibling is now the address book, which is
    // why Move Down is greyed though something still follows.
    QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(shape(), "About Music Games(Go Chess(Openings)) Address Book(Ann)");
    QVERIFY(!p.action("MoveDown1")->isEnabled()); // the Address Book stays last
    p.action("MoveUp1")->trigger();
    QCOMPARE(shape(), "About Games(Go Chess(Openings)) Music Address Book(Ann)");
    // Takes back, in turn, Games up, Games down and Go up. With all of them undone the document
    // equals the saved one and no longer counts as modified.
    p.action("Undo1")->trigger();
    p.action("Undo1")->trigger();
    p.action("Undo1")->trigger();
    QCOMPARE(shape(), start);
    QVERIFY(!p.modified());

    // While a text is edited in place, the keys are the edit's.
    view->edit(p.index("Music"));
    // The line edit is created by the view for editing in place and is a child of the viewport, so
    // it is looked for there.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(shape(), start);
    // Ends the edit without changing the text, so that the following check starts from the same
    // tree.
    QTest::keyClick(editor, Qt::Key_Escape);

    // With the focus in the file list the keys do not move entries.
    p.tree().SetSelected(p.node("Chess"));
    auto* files = p.find<QComboBox>("cboFiles");
    files->setFocus();
    QTRY_VERIFY(files->hasFocus());
    QTest::keyClick(files, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(shape(), start);
}

void MainFormTest::aTextTooWideForTheViewShowsWholeAsItsTooltip() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    p.main().resize(400, 300);
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    auto* view = p.find<LinkTreeView>("tvLinks");
    LinkTree& tree = p.ws().document.Tree();
    // Words with runs of blanks, markup that must stay text, an address too long for a line.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + (i % 7 ? " " : "   ");
    // The text holds markup, an ampersand and a run of 300 letters without a break. A tooltip that
    // passed them on unescaped would lose the tags when it is read as HTML.
    text += "<b>not bold</b> & https://example.org/" + std::string(300, 'x');
    // Node 4 is the description of Chess, which may hold free text of any length.
    LinkNode* description = tree.NodeAt(4);
    tree.SetText(description, text);

    const auto toolTipAt = [&](const LinkNode* node) {
        const QPoint at = view->visualRect(view->linkModel()->IndexOf(node)).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &help);
        // The tooltip's text is HTML, so it is laid out by a document and read back as plain text,
        // the way a user sees it. Runs of blanks and the tags must have been protected to survive
        // this.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        // U+200B is a zero-width space, a place where a line may break. It does not belong to the
        // text and is taken out before comparing.
        return shown.toPlainText().remove(QChar(0x200B));
    };
    QCOMPARE(toolTipAt(description), QString::fromLatin1(text));
    QVERIFY(QToolTip::isVisible());
    // Called for its effect alone: the event on a short text must remove the tooltip left from the
    // long one. That happens with a delay, so the check below retries.
    toolTipAt(tree.NodeAt(2)); // "Chess" shows whole: no tooltip
    QTRY_VERIFY(!QToolTip::isVisible());
}

void MainFormTest::aboutBoxIsModal() {
    Program p;
    p.Start();
    p.main().show();
    AboutForm& about = p.app->aboutForm();
    bool wasModal = false;
    // Queued before the command and run from the box's event loop. It has to close the box itself,
    // as the trigger below does not return before that; wasModal carries the finding out.
    QTimer::singleShot(0, [&] {
        wasModal = about.isVisible() && about.isModal();
        about.accept();
    });
    p.find<QAction>("About1")->trigger();
    QVERIFY(wasModal);
    QVERIFY(!about.isVisible());
}

// Every node's depth, kind, expansion and text, in pre-order.
std::string Render(const LinkTree& tree) {
    std::string out;
    tree.ForEachInPreOrder([&](const LinkNode* n, int depth) {
        // Expansion is part of the line, so an undo that brings back the nodes but leaves a branch
        // closed is noticed. An open link title Chess ends in "1+Chess", with its depth and a
        // slash in front.
        out += std::to_string(depth) + "/" + std::to_string(KindCode(n->Kind())) +
               (n->Expanded() ? "+" : "-") + std::string(n->Text()) + "\n";
    });
    return out;
}

void MainFormTest::keysUndoAndRedoEditsThroughTheWindow() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    p.main().show();
    QApplication::setActiveWindow(&p.main());
    QVERIFY(QTest::qWaitForWindowActive(&p.main()));
    auto* view = p.main().TreeView();
    view->setFocus();
    LinkTree& tree = p.ws().document.Tree();
    QAction* undo = p.find<QAction>("Undo1");
    QAction* redo = p.find<QAction>("Redo1");
    QVERIFY(!undo->isEnabled());
    // Taken while nothing has been changed; each undo below must lead back to exactly this text.
    const std::string before = Render(tree);

    // Del, Yes: the category goes with its link.
    tree.SetSelected(tree.NodeAt(1));
    // Answers the question whether to delete.
    p.prompts.answers = {Prompts::Answer::Yes};
    QTest::keyClick(view, Qt::Key_Delete);
    // Games, Chess, its address and its description are gone: 6 - 4 leaves About and Address Book.
    QCOMPARE(tree.NodeCount(), 2);
    QVERIFY(p.ws().document.IsModified());
    // The item names the step it would take back, and after the undo Redo names the same one.
    QCOMPARE(undo->text(), QStringLiteral("&Undo Delete Item"));

    // Ctrl+Z gives the tree back exactly, as on disk; Ctrl+Y deletes again.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Render(tree), before);
    // Undo also restores the selection: the deleted category is selected again, as it was before
    // the Del key.
    QCOMPARE(tree.Selected()->Text(), std::string_view("Games"));
    // Being back at the saved state clears the flag; it does not merely stay set because edits
    // have happened.
    QVERIFY(!p.ws().document.IsModified());
    QCOMPARE(redo->text(), QStringLiteral("&Redo Delete Item"));
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(tree.NodeCount(), 2);
    // The second key for Redo. It must be taken as Redo and not as Ctrl+Z: an undo here would
    // bring the count back to 6.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tree.NodeCount(), 2); // nothing left to redo
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Render(tree), before);

    // F2, typing, Enter renames in place; Ctrl+Z takes the rename back.
    tree.SetSelected(tree.NodeAt(2));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Selects the whole old text so that the typing replaces it, whatever the editor had marked
    // when it opened.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Draughts");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits an edit after the key is handled
    QCOMPARE(tree.NodeAt(2)->Text(), std::string_view("Draughts"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo Rename"));
    // Gives the keys back to the tree: in a line edit Ctrl+Z would be the undo of the typed text.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tree.NodeAt(2)->Text(), std::string_view("Chess"));
    QVERIFY(!p.ws().document.IsModified());
}

void MainFormTest::importListsTheNewFileBeforeItsClosingMessageAndWithoutBookmarksMakesNothing() {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    WriteBytes(dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    WriteBytes(DataFolder(dir.path()) + "/Mine.Dat", SmallTree);
    WriteBytes(DataFolder(dir.path()) + "/Mine.Ini", SmallIni);
    const std::string bookmarks = dir.path() + "bookmarks.html";
    WriteBytes(bookmarks, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                          "<DT><A HREF=\"https://a.example/\">A</A>\n</DL><p>\n");
    const std::string text = dir.path() + "notes.txt";
    WriteBytes(text, "No bookmarks in here.\n");
    // Built by hand instead of with Program, because this test needs its own kind of prompts. They
    // are declared before the application, which keeps a pointer to them, and so outlive it.
    ListWatchingPrompts prompts;
    Application app(dir.path(), &prompts);
    test::CheckModel(app.mainForm().TreeView()->linkModel());
    auto* list = app.mainForm().findChild<QComboBox*>("cboFiles");
    prompts.list = list;
    auto* import = app.mainForm().findChild<QAction*>("ImportBookmarks1");
    std::string chosen;
    // The two arguments are the choosers for opening and for saving a file; the second is empty
    // because nothing is saved through a dialog here. The path is held by reference, so setting it
    // chooses the file for the next trigger.
    app.mainForm().SetFileDialogs([&](const QString&, const QString&,
                                      const QString&) { return QString::fromStdString(chosen); },
                                  {});

    // Nothing to import: told so, nothing asked, the list as it was.
    chosen = text;
    import->trigger();
    // The check comes before the preview and the question for a name, so this one message is all
    // there is.
    QCOMPARE(prompts.log, std::vector<std::string>{"message: No Bookmarks Found in " + text +
                                                   " - File Not Created"});
    QCOMPARE(list->count(), 1);
    QVERIFY(!std::filesystem::exists(DataFolder(dir.path()) + "/Fresh.Dat"));

    // The preview first, without the choice for links already there; Cancel makes nothing.
    const QString report = "Found 1 bookmark in 0 folders.\nInto the links file: 1 new category "
                           "and 1 main link.";
    chosen = bookmarks;
    prompts.log.clear();
    {
        // The braces end this answerer before the next one is made. Two alive at once would both
        // answer the next preview, and one of them would reject it.
        PreviewAnswerer cancel([](ImportPreviewForm* preview) { preview->reject(); });
        import->trigger();
        // The one link stands outside any folder, hence 0 folders, and a category has to be made
        // for it: 1 new category and 1 main link.
        QCOMPARE(cancel.reports, QStringList{report});
        // A new links file holds nothing yet, so there can be no links already there to choose
        // about.
        QCOMPARE(cancel.choiceShown, QList<bool>{false});
    }
    QVERIFY(prompts.log.empty());
    QCOMPARE(list->count(), 1);

    // Removes the snapshot from the first message, so that back() below belongs to the import.
    prompts.shown.clear();
    prompts.texts = {"Fresh"};
    PreviewAnswerer accept([](ImportPreviewForm* preview) { preview->accept(); });
    import->trigger();
    QCOMPARE(accept.reports, QStringList{report});
    // The name is asked for after the preview has been accepted, and the closing message repeats
    // the report of the preview word for word.
    QCOMPARE(prompts.log, (std::vector<std::string>{"ask: Import Bookmarks: Please Enter a Name "
                                                    "for the File",
                                                    "message: " + report.toStdString()}));
    // When the closing message came up, the new file was already in the list and in its sorted
    // place, before Mine.
    QCOMPARE(prompts.shown.back(), (QStringList{"Fresh", "Mine"}));
    QCOMPARE(list->currentText(), QString("Fresh"));
}

// Import Bookmarks into This File: the preview with the choice for links the file holds already,
// its report following the choice; OK adds to the open links file as one change for Undo.
void MainFormTest::importIntoThisFileShowsThePreviewThenAddsAsOneChangeForUndo() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    const std::string bookmarks = p.dir.path() + "bookmarks.html";
    WriteBytes(bookmarks, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>games</H3>\n"
                          "<DL><p>\n<DT><A HREF=\"http://chess.example\">Chess</A>\n"
                          "<DT><A HREF=\"https://go.example/\">Go</A>\n</DL><p>\n</DL><p>\n");
    p.main().SetFileDialogs([&](const QString&, const QString&,
                                const QString&) { return QString::fromStdString(bookmarks); },
                            {});
    LinkTree& tree = p.ws().document.Tree();
    // Taken from the open file before any import, and compared after the cancelled preview and
    // again after the undo.
    const std::string before = test::Render(tree);
    p.prompts.log.clear();
    auto* into = p.find<QAction>("ImportBookmarksInto1");

    {
        PreviewAnswerer cancel([](ImportPreviewForm* preview) { preview->reject(); });
        into->trigger();
        QCOMPARE(cancel.reports.size(), 1);
        // By default the link already there is left out, which is what the report says before any
        // choice is made.
        QVERIFY(cancel.reports[0].contains("1 link is in the links file already: left out."));
        QCOMPARE(cancel.choiceShown, QList<bool>{true});
        QCOMPARE(test::Render(tree), before);
        QVERIFY(p.prompts.log.empty());
        QVERIFY(!p.ws().document.IsModified());
    }

    QString chosenReport;
    PreviewAnswerer add([&](ImportPreviewForm* preview) {
        // Clicking the choice must update the report at once, so the text is read after the click
        // and before the form closes.
        preview->findChild<QRadioButton*>("rbAddDuplicates")->click();
        chosenReport = preview->ReportText();
        preview->accept();
    });
    into->trigger();
    QVERIFY(chosenReport.contains("1 link is in the links file already: added all the same."));
    // Both links went into the existing Games, and Chess is there twice because duplicates were
    // asked for.
    QCOMPARE(test::Render(tree, test::Shown::Shape), std::string("About Games(Chess Chess Go) "
                                                                 "Address Book"));
    // The log was last cleared before the cancelled import, which added nothing to it, so this is
    // the one message of both runs. It repeats the report as it read after the choice.
    QCOMPARE(p.prompts.log, std::vector<std::string>{"message: " + chosenReport.toStdString()});
    QVERIFY(p.ws().document.IsModified());
    auto* undo = p.find<QAction>("Undo1");
    QCOMPARE(undo->text(), QStringLiteral("&Undo Import Bookmarks"));
    // A single undo takes back both links, and the document equals the file on disk again.
    undo->trigger();
    QCOMPARE(test::Render(tree), before);
    QVERIFY(!p.ws().document.IsModified());
}

// A .vcf file through Import Bookmarks into This File: the preview speaks of cards and e-mail
// addresses, the persons go to the end of the address book as one change for Undo.
void MainFormTest::importOfVCardsFillsTheAddressBook() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    // Adds a person under the address book that ends SmallTree: three more lines, Im6=9 for the
    // name, Im7=10 for the e-mail address and Im8=11 for the note.
    p.AddLinksFile("Mine", SmallTree + "\tAda\r\n\t\tada@example.org\r\n\t\tNo Desc\r\n",
                   "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=6\r\nIm6=9\r\n"
                   "Im7=10\r\nIm8=11\r\n");
    p.Start();
    const std::string cards = p.dir.path() + "contacts.vcf";
    // The first card has another name than the person in the tree but the same e-mail address, so
    // it counts as already there: the address decides. The second writes EMAIL with a group in
    // front and a parameter behind, and must be read all the same.
    WriteBytes(cards, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nEMAIL:ada@example.org\r\n"
                      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grace Hopper\r\n"
                      "item1.EMAIL;type=pref:grace@example.org\r\nNOTE:COBOL\r\nEND:VCARD\r\n");
    QString filters;
    p.main().SetFileDialogs(
        [&](const QString&, const QString&, const QString& filter) {
            // Kept to check that the dialog for opening offers vCard files as well.
            filters = filter;
            return QString::fromStdString(cards);
        },
        {});
    LinkTree& tree = p.ws().document.Tree();
    const std::string before = test::Render(tree);
    p.prompts.log.clear();
    QString group;
    PreviewAnswerer accept([&](ImportPreviewForm* preview) {
        // The title of the group follows the kind of file and speaks of e-mail addresses instead
        // of links; it is read while the form is still open.
        group = preview->findChild<QGroupBox*>("grpDuplicates")->title();
        preview->accept();
    });
    p.find<QAction>("ImportBookmarksInto1")->trigger();
    QVERIFY(filters.contains("(*.vcf *.vcard)"));
    // Two cards, one already known by its address, leave one person to add. The choice between
    // leaving out and adding is not touched, so the default applies.
    QCOMPARE(accept.reports,
             QStringList{"Found 2 cards with 2 e-mail addresses.\nInto the address book: 1 "
                         "person.\n1 e-mail address is in the address book already: left out."});
    QCOMPARE(group, QStringLiteral("E-mail addresses already in the address book"));
    // The address book holds two persons here, the one from the tree and the one added after it;
    // names are separated by blanks, and the second name contains one itself.
    QCOMPARE(test::Render(tree, test::Shown::Shape),
             std::string("About Games(Chess) Address Book(Ada Grace Hopper)"));
    QCOMPARE(p.prompts.log,
             std::vector<std::string>{"message: " + accept.reports[0].toStdString()});
    p.find<QAction>("Undo1")->trigger();
    QCOMPARE(test::Render(tree), before);
}

// Import from Browser: the profiles found in the home folder, each with its count of bookmarks;
// the one chosen becomes a new links file after the preview, as Import Bookmarks makes it.
void MainFormTest::importFromBrowserOffersTheProfilesFoundWithTheirCounts() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    const std::string home = p.dir.path() + "home";
    test::MakeBrowserHome(home);
    const QByteArray oldHome = qgetenv("HOME");
    // The profiles are looked for below HOME, so it points to the prepared folder while the
    // program starts and the command runs. The browsers of whoever runs the test stay out of it.
    qputenv("HOME", QByteArray::fromStdString(home));
    p.Start();
    QStringList offered;
    p.main().SetItemChoice([&](const QString&, const QString&, const QStringList& items) {
        offered = items;
        // Stands in for the list dialog and returns the position of the wanted entry. A label that
        // does not match exactly gives -1, so the count of bookmarks is part of what is tested.
        return static_cast<int>(items.indexOf("Chromium - Person 1 (6 bookmarks)"));
    });
    p.prompts.texts = {"From Chromium"};
    PreviewAnswerer accept([](ImportPreviewForm* preview) { preview->accept(); });
    p.find<QAction>("ImportFromBrowser1")->trigger();
    // Put back before the comparisons, because a failed one returns from the test at once and
    // would leave the changed HOME to the tests after it.
    qputenv("HOME", oldHome);
    // Profiles without bookmarks are offered too, with a count of 0, and a name outside ASCII must
    // come through as UTF-8.
    QCOMPARE(offered,
             (QStringList{"Firefox - default-release (7 bookmarks)",
                          "Firefox - default (0 bookmarks)", "Chromium - Person 1 (6 bookmarks)",
                          QString::fromUtf8("Chromium - Работа (0 bookmarks)")}));
    QCOMPARE(accept.reports.size(), 1);
    QCOMPARE(p.find<QComboBox>("cboFiles")->currentText(), QString("From Chromium"));
    QVERIFY(std::filesystem::exists(DataFolder(p.dir.path()) + "/From Chromium.Dat"));
}

void MainFormTest::exportOffersTheThreeFormatsAndWritesTheOneItsNameAsksFor() {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    WriteBytes(dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    WriteBytes(DataFolder(dir.path()) + "/Mine.Dat", SmallTree);
    WriteBytes(DataFolder(dir.path()) + "/Mine.Ini", SmallIni);
    ListWatchingPrompts prompts;
    Application app(dir.path(), &prompts);
    QString filters;
    std::string chosen;
    // The chooser for opening is empty, as nothing is imported. The one for saving returns the
    // path set in the loop and notes the filters it was offered.
    app.mainForm().SetFileDialogs({}, [&](const QString&, const QString&, const QString& filter) {
        filters = filter;
        return QString::fromStdString(chosen);
    });
    auto* exportAction = app.mainForm().findChild<QAction*>("ExportBookmarks1");
    // Each name with the beginning its file must have. The extension decides, in capitals as well
    // as in small letters, and a name without one gives the HTML format.
    const struct {
        const char* name;
        const char* starts;
    } cases[] = {{"b.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>"},
                 {"b.XBEL", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
                 {"b.md", "# Bookmarks\n"},
                 {"b.markdown", "# Bookmarks\n"},
                 {"b", "<!DOCTYPE NETSCAPE-Bookmark-file-1>"}};
    for (const auto& c : cases) {
        chosen = dir.path() + c.name;
        exportAction->trigger();
        // Read back under exactly the chosen name: for "b" no extension may have been added to it.
        QVERIFY2(ReadBytes(chosen).starts_with(c.starts), c.name);
    }
    QCOMPARE(filters, QStringLiteral("Bookmarks files (*.html *.htm);;XBEL files (*.xbel);;"
                                     "Markdown lists (*.md *.markdown);;"
                                     "Address book as vCards (*.vcf)"));
    // Exporting asks nothing and shows no message box; where the file went is told in the status
    // bar.
    QCOMPARE(prompts.log, std::vector<std::string>{});
}

// A refused name is asked again with the reason, and the import goes on under the mended name;
// the file dialogs start where the last file was picked (the user's documents at first), kept
// with the session; Export proposes a name after the links file and says where it wrote.
void MainFormTest::importsAndExportsKeepGoingAndRememberTheFolder() {
    Program p;
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    p.AddLinksFile("Mine", SmallTree, SmallIni);
    p.Start();
    const std::string downloads = p.dir.path() + "Downloads";
    std::filesystem::create_directory(downloads);
    const std::string bookmarks = downloads + "/bookmarks.html";
    WriteBytes(bookmarks, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                          "<DT><A HREF=\"https://a.example/\">A</A>\n</DL><p>\n");
    // Collects, for each file dialog in turn, the folder or the file name it was opened with. Both
    // choosers write to this one list, so it also shows how imports and exports share the folder.
    QStringList started;
    QString exportTo;
    p.main().SetFileDialogs(
        [&](const QString&, const QString& folder, const QString&) {
            started << folder;
            return QString::fromStdString(bookmarks);
        },
        [&](const QString&, const QString& suggested, const QString&) {
            started << suggested;
            return exportTo;
        });
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may not exist on the machine that runs the test; the home folder is
    // expected then.
    if (!QFileInfo(documents).isDir())
        documents = QDir::homePath();

    p.prompts.log.clear();
    // The first name is refused for its hyphen, the second is accepted. The queue holds both, so
    // the question must come exactly twice.
    p.prompts.texts = {"Browser-2024", "Browser 2024"};
    {
        PreviewAnswerer accept([](ImportPreviewForm* preview) { preview->accept(); });
        p.action("ImportBookmarks1")->trigger();
    }
    // The question, the same question with the reason in front, and the closing message.
    QCOMPARE(p.prompts.log.size(), std::size_t(3));
    QCOMPARE(p.prompts.log[1], std::string("ask: Import Bookmarks: Name is Invalid - Characters "
                                           "Must be [A..Z],' ' or [0..9]\nPlease Enter a Name "
                                           "for the File"));
    QCOMPARE(p.find<QComboBox>("cboFiles")->currentText(), QString("Browser 2024"));
    QVERIFY(std::filesystem::exists(p.Data("Browser 2024.Dat")));

    // Export: the links file's name in the folder of the last pick; where it wrote, told.
    exportTo = QString::fromStdString(p.dir.path() + "Exports/links.md");
    std::filesystem::create_directory(p.dir.path() + "Exports");
    p.action("ExportBookmarks1")->trigger();
    QVERIFY(ReadBytes(exportTo.toStdString()).starts_with("# Bookmarks\n"));
    QCOMPARE(p.main().statusBar()->currentMessage(), "Bookmarks exported to " + exportTo);
    // An empty name is what a cancelled dialog returns. The dialog still opens and its suggestion
    // is noted, but the remembered folder must stay as it is.
    exportTo.clear();
    p.action("ExportBookmarks1")->trigger();
    {
        PreviewAnswerer cancel([](ImportPreviewForm* preview) { preview->reject(); });
        p.action("ImportBookmarksInto1")->trigger();
    }
    const QString downloadsFolder = QString::fromStdString(downloads);
    const QString exports = QString::fromStdString(p.dir.path() + "Exports");
    // In order: the import starts in the documents folder, the export in Downloads where the
    // import had picked, the cancelled export in Exports, and the last import still in Exports,
    // since cancelling changed nothing.
    QCOMPARE(started, (QStringList{documents, downloadsFolder + "/Browser 2024.html",
                                   exports + "/Browser 2024.html", exports}));

    // The folder comes back with the next run's session.
    QSettings settings(QString::fromStdString(p.dir.path() + "session.ini"), QSettings::IniFormat);
    // Empty before the session is saved, so the value found afterwards comes from SaveSession.
    QCOMPARE(LastFileFolder(settings), QString());
    SaveSession(settings, p.main(), p.ws());
    // Downloads again and not Exports: the last import picked its file there. Its preview was
    // cancelled, but picking the file is what counts for the folder.
    QCOMPARE(LastFileFolder(settings), downloadsFolder);
}

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
