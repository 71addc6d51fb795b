// The table of quillory-cli's commands, and the help, the usage and the check of the arguments
// made from it.

#include "Commands.h"

#include "qt/Charset.h"

#include <algorithm>

namespace quillory::cli {

namespace {

// The positional arguments the commands take.
const Argument LinksFile{"NAME", "the links file"};
const Argument BookmarksFile{"FILE", "the bookmarks file"};
const Argument SiteFolder{"DIR", "the site's folder"};
// The text flag is what TextsAsGiven looks at: a value at this place that starts with a dash goes
// behind "--", so "find NAME -x" looks for "-x" instead of having it read as an option.
const Argument Text{.name = "TEXT", .description = "the text", .text = true};
const Argument Category{"CATEGORY", "the category's name"};
const Argument Address{"ADDRESS", "the link's address"};
// An index as show prints it; "-1" is taken as an index, to be refused as one.
const Argument Index{.name = "INDEX", .description = "the node's index", .text = true};
// It shares the name TEXT with the argument of find, and ArgumentsAt tells arguments apart by name
// alone. The two stand at different places (find's second, rename's third), so each keeps its own
// description in the help.
const Argument NewText{.name = "TEXT", .description = "the new text", .text = true};
const Argument Setting{"SETTING", "the setting, as Section.Key"};
// A value may start with "-" (a size step, "-2").
const Argument Value{.name = "VALUE", .description = "the new value", .text = true};

// Works on its own copy, so the shared constant stays required elsewhere: LinksFile is optional
// for show but required for publish.
Argument Optional(Argument argument) {
    argument.optional = true;
    return argument;
}

} // namespace

// The table is built at the first call and lives until the program ends, so pointers into it, as
// FindCommand gives them, stay valid. It copies the constants above, so it must not be called
// while other files' globals are still being made. An option name may appear under one command
// only, because AddCommandLine puts all options into one parser, which refuses a name it already
// has; publish therefore relies on the --layout listed under generate.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {.name = "list",
         .help = "print the links-file names, one per line, in the program's order",
         .doing = "List the Links Files",
         .run = List},
        {.name = "show",
         .arguments = {Optional(LinksFile)},
         .help = "print links file NAME (default: the first of the list): one line per\n"
                 "node (index, level, kind, text, TAB-separated; a fifth field \"hidden\"\n"
                 "for an entry kept off the page), an empty line, then the page\n"
                 "settings as Section.Key=value",
         .doing = "Show the Links File",
         .run = Show},
        {.name = "generate",
         .arguments = {Optional(LinksFile)},
         .options = {QCommandLineOption("separate-window",
                                        "links open in one separate browser window."),
                     QCommandLineOption("layout",
                                        "write the single page (single) or the frames site "
                                        "(frames) this time, whatever the links file's setting.",
                                        "single|frames")},
         .help = "write the web pages of links file NAME (default: the first of the list)\n"
                 "into \"BookMark Files\" and \"Frame Files\", in the layout its settings\n"
                 "give or the one --layout names (the setting stays); with\n"
                 "--separate-window the links open in one separate browser window",
         .doing = "Generate the Pages",
         .run = Generate},
        {.name = "publish",
         .arguments = {LinksFile, SiteFolder},
         .options = {QCommandLineOption("icon",
                                        "the site's icon: an .ico or .png file (default: the "
                                        "program's icon).",
                                        "FILE")},
         .help = "write the site of links file NAME into folder DIR, made when missing:\n"
                 "index.html, the frame pages beside it in the frames layout, the images\n"
                 "the pages show under images/ and favicon.ico; only the files that changed\n"
                 "are written, files it wrote before and makes no more are removed, other\n"
                 "files are left alone; --separate-window and --layout as for generate",
         .doing = "Publish the Site",
         .run = Publish},
        {.name = "import",
         .arguments = {LinksFile, Optional(BookmarksFile)},
         .options = {QCommandLineOption("browser",
                                        "import from the bookmarks of a browser on this "
                                        "machine (firefox, chromium, chrome, brave, vivaldi, "
                                        "edge), its default profile or the one after the ':'.",
                                        "BROWSER[:PROFILE]"),
                     QCommandLineOption("overwrite",
                                        "replace a listed links file of the same name."),
                     QCommandLineOption("into", "add to the existing links file NAME."),
                     QCommandLineOption("duplicates",
                                        "links whose address the links file holds already: "
                                        "left out (skip, the default) or added (add).",
                                        "skip|add"),
                     QCommandLineOption("dry-run",
                                        "print what the import would do and change nothing.")},
         .help = "make links file NAME from the bookmarks file FILE (a browser's HTML\n"
                 "export, XBEL, a Markdown list, Chromium's Bookmarks, Firefox's\n"
                 "places.sqlite or its .json/.jsonlz4 backup, or an address book of\n"
                 "vCards (.vcf) whose e-mail addresses become persons, told by its\n"
                 "content) or\n"
                 "from a browser's profile (--browser firefox, --browser\n"
                 "chrome:\"Profile 2\") and print what it made; with --overwrite a listed links "
                 "file of that name is\n"
                 "replaced; with --into the bookmarks are added to links file NAME\n"
                 "(categories of the same name take the new links; links it holds\n"
                 "already are left out, or added with --duplicates add) and it is\n"
                 "saved, unless another program changed it meanwhile; --dry-run\n"
                 "prints the same report and changes nothing",
         .doing = "Import the Bookmarks",
         .run = Import},
        {.name = "export",
         .arguments = {LinksFile, BookmarksFile},
         .options = {QCommandLineOption("format",
                                        "write the browsers' HTML bookmarks file (html), an XBEL "
                                        "file (xbel), a Markdown list (markdown) or the address "
                                        "book as vCards (vcard), whatever FILE's extension.",
                                        "html|xbel|markdown|vcard")},
         .help = "write links file NAME as a bookmarks file FILE: an XBEL file when FILE\n"
                 "ends in .xbel, a Markdown list for .md or .markdown, the address book\n"
                 "as vCard 4.0 for .vcf, otherwise the browsers' HTML bookmarks file;\n"
                 "--format names the format instead",
         .doing = "Export the Bookmarks",
         .run = Export},
        {.name = "browsers",
         .help = "print the browsers' profiles found in the home folder, one per line:\n"
                 "BROWSER PROFILE BOOKMARKS PATH (TAB-separated); BROWSER one of\n"
                 "firefox, chromium, chrome, brave, vivaldi, edge, BOOKMARKS how many\n"
                 "bookmarks the profile holds, PATH the file they are read from;\n"
                 "profiles passed over and damaged files are told on stderr",
         .doing = "Find the Browsers' Bookmarks",
         .run = Browsers},
        {.name = "find",
         .arguments = {LinksFile, Text},
         .help = "print the nodes of links file NAME whose text holds TEXT, letter case\n"
                 "ignored, as show prints them; TEXT is taken as given, also when it\n"
                 "starts with -",
         .doing = "Find in the Links File",
         .run = Find},
        {.name = "duplicates",
         .arguments = {LinksFile},
         .help = "print the links of links file NAME whose address appears more than\n"
                 "once, as show prints them, an empty line between addresses",
         .doing = "Find Duplicate Addresses",
         .run = Duplicates},
        {.name = "add",
         .arguments = {LinksFile, Category, Address},
         .options = {QCommandLineOption("title", "the new link's title (default: its address).",
                                        "T"),
                     QCommandLineOption("description",
                                        "the new link's description (default: No Desc).", "D"),
                     QCommandLineOption("fetch", "take the title and the description not given "
                                                 "from the page at ADDRESS.")},
         .help = "add a link with address ADDRESS at the end of category CATEGORY of\n"
                 "links file NAME (letter case aside; a new category after the others\n"
                 "when there is none), as Add Link does, save the links file unless\n"
                 "another program changed it meanwhile, and print the link's index as\n"
                 "show numbers it; an address that would run a script is refused; with\n"
                 "--fetch the page's title and description fill in those not given",
         .doing = "Add the Link",
         .run = Add},
        {.name = "remove",
         .arguments = {LinksFile, Index},
         .help = "delete the entry at INDEX (as show numbers it) of links file NAME with\n"
                 "everything beneath it, as Delete Item does, and save the links file\n"
                 "unless another program changed it meanwhile; About, the Address Book,\n"
                 "addresses and descriptions are not deleted",
         .doing = "Delete the Entry",
         .run = Remove},
        {.name = "hide",
         .arguments = {LinksFile, Index},
         .help = "keep the entry at INDEX (as show numbers it) of links file NAME, a\n"
                 "category, a link or a person, off the pages with everything beneath\n"
                 "it, as Show on Page does, and save the links file unless another\n"
                 "program changed it meanwhile",
         .doing = "Keep the Entry Off the Page",
         .run = Hide},
        {.name = "unhide",
         .arguments = {LinksFile, Index},
         .help = "put the entry at INDEX of links file NAME back on the pages, and save\n"
                 "the links file unless another program changed it meanwhile",
         .doing = "Put the Entry Back on the Page",
         .run = Unhide},
        {.name = "rename",
         .arguments = {LinksFile, Index, NewText},
         .help = "give the entry at INDEX (as show numbers it) of links file NAME the\n"
                 "text TEXT, as a rename in the tree does (blanks at the ends removed;\n"
                 "an empty text keeps the old one, a description becomes No Desc), and\n"
                 "save the links file unless another program changed it meanwhile;\n"
                 "About and the Address Book cannot be renamed",
         .doing = "Rename the Entry",
         .run = Rename},
        {.name = "set",
         .arguments = {LinksFile, Setting, Value},
         .help = "give page setting SETTING of links file NAME, named as show prints it\n"
                 "(CatFrame.Width, Page.Email), the value VALUE as Page Setup would:\n"
                 "a text as it is, a font face installed here, a choice by its text or\n"
                 "its number, a colour as #RRGGBB, Page.Layout Frames or Single,\n"
                 "Page.Email Links, Script or None; and save the links file unless\n"
                 "another program changed it meanwhile",
         .doing = "Change the Setting",
         .run = Set},
        {.name = "check",
         .arguments = {Optional(LinksFile)},
         .options = {QCommandLineOption("timeout",
                                        "give each address SECONDS to answer (default 10).",
                                        "SECONDS", "10"),
                     QCommandLineOption("jobs",
                                        "at most N requests at once (default 8; at most 2 to "
                                        "one host).",
                                        "N", "8"),
                     QCommandLineOption("problems",
                                        "check again only the addresses whose remembered "
                                        "result is broken, unreachable, timeout or blocked."),
                     QCommandLineOption("use-new-addresses",
                                        "then give the moved links their new address and save "
                                        "the links file: the trivial moves (trivial) or every "
                                        "redirect (all).",
                                        "trivial|all")},
         .help = "check the web addresses of links file NAME: one line per address,\n"
                 "RESULT STATUS ADDRESS DETAIL [NOTE] (TAB-separated), RESULT one of\n"
                 "ok, redirected, broken, unreachable, timeout, blocked (the server\n"
                 "turns robots away); NOTE \"trivial\" for a move only in form (https,\n"
                 "www., a slash at the end), \"once\" for broken now but not at the\n"
                 "check before; exit status 2 when any is broken, unreachable or timed\n"
                 "out. The results are remembered in ~/.cache/quillory\n"
                 "($XDG_CACHE_HOME/quillory); with --problems only the addresses whose\n"
                 "last result was a problem or blocked are checked again; with\n"
                 "--use-new-addresses the links then take the new addresses of the\n"
                 "trivial moves (trivial) or of every redirect (all) and the links file\n"
                 "is saved, unless another program changed it meanwhile",
         .doing = "Check the Links",
         .run = Check},
        {.name = "report",
         .arguments = {Optional(LinksFile)},
         .help = "print what the pages of links file NAME (default: the first of the\n"
                 "list) will hold: the entries on them and kept off, the address book,\n"
                 "then the links still \"No Desc\", the links the last check found a\n"
                 "problem with, the missing images and the addresses used more than\n"
                 "once, each with its entries (INDEX<TAB>TEXT); exit status 1 when any\n"
                 "of these needs a look",
         .doing = "Report on the Page",
         .run = Report},
        {.name = "where",
         .help = "print the folder that holds the links files and the pages",
         .doing = "Find the Folder of the Links Files",
         .run = Where},
    };
    return commands;
}

namespace {

// The help's column for the commands' help texts: beside a usage that leaves two blanks before
// it, below one that does not.
constexpr qsizetype HelpColumn = 15;

// "a, b or c".
QString Listed(const QStringList& items, const QString& lastJoin) {
    // An empty list gives an empty text and a single item stands alone. The line below needs at
    // least one item, since it takes all but the last and then the last.
    if (items.size() < 2)
        return items.join("");
    return items.first(items.size() - 1).join(", ") + " " + lastJoin + " " + items.last();
}

// Shows the option's first name and, when it takes a value, the value's name: "[--layout
// single|frames]", but "[--fetch]" for one without a value.
QString UsageOf(const QCommandLineOption& option) {
    QString shown = "[--" + option.names().first();
    if (!option.valueName().isEmpty())
        shown += " " + option.valueName();
    return shown + "]";
}

// Puts the name first, then the arguments in the order they are typed, then the options. Optional
// arguments get brackets, so show gives "show [NAME]" and duplicates gives "duplicates NAME".
QString UsageOf(const Command& command) {
    QStringList parts{command.name};
    for (const Argument& argument : command.arguments)
        parts << (argument.optional ? "[" + argument.name + "]" : argument.name);
    for (const QCommandLineOption& option : command.options)
        parts << UsageOf(option);
    return parts.join(' ');
}

// An argument found at one place after the command's name, with the commands that take it there.
struct ArgumentTaken {
    // A copy from the first command in the table that has an argument of this name here; its
    // description and its optional flag stand for the later commands too.
    Argument argument;
    QStringList commands;
};

// The arguments the commands take at that place (0: the first after the name), in the order of
// the table.
std::vector<ArgumentTaken> ArgumentsAt(std::size_t place) {
    // Stays empty once the place is past the longest argument list, which is how AddCommandLine
    // knows where to stop. At place 0 it holds NAME alone, at place 2 ADDRESS, TEXT and VALUE, and
    // at place 3 nothing.
    std::vector<ArgumentTaken> found;
    for (const Command& command : Commands()) {
        // Commands with fewer arguments have nothing at this place; list, browsers and where are
        // passed over even at place 0.
        if (place >= command.arguments.size())
            continue;
        const Argument& argument = command.arguments[place];
        // Only the names are compared, so the required and the optional form of NAME become one
        // entry, and import and export share the one for FILE.
        const auto same = std::ranges::find_if(found, [&](const ArgumentTaken& taken) {
            return taken.argument.name == argument.name;
        });
        if (same != found.end())
            same->commands << command.name;
        else
            found.push_back({argument, {command.name}});
    }
    return found;
}

} // namespace

// The count leaves out the command's own name. With one required and one optional argument, import
// takes 1 or 2. Only the number is checked, not which argument is missing, so optional arguments
// have to stand last in the table.
bool Command::Takes(qsizetype count) const {
    const auto required = std::ranges::count_if(
        arguments, [](const Argument& argument) { return !argument.optional; });
    return count >= required && count <= static_cast<qsizetype>(arguments.size());
}

// Works for each command that has arguments because the table puts NAME first in all of them.
// Nothing is given when NAME was left out, which commands with an optional NAME must handle. Add
// uses the result without a test, so its argument count must have passed Takes before it runs.
std::optional<std::string> Invocation::LinksFileName() const {
    if (arguments.isEmpty())
        return std::nullopt;
    // The name is turned into Windows-1252 here, unlike the category and address in Add, which go
    // through ToProgramText; the two kinds of text should not be mixed.
    return ToWindows1252(arguments.first());
}

// The name must match in full and in letter case. The pointer leads into the lasting table and is
// not to be freed; nullptr means that there is no such command.
const Command* FindCommand(const QString& name) {
    for (const Command& command : Commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

// Lays out each command as its usage and then its help, whose own line breaks are kept; each help
// line starts at HelpColumn.
QString CommandsHelp() {
    QStringList lines{"Commands:"};
    for (const Command& command : Commands()) {
        const QString usage = "  " + UsageOf(command);
        // A copy that may be used up below. Splitting gives at least one line even for an empty
        // help text, so taking the first is possible.
        QStringList help = command.help.split('\n');
        // "  show [NAME]" is 13 wide and with two blanks just reaches 15, so its help starts on
        // the same line. The usage of generate is longer and gets a line to itself, with all of
        // its help below.
        if (usage.size() + 2 <= HelpColumn)
            lines << usage.leftJustified(HelpColumn) + help.takeFirst();
        else
            lines << usage;
        // What is left is either the whole help or, when the first line was taken above, the rest
        // of it.
        for (const QString& line : help)
            lines << QString(HelpColumn, ' ') + line;
    }
    return lines.join('\n');
}

// Registers the options of all commands and the positional arguments in one parser. The parser
// therefore accepts an option of one command beside another, and it does not enforce the number of
// positional arguments; Takes is the check for that.
void AddCommandLine(QCommandLineParser& parser) {
    QStringList names;
    for (const Command& command : Commands()) {
        names << command.name;
        // Taken by value because the description is changed for the parser's help, while the table
        // must keep its own. The command's name goes in front, as in "add: the new link's title
        // (default: its address).", since the help shows the options of all commands in one list.
        for (QCommandLineOption option : command.options) {
            option.setDescription(command.name + ": " + option.description());
            parser.addOption(option);
        }
    }
    parser.addPositionalArgument("command", Listed(names, "or"));

    // One more for each place after the command's name, shown as the arguments found there
    // ([FILE|TEXT]) and described as what each is, with the commands it is for when they differ.
    for (std::size_t place = 0;; ++place) {
        // With the present table this runs for places 0, 1 and 2 and stops at 3. An argument added
        // to a command therefore appears in the help without a change here.
        const std::vector<ArgumentTaken> found = ArgumentsAt(place);
        if (found.empty())
            break;
        QStringList names, descriptions;
        for (const ArgumentTaken& taken : found) {
            names << taken.argument.name;
            // At place 0 the only entry gives "the links file" with no commands named. At place 1
            // several meet, so each names its own: "the site's folder (publish), the bookmarks
            // file (import and export)" and so on.
            descriptions << (found.size() == 1 ? taken.argument.description
                                               : taken.argument.description + " (" +
                                                     Listed(taken.commands, "and") + ")");
        }
        QString description = descriptions.join(", ") + ".";
        // There is a first character to change, because at least one entry was found and the full
        // stop was added.
        description[0] = description[0].toUpper();
        // The parser's name for the place is the first argument's in small letters, while the text
        // shown in the usage lists them all: "dir" and "[DIR|FILE|TEXT|CATEGORY|INDEX|SETTING]" at
        // place 1.
        parser.addPositionalArgument(names.first().toLower(), description,
                                     "[" + names.join('|') + "]");
    }
}

namespace {

// Whether the option `given` takes the argument after it as its value: a long option that has a
// value, given without "=".
bool TakesNextAsValue(const QString& given, const std::vector<QCommandLineOption>& programOptions) {
    // An argument such as "--layout=single" carries its value already, and one with a single dash
    // is not looked up, so in both cases the next argument is judged by itself.
    if (!given.startsWith("--") || given.contains('='))
        return false;
    const QString name = given.mid(2);
    // An empty value name marks an option without a value. The names are held without dashes,
    // which is why the two in front were cut off.
    const auto takes = [&](const QCommandLineOption& option) {
        return !option.valueName().isEmpty() && option.names().contains(name);
    };
    // The options of all commands are searched, not just those of the command given, because the
    // parser knows them all and would take the value wherever the option stands. An unknown option
    // takes nothing.
    return std::ranges::any_of(programOptions, takes) ||
           std::ranges::any_of(Commands(), [&](const Command& command) {
               return std::ranges::any_of(command.options, takes);
           });
}

} // namespace

// Rearranges the command line so that a dashed argument at a text place reaches the parser as
// text. "find Main -x" becomes "find Main -- -x", because the parser reads nothing behind "--" as
// an option. Options keep their places in front, and it must run before parsing, since the parser
// would take "-x" for an option.
QStringList TextsAsGiven(const QStringList& arguments,
                         const std::vector<QCommandLineOption>& programOptions) {
    // The program's own name is the first argument and goes over unjudged; the loop starts after
    // it.
    QStringList before = arguments.mid(0, 1), behind; // the arguments before "--" and behind it
    const Command* command = nullptr;
    // Once the command is known, this less one is the place of the next argument in the command's
    // list.
    std::size_t positionals = 0; // so far, the command's name the first
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString& given = arguments[i];
        // From a "--" that the user typed, everything is positional already and needs no judging;
        // it is added after the loop.
        if (given == "--")
            break;
        // A dash alone is no option.
        const bool dashed = given.startsWith('-') && given != "-";
        // Holds only when the command is known and its next argument is a text. Before the
        // command, after an unknown one, or once the command has all its arguments, a dashed
        // argument is an option again: in "find Main -x --fetch" the "-x" is text and "--fetch" is
        // not. The test for 1 or more keeps the unsigned subtraction from wrapping.
        const bool text = command && positionals >= 1 &&
                          positionals - 1 < command->arguments.size() &&
                          command->arguments[positionals - 1].text;
        if (dashed && !text) {
            before << given;
            // The value goes along with its option, so that in "--layout single generate" the word
            // "single" is not taken for the command's name.
            if (TakesNextAsValue(given, programOptions) && i + 1 < arguments.size())
                before << arguments[++i];
            continue;
        }
        // The first positional argument chooses the command, and each one counted moves on to the
        // next place. In "rename Main -1 new" the index goes behind "--" and "new" must follow it
        // there; left in front, it would be read as the index and "-1" as the text.
        if (positionals++ == 0)
            command = FindCommand(given);
        // Behind "--" once one has gone there, to keep their order.
        (dashed || !behind.isEmpty() ? behind : before) << given;
    }
    // No "--" was met and nothing had to move, so the command line is right as it came.
    if (i == arguments.size() && behind.isEmpty())
        return arguments;
    // Skips the user's own "--", because one is put back below. "rename Main -1 -- new" so becomes
    // "rename Main -- -1 new", with a single "--"; a second would reach the command as an
    // argument.
    if (i < arguments.size())
        behind << arguments.mid(i + 1);
    return before + QStringList{"--"} + behind;
}

// Gives one line with the usages of all commands in table order, parted by " | ". The program's
// folder option is handed in because it belongs to no command and so is not in the table.
std::string Usage(const QCommandLineOption& programDir) {
    QStringList usages;
    for (const Command& command : Commands())
        usages << UsageOf(command);
    return ("Usage: quillory-cli " + UsageOf(programDir) + " " + usages.join(" | ")).toStdString();
}

} // namespace quillory::cli
