// quillory-cli: the companion command for scripting. It reads links files exactly as the
// program does; list, show, check and where write nothing (beyond filling the folder of the
// user's files on the first run from a read-only install, as the program does), generate writes
// only the web pages, import a new links file and export only the bookmarks file it names.

#include "document/FileCommands.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "format/FileList.h"
#include "format/PageSettings.h"
#include "format/ProfileFile.h"
#include "format/Windows1252.h"
#include "generator/GeneratePages.h"
#include "linkcheck/LinkAddresses.h"
#include "linkcheck/LinkChecker.h"
#include "model/Error.h"
#include "model/Find.h"
#include "model/Prompts.h"
#include "model/TextRules.h"
#include "platform/Paths.h"
#include "platform/UserData.h"
#include "qt/Charset.h"
#include "qt/FontFaces.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

using namespace quillory;

namespace {

void PrintError(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

// The command line answers the questions the program would ask: generate's separate-window
// question and import's overwrite question come from flags; notices are kept for the command to
// print. Loading never needs to ask anything: a question there means the command would have
// written, so it stops with it.
class CliPrompts : public Prompts {
public:
    bool answering = false; // the command has reached the part that may ask
    Answer separateWindow = Answer::No;
    Answer overwrite = Answer::No;
    std::vector<std::string> notices;

    void message(const std::string& text) override {
        if (answering)
            notices.push_back(text);
        else if (text == MissingDataFilesMessage)
            throw Error(text);
        else
            PrintError(text); // a notice about what was read; the command goes on
    }
    Answer confirm(const std::string& question) override {
        if (answering && question == NameUsedQuestion)
            return overwrite;
        throw Error(question);
    }
    Answer confirmWithHelp(const std::string& question, int) override {
        if (!answering)
            throw Error(question);
        return separateWindow;
    }
    std::string askText(const std::string&, const std::string& prompt,
                        const std::string&) override {
        throw Error(prompt);
    }
    void showHelp(int) override {}
};

void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

class Output {
public:
    // The texts of a links file are written in its own character set.
    explicit Output(TextCharset charset = TextCharset::Utf8) : charset_(charset) {}
    ~Output() { Flush(); }
    void Put(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() > (1u << 16))
            Flush();
    }
    // A text of the links file, held in memory as UTF-8, in the file's own bytes.
    void PutText(std::string_view text) { Put(*BytesInCharset(text, charset_, encoded_, true)); }
    void Flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

private:
    TextCharset charset_;
    std::string buffer_, encoded_;
};

int List(const std::string& programDir) {
    Output out;
    const FileList list = ReadFileList(programDir);
    for (const std::string& name : list.Names()) {
        out.Put(name);
        out.Put("\n");
    }
    return 0;
}

int Where(const std::string& dataDir) {
    Output out;
    // The folder as a path, without the separator every path is built with.
    out.Put(dataDir.size() > 1 ? std::string_view(dataDir).substr(0, dataDir.size() - 1)
                               : std::string_view(dataDir));
    out.Put("\n");
    return 0;
}

// Loads links file `requested` (default: the first of the list) as the program does at start-up,
// without the fallback that would write. Gives the name loaded, or nothing when its files are
// missing.
std::optional<std::string> Load(Workspace& ws, const std::optional<std::string>& requested) {
    ws.files = ReadFileList(ws.programDir);
    const std::string name = requested.value_or(ws.files.CurrentName());
    if (!LinksFileExists(ws.programDir, name)) {
        PrintError(MissingDataFilesMessage);
        return std::nullopt;
    }
    ws.fontFaces = InstalledFontFaces();
    CliPrompts prompts;
    LoadLinksFile(ws, prompts, name);
    return name;
}

// generate's --layout: the layout of this run; the stored setting is left as it is.
std::optional<PageLayout> LayoutOption(const QString& value) {
    if (value.compare("single", Qt::CaseInsensitive) == 0)
        return PageLayout::Single;
    if (value.compare("frames", Qt::CaseInsensitive) == 0)
        return PageLayout::Frames;
    return std::nullopt;
}

int Generate(Workspace& ws, const std::optional<std::string>& requested, bool separateWindow,
             std::optional<PageLayout> layout) {
    const auto name = Load(ws, requested);
    if (!name)
        return 1;
    // Only the pages are written: the settings in memory are never saved.
    if (layout)
        ws.document.Settings().Layout = *layout;
    CliPrompts prompts;
    prompts.answering = true;
    prompts.separateWindow = separateWindow ? Prompts::Answer::Yes : Prompts::Answer::No;
    GeneratePages(ws.programDir, ws.document.Tree(), ws.document.Settings(), *name, prompts,
                  CharsetForTexts(ws.document));
    PrintLines(prompts.notices);
    return 0;
}

int Import(Workspace& ws, const std::string& name, const std::string& file, bool overwrite) {
    ws.files = ReadFileList(ws.programDir);
    // A new links file takes the page settings a settings file without them gives.
    ws.fontFaces = InstalledFontFaces();
    ReadPageSettings(ProfileFile(), ws.document.Settings(), ws.fontFaces);
    CliPrompts prompts;
    prompts.answering = true;
    prompts.overwrite = overwrite ? Prompts::Answer::Yes : Prompts::Answer::No;
    if (!ImportBookmarks(ws, prompts, name, file)) {
        PrintError(prompts.notices.empty()
                       ? std::string("Name Has Already Been Used - give --overwrite to replace it")
                       : prompts.notices.back());
        return 1;
    }
    PrintLines(prompts.notices);
    return 0;
}

int Export(Workspace& ws, const std::string& name, const std::string& file) {
    if (!Load(ws, name))
        return 1;
    ExportBookmarks(ws, file);
    return 0;
}

// One node as show prints it: index, level, kind code and text, TAB-separated.
void PutNodeLine(Output& out, int index, int level, const LinkNode* node) {
    out.Put(std::to_string(index) + "\t" + std::to_string(level) + "\t" +
            std::to_string(KindCode(node->Kind())) + "\t");
    out.PutText(node->Text());
    out.Put("\n");
}

int Show(Workspace& ws, const std::optional<std::string>& requested) {
    if (!Load(ws, requested))
        return 1;

    // Texts in the links file's own bytes.
    Output out(ws.document.Charset());
    int index = 0;
    ws.document.Tree().ForEachInPreOrder(
        [&](const LinkNode* n, int depth) { PutNodeLine(out, index++, depth, n); });
    out.Put("\n");
    ForEachField(ws.document.Settings(), [&](const FieldInfo& info, const auto& field) {
        out.Put(info.section);
        out.Put(".");
        out.Put(info.key);
        out.Put("=");
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            out.PutText(field);
        else
            out.Put(std::to_string(field));
        out.Put("\n");
    });
    return 0;
}

// The nodes whose text holds `text`, letter case ignored, as show prints them, in tree order.
int Find(Workspace& ws, const std::string& name, const std::string& text) {
    if (!Load(ws, name))
        return 1;
    Output out(ws.document.Charset());
    TextMatcher matcher(text);
    int index = 0;
    ws.document.Tree().ForEachInPreOrder([&](const LinkNode* n, int depth) {
        if (matcher.Matches(n))
            PutNodeLine(out, index, depth, n);
        ++index;
    });
    return 0;
}

// The links whose address appears more than once, a group of the same address after another,
// with an empty line between groups.
int Duplicates(Workspace& ws, const std::string& name) {
    if (!Load(ws, name))
        return 1;
    Output out(ws.document.Charset());
    bool first = true;
    for (const auto& group : DuplicateAddresses(ws.document.Tree())) {
        if (!std::exchange(first, false))
            out.Put("\n");
        for (const ShownNode& link : group)
            PutNodeLine(out, ws.document.Tree().AbsoluteIndex(link.node), link.level, link.node);
    }
    return 0;
}

// Checks the web addresses of links file `requested` and prints one line per distinct address,
// in the order they first appear, each as soon as it and those before it are known:
// RESULT, STATUS, ADDRESS, DETAIL, TAB-separated. 0 when every address is ok or redirected, 2
// when any is not.
int Check(Workspace& ws, const std::optional<std::string>& requested, const CheckOptions& options) {
    if (!Load(ws, requested))
        return 1;
    const std::vector<std::string> addresses = CheckableAddresses(ws.document.Tree());
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(addresses.size()));
    for (const std::string& address : addresses)
        texts << FromProgramText(address);

    Output out(ws.document.Charset());
    std::vector<std::optional<CheckResult>> results(addresses.size());
    std::size_t printed = 0;
    bool problems = false;
    LinkChecker checker;
    checker.setOptions(options);
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::checked, [&](int index, const CheckResult& result) {
        results[static_cast<std::size_t>(index)] = result;
        for (; printed < results.size() && results[printed]; ++printed) {
            const CheckResult& r = *results[printed];
            problems = problems || IsProblem(r.outcome);
            out.Put(OutcomeName(r.outcome));
            out.Put("\t" + std::to_string(r.status) + "\t");
            out.PutText(addresses[printed]);
            out.Put("\t");
            out.PutText(OneLine(ToProgramText(r.Detail())));
            out.Put("\n");
        }
        out.Flush();
    });
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.Start(texts);
    if (checker.IsRunning())
        loop.exec();
    return problems ? 2 : 0;
}

// Qt reads the command line as text, and a path whose bytes are not text comes out of it
// changed. A path argument is therefore taken back in the bytes it was given in: the one raw
// argument (or the value of a raw "--option=value") that reads as the same text.
class RawArguments {
public:
    RawArguments(int argc, char* argv[]) {
        for (int i = 1; i < argc; ++i) {
            const std::string raw = argv[i];
            raws_.push_back(raw);
            if (const auto equals = raw.find('='); raw.starts_with("--") && equals != raw.npos)
                raws_.push_back(raw.substr(equals + 1));
        }
    }

    // The bytes of the argument that reads as `value`. Refused when several arguments with
    // different bytes read as that text: which one was meant cannot be told.
    std::string PathBytes(const QString& value) const {
        std::optional<std::string> found;
        for (const std::string& raw : raws_) {
            if (QString::fromLocal8Bit(raw) != value)
                continue;
            if (found && *found != raw)
                throw Error("Cannot use the path " + raw +
                            " - Another Argument Reads the Same; Rename One of Them");
            found = raw;
        }
        return found ? *found : QFile::encodeName(value).toStdString();
    }

private:
    std::vector<std::string> raws_;
};

// Qt's own diagnostics (about the runtime folder, fonts, ...) would mix with the command's
// messages on stderr, which scripts read.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        PrintError(message.toLocal8Bit().toStdString());
}

// What each command is, for the message of a failure that is not one of the program's own.
std::string_view Doing(const QString& command) {
    if (command == "list")
        return "List the Links Files";
    if (command == "show")
        return "Show the Links File";
    if (command == "generate")
        return "Generate the Pages";
    if (command == "import")
        return "Import the Bookmarks";
    if (command == "export")
        return "Export the Bookmarks";
    if (command == "check")
        return "Check the Links";
    if (command == "where")
        return "Find the Folder of the Links Files";
    if (command == "find")
        return "Find in the Links File";
    if (command == "duplicates")
        return "Find Duplicate Addresses";
    return "Carry Out the Command";
}

int Run(int argc, char* argv[]);

} // namespace

int main(int argc, char* argv[]) {
    // No exception leaves the program: whatever a command throws ends it with its message.
    try {
        return Run(argc, argv);
    } catch (...) {
        PrintError(FailureMessage("Carry Out the Command"));
        return 1;
    }
}

namespace {

int Run(int argc, char* argv[]) {
    const RawArguments raw(argc, argv);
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
        "               the page settings as Section.Key=value\n"
        "  generate [NAME] [--separate-window] [--layout single|frames]\n"
        "               write the web pages of links file NAME (default: the first of the list)\n"
        "               into \"BookMark Files\" and \"Frame Files\", in the layout its settings\n"
        "               give or the one --layout names (the setting stays); with\n"
        "               --separate-window the links open in one separate browser window\n"
        "  import NAME FILE [--overwrite]\n"
        "               make links file NAME from the browser bookmarks file FILE; with\n"
        "               --overwrite a listed links file of that name is replaced\n"
        "  export NAME FILE\n"
        "               write links file NAME as a browser bookmarks file FILE\n"
        "  find NAME TEXT\n"
        "               print the nodes of links file NAME whose text holds TEXT, letter case\n"
        "               ignored, as show prints them\n"
        "  duplicates NAME\n"
        "               print the links of links file NAME whose address appears more than\n"
        "               once, as show prints them, an empty line between addresses\n"
        "  check [NAME] [--timeout SECONDS] [--jobs N]\n"
        "               check the web addresses of links file NAME: one line per address,\n"
        "               RESULT STATUS ADDRESS DETAIL (TAB-separated), RESULT one of ok,\n"
        "               redirected, broken, unreachable, timeout; exit status 2 when any is\n"
        "               broken, unreachable or timed out\n"
        "  where        print the folder that holds the links files and the pages");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption programDirOption(
        "program-dir", "Use DIR as the program directory instead of the folder of quillory-cli.",
        "DIR");
    parser.addOption(programDirOption);
    const QCommandLineOption separateWindowOption(
        "separate-window", "generate: links open in one separate browser window.");
    parser.addOption(separateWindowOption);
    const QCommandLineOption layoutOption(
        "layout",
        "generate: write the single page (single) or the frames site (frames) this time, "
        "whatever the links file's setting.",
        "single|frames");
    parser.addOption(layoutOption);
    const QCommandLineOption overwriteOption(
        "overwrite", "import: replace a listed links file of the same name.");
    parser.addOption(overwriteOption);
    const QCommandLineOption timeoutOption(
        "timeout", "check: give each address SECONDS to answer (default 10).", "SECONDS", "10");
    parser.addOption(timeoutOption);
    const QCommandLineOption jobsOption(
        "jobs", "check: at most N requests at once (default 8; at most 2 to one host).", "N", "8");
    parser.addOption(jobsOption);
    parser.addPositionalArgument(
        "command", "list, show, generate, import, export, find, duplicates, check or where");
    parser.addPositionalArgument("name", "The links file.", "[NAME]");
    parser.addPositionalArgument("file", "The bookmarks file (import and export), the text (find).",
                                 "[FILE|TEXT]");
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);

    Workspace ws;
    try {
        std::string installDir = parser.isSet(programDirOption)
                                     ? raw.PathBytes(parser.value(programDirOption))
                                     : ExecutableFolder();
        if (installDir.empty() || installDir.back() != '/')
            installDir += '/';
        ws.programDir = PrepareDataFolder(installDir, Environment::OfProcess());

        if (command == "where" && args.size() == 1)
            return Where(ws.programDir);
        if (command == "list" && args.size() == 1)
            return List(ws.programDir);
        std::optional<std::string> name;
        if (args.size() == 2)
            name = ToWindows1252(args[1]); // names are listed in Windows-1252
        if (command == "show" && args.size() <= 2)
            return Show(ws, name);
        const std::optional<PageLayout> layout =
            parser.isSet(layoutOption) ? LayoutOption(parser.value(layoutOption)) : std::nullopt;
        if (command == "generate" && args.size() <= 2) {
            if (parser.isSet(layoutOption) && !layout) {
                PrintError("Unknown layout " + ToProgramText(parser.value(layoutOption)) +
                           " - use --layout single or --layout frames");
                return 2;
            }
            return Generate(ws, name, parser.isSet(separateWindowOption), layout);
        }
        if (command == "duplicates" && args.size() == 2)
            return Duplicates(ws, *name);
        if (command == "find" && args.size() == 3)
            // The text is sought as the tree holds its texts: UTF-8.
            return Find(ws, ToWindows1252(args[1]), args[2].toUtf8().toStdString());
        if (command == "check" && args.size() <= 2) {
            bool timeoutOk = false, jobsOk = false;
            const double seconds = parser.value(timeoutOption).toDouble(&timeoutOk);
            const int jobs = parser.value(jobsOption).toInt(&jobsOk);
            if (!timeoutOk || !(seconds > 0) || seconds > 86400) {
                PrintError("The timeout must be a number of seconds above 0");
                return 1;
            }
            if (!jobsOk || jobs < 1 || jobs > 64) {
                PrintError("The number of jobs must be a whole number from 1 to 64");
                return 1;
            }
            CheckOptions options;
            options.timeoutMs = std::max(1, static_cast<int>(seconds * 1000));
            options.maxInFlight = jobs;
            options.maxPerHost = std::min(options.maxPerHost, jobs);
            return Check(ws, name, options);
        }
        if ((command == "import" || command == "export") && args.size() == 3) {
            const std::string linksFile = ToWindows1252(args[1]);
            const std::string bookmarks = raw.PathBytes(args[2]);
            if (command == "import")
                return Import(ws, linksFile, bookmarks, parser.isSet(overwriteOption));
            return Export(ws, linksFile, bookmarks);
        }
    } catch (...) {
        PrintError(FailureMessage(Doing(command)));
        return 1;
    }
    PrintError("Usage: quillory-cli [--program-dir DIR] list | show [NAME] | "
               "generate [NAME] [--separate-window] [--layout single|frames] | "
               "import NAME FILE [--overwrite] | export NAME FILE | find NAME TEXT | "
               "duplicates NAME | check [NAME] [--timeout SECONDS] [--jobs N] | where");
    return 2;
}

} // namespace
