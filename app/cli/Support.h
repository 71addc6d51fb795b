#pragma once

// What the commands of quillory-cli share: printing, loading a links file as the program does,
// the answers the command line gives to the program's questions, and path arguments in the
// bytes they were given in.

#include "document/Workspace.h"
#include "format/PageSettings.h"
#include "format/Windows1252.h"
#include "model/LinkTree.h"
#include "model/Prompts.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::cli {

// A message on stderr, on a line of its own.
void PrintError(std::string_view message);
// Lines on stdout.
void PrintLines(const std::vector<std::string>& lines);

// What a command prints on stdout, written out in large pieces.
class Output {
public:
    // The texts of a links file are written in its own character set.
    explicit Output(TextCharset charset = TextCharset::Utf8) : charset_(charset) {}
    ~Output() { Flush(); }
    void Put(std::string_view bytes);
    // A text of the links file, held in memory as UTF-8, in the file's own bytes, each control
    // byte in it (a TAB, a line break: possible in a hand-edited file) as a blank, so that the
    // text stays one column of its line.
    void PutText(std::string_view text);
    // Writes out what was put so far, through to the reader of stdout (a pipe or a file too).
    void Flush();

private:
    void FlushWhenFull();

    TextCharset charset_;
    std::string buffer_, encoded_;
};

// One node as show prints it: index, level, kind code and text, TAB-separated; with hidden, a
// fifth field "hidden".
void PutNodeLine(Output& out, int index, int level, const LinkNode* node, bool hidden = false);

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

    void Message(const std::string& text) override;
    Answer Confirm(const std::string& question) override;
    Answer ConfirmWithHelp(const std::string& question, int) override;
    std::string AskText(const std::string&, const std::string& prompt, const std::string&) override;
    void ShowHelp(int) override {}
};

// --layout: the layout of this run, nothing when it is not given; the stored setting is left as
// it is. False (the message printed) for a layout of another name.
bool LayoutOption(const QCommandLineParser& parser, std::optional<PageLayout>& layout);

// Loads links file `requested` (default: the first of the list) as the program does at start-up,
// without the fallback that would write. Gives the name loaded, or nothing when its files are
// missing.
std::optional<std::string> Load(Workspace& ws, const std::optional<std::string>& requested);

// The node at `given`, an index as show numbers the nodes (from 0, in pre-order), or nothing
// when it is not a number or no node has it (the message is printed).
LinkNode* NodeAtIndex(const LinkTree& tree, const QString& given);

// Saves links file `name`, loaded by Load and changed since, as Save does: atomically, under the
// lock of the links files, and only while its files are still as they were when it was loaded.
// False when another program changed them meanwhile: nothing is written, and the message says
// when ("Links File NAME was Changed by Another Program `since` - Nothing Saved").
bool SaveUnlessChanged(Workspace& ws, const std::string& name,
                       std::string_view since = "Since it was Read");

// Qt reads the command line as text, and a path whose bytes are not text comes out of it
// changed. A path argument is therefore taken back in the bytes it was given in: the one raw
// argument (or the value of a raw "--option=value") that reads as the same text.
class RawArguments {
public:
    RawArguments(int argc, char* argv[]);

    // The bytes of the argument that reads as `value`. Refused when several arguments with
    // different bytes read as that text: which one was meant cannot be told.
    std::string PathBytes(const QString& value) const;

private:
    std::vector<std::string> raws_;
};

} // namespace quillory::cli
