// quillory-cli: the companion command for scripting. It reads links files exactly as the
// program does and never writes anything.

#include "model/Error.h"
#include "model/Prompts.h"
#include "storage/FileList.h"
#include "storage/LinksFile.h"
#include "storage/PageSettings.h"
#include "ui/Charset.h"
#include "ui/FontFaces.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

using namespace quillory;

namespace {

// Reading never needs to ask anything; a question here means the command would have written.
class NoPrompts : public Prompts {
public:
    void message(const std::string& text) override { throw Error(text); }
    Answer confirm(const std::string& question) override { throw Error(question); }
    Answer confirmWithHelp(const std::string& question, int) override { throw Error(question); }
    std::string askText(const std::string&, const std::string& prompt,
                        const std::string&) override {
        throw Error(prompt);
    }
    void showHelp(int) override {}
};

class Output {
public:
    ~Output() { Flush(); }
    void Put(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() > (1u << 16)) Flush();
    }
    void Flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

private:
    std::string buffer_;
};

void PrintError(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

int List(const std::string& programDir) {
    Output out;
    const FileList list = ReadFileList(programDir);
    for (const std::string& name : list.Names()) {
        out.Put(name);
        out.Put("\n");
    }
    return 0;
}

int Show(Workspace& ws, const std::optional<std::string>& requested) {
    ws.files = ReadFileList(ws.programDir);
    const std::string name = requested.value_or(ws.files.CurrentName());
    if (!LinksFileExists(ws.programDir, name)) {
        PrintError(MissingDataFilesMessage);
        return 1;
    }
    ws.fontFaces = InstalledFontFaces();
    NoPrompts prompts;
    LoadLinksFile(ws, prompts, name);

    Output out;
    // Pre-order with the depth carried along, so no node's Level is walked up for.
    int depth = 0;
    int index = 0;
    for (LinkNode* n = ws.tree.NodeCount() > 0 ? ws.tree.NodeAt(0) : nullptr; n; ++index) {
        out.Put(std::to_string(index) + "\t" + std::to_string(depth) + "\t" +
                std::to_string(KindCode(n->Kind())) + "\t");
        out.Put(n->Text());
        out.Put("\n");
        if (n->ChildCount() > 0) {
            n = n->Child(0);
            ++depth;
            continue;
        }
        while (n && !ws.tree.NextSibling(n)) {
            n = n->Parent();
            --depth;
        }
        if (n) n = ws.tree.NextSibling(n);
    }
    out.Put("\n");
    ForEachField(ws.settings, [&](const FieldInfo& info, const auto& field) {
        out.Put(info.section);
        out.Put(".");
        out.Put(info.key);
        out.Put("=");
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            out.Put(field);
        else
            out.Put(std::to_string(field));
        out.Put("\n");
    });
    return 0;
}

// Qt's own diagnostics (about the runtime folder, fonts, ...) would mix with the command's
// messages on stderr, which scripts read.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) PrintError(message.toLocal8Bit().toStdString());
}

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(QuietQt);
    // The installed font faces come from the same font database the program uses, without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("quillory-cli");
    QCoreApplication::setApplicationVersion("1.0");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Reads Quillory links files for scripts.\n\n"
        "Commands:\n"
        "  list         print the links-file names, one per line, in the program's order\n"
        "  show [NAME]  print links file NAME (default: the first of the list): one line per\n"
        "               node (index, level, kind, text, TAB-separated), an empty line, then\n"
        "               the page settings as Section.Key=value");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption programDirOption(
        "program-dir", "Use DIR as the program directory instead of the folder of quillory-cli.",
        "DIR");
    parser.addOption(programDirOption);
    parser.addPositionalArgument("command", "list or show");
    parser.addPositionalArgument("name", "The links file (show only).", "[NAME]");
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);

    Workspace ws;
    QString dir = parser.isSet(programDirOption) ? parser.value(programDirOption)
                                                 : QCoreApplication::applicationDirPath();
    ws.programDir = QFile::encodeName(dir).toStdString();
    if (ws.programDir.empty() || ws.programDir.back() != '/') ws.programDir += '/';

    try {
        if (command == "list" && args.size() == 1) return List(ws.programDir);
        if (command == "show" && args.size() <= 2) {
            std::optional<std::string> name;
            if (args.size() == 2) name = ToProgramText(args[1]);
            return Show(ws, name);
        }
    } catch (const Error& e) {
        PrintError(e.what());
        return 1;
    }
    PrintError("Usage: quillory-cli [--program-dir DIR] list | show [NAME]");
    return 2;
}
