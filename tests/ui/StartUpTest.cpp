/*
 * Checks what the program finds again when it starts: the folder for the user's files, the main
 * window's place and the links file last open. The last two tests run the program twice over one
 * temporary folder. The first run saves its session to an ini file there and is destroyed at the
 * end of its block; the second starts from what was saved.
 */
#include "TestSupport.h"

#include "platform/Paths.h"
#include "platform/UserData.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/main/Session.h"

#include <QComboBox>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <filesystem>

using namespace quillory;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

namespace {

// A program directory with links files that each hold one category named after the file.
void MakeLinksFiles(const std::string& dir, const std::vector<std::string>& names) {
    std::filesystem::create_directory(DataFolder(dir));
    std::string config = "[LnkFiles]\r\n";
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string data = DataFolder(dir) + "/" + names[k];
        // The .Dat file has one line per node and the .Ini one Im entry per node, numbered from 0.
        // The name goes in byte for byte, so it need not be UTF-8.
        WriteBytes(data + ".Dat", "About\r\n" + names[k] + "\r\nAddress Book\r\n");
        WriteBytes(data + ".Ini", "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=6\r\n");
        // The list counts from 1: the first name, at k = 0, becomes n1.
        config += "n" + std::to_string(k + 1) + "=" + names[k] + "\r\n";
    }
    WriteBytes(ConfigFilePath(dir), config);
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    // The folder for the user's files is the one Qt's standard paths give for the same
    // environment.
    void userDataFolderIsQtsGenericDataLocation() {
        TempDir home;
        // qgetenv gives a null array for an unset variable, which lets the end of the test tell
        // unset from empty.
        const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_DATA_HOME");
        // The first pass sets XDG_DATA_HOME; the second unsets it, so the folder must come from
        // HOME.
        for (const QByteArray& xdg : {QByteArray(home.path().c_str()) + "xdg", QByteArray()}) {
            qputenv("HOME", home.path().c_str());
            if (xdg.isEmpty())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", xdg);
            QCOMPARE(QString::fromStdString(UserDataFolder(Environment::OfProcess())),
                     QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         "/quillory/");
        }
        qputenv("HOME", oldHome);
        if (oldXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldXdg);
    }

    // The first run opens as the window is made; a later run where the last one closed.
    void windowComesBackWhereItWas() {
        TempDir dir;
        MakeLinksFiles(dir.path(), {"Alpha"});
        QSettings settings(QString::fromStdString(dir.path() + "session.ini"),
                           QSettings::IniFormat);
        ScriptedPrompts prompts;
        QRect closedAt;
        {
            Application first(dir.path(), &prompts);
            // Nothing is saved yet, so the call returns false and the window keeps the size it was
            // made with.
            QVERIFY(!RestoreMainWindow(first.mainForm(), settings));
            QCOMPARE(first.mainForm().size(), QSize(594, 469));
            first.Show();
            first.mainForm().setGeometry(40, 50, 500, 400);
            // Read back from the window instead of reusing the numbers above, as the window system
            // may adjust them.
            closedAt = first.mainForm().geometry();
            first.mainForm().hide();
            SaveSession(settings, first.mainForm(), first.workspace());
        }
        Application second(dir.path(), &prompts);
        QVERIFY(RestoreMainWindow(second.mainForm(), settings));
        QCOMPARE(second.mainForm().geometry(), closedAt);
    }

    // The links file current at closing opens again, in its own bytes, while it is listed.
    void reopensTheLinksFileThatWasCurrent() {
        TempDir dir;
        // The last letter is the single byte 0xE9, which is not valid UTF-8 here; decoding the
        // name as UTF-8 on the way would lose it.
        const std::string cafe = "Caf\xE9";
        MakeLinksFiles(dir.path(), {"Alpha", cafe, "Zeta"});
        QSettings settings(QString::fromStdString(dir.path() + "session.ini"),
                           QSettings::IniFormat);
        ScriptedPrompts prompts;
        {
            Application first(dir.path(), &prompts);
            QCOMPARE(first.workspace().files.CurrentName(), std::string("Alpha"));
            // Index 1 is the second name. Staying on Alpha would prove nothing, since a start
            // without a saved session opens that one anyway.
            first.workspace().files.Select(1);
            SaveSession(settings, first.mainForm(), first.workspace());
        }
        QCOMPARE(LastLinksFile(settings), cafe);
        Application second(StartUp{dir.path(), dir.path(), LastLinksFile(settings)}, &prompts);
        QCOMPARE(second.workspace().files.CurrentName(), cafe);
        // The node's text comes into memory as UTF-8.
        QCOMPARE(second.workspace().document.Tree().NodeAt(1)->Text(),
                 std::string_view("Caf\xC3\xA9"));
        QCOMPARE(second.mainForm().findChild<QComboBox*>("cboFiles")->currentIndex(), 1);
        QVERIFY(prompts.log.empty());
    }
};

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
