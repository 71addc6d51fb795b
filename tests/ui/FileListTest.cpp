/*
 * Drives the running program through its file list, the cboFiles combo box, and checks what each
 * switch, save, delete, load or new file leaves behind. Each test builds its own Program, which
 * writes the links files and starts the application on them. The test then scripts the replies to
 * coming prompts and sends keys, clicks or actions. Results are read in four places that must
 * agree: the prompt log, the combo box, the rows of the tree view and the bytes on disk. The log
 * grows through a test unless it is cleared, so expected counts are often running totals.
 */
#include "TestSupport.h"
#include "ui/Program.h"

#include "document/FileCommands.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/tree/LinkTreeView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillory;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::WriteBytes;
using Names = std::vector<std::string>;

namespace {

// The log line left by the question about unsaved changes. Tests compare whole log lines, so the
// wording and the "confirm: " prefix must both match.
const std::string SaveSwitch = "confirm: Save Changes to Current File first";

// The running program on a program directory whose links files each hold one category named
// after the file, listed in the config file in the order given.
struct Program : test::Program {
    // The files and the config list have to be on disk before Start(), which brings the program up
    // on them. An empty list is allowed and gives a program with no entries in the combo box.
    explicit Program(const Names& listed) {
        for (const std::string& name : listed)
            AddLinksFile(name, "About\r\n" + name + " Links\r\nAddress Book\r\n",
                         "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=6\r\n");
        ListFiles(listed);
        Start();
        main().show();
        combo()->setFocus();
    }

    QComboBox* combo() { return find<QComboBox>("cboFiles"); }
    QAbstractItemView* popup() { return combo()->view(); }
    // Goes through the QAction as a menu click would. Qt ignores trigger() on a disabled action,
    // so a command that is wrongly disabled shows up as a missing effect.
    void Trigger(const char* name) { action(name)->trigger(); }

    QStringList Items() {
        QStringList items;
        for (int i = 0; i < combo()->count(); ++i)
            items << combo()->itemText(i);
        return items;
    }
    // The top-level rows of the tree view.
    QStringList TreeRows() {
        const QAbstractItemModel* model = view()->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString();
        return rows;
    }
    // The rows expected after an unmodified load of a file written by the constructor. For "beta"
    // they are About, beta Links, Address Book.
    static QStringList LoadedRows(const QString& name) {
        return {"About", name + " Links", "Address Book"};
    }

    // An unsaved change to the tree.
    void Modify() {
        // The new node goes before the last one, so About, Alpha Links, Address Book becomes
        // About, Alpha Links, Unsaved, Address Book. The tree must hold at least one node.
        // MarkModified() is called separately because the edit is made directly on the tree.
        LinkTree& tree = ws().document.Tree();
        tree.InsertBefore(tree.NodeAt(tree.NodeCount() - 1), "Unsaved");
        ws().document.MarkModified();
    }
    // Looks for the text that Modify() inserts, which no file written by the constructor contains.
    // Finding it means the change reached that file's .Dat.
    bool SavedChange(const std::string& name) const {
        return ReadBytes(Data(name + ".Dat")).find("Unsaved") != std::string::npos;
    }
    // Replaces any replies still queued from an earlier step, so list every reply the coming steps
    // need in one call.
    void Answer(std::initializer_list<Prompts::Answer> answers) { prompts.answers = answers; }
};

// Turned into a QStringList so that a failing QCOMPARE reports the index and text of the first
// line that differs.
QStringList Log(const ScriptedPrompts& prompts) {
    QStringList lines;
    for (const std::string& line : prompts.log)
        lines << QString::fromStdString(line);
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data isn't a test
// itself: it supplies the rows for the slot of the same name, which runs once per row.
class FileListTest : public QObject {
    Q_OBJECT
private slots:
    void keyboardSwitchAsksOnceAndSavesTheFileCurrentBefore();
    void pickingFromTheOpenedListAsksOnce_data();
    void pickingFromTheOpenedListAsksOnce();
    void listClosedWithoutAPickLeavesTheNextSwitchAsking();
    void listClosedByTheSystemLeavesTheNextSwitchAsking();
    void emptyListOpenedLeavesTheNextSwitchAsking();
    void newWithTheCurrentNameInOtherCaseOverwritesIt();
    void deleteMakesTheRightFileCurrent_data();
    void deleteMakesTheRightFileCurrent();
    void loadDropsUnsavedChangesWithoutAQuestion();
    void listStaysSortedWithTheSelectedEntryShown();
    void aSwitchThatFindsTheFilesBusyStaysOnTheFileShown();
    void aNewFileWhoseSaveFailsLeavesTheWindowAsItWas();
};

void FileListTest::keyboardSwitchAsksOnceAndSavesTheFileCurrentBefore() {
    Program p({"Games", "Alpha", "beta"});
    // The order ignores case: by character code "beta" would come after "Games". The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(p.Items(), (QStringList{"Alpha", "beta", "Games"}));
    QCOMPARE(p.combo()->currentText(), QString("Alpha"));
    const std::string betaDat = ReadBytes(p.Data("beta.Dat"));

    p.Modify();
    p.Answer({Prompts::Answer::Yes});
    // One step down from Alpha at index 0 to beta at index 1, without opening the list.
    QTest::keyClick(p.combo(), Qt::Key_Down);
    QCOMPARE(Log(p.prompts), QStringList{QString::fromStdString(SaveSwitch)});
    QVERIFY(p.SavedChange("Alpha"));
    // The combo box already reads beta when it reports the change. A save that took its name from
    // there would write Alpha's tree over beta.Dat.
    QCOMPARE(ReadBytes(p.Data("beta.Dat")), betaDat);
    QCOMPARE(p.combo()->currentText(), QString("beta"));
    QCOMPARE(p.TreeRows(), Program::LoadedRows("beta"));
    QVERIFY(!p.ws().document.IsModified());

    p.Modify();
    p.Answer({Prompts::Answer::No});
    QTest::keyClick(p.combo(), Qt::Key_Down);
    // A running total: one question from the first switch and one from this one.
    QCOMPARE(p.prompts.log.size(), std::size_t(2));
    QCOMPARE(ReadBytes(p.Data("beta.Dat")), betaDat);
    QCOMPARE(p.combo()->currentText(), QString("Games"));
    QCOMPARE(p.TreeRows(), Program::LoadedRows("Games"));

    // Nothing unsaved: no question.
    QTest::keyClick(p.combo(), Qt::Key_Up);
    QCOMPARE(p.prompts.log.size(), std::size_t(2));
    QCOMPARE(p.combo()->currentText(), QString("beta"));
}

void FileListTest::pickingFromTheOpenedListAsksOnce_data() {
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<bool>("save");
    QTest::newRow("keys, no save") << false << false;
    QTest::newRow("keys, save") << false << true;
    QTest::newRow("mouse, no save") << true << false;
}

void FileListTest::pickingFromTheOpenedListAsksOnce() {
    QFETCH(bool, byMouse);
    QFETCH(bool, save);
    Program p({"Games", "Alpha", "beta"});
    QVERIFY(QTest::qWaitForWindowExposed(&p.app->mainForm()));
    const std::string gamesDat = ReadBytes(p.Data("Games.Dat"));
    p.Modify();
    // The first reply is used when the list opens, the second by the keyboard switch at the end of
    // the test.
    p.Answer({save ? Prompts::Answer::Yes : Prompts::Answer::No, Prompts::Answer::Yes});

    p.combo()->showPopup();
    // The question comes as the list opens, before anything is picked, and a Yes has already
    // written Alpha by then.
    QCOMPARE(Log(p.prompts), QStringList{QString::fromStdString(SaveSwitch)});
    QCOMPARE(p.SavedChange("Alpha"), save);
    QVERIFY(p.popup()->isVisible());

    // Pick Games, the third entry.
    if (byMouse) {
        // A release right after the list opened counts as part of the opening click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect row = p.popup()->visualRect(p.popup()->model()->index(2, 0));
        QTest::mouseClick(p.popup()->viewport(), Qt::LeftButton, {}, row.center());
    } else {
        // Two steps down from row 0 reach row 2, and Return picks it. The keys go to the list
        // itself, since it is open.
        QTest::keyClick(p.popup(), Qt::Key_Down);
        QTest::keyClick(p.popup(), Qt::Key_Down);
        QTest::keyClick(p.popup(), Qt::Key_Return);
    }
    QTRY_VERIFY(!p.popup()->isVisible());
    // Still one question. In the rows without a save the document is still modified at the moment
    // of the pick, so this proves that the earlier reply was carried over to it.
    QCOMPARE(p.prompts.log.size(), std::size_t(1));
    QCOMPARE(p.combo()->currentText(), QString("Games"));
    QCOMPARE(p.TreeRows(), Program::LoadedRows("Games"));
    QCOMPARE(p.SavedChange("Alpha"), save);
    QCOMPARE(ReadBytes(p.Data("Games.Dat")), gamesDat);

    // The question covered that pick only.
    QTest::qWait(0);
    p.Modify();
    // From Games at index 2 up to beta at index 1. The second reply, Yes, saves Games and not the
    // entry moved to.
    QTest::keyClick(p.combo(), Qt::Key_Up);
    QCOMPARE(p.prompts.log.size(), std::size_t(2));
    QVERIFY(p.SavedChange("Games"));
    QCOMPARE(p.combo()->currentText(), QString("beta"));
}

void FileListTest::listClosedWithoutAPickLeavesTheNextSwitchAsking() {
    Program p({"Games", "Alpha", "beta"});
    QVERIFY(QTest::qWaitForWindowExposed(&p.app->mainForm()));
    p.Modify();
    p.Answer({Prompts::Answer::No, Prompts::Answer::No});

    p.combo()->showPopup();
    QVERIFY(p.popup()->isVisible());
    QTest::keyClick(p.popup(), Qt::Key_Escape);
    QTRY_VERIFY(!p.popup()->isVisible());
    // Lets events still queued from the closing run first, so the next key press meets the settled
    // state.
    QTest::qWait(0);
    QCOMPARE(p.combo()->currentText(), QString("Alpha"));
    QCOMPARE(p.prompts.log.size(), std::size_t(1));

    // The reply given at opening was for a pick that never came, so it must not carry over. The
    // change is still unsaved, and this switch has to ask again.
    QTest::keyClick(p.combo(), Qt::Key_Down);
    QCOMPARE(Log(p.prompts),
             (QStringList{QString::fromStdString(SaveSwitch), QString::fromStdString(SaveSwitch)}));
    QVERIFY(!p.SavedChange("Alpha"));
    QCOMPARE(p.combo()->currentText(), QString("beta"));
    QCOMPARE(p.TreeRows(), Program::LoadedRows("beta"));
}

void FileListTest::listClosedByTheSystemLeavesTheNextSwitchAsking() {
    Program p({"Games", "Alpha", "beta"});
    QVERIFY(QTest::qWaitForWindowExposed(&p.app->mainForm()));
    p.Modify();
    p.combo()->showPopup();
    QVERIFY(p.popup()->isVisible());
    // The view sits inside the combo box's own popup window, so window() is that popup and not the
    // main form. It closes here with no key or click in the list, unlike the Escape case.
    p.popup()->window()->close();
    QTRY_VERIFY(!p.popup()->isVisible());
    QTest::qWait(0);
    QTest::keyClick(p.combo(), Qt::Key_Down);
    QCOMPARE(p.prompts.log.size(), std::size_t(2));
}

void FileListTest::emptyListOpenedLeavesTheNextSwitchAsking() {
    Program p({});
    QVERIFY(QTest::qWaitForWindowExposed(&p.app->mainForm()));
    // Drops whatever start-up logged, so that the next check sees only the question asked on
    // opening.
    p.prompts.log.clear();
    p.Modify();
    // Qt opens no popup for a combo box without entries, so no closing follows either. The
    // question is still asked, and its reply must not linger until a later switch.
    p.combo()->showPopup();
    QCOMPARE(Log(p.prompts), QStringList{QString::fromStdString(SaveSwitch)});
    QTest::qWait(0);
    // Two entries are needed before a keyboard switch is possible. Each Save As adds one and makes
    // it current, leaving Beta selected at index 1.
    p.prompts.texts = {"Alpha"};
    p.Trigger("SaveAs1");
    p.prompts.texts = {"Beta"};
    p.Trigger("SaveAs1");
    QCOMPARE(p.Items(), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(p.combo()->currentText(), QString("Beta"));
    // The Save As steps log their own prompts. Clearing them leaves just the question from the
    // switch below.
    p.prompts.log.clear();
    p.Modify();
    QTest::keyClick(p.combo(), Qt::Key_Up);
    QCOMPARE(p.combo()->currentText(), QString("Alpha"));
    QCOMPARE(Log(p.prompts), QStringList{QString::fromStdString(SaveSwitch)});
}

void FileListTest::newWithTheCurrentNameInOtherCaseOverwritesIt() {
    Program p({"zoo", "Games"});
    QCOMPARE(p.combo()->currentText(), QString("Games"));
    // Differs from the current entry Games in case only, so it has to count as the same name.
    p.prompts.texts = {"gAMES"};
    p.Answer({Prompts::Answer::Yes});
    p.Trigger("New1");

    QCOMPARE(Log(p.prompts), (QStringList{"ask: New File: Please Enter a Name for the File",
                                          "confirm: Name Has Already Been Used - Overwrite?"}));
    // The entry keeps its old spelling and no second one is added.
    QCOMPARE(p.Items(), (QStringList{"Games", "zoo"}));
    QCOMPARE(p.combo()->currentText(), QString("Games"));
    QCOMPARE(p.TreeRows(), (QStringList{"About", "Address Book"}));
    // The file now holds the default tree, one name per line with CRLF endings. The Games Links
    // category is gone.
    QCOMPARE(ReadBytes(p.Data("Games.Dat")), std::string("About\r\nAddress Book\r\n"));
    // Tells the two spellings apart only on a case-sensitive file system, where gAMES.Dat and
    // Games.Dat are different files.
    QVERIFY(!std::filesystem::exists(p.Data("gAMES.Dat")));
    QVERIFY(!std::filesystem::exists(p.Data("gAMES.Ini")));
}

void FileListTest::deleteMakesTheRightFileCurrent_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("downs"); // keyboard steps to the entry to delete
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("tree");
    // Sorted, these are Alpha, beta, Games, so 0, 1 and 2 steps down reach them in that order.
    // After a delete the first remaining entry becomes current: deleting Games selects Alpha, not
    // its neighbour beta.
    const QStringList three = {"Games", "Alpha", "beta"};
    QTest::newRow("first") << three << 0 << QStringList{"beta", "Games"} << "beta"
                           << Program::LoadedRows("beta");
    QTest::newRow("middle") << three << 1 << QStringList{"Alpha", "Games"} << "Alpha"
                            << Program::LoadedRows("Alpha");
    QTest::newRow("last") << three << 2 << QStringList{"Alpha", "beta"} << "Alpha"
                          << Program::LoadedRows("Alpha");
    QTest::newRow("only") << QStringList{"Solo"} << 0 << QStringList{} << ""
                          << QStringList{"About", "Address Book"};
}

void FileListTest::deleteMakesTheRightFileCurrent() {
    QFETCH(QStringList, listed);
    QFETCH(int, downs);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    QFETCH(QStringList, tree);
    Names names;
    for (const QString& name : listed)
        names.push_back(name.toStdString());
    Program p(names);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(p.combo(), Qt::Key_Down);
    const QString deleted = p.combo()->currentText();
    // Start-up may have logged messages, so the log is emptied just before the command under test.
    p.prompts.log.clear();

    p.Answer({Prompts::Answer::Yes});
    p.Trigger("DeleteFile1");

    QStringList expectedLog = {"confirm: Are you Sure you Want to Delete: " + deleted};
    // Deleting the last file leaves nothing to load, and the program says so and falls back to the
    // default tree.
    if (left.isEmpty())
        expectedLog << "message: Data Files Do Not Exist - Using Default";
    QCOMPARE(Log(p.prompts), expectedLog);
    QCOMPARE(p.Items(), left);
    // A combo box without entries has index -1 and an empty text.
    QCOMPARE(p.combo()->currentIndex(), left.isEmpty() ? -1 : 0);
    QCOMPARE(p.combo()->currentText(), current);
    QCOMPARE(p.TreeRows(), tree);
    QVERIFY(!std::filesystem::exists(p.Data(deleted.toStdString() + ".Dat")));
}

void FileListTest::loadDropsUnsavedChangesWithoutAQuestion() {
    Program p({"Games"});
    p.Modify();
    // Three loaded rows plus the inserted one, which shows the change was really there before the
    // load.
    QCOMPARE(p.TreeRows().size(), 4);
    p.Trigger("Load1");
    QVERIFY(p.prompts.log.empty());
    QCOMPARE(p.TreeRows(), Program::LoadedRows("Games"));
    QCOMPARE(p.combo()->currentText(), QString("Games"));
    QVERIFY(!p.ws().document.IsModified());
    QVERIFY(!p.SavedChange("Games"));
}

void FileListTest::listStaysSortedWithTheSelectedEntryShown() {
    Program p({"Zeta", "beta"});
    QCOMPARE(p.Items(), (QStringList{"beta", "Zeta"}));
    QCOMPARE(p.combo()->currentText(), QString("beta"));

    p.prompts.texts = {"alpha 2"};
    p.Trigger("SaveAs1");
    // The new entry sorts in at index 0 and pushes the others down. The selection has to follow
    // the name, since the old index 0 would now mean a different file.
    QCOMPARE(p.Items(), (QStringList{"alpha 2", "beta", "Zeta"}));
    QCOMPARE(p.combo()->currentText(), QString("alpha 2"));

    p.prompts.texts = {"Gamma"};
    p.Trigger("New1");
    // Gamma lands between beta and Zeta, at index 2, and is selected there.
    QCOMPARE(p.Items(), (QStringList{"alpha 2", "beta", "Gamma", "Zeta"}));
    QCOMPARE(p.combo()->currentText(), QString("Gamma"));

    // A refused name changes neither the list nor its selection.
    p.prompts.texts = {"no-name"};
    p.Trigger("New1");
    QCOMPARE(p.Items(), (QStringList{"alpha 2", "beta", "Gamma", "Zeta"}));
    QCOMPARE(p.combo()->currentText(), QString("Gamma"));
}

void FileListTest::aSwitchThatFindsTheFilesBusyStaysOnTheFileShown() {
    Program p({"Alpha", "beta"});
    const std::string betaDat = ReadBytes(p.Data("beta.Dat"));
    p.Modify();

    // Another program holds the links files for longer than the load waits.
    int ready[2];
    // The child writes to the pipe only after it has the lock, and the parent blocks on reading
    // it. The switch therefore can't start before the files are busy.
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Held by a local object, so the lock lasts as long as the child stays in this block.
        const FolderLock lock(DataFolder(p.dir.path()), FolderLock::Mode::Exclusive, "busy");
        (void)!::write(ready[1], "x", 1);
        ::sleep(30);
        ::_exit(0);
    }
    char c;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    // No gets past the save question without writing, so the switch goes on to load beta and meets
    // the lock there.
    p.Answer({Prompts::Answer::No});
    QTest::keyClick(p.combo(), Qt::Key_Down);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    QCOMPARE(Log(p.prompts),
             (QStringList{QString::fromStdString(SaveSwitch),
                          "message: Links File beta is being saved by another Quillory - Try "
                          "Again"}));
    // The window shows Alpha as it was, unsaved change and all, under its own name.
    QCOMPARE(p.combo()->currentText(), QString("Alpha"));
    QCOMPARE(p.TreeRows(), (QStringList{"About", "Alpha Links", "Unsaved", "Address Book"}));
    QVERIFY(p.ws().document.IsModified());
    // Saving now must go to Alpha. This shows that the program's current file went back too, and
    // not just the text in the combo box.
    p.Trigger("Save1");
    QVERIFY(p.SavedChange("Alpha"));
    QCOMPARE(ReadBytes(p.Data("beta.Dat")), betaDat);
}

void FileListTest::aNewFileWhoseSaveFailsLeavesTheWindowAsItWas() {
    Program p({"Alpha"});
    const std::string alphaDat = ReadBytes(p.Data("Alpha.Dat"));
    p.Modify();
    // A folder stands where the new file's settings file goes.
    std::filesystem::create_directory(p.Data("Zeta.Ini"));
    p.Answer({Prompts::Answer::No});
    p.prompts.texts = {"Zeta"};
    p.Trigger("New1");
    // Tests for a prefix: rfind with position 0 can match only at the start. The rest of the
    // message isn't compared.
    QCOMPARE(p.prompts.log.back().rfind("message: Unable to write to ", 0), std::size_t(0));
    QCOMPARE(p.Items(), QStringList{"Alpha"});
    QCOMPARE(p.combo()->currentText(), QString("Alpha"));
    QCOMPARE(p.TreeRows(), (QStringList{"About", "Alpha Links", "Unsaved", "Address Book"}));
    QVERIFY(p.ws().document.IsModified());
    // The reply was No and the new file failed, so nothing may have been written to Alpha yet.
    QCOMPARE(ReadBytes(p.Data("Alpha.Dat")), alphaDat);
    // The failed name must not have become current: this save goes to Alpha.Dat and carries the
    // change that was kept.
    p.Trigger("Save1");
    QVERIFY(p.SavedChange("Alpha"));
}

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FileListTest)
#include "FileListTest.moc"
