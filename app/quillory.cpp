// quillory: the windowed program.

#include "platform/Paths.h"
#include "platform/UserData.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/main/ProgramIcon.h"
#include "ui/main/Session.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillory");
    QApplication::setApplicationVersion("1.0");
    QApplication::setWindowIcon(quillory::ProgramIcon());

    // The program's own files lie beside its executable, in a folder whose name is taken as the
    // system's bytes: Qt's text form of it may not name it again. The user's files lie there
    // too, unless that folder is an install the user cannot write to.
    std::string installDir, dataDir;
    try {
        installDir = quillory::ExecutableFolder();
        dataDir = quillory::PrepareDataFolder(installDir, quillory::Environment::OfProcess());
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Quillory", QString::fromUtf8(e.what()));
        return 1;
    }
    // The window's place and the current links file, kept for the next run in the user's config
    // folder; the first run opens as the window is made.
    QSettings session("quillory", "quillory");
    quillory::Application quillory({installDir, dataDir, quillory::LastLinksFile(session)});
    quillory::RestoreMainWindow(quillory.mainForm(), session);
    // Where each links file's site is published is the user's to remember, not the links file's.
    quillory.mainForm().SetUserSettings(&session);
    quillory.mainForm().SetFileFolder(quillory::LastFileFolder(session));
    quillory::CheckOptions checks;
    checks.timeoutMs = quillory::LinkCheckTimeoutMs(session);
    quillory.mainForm().Checker().setOptions(checks);
    quillory.Show();
    const int status = app.exec();
    quillory::SaveSession(session, quillory.mainForm(), quillory.workspace());
    return status;
}
