#pragma once

// The commands of quillory-cli. The table in Commands.cpp lists them, one entry each; the help,
// the usage line and the check of how many arguments a command is given are all made from it.
// A command lives in an entry there and in a file of its own, NameCommand.cpp.

#include "Support.h"

#include "document/Workspace.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::cli {

// What a command is given to run on.
struct Invocation {
    const QCommandLineParser& parser; // for the command's options
    const RawArguments& raw;          // for path arguments in their bytes
    QStringList arguments;            // the positional arguments after the command's name
    Workspace& ws;                    // with the program directory prepared

    // The links-file name given as the first argument, in Windows-1252 as names are listed;
    // nothing when none was given.
    std::optional<std::string> LinksFileName() const;
};

// A positional argument of a command.
struct Argument {
    QString name;          // as the usage shows it: NAME
    QString description;   // for the help's list of arguments: "the links file"
    bool optional = false; // may be left out: the usage shows [NAME]
    bool text = false;     // free text, taken as given even when it starts with "-"
};

struct Command {
    QString name;
    // Its positional arguments in order; the optional ones come last.
    std::vector<Argument> arguments = {};
    // Its own options. Every option is accepted with every command; the help names the command
    // an option is for before its description.
    std::vector<QCommandLineOption> options = {};
    // What it does, for the help: lines already broken, '\n' between them.
    QString help;
    // What it does, for the message of a failure that is not one of the program's own: "Unable
    // to Show the Links File".
    std::string_view doing;
    // Runs it; gives the exit code.
    int (*run)(Invocation&);

    // Whether it takes `count` positional arguments.
    bool Takes(qsizetype count) const;
};

// Every command, in the order the help and the usage list them.
const std::vector<Command>& Commands();
// The command of that name, or nothing.
const Command* FindCommand(const QString& name);

// "Commands:" and each command's usage with its help, for the program's description.
QString CommandsHelp();
// Adds each command's options and the positional arguments to the parser.
void AddCommandLine(QCommandLineParser& parser);
// The command line (the program's name first) as the parser is to read it: an argument given
// where the command takes a text is never an option, whatever it starts with. Such a text that
// starts with "-" goes behind a "--" (one given already is kept), with every positional argument
// after it, so that the parser takes them as they are; the rest stays as given.
// programOptions: the program's own options beside the commands'.
QStringList TextsAsGiven(const QStringList& arguments,
                         const std::vector<QCommandLineOption>& programOptions);
// The one-line usage printed when no command takes the arguments given, every command in it.
std::string Usage(const QCommandLineOption& programDir);

// The commands, each in the file of its name: ListCommand.cpp, ...
int List(Invocation& call);
int Show(Invocation& call);
int Generate(Invocation& call);
int Import(Invocation& call);
int Publish(Invocation& call);
int Export(Invocation& call);
int Browsers(Invocation& call);
int Find(Invocation& call);
int Duplicates(Invocation& call);
int Add(Invocation& call);
int Remove(Invocation& call);
int Hide(Invocation& call);
int Unhide(Invocation& call);
int Rename(Invocation& call);
int Set(Invocation& call);
int Check(Invocation& call);
int Report(Invocation& call);
int Where(Invocation& call);

} // namespace quillory::cli
