/*
 * Turns command-line values into a loaded links file, a node, a layout or a path, and carries
 * results and messages to stdout and stderr. A command calls Load first, which fills the
 * Workspace; NodeAtIndex and SaveUnlessChanged then work on that loaded document. Text put into an
 * Output collects in its buffer until the buffer grows large, Flush is called or the Output is
 * destroyed. Bad values are reported through PrintError with a false, null or empty result, while
 * unanswerable questions and ambiguous paths throw.
 */
#include "Support.h"

#include "document/FileCommands.h"
#include "document/LinksFile.h"
#include "format/FileList.h"
#include "model/Error.h"
#include "model/TextRules.h"
#include "qt/Charset.h"
#include "qt/FontFaces.h"

#include <QFile>

#include <cstdio>

namespace quillory::cli {

void PrintError(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

void Output::Put(std::string_view bytes) {
    buffer_.append(bytes);
    FlushWhenFull();
}

void Output::PutText(std::string_view text) {
    const std::string_view bytes = *BytesInCharset(text, charset_, encoded_, true);
    const std::size_t start = buffer_.size();
    // Blanking works on the copy in buffer_, from start on, so what earlier calls put there, TABs
    // and line breaks included, is left alone.
    buffer_.append(bytes);
    // The same bytes in either character set.
    BlankControlBytes(buffer_.data() + start, bytes.size());
    FlushWhenFull();
}

void Output::FlushWhenFull() {
    // Tested after the append: exactly 65,536 bytes stay in the buffer, one more sends all of it
    // out.
    if (buffer_.size() > (1u << 16))
        Flush();
}

void Output::Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
    // Into a pipe too: what was flushed is there for the reader now, not when the buffer fills.
    std::fflush(stdout);
}

void PutNodeLine(Output& out, int index, int level, const LinkNode* node, bool hidden) {
    out.Put(std::to_string(index) + "\t" + std::to_string(level) + "\t" +
            std::to_string(KindCode(node->Kind())) + "\t");
    out.PutText(node->Text());
    out.Put(hidden ? "\thidden\n" : "\n");
}

void CliPrompts::Message(const std::string& text) {
    if (answering)
        notices.push_back(text);
    else if (text == MissingDataFilesMessage)
        throw Error(text);
    else
        PrintError(text); // a notice about what was read; the command goes on
}

Prompts::Answer CliPrompts::Confirm(const std::string& question) {
    // Only the name-used question has a prepared answer; another one throws with its own text as
    // the message.
    if (answering && question == NameUsedQuestion)
        return overwrite;
    throw Error(question);
}

Prompts::Answer CliPrompts::ConfirmWithHelp(const std::string& question, int) {
    if (!answering)
        throw Error(question);
    return separateWindow;
}

std::string CliPrompts::AskText(const std::string&, const std::string& prompt, const std::string&) {
    throw Error(prompt);
}

bool LayoutOption(const QCommandLineParser& parser, std::optional<PageLayout>& layout) {
    layout.reset();
    if (!parser.isSet("layout"))
        return true;
    const QString value = parser.value("layout");
    if (value.compare("single", Qt::CaseInsensitive) == 0)
        layout = PageLayout::Single;
    else if (value.compare("frames", Qt::CaseInsensitive) == 0)
        layout = PageLayout::Frames;
    else
        PrintError("Unknown layout " + ToProgramText(value) +
                   " - use --layout single or --layout frames");
    // An unknown name leaves layout empty, which makes this false; an option not given has already
    // returned true above.
    return layout.has_value();
}

std::optional<std::string> Load(Workspace& ws, const std::optional<std::string>& requested) {
    // The list is read first because the default name comes from it.
    ws.files = ReadFileList(ws.programDir);
    const std::string name = requested.value_or(ws.files.CurrentName());
    if (!LinksFileExists(ws.programDir, name)) {
        PrintError(MissingDataFilesMessage);
        return std::nullopt;
    }
    ws.fontFaces = InstalledFontFaces();
    // answering stays false here, so a question asked while loading throws instead of being
    // answered.
    CliPrompts prompts;
    LoadLinksFile(ws, prompts, name);
    return name;
}

LinkNode* NodeAtIndex(const LinkTree& tree, const QString& given) {
    bool number = false;
    // toInt clears number for text that is no integer and for one too large for int. With 5 nodes,
    // 0 to 4 are taken.
    const int index = given.toInt(&number);
    if (!number || index < 0 || index >= tree.NodeCount()) {
        // The tree's own message, with what would have been taken.
        PrintError("Invalid index - give a number from 0 to " +
                   std::to_string(tree.NodeCount() - 1) + ", as show numbers the nodes");
        return nullptr;
    }
    return tree.NodeAt(index);
}

bool SaveUnlessChanged(Workspace& ws, const std::string& name, std::string_view since) {
    // OnDisk() must hold a value here, so the document has to be loaded first.
    if (SaveLinksFile(ws, name, &*ws.document.OnDisk()))
        return true;
    PrintError("Links File " + QuoteInMessage(name) + " was Changed by Another Program " +
               std::string(since) + " - Nothing Saved");
    return false;
}

RawArguments::RawArguments(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string raw = argv[i];
        raws_.push_back(raw);
        // Split at the first equals sign: "--program-dir=/a=b" is kept whole and also as "/a=b".
        if (const auto equals = raw.find('='); raw.starts_with("--") && equals != raw.npos)
            raws_.push_back(raw.substr(equals + 1));
    }
}

std::string RawArguments::PathBytes(const QString& value) const {
    std::optional<std::string> found;
    for (const std::string& raw : raws_) {
        if (QString::fromLocal8Bit(raw) != value)
            continue;
        // The same bytes given twice are no conflict.
        if (found && *found != raw)
            throw Error("Cannot use the path " + raw +
                        " - Another Argument Reads the Same; Rename One of Them");
        found = raw;
    }
    // Without a matching argument, the text is encoded as Qt encodes file names.
    return found ? *found : QFile::encodeName(value).toStdString();
}

} // namespace quillory::cli
