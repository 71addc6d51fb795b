// quillory: the windowed program.

#include "storage/Paths.h"
#include "ui/Application.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillory");
    QApplication::setApplicationVersion("1.0");
    QApplication::setWindowIcon(QIcon::fromTheme("quillory"));

    // Everything the program reads and writes lies beside its executable, in a folder whose
    // name is taken as the system's bytes: Qt's text form of it may not name it again.
    std::string programDir;
    try {
        programDir = quillory::ExecutableFolder();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Quillory", QString::fromUtf8(e.what()));
        return 1;
    }
    quillory::Application quillory(programDir);
    quillory.Show();
    return app.exec();
}
