// quillory-cli: the companion command for scripting. It reads links files exactly as the
// program does; list, show, check and where write nothing (beyond filling the folder of the
// user's files on the first run from a read-only install, as the program does), generate writes
// only the web pages, import a new links file and export only the bookmarks file it names;
// check --use-new-addresses saves the links file it checked, as the program's Save does.
//
// The commands are listed in the table of cli/Commands.cpp, each in a file of its own under cli/.

#include "cli/Commands.h"

#include "model/Error.h"
#include "platform/Paths.h"
#include "platform/UserData.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>

#include <string>

using namespace quillory;

namespace {

// Qt's own diagnostics (about the runtime folder, fonts, ...) would mix with the command's
// messages on stderr, which scripts read.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        cli::PrintError(message.toLocal8Bit().toStdString());
}

int Run(int argc, char* argv[]) {
    const cli::RawArguments raw(argc, argv);
    qInstallMessageHandler(QuietQt);
    // The installed font faces come from the same font database the program uses, without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command line is the commands' alone: Qt is given none of it, so that it takes no text
    // such as "-reverse" for an option of its own.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QCoreApplication::setApplicationName("quillory-cli");
    QCoreApplication::setApplicationVersion("1.0");

    QCommandLineParser parser;
    parser.setApplicationDescription("Reads Quillory links files for scripts.\n\n" +
                                     cli::CommandsHelp());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption programDirOption(
        "program-dir", "Use DIR as the program directory instead of the folder of quillory-cli.",
        "DIR");
    parser.addOption(programDirOption);
    cli::AddCommandLine(parser);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.process(cli::TextsAsGiven(arguments, {programDirOption}));

    const QStringList args = parser.positionalArguments();
    const cli::Command* command = cli::FindCommand(args.value(0));

    Workspace ws;
    try {
        std::string installDir = parser.isSet(programDirOption)
                                     ? raw.PathBytes(parser.value(programDirOption))
                                     : ExecutableFolder();
        if (installDir.empty() || installDir.back() != '/')
            installDir += '/';
        ws.programDir = PrepareDataFolder(installDir, Environment::OfProcess());

        if (command && command->Takes(args.size() - 1)) {
            cli::Invocation call{parser, raw, args.mid(1), ws};
            return command->run(call);
        }
    } catch (...) {
        cli::PrintError(FailureMessage(command ? command->doing : "Carry Out the Command"));
        return 1;
    }
    cli::PrintError(cli::Usage(programDirOption));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // No exception leaves the program: whatever a command throws ends it with its message.
    try {
        return Run(argc, argv);
    } catch (...) {
        cli::PrintError(FailureMessage("Carry Out the Command"));
        return 1;
    }
}
