// quillory-cli add, remove and rename as a script runs them: the links file's bytes after each
// change, the refusals that leave it untouched, and a save refused when another program changed
// the links file after the command read it.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "model/TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Links file "Web", in Windows-1252 as the program writes it: indices as show numbers them.
//  0 About             6     https://claw.example/   12 Address Book
//  1 Tools             7     No Desc                 13   Ada
//  2   Hammer          8 Café                        14     ada@example.org
//  3     https://ham.. 9   Beans                     15     No Desc
//  4     Hits nails   10     https://beans.example/
//  5     Claw         11     No Desc
const std::string Head = "About\r\nTools\r\n"
                         "\tHammer\r\n\t\thttps://hammer.example/\r\n\t\tHits nails\r\n";
const std::string Claw = "\t\tClaw\r\n\t\t\thttps://claw.example/\r\n\t\t\tNo Desc\r\n";
const std::string Cafe = "Caf\xe9\r\n\tBeans\r\n\t\thttps://beans.example/\r\n\t\tNo Desc\r\n";
const std::string Book = "Address Book\r\n\tAda\r\n\t\tada@example.org\r\n\t\tNo Desc\r\n";
const std::string Tree = Head + Claw + Cafe + Book;
const std::string Kinds = "0 0 1 2 3 1 2 3 0 1 2 3 6 9 10 11";

// The settings file of a tree whose nodes have these kind codes (blank-separated).
std::string SettingsFile(const std::string& kinds = Kinds) {
    std::string ini = "[Images]\r\n";
    int index = 0;
    for (std::size_t at = 0; at < kinds.size();) {
        const std::size_t end = std::min(kinds.find(' ', at), kinds.size());
        ini += "Im" + std::to_string(index++) + "=" + kinds.substr(at, end - at) + "\r\n";
        at = end + 1;
    }
    return ini;
}

// A main link as the tree file holds it in a category.
std::string LinkLines(const std::string& title, const std::string& address,
                      const std::string& description = "No Desc") {
    return "\t" + title + "\r\n\t\t" + address + "\r\n\t\t" + description + "\r\n";
}

struct EditFolder : ::testing::Test {
    TempDir dir;
    const std::string program = dir.path() + "prog/";
    const std::string data = program + "Data Files/";

    EditFolder() {
        fs::create_directories(data);
        WriteBytes(program + "Quillory.Cfg", "[LnkFiles]\r\nn1=Web\r\n");
        WriteBytes(data + "Web.Dat", Tree);
        WriteBytes(data + "Web.Ini", SettingsFile());
    }

    ProgramResult Run(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"--program-dir", program};
        all.insert(all.end(), args.begin(), args.end());
        return test::RunProgram(QUILLORY_CLI, all, {.seconds = 30u});
    }

    // The kind codes of the nodes as show prints them, blank-separated.
    std::string KindsShown() const {
        const ProgramResult shown = Run({"show", "Web"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        std::string kinds;
        std::size_t at = 0;
        for (std::size_t end; (end = shown.out.find('\n', at)) != std::string::npos && end > at;
             at = end + 1) {
            const std::string line = shown.out.substr(at, end - at);
            const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
            kinds += (kinds.empty() ? "" : " ") +
                     line.substr(second + 1, line.find('\t', second + 1) - second - 1);
        }
        return kinds;
    }
};

// Each change is saved as the window would save it after the same edit: the tree file's bytes,
// the kinds in the settings file, the character set (a text outside Windows-1252 makes the links
// file a UTF-8 one).
TEST_F(EditFolder, EachChangeIsSavedAsTheWindowMakesIt) {
    const struct {
        std::vector<std::string> args;
        std::string out;  // what the command prints
        std::string tree; // the tree file after
        std::string kinds;
        std::string before = Tree; // and its kinds
        std::string kindsBefore = Kinds;
    } cases[] = {
        // At the end of the category, the address as the title, "No Desc" as the description.
        {{"add", "Web", "tools", "https://saw.example/"},
         "8\n",
         Head + Claw + LinkLines("https://saw.example/", "https://saw.example/") + Cafe + Book,
         "0 0 1 2 3 1 2 3 1 2 3 0 1 2 3 6 9 10 11"},
        // Names compared as Find compares them; texts made one line and trimmed.
        {{"add", "Web", "CAFÉ", "  https://milk.example/ ", "--title", " Milk\tfoam ",
          "--description", "Hot\nand frothy"},
         "12\n",
         Head + Claw + Cafe + LinkLines("Milk foam", "https://milk.example/", "Hot and frothy") +
             Book,
         "0 0 1 2 3 1 2 3 0 1 2 3 1 2 3 6 9 10 11"},
        // A category of that name is made after the others, before the address book.
        {{"add", "Web", " Garden ", "https://rose.example/", "--title=Rose", "--description="},
         "13\n",
         Head + Claw + Cafe + "Garden\r\n" + LinkLines("Rose", "https://rose.example/") + Book,
         "0 0 1 2 3 1 2 3 0 1 2 3 0 1 2 3 6 9 10 11"},
        // Without an address book, at the end.
        {{"add", "Web", "Garden", "https://rose.example/"},
         "3\n",
         "About\r\nTools\r\nGarden\r\n" +
             LinkLines("https://rose.example/", "https://rose.example/"),
         "0 0 0 1 2 3",
         "About\r\nTools\r\n",
         "0 0"},
        // Delete Item: a main link with its minor links, a minor link, a category with its links,
        // a person.
        {{"remove", "Web", "2"}, "", "About\r\nTools\r\n" + Cafe + Book, "0 0 0 1 2 3 6 9 10 11"},
        {{"remove", "Web", "5"}, "", Head + Cafe + Book, "0 0 1 2 3 0 1 2 3 6 9 10 11"},
        {{"remove", "Web", "8"}, "", Head + Claw + Book, "0 0 1 2 3 1 2 3 6 9 10 11"},
        {{"remove", "Web", "13"},
         "",
         Head + Claw + Cafe + "Address Book\r\n",
         "0 0 1 2 3 1 2 3 0 1 2 3 6"},
        // A rename: trimmed and one line; an emptied description reads "No Desc"; an address is
        // renamed like any text.
        {{"rename", "Web", "2", "  Big\thammer "},
         "",
         "About\r\nTools\r\n\tBig hammer\r\n\t\thttps://hammer.example/\r\n\t\tHits nails\r\n" +
             Claw + Cafe + Book,
         Kinds},
        {{"rename", "Web", "4", " "},
         "",
         "About\r\nTools\r\n\tHammer\r\n\t\thttps://hammer.example/\r\n\t\tNo Desc\r\n" + Claw +
             Cafe + Book,
         Kinds},
        {{"rename", "Web", "3", "-https://hammer.example/new"},
         "",
         "About\r\nTools\r\n\tHammer\r\n\t\t-https://hammer.example/new\r\n\t\tHits nails\r\n" +
             Claw + Cafe + Book,
         Kinds},
        {{"rename", "Web", "13", "Ada L\xc3\xb6we \xe2\x98\x85"},
         "",
         Head + Claw + "Caf\xc3\xa9\r\n\tBeans\r\n\t\thttps://beans.example/\r\n\t\tNo Desc\r\n" +
             "Address Book\r\n\tAda L\xc3\xb6we \xe2\x98\x85\r\n\t\tada@example.org\r\n"
             "\t\tNo Desc\r\n",
         Kinds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        WriteBytes(data + "Web.Dat", c.before);
        WriteBytes(data + "Web.Ini", SettingsFile(c.kindsBefore));
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(ReadBytes(data + "Web.Dat"), c.tree);
        EXPECT_EQ(KindsShown(), c.kinds);
        const bool utf8 = c.tree.find("\xc3\xa9") != std::string::npos;
        EXPECT_EQ(ReadBytes(data + "Web.Ini").find("Charset=UTF-8") != std::string::npos, utf8);
        EXPECT_EQ(test::ListFolder(data), (std::vector<std::string>{"Web.Dat", "Web.Ini"}));
    }
}

// What is refused, and what would change nothing, writes nothing at all.
TEST_F(EditFolder, RefusalsAndNoChangesLeaveTheFilesAsTheyWere) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const char* file : {"Web.Dat", "Web.Ini"})
        fs::last_write_time(data + file, past);
    const test::FolderSnapshot before = test::Snapshot(program);
    const std::string script = "Left Out 1 Address That Would Run a Script - Nothing Added\n";
    const std::string index = "Invalid index - give a number from 0 to 15, as show numbers the "
                              "nodes\n";
    const std::string missing = "Data Files Do Not Exist - Using Default\n";
    const std::string unchanged = "The Text is Unchanged - Links File Unchanged\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"add", "Web", "Tools", "javascript:alert(1)"}, 1, script},
        {{"add", "Web", "Tools", " VBScript:msgbox"}, 1, script},
        {{"add", "Web", "Garden", "data:text/html,<b>"}, 1, script},
        {{"add", "Web", " ", "https://a.example/"},
         1,
         "The Category Name is Empty - give the name of a category\n"},
        {{"add", "Web", "Tools", "\t"}, 1, "The Address is Empty - give the link's address\n"},
        {{"add", "Web", "Tools", "https://a.example/", "--title", " "},
         1,
         "The Title is Empty - give a title with --title, or leave it out to use the address\n"},
        {{"add", "Nothing", "Tools", "https://a.example/"}, 1, missing},
        {{"remove", "Web", "0"}, 1, "The About Entry Cannot be Deleted\n"},
        {{"remove", "Web", "12"}, 1, "The Address Book Cannot be Deleted\n"},
        {{"remove", "Web", "3"}, 1, "An Address is Not Deleted on its Own - Rename it Instead\n"},
        {{"remove", "Web", "14"}, 1, "An Address is Not Deleted on its Own - Rename it Instead\n"},
        {{"remove", "Web", "4"},
         1,
         "A Description is Not Deleted on its Own - Rename it Instead\n"},
        {{"remove", "Web", "15"},
         1,
         "A Description is Not Deleted on its Own - Rename it Instead\n"},
        {{"remove", "Web", "16"}, 1, index},
        {{"remove", "Web", "-1"}, 1, index},
        {{"remove", "Web", "two"}, 1, index},
        {{"remove", "Web", "2.0"}, 1, index},
        {{"remove", "Nothing", "2"}, 1, missing},
        {{"rename", "Web", "0", "Start"}, 1, "The About Entry Cannot be Renamed\n"},
        {{"rename", "Web", "12", "People"}, 1, "The Address Book Cannot be Renamed\n"},
        {{"rename", "Web", "99", "Far"}, 1, index},
        {{"rename", "Nothing", "1", "Tools"}, 1, missing},
        // The same text, blanks alone, or a text that trims to the one there: nothing to save.
        {{"rename", "Web", "2", "Hammer"}, 0, unchanged},
        {{"rename", "Web", "2", "  "}, 0, unchanged},
        {{"rename", "Web", "8", " Café "}, 0, unchanged},
        {{"rename", "Web", "7", ""}, 0, unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(test::Snapshot(program), before);
    for (const char* file : {"Web.Dat", "Web.Ini"})
        EXPECT_TRUE(fs::last_write_time(data + file) == past) << file;
}

// set: one page setting by the name show prints it under, the value checked as Page Setup checks
// it; the e-mail choice printed and stored only when it is not Links.
TEST_F(EditFolder, SetChangesOnePageSettingByItsShownName) {
    const auto shown = [&](const std::string& key) {
        const std::string out = Run({"show", "Web"}).out;
        const std::size_t at = out.find("\n" + key + "=");
        if (at == std::string::npos)
            return std::string("(none)");
        const std::size_t start = at + key.size() + 2;
        return out.substr(start, out.find('\n', start) - start);
    };
    const std::string face = shown("LnkFrame.MainTF");
    const struct {
        std::string key, value, shownAs;
    } cases[] = {
        {"Page.Email", "Script", "Script"},
        {"page.email", " none ", "None"},
        {"CatFrame.LnkSize", "-2", "3"},
        {"CatFrame.LnkSize", "+1", "6"},
        {"CatFrame.LnkSize", "10", "10"},
        {"CatFrame.LnkSize", "<Default>", "5"},
        {"CatFrame.WType", "pixels", "1"},
        {"CatFrame.WType", "0", "0"},
        {"LnkFrame.MainTC", "#FF8000", std::to_string(0x0080FF)},
        {"LnkFrame.MainTC", "255", "255"},
        {"CatFrame.BGImg", " my back.jpg", " my back.jpg"},
        {"CatFrame.Width", "", ""},
        {"CatFrame.LnkFont", UpperCase(face), face},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        const ProgramResult result = Run({"set", "Web", c.key, c.value});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(shown(c.key.starts_with("page") ? "Page.Email" : c.key), c.shownAs);
        EXPECT_EQ(ReadBytes(data + "Web.Dat"), Tree);
    }
    const std::string ini = ReadBytes(data + "Web.Ini");
    EXPECT_NE(ini.find("\r\n[Page]\r\nEmail=None\r\n"), std::string::npos) << ini;
    EXPECT_EQ(Run({"set", "Web", "Page.Layout", "single"}).status, 0);
    EXPECT_NE(ReadBytes(data + "Web.Ini").find("[Page]\r\nEmail=None\r\nLayout=Single\r\n"),
              std::string::npos);

    // Back to the defaults: no key, no section, and show prints no e-mail choice.
    EXPECT_EQ(Run({"set", "Web", "Page.Layout", "Frames"}).status, 0);
    EXPECT_EQ(Run({"set", "Web", "Page.Email", "Links"}).status, 0);
    EXPECT_EQ(ReadBytes(data + "Web.Ini").find("[Page]"), std::string::npos);
    EXPECT_EQ(shown("Page.Email"), "(none)");

    // Refused, or nothing to change: the files stay as they are.
    const test::FolderSnapshot before = test::Snapshot(program);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } refusals[] = {
        {{"set", "Web", "Page.Colour", "1"},
         2,
         "Unknown Setting Page.Colour - use a setting as quillory-cli show prints it, such as "
         "Page.Email\n"},
        {{"set", "Web", "CatFrame", "1"},
         2,
         "Unknown Setting CatFrame - use a setting as quillory-cli show prints it, such as "
         "Page.Email\n"},
        {{"set", "Web", "Page.Email", "Hidden"},
         2,
         "Invalid Value Hidden for Page.Email - use Links, Script or None\n"},
        {{"set", "Web", "Page.Layout", "Grid"},
         2,
         "Invalid Value Grid for Page.Layout - use Frames or Single\n"},
        {{"set", "Web", "CatFrame.LnkSize", "11"},
         2,
         "Invalid Value 11 for CatFrame.LnkSize - use a size from -5 to +5 or <default> (0 to "
         "10)\n"},
        {{"set", "Web", "CatFrame.LnkSize", "+6"},
         2,
         "Invalid Value +6 for CatFrame.LnkSize - use a size from -5 to +5 or <default> (0 to "
         "10)\n"},
        {{"set", "Web", "CatFrame.WType", "em"},
         2,
         "Invalid Value em for CatFrame.WType - use % or pixels (0 or 1)\n"},
        {{"set", "Web", "LnkFrame.MainTC", "#12345"},
         2,
         "Invalid Value #12345 for LnkFrame.MainTC - use a colour as #RRGGBB\n"},
        {{"set", "Web", "LnkFrame.MainTC", "16777216"},
         2,
         "Invalid Value 16777216 for LnkFrame.MainTC - use a colour as #RRGGBB\n"},
        {{"set", "Web", "LnkFrame.MainTC", "-2147483643"},
         2,
         "Invalid Value -2147483643 for LnkFrame.MainTC - use a colour as #RRGGBB\n"},
        {{"set", "Web", "LnkFrame.AdTF", "No Such Face"},
         2,
         "Invalid Value No Such Face for LnkFrame.AdTF - use a font face installed here, as Page "
         "Setup lists them\n"},
        {{"set", "Nothing", "Page.Email", "Script"},
         1,
         "Data Files Do Not Exist - Using Default\n"},
        {{"set", "Web", "LnkFrame.MainTC", "255"},
         0,
         "The Setting is Unchanged - Links File Unchanged\n"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.args[2] + " " + c.args[3]);
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(test::Snapshot(program), before);
}

// quillory-cli started with stdout and stderr into files; the lock fd, opened close-on-exec, is
// not handed to it.
pid_t StartCli(const std::vector<std::string>& args, const std::string& out,
               const std::string& err) {
    std::vector<char*> argv{const_cast<char*>(QUILLORY_CLI)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, QUILLORY_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits (10 seconds at most) until some process opens `name` in the folder inotify watches.
bool WaitForOpen(int watch, const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0)
            return false;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name)
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Another program saves the links file after the command has read it and before it saves: the
// command writes nothing, says so, and exits 1. The test holds a reader's lock on the links
// files from before the command starts, so that the command's save waits for it; once the
// command reads the settings file (after it noted the files' state), the other program's tree
// file takes the place of the old one, and the lock goes.
TEST_F(EditFolder, AChangeByAnotherProgramMeanwhileIsNeverOverwritten) {
    const std::vector<std::vector<std::string>> commands = {
        {"add", "Web", "Tools", "https://saw.example/"},
        {"remove", "Web", "2"},
        {"rename", "Web", "1", "Gear"},
        {"set", "Web", "Page.Email", "Script"},
    };
    const std::string theirs = "About\r\nTheirs\r\nAddress Book\r\n";
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        WriteBytes(data + "Web.Dat", Tree);
        WriteBytes(data + "Web.Ini", SettingsFile());

        const int lock = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_SH), 0);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, data.c_str(), IN_OPEN), 0);

        std::vector<std::string> args{"--program-dir", program};
        args.insert(args.end(), command.begin(), command.end());
        const pid_t cli = StartCli(args, dir.path() + "out", dir.path() + "err");
        ASSERT_GT(cli, 0);
        const bool read = WaitForOpen(watch, "Web.Ini");
        WriteBytes(dir.path() + "theirs", theirs);
        fs::rename(dir.path() + "theirs", data + "Web.Dat");
        ::close(watch);
        ::close(lock);
        int status = 0;
        ASSERT_EQ(::waitpid(cli, &status, 0), cli);
        EXPECT_TRUE(read);

        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(dir.path() + "err"),
                  "Links File Web was Changed by Another Program Since it was Read - Nothing "
                  "Saved\n");
        EXPECT_EQ(ReadBytes(dir.path() + "out"), "");
        EXPECT_EQ(ReadBytes(data + "Web.Dat"), theirs);
        EXPECT_EQ(ReadBytes(data + "Web.Ini"), SettingsFile());
        EXPECT_EQ(test::ListFolder(data), (std::vector<std::string>{"Web.Dat", "Web.Ini"}));
    }
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

// hide and unhide: the mark goes into the settings file's own section and nowhere else; show
// prints "hidden" on the marked entry's line only; what would change nothing writes nothing.
TEST_F(EditFolder, HideAndUnhideKeepEntriesOffThePageAndBackInTheirOwnSection) {
    const std::string kinds = SettingsFile();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string section; // the section after the command, "" for none
    } steps[] = {
        {{"hide", "Web", "8"}, 0, "", "[OffPage]\r\nN8=Caf\xe9\r\n"},
        {{"hide", "Web", "8"},
         0,
         "The Entry is Kept Off the Page Already - Links File Unchanged\n",
         "[OffPage]\r\nN8=Caf\xe9\r\n"},
        {{"hide", "Web", "13"}, 0, "", "[OffPage]\r\nN8=Caf\xe9\r\nN13=Ada\r\n"},
        {{"hide", "Web", "3"},
         1,
         "Only a Category, a Link or a Person can be Kept Off the Page\n",
         "[OffPage]\r\nN8=Caf\xe9\r\nN13=Ada\r\n"},
        {{"hide", "Web", "0"},
         1,
         "Only a Category, a Link or a Person can be Kept Off the Page\n",
         "[OffPage]\r\nN8=Caf\xe9\r\nN13=Ada\r\n"},
        {{"unhide", "Web", "9"},
         1,
         "The Entry Lies in Entry 8 \"Caf\xc3\xa9\", Which is Kept Off the Page - Links File "
         "Unchanged\n",
         "[OffPage]\r\nN8=Caf\xe9\r\nN13=Ada\r\n"},
        {{"unhide", "Web", "8"}, 0, "", "[OffPage]\r\nN13=Ada\r\n"},
        {{"unhide", "Web", "5"},
         0,
         "The Entry is on the Page Already - Links File Unchanged\n",
         "[OffPage]\r\nN13=Ada\r\n"},
        {{"unhide", "Web", "13"}, 0, "", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args[0] + " " + step.args[2]);
        const ProgramResult result = Run(step.args);
        EXPECT_EQ(result.status, step.status);
        EXPECT_EQ(result.err, step.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadBytes(data + "Web.Dat"), Tree);
        // A save adds the page settings before; the section stands just before the kinds.
        const std::string ini = ReadBytes(data + "Web.Ini");
        EXPECT_TRUE(ini.ends_with("\r\n" + step.section + kinds) || ini == step.section + kinds)
            << ini;
        EXPECT_EQ(ini.find("[OffPage]") != std::string::npos, !step.section.empty());
    }
    ASSERT_EQ(Run({"hide", "Web", "2"}).status, 0);
    const ProgramResult shown = Run({"show", "Web"});
    EXPECT_NE(shown.out.find("\n2\t1\t1\tHammer\thidden\n3\t2\t2\thttps://"), std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.out.find("hidden"), shown.out.rfind("hidden"));
}

// report: the counts and the entries that need a look; exit status 1 while any does.
TEST_F(EditFolder, ReportTellsWhatThePageHoldsAndWhatNeedsALook) {
    const std::vector<std::string> cache = {"XDG_CACHE_HOME=" + dir.path() + "cache"};
    const auto report = [&] {
        std::vector<std::string> all{"--program-dir", program, "report", "Web"};
        return test::RunProgram(QUILLORY_CLI, all, {.seconds = 30u}, cache);
    };
    ProgramResult result = report();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "On the page: 2 categories, 2 main links, 1 minor link, 1 person\n"
                          "Kept off the page: 0 categories, 0 main links, 0 minor links, 0 "
                          "persons\n"
                          "Address book: 1 person, e-mail addresses shown as links\n"
                          "Links without a description (\"No Desc\"): 2\n"
                          "  5\tClaw\n"
                          "  9\tBeans\n"
                          "Links the last check found a problem with: 0\n"
                          "Images the page settings name that are missing: 7\n"
                          "  CatFrame.BGImg\tback.jpg\n"
                          "  CatFrame.ABImg\taddr.gif\n"
                          "  CatFrame.LnkImg\tcat.gif\n"
                          "  LnkFrame.BGImg\tback.jpg\n"
                          "  LnkFrame.MainImg\tgotomain.gif\n"
                          "  LnkFrame.MinImg\tgotomin.gif\n"
                          "  LnkFrame.AdImg\tgotomail.gif\n"
                          "Addresses used by more than one link: 0\n");

    // The images in place, the links without a description kept off, and a second link to the
    // hammer's address: the duplicate is what is left to look at, till it too is kept off.
    fs::create_directories(program + "Gfx");
    for (const char* image :
         {"back.jpg", "addr.gif", "cat.gif", "gotomain.gif", "gotomin.gif", "gotomail.gif"})
        WriteBytes(program + "Gfx/" + image, "GIF89a");
    WriteBytes(data + "Web.Dat", Head + Claw + Cafe +
                                     LinkLines("Nails", "https://hammer.example/", "More hits") +
                                     Book);
    WriteBytes(data + "Web.Ini", SettingsFile("0 0 1 2 3 1 2 3 0 1 2 3 1 2 3 6 9 10 11"));
    for (const char* index : {"5", "9"})
        ASSERT_EQ(Run({"hide", "Web", index}).status, 0);
    result = report();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("Kept off the page: 0 categories, 1 main link, 1 minor link, 0 "
                              "persons\n  5\tClaw\n  9\tBeans\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Addresses used by more than one link: 1\n"
                              "  https://hammer.example/\n    2\tHammer\n    12\tNails\n"),
              std::string::npos)
        << result.out;
    ASSERT_EQ(Run({"hide", "Web", "12"}).status, 0);
    result = report();
    EXPECT_EQ(result.status, 0) << result.err << result.out;
    EXPECT_NE(result.out.find("On the page: 2 categories, 1 main link, 0 minor links, 1 person\n"),
              std::string::npos)
        << result.out;
}

} // namespace
} // namespace quillory
