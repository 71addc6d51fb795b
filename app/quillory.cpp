// quillory: the windowed program.

#include "ui/Application.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillory");
    QApplication::setApplicationVersion("1.0");
    QApplication::setWindowIcon(QIcon::fromTheme("quillory"));

    // Everything the program reads and writes lies beside its executable.
    std::string programDir =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    programDir += '/';
    quillory::Application quillory(programDir);
    quillory.Show();
    return app.exec();
}
