/*
 * Runs the file commands (New, Save As, Delete, Load, Save, and the switch between listed files)
 * on real files in a temporary program directory, with scripted answers in place of dialogs. Bench
 * writes the links files and the config, loads one entry and offers ways to change and inspect the
 * state. A test then scripts its answers, calls a command, and compares the prompt log, the list,
 * the config, the data folder and the tree with what it expects. The later tests make writes fail,
 * or let a second workspace change the same directory in between.
 */
#include "TestSupport.h"

#include "document/FileCommands.h"
#include "document/LinksFile.h"
#include "format/ProfileFile.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ListFolder;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;
using Names = std::vector<std::string>;
using Answer = Prompts::Answer;

constexpr auto Yes = Answer::Yes;
constexpr auto No = Answer::No;

// These are whole lines of the prompt log: the kind of prompt, a colon and its text. Tests compare
// complete logs, so a question too many, one missing or one out of order fails them as well as a
// changed wording.
const std::string AskNew = "ask: New File: Please Enter a Name for the File";
const std::string AskSaveAs = "ask: Save As: Please Enter a Name for the File";
const std::string SaveFirst = "confirm: Save Changes First?";
const std::string SaveSwitch = "confirm: Save Changes to Current File first";
const std::string Overwrite = "confirm: Name Has Already Been Used - Overwrite?";
const std::string SameFile = "confirm: File is the Same - Save File?";
const std::string NotCreated = "message: No Name Entered - File Not Created!";
const std::string NotSaved = "message: No Name Entered - File Not Saved!";
const std::string Invalid = "message: Name is Invalid - Characters Must be [A..Z],' ' or [0..9]";
const std::string Missing = "message: Data Files Do Not Exist - Using Default";
const std::string DefaultTreeFile = "About\r\nAddress Book\r\n";

// A program directory with links files that each hold one category named after the file and a
// background image named after it, listed in the config file in the order given.
struct Bench {
    TempDir dir;
    Workspace ws;
    ScriptedPrompts prompts;

    // Prepares the folder only. Nothing is listed or loaded before Start, which a test has to call
    // before it runs a command.
    Bench() {
        ws.programDir = dir.path();
        ws.fontFaces = {"Arial"};
        fs::create_directory(DataFolder(ws.programDir));
    }

    std::string Data(const std::string& file) const {
        return DataFolder(ws.programDir) + "/" + file;
    }
    std::string Config() const { return ConfigFilePath(ws.programDir); }

    // Writes the pair by hand and leaves the config alone, so it can also make files that no list
    // entry names. The name goes into both the category and the image, which lets a test tell
    // whose tree and whose settings are loaded.
    void PutLinksFile(const std::string& name) const {
        WriteBytes(Data(name + ".Dat"), "About\r\n" + name + " Links\r\nAddress Book\r\n");
        WriteBytes(Data(name + ".Ini"),
                   "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=6\r\n[CatFrame]\r\nBGImg=" + name +
                       ".jpg\r\n");
    }

    // Writes the files and the config, then starts on entry `current` of the sorted list.
    void Start(const Names& listed, int current = 0) {
        std::string config = "[LnkFiles]\r\n";
        for (std::size_t k = 0; k < listed.size(); ++k) {
            PutLinksFile(listed[k]);
            // Keys count from 1 in the order given, but the loaded list is sorted without regard
            // to case: {"Games", "beta"} is written as n1=Games, n2=beta and becomes beta at index
            // 0 and Games at index 1. The parameter `current` is an index into that sorted list.
            config += "n" + std::to_string(k + 1) + "=" + listed[k] + "\r\n";
        }
        WriteBytes(Config(), config);
        StartUpLoad(ws, prompts);
        // The selection comes first because LoadCurrentFile loads the entry that is selected.
        ws.files.Select(current);
        LoadCurrentFile(ws, prompts);
        // A test's log begins with its own command, without anything the loading may have asked or
        // told.
        prompts.log.clear();
    }

    // An unsaved change to the tree.
    void Modify() {
        // The last node is the address book, so in Games the top level becomes About, Games Links,
        // Unsaved, Address Book. The tree is changed directly and not through a command, so the
        // flag has to be set by hand below.
        ws.document.Tree().InsertBefore(
            ws.document.Tree().NodeAt(ws.document.Tree().NodeCount() - 1), "Unsaved");
        ws.document.MarkModified();
    }
    // Looks in the file and not in the tree: true once a save has written the node that Modify
    // adds under this name.
    bool SavedChange(const std::string& name) const {
        return ReadBytes(Data(name + ".Dat")).find("Unsaved") != std::string::npos;
    }

    // The config file's keys in file order, "key=value".
    Names ConfigKeys() const {
        const ProfileFile config = ProfileFile::Parse(ReadBytes(Config()));
        Names keys;
        for (const auto& [key, value] : config.Entries("LnkFiles"))
            keys.push_back(std::string(key) + "=" + std::string(value));
        return keys;
    }
    Names OnDisk() const { return ListFolder(DataFolder(ws.programDir)); }
    // The texts of the top-level nodes.
    Names TopLevel() const {
        Names texts;
        for (int row = 0; row < ws.document.Tree().TopLevelCount(); ++row)
            texts.push_back(std::string(ws.document.Tree().TopLevel(row)->Text()));
        return texts;
    }

    // Replaces what is left of earlier answers but not the log, which a test that runs several
    // commands clears itself. Without a text the name prompt acts as if cancelled and gives back
    // its initial text: empty for New, the current name for Save As. An empty string, by contrast,
    // is a name typed as empty.
    void Script(std::initializer_list<Answer> answers, std::optional<std::string> text = {}) {
        prompts.answers = answers;
        prompts.texts.clear();
        if (text)
            prompts.texts.push_back(*text);
    }

    // Everything a file command can change, taken at one moment.
    struct Snapshot {
        Names list;
        int selected;
        std::string config;
        // Holds file names without their contents. A test to which the bytes matter reads the file
        // itself.
        Names disk;
        Names tree;
        bool modified;
    };
    Snapshot Take() const {
        return {ws.files.Names(), ws.files.Selected(), ReadBytes(Config()),
                OnDisk(),         TopLevel(),          ws.document.IsModified()};
    }
    // Compares field by field, so that a failure shows which part has changed.
    void ExpectUnchanged(const Snapshot& before) const {
        const Snapshot now = Take();
        EXPECT_EQ(now.list, before.list);
        EXPECT_EQ(now.selected, before.selected);
        EXPECT_EQ(now.config, before.config);
        EXPECT_EQ(now.disk, before.disk);
        EXPECT_EQ(now.tree, before.tree);
        EXPECT_EQ(now.modified, before.modified);
    }
};

// Blanks, tabs and line ends around a name are trimmed before the check, so " \t Padded \r\n"
// passes, while the tab inside "a\tb" is refused. The byte E9 does not count as a letter.
TEST(FileCommandsName, LettersDigitsAndSpacesAfterTrimming) {
    const std::pair<const char*, bool> cases[] = {
        {"Links", true},           {"my links 2", true}, {"Work  and   Play 42", true},
        {" \t Padded \r\n", true}, {"", true}, // the commands refuse an empty name before they ask
        {"My-Links", false},       {"my.links", false},  {"a_b", false},
        {"caf\xE9", false},        {"a\tb", false},      {"up/down", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(IsValidFileName(name), valid) << name;
}

TEST(FileCommandsNew, RefusesAnEmptyOrInvalidName) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, NotCreated}, // Cancel gives back the empty initial text
        {" \t ", NotCreated},       {"My-Links", Invalid},
        {" my.links ", Invalid},    {"a_b", Invalid},
    };
    // One bench serves all the cases, as a refused name must leave nothing behind for the next
    // one. The file is unmodified, so the log begins with the question for the name.
    Bench b;
    b.Start({"Games"});
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed.value_or("<cancel>"));
        const auto before = b.Take();
        b.prompts.log.clear();
        b.Script({}, typed);
        NewFile(b.ws, b.prompts);
        EXPECT_EQ(b.prompts.log, (Names{AskNew, message}));
        b.ExpectUnchanged(before);
    }
}

TEST(FileCommandsNew, OffersToSaveOnlyWhenModified) {
    struct Case {
        bool modified;
        Answer answer;
        Names log;
        bool saved;
    };
    const Case cases[] = {
        {false, Yes, {AskNew, NotCreated}, false},
        {true, No, {SaveFirst, AskNew, NotCreated}, false},
        {true, Yes, {SaveFirst, AskNew, NotCreated}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modified << (c.answer == Yes));
        Bench b;
        b.Start({"Games"});
        if (c.modified)
            b.Modify();
        // In the case without a change the queued Yes stays unused, because the question is not
        // asked.
        b.Script({c.answer}); // then Cancel at the name
        NewFile(b.ws, b.prompts);
        EXPECT_EQ(b.prompts.log, c.log);
        EXPECT_EQ(b.SavedChange("Games"), c.saved);
        // After No the change and its flag are both still there: cancelling at the name leaves the
        // current file as it was.
        EXPECT_EQ(b.ws.document.IsModified(), c.modified && !c.saved);
    }
}

TEST(FileCommandsNew, ANewNameGoesToItsSortedPlace) {
    Bench b;
    // Sorted, the list is beta, Games, so index 1 starts the test on Games.
    b.Start({"Games", "beta"}, 1);
    // Set directly, without marking the document modified, so New has no reason to offer a save.
    // The value must then pass through all three steps and into each new settings file.
    b.ws.document.Settings().CatFrame.BGImg = "kept.jpg";
    struct Step {
        std::string typed;
        Names list;
        int selected;
        std::string file;
    };
    // The steps build on each other's list. The order ignores case: "beta" stands before "Games",
    // where a plain byte order would put it after. Trimming takes the outer blanks from "  Alpha
    // 2 \t" and leaves the two inner ones.
    const Step steps[] = {
        {"  Alpha  2 \t", {"Alpha  2", "beta", "Games"}, 0, "Alpha  2"},
        {"zulu 9", {"Alpha  2", "beta", "Games", "zulu 9"}, 3, "zulu 9"},
        {"Delta", {"Alpha  2", "beta", "Delta", "Games", "zulu 9"}, 2, "Delta"},
    };
    Names disk = b.OnDisk();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        b.prompts.log.clear();
        b.Script({}, step.typed);
        NewFile(b.ws, b.prompts);

        EXPECT_EQ(b.prompts.log, Names{AskNew});
        EXPECT_EQ(b.ws.files.Names(), step.list);
        EXPECT_EQ(b.ws.files.Selected(), step.selected);
        EXPECT_EQ(b.ws.files.CurrentName(), step.file);
        Names keys;
        // An insertion renumbers the entries behind it. After the first step the keys are n1=Alpha
        // 2, n2=beta, n3=Games.
        for (std::size_t k = 0; k < step.list.size(); ++k)
            keys.push_back("n" + std::to_string(k + 1) + "=" + step.list[k]);
        EXPECT_EQ(b.ConfigKeys(), keys);
        disk.insert(disk.end(), {step.file + ".Dat", step.file + ".Ini"});
        // The folder listing is in byte order, with capitals before small letters, so it differs
        // from the order of the links list.
        std::sort(disk.begin(), disk.end());
        EXPECT_EQ(b.OnDisk(), disk);

        // The default tree with nothing selected; the page settings carry over.
        EXPECT_EQ(b.TopLevel(), (Names{"About", "Address Book"}));
        EXPECT_EQ(b.ws.document.Tree().Selected(), nullptr);
        EXPECT_FALSE(b.ws.document.IsModified());
        EXPECT_EQ(ReadBytes(b.Data(step.file + ".Dat")), DefaultTreeFile);
        EXPECT_NE(ReadBytes(b.Data(step.file + ".Ini")).find("BGImg=kept.jpg"), std::string::npos);
        EXPECT_EQ(b.ws.document.Settings().CatFrame.BGImg, "kept.jpg");
    }
}

TEST(FileCommandsNew, AListedNameInAnyCaseOverwritesThatEntrysFiles) {
    struct Case {
        const char* typed;
        int current; // in the list {beta, Games}
        Answer answer;
    };
    // Index 1 overwrites the file that is current, index 0 one that is not. Both ways must give
    // the same question and the same list.
    const Case cases[] = {
        {"Games", 1, Yes}, {"GAMES", 1, Yes}, {" games ", 0, Yes},
        {"gAmEs", 1, No},  {"GAMES", 0, No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " from " << c.current);
        Bench b;
        b.Start({"Games", "beta"}, c.current);
        // This is the image of the file that is current before the command. New carries the page
        // settings over, so " games " typed while on beta leaves Games.Ini with beta.jpg and not
        // with its own Games.jpg.
        const std::string settings = b.ws.document.Settings().CatFrame.BGImg;
        const auto before = b.Take();
        const std::string gamesDat = ReadBytes(b.Data("Games.Dat"));

        b.Script({c.answer}, c.typed);
        NewFile(b.ws, b.prompts);

        EXPECT_EQ(b.prompts.log, (Names{AskNew, Overwrite}));
        // The list and the config stay as they were: one entry, in its own letter case, and no
        // second pair of files beside the entry's own.
        EXPECT_EQ(b.ws.files.Names(), before.list);
        EXPECT_EQ(ReadBytes(b.Config()), before.config);
        EXPECT_EQ(b.OnDisk(), before.disk);
        if (c.answer == No) {
            b.ExpectUnchanged(before);
            EXPECT_EQ(ReadBytes(b.Data("Games.Dat")), gamesDat);
            continue;
        }
        // Whichever file was current, the overwritten entry is now, under the name it is listed by
        // and not as it was typed.
        EXPECT_EQ(b.ws.files.Selected(), 1);
        EXPECT_EQ(b.ws.files.CurrentName(), "Games");
        EXPECT_EQ(b.TopLevel(), (Names{"About", "Address Book"}));
        EXPECT_EQ(ReadBytes(b.Data("Games.Dat")), DefaultTreeFile);
        EXPECT_NE(ReadBytes(b.Data("Games.Ini")).find("BGImg=" + settings), std::string::npos);
        EXPECT_EQ(b.ws.document.Settings().CatFrame.BGImg, settings);
        EXPECT_FALSE(b.ws.document.IsModified());
    }
}

// "GAMES" matches both entry 1 and entry 2 of the sorted list when case is ignored, and the later
// of them is selected.
TEST(FileCommandsNew, OverwriteSelectsTheLastOfSeveralSameNames) {
    Bench b;
    b.Start({"Games", "games", "beta"});
    b.Script({Yes}, "GAMES");
    NewFile(b.ws, b.prompts);
    EXPECT_EQ(b.ws.files.Names(), (Names{"beta", "Games", "games"}));
    EXPECT_EQ(b.ws.files.Selected(), 2);
}

// Cancel gives back the initial text, which is the current name. It therefore ends in the same
// question as typing that name, in whatever case or with blanks around it.
TEST(FileCommandsSaveAs, TheCurrentNameOffersToSave) {
    const std::optional<std::string> typed[] = {std::nullopt, " GAMES ", "games"};
    for (const auto& text : typed) {
        for (const Answer answer : {No, Yes}) {
            SCOPED_TRACE(text.value_or("<cancel>") + (answer == Yes ? " yes" : " no"));
            Bench b;
            b.Start({"Games", "beta"}, 1);
            b.Modify();
            const auto before = b.Take();
            b.Script({answer}, text);
            SaveFileAs(b.ws, b.prompts);
            EXPECT_EQ(b.prompts.log, (Names{AskSaveAs, SameFile}));
            EXPECT_EQ(b.SavedChange("Games"), answer == Yes);
            // No saves nothing, so the document must still count as modified.
            EXPECT_EQ(b.ws.document.IsModified(), answer == No);
            EXPECT_EQ(b.ws.files.Names(), before.list);
            EXPECT_EQ(b.ws.files.Selected(), before.selected);
            EXPECT_EQ(ReadBytes(b.Config()), before.config);
            EXPECT_EQ(b.OnDisk(), before.disk);
        }
    }
}

TEST(FileCommandsSaveAs, RefusesAnEmptyOrInvalidName) {
    const std::pair<std::string, std::string> cases[] = {
        {"   ", NotSaved},
        {"", NotSaved},
        {"Games-2", Invalid},
        {"games.bak", Invalid},
    };
    Bench b;
    b.Start({"Games"});
    // The change makes the test stricter: it has to stay in memory, with its flag, through each
    // refusal, and must not reach Games.Dat, as the last line checks.
    b.Modify();
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        const auto before = b.Take();
        b.prompts.log.clear();
        b.Script({}, typed);
        SaveFileAs(b.ws, b.prompts);
        EXPECT_EQ(b.prompts.log, (Names{AskSaveAs, message}));
        b.ExpectUnchanged(before);
    }
    EXPECT_FALSE(b.SavedChange("Games"));
}

TEST(FileCommandsSaveAs, ANewNameBecomesCurrentWithoutReloading) {
    Bench b;
    b.Start({"Games", "beta"}, 1);
    b.Modify();
    LinkTree& tree = b.ws.document.Tree();
    // With the unsaved node the tree is About, Games Links, Unsaved, Address Book, so this selects
    // Games Links. Selecting it and collapsing About gives the tree a state that the check at the
    // end can recognise.
    LinkNode* chosen = tree.NodeAt(1);
    tree.SetSelected(chosen);
    tree.SetExpanded(tree.NodeAt(0), false);
    // The node addresses are kept so that the nodes themselves can be compared afterwards, and not
    // merely equal texts.
    std::vector<const LinkNode*> nodes;
    for (int i = 0; i < tree.NodeCount(); ++i)
        nodes.push_back(tree.NodeAt(i));
    const std::string gamesDat = ReadBytes(b.Data("Games.Dat"));
    Names disk = b.OnDisk();

    b.Script({}, " Alpha ");
    SaveFileAs(b.ws, b.prompts);

    EXPECT_EQ(b.prompts.log, Names{AskSaveAs});
    EXPECT_EQ(b.ws.files.Names(), (Names{"Alpha", "beta", "Games"}));
    EXPECT_EQ(b.ws.files.Selected(), 0);
    EXPECT_EQ(b.ConfigKeys(), (Names{"n1=Alpha", "n2=beta", "n3=Games"}));
    // "Alpha" comes before both "Games" and "beta" in byte order, so putting its files at the
    // front keeps the expected listing sorted.
    disk.insert(disk.begin(), {"Alpha.Dat", "Alpha.Ini"});
    EXPECT_EQ(b.OnDisk(), disk);
    EXPECT_TRUE(b.SavedChange("Alpha"));
    // The unsaved change goes into the new file, and the old one keeps what its last save wrote.
    EXPECT_EQ(ReadBytes(b.Data("Games.Dat")), gamesDat);
    EXPECT_FALSE(b.ws.document.IsModified());
    // The very same nodes, selection and expansion: nothing was loaded.
    ASSERT_EQ(tree.NodeCount(), static_cast<int>(nodes.size()));
    for (int i = 0; i < tree.NodeCount(); ++i)
        EXPECT_EQ(tree.NodeAt(i), nodes[static_cast<std::size_t>(i)]);
    EXPECT_EQ(tree.Selected(), chosen);
    EXPECT_FALSE(tree.NodeAt(0)->Expanded());
}

TEST(FileCommandsSaveAs, AListedNameInAnyCaseOverwritesThatEntrysFiles) {
    for (const Answer answer : {No, Yes}) {
        SCOPED_TRACE(answer == Yes ? "yes" : "no");
        Bench b;
        // The test starts on Games, index 1 of beta, Games. The name typed below is that of the
        // other entry.
        b.Start({"Games", "beta"}, 1);
        b.Modify();
        const auto before = b.Take();
        const std::string betaDat = ReadBytes(b.Data("beta.Dat"));
        b.Script({answer}, "BETA");
        SaveFileAs(b.ws, b.prompts);

        EXPECT_EQ(b.prompts.log, (Names{AskSaveAs, Overwrite}));
        EXPECT_EQ(b.ws.files.Names(), before.list);
        EXPECT_EQ(ReadBytes(b.Config()), before.config);
        EXPECT_EQ(b.OnDisk(), before.disk); // no BETA.Dat beside beta.Dat
        // Unlike New, overwriting by Save As keeps the tree in memory: it is beta's file that
        // takes on the tree of Games.
        EXPECT_EQ(b.TopLevel(), before.tree);
        EXPECT_FALSE(b.SavedChange("Games"));
        if (answer == No) {
            b.ExpectUnchanged(before);
            EXPECT_EQ(ReadBytes(b.Data("beta.Dat")), betaDat);
        } else {
            EXPECT_EQ(b.ws.files.Selected(), 0);
            EXPECT_EQ(b.ws.files.CurrentName(), "beta");
            EXPECT_TRUE(b.SavedChange("beta"));
            EXPECT_FALSE(b.ws.document.IsModified());
        }
    }
}

TEST(FileCommandsDelete, RefusesQuilloryInAnyCase) {
    for (const char* name : {"QUILLORY", "quillory", "QuIlLoRy"}) {
        SCOPED_TRACE(name);
        Bench b;
        // Either other name sorts before Q, so index 1 is the protected entry in each of the three
        // spellings.
        b.Start({name, "Other"}, 1);
        const auto before = b.Take();
        // The Yes is there in case a question comes up. The log shows that the refusal comes
        // before one.
        b.Script({Yes});
        DeleteCurrentFile(b.ws, b.prompts);
        EXPECT_EQ(b.prompts.log, Names{"message: You Can't Delete This File"});
        b.ExpectUnchanged(before);
    }
}

TEST(FileCommandsDelete, AnsweredNoChangesNothing) {
    Bench b;
    b.Start({"Games", "beta"}, 1);
    b.Modify();
    const auto before = b.Take();
    b.Script({No});
    DeleteCurrentFile(b.ws, b.prompts);
    // The file has unsaved changes, yet the question about deleting is the single one asked.
    EXPECT_EQ(b.prompts.log, Names{"confirm: Are you Sure you Want to Delete: Games"});
    b.ExpectUnchanged(before);
}

TEST(FileCommandsDelete, TheNextOrTheFirstEntryBecomesCurrent) {
    struct Case {
        int deleted; // in {Alpha, beta, Games}
        Names list;
        std::string loaded;
    };
    // Deleting entry 0 moves beta up into its place, and deleting 1 or 2 goes back to Alpha. In
    // the three cases the current entry is therefore index 0 of the shorter list.
    const Case cases[] = {
        {0, {"beta", "Games"}, "beta"},
        {1, {"Alpha", "Games"}, "Alpha"},
        {2, {"Alpha", "beta"}, "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        Bench b;
        // The names are given unsorted, while the index counts in the sorted list Alpha, beta,
        // Games.
        b.Start({"Games", "Alpha", "beta"}, c.deleted);
        // The name has to be read now, as CurrentName gives another entry once the file is
        // deleted.
        const std::string name = b.ws.files.CurrentName();
        b.Modify(); // the changes go with the file: no question about them

        b.Script({Yes});
        DeleteCurrentFile(b.ws, b.prompts);

        EXPECT_EQ(b.prompts.log, Names{"confirm: Are you Sure you Want to Delete: " + name});
        EXPECT_EQ(b.ws.files.Names(), c.list);
        EXPECT_EQ(b.ws.files.Selected(), 0);
        EXPECT_EQ(b.ConfigKeys(), (Names{"n1=" + c.list[0], "n2=" + c.list[1]}));
        Names disk;
        for (const std::string& kept : c.list)
            disk.insert(disk.end(), {kept + ".Dat", kept + ".Ini"});
        std::sort(disk.begin(), disk.end());
        EXPECT_EQ(b.OnDisk(), disk);
        // Tree and image show that the next file has really been loaded and not just selected.
        EXPECT_EQ(b.TopLevel(), (Names{"About", c.loaded + " Links", "Address Book"}));
        EXPECT_EQ(b.ws.document.Settings().CatFrame.BGImg, c.loaded + ".jpg");
        EXPECT_FALSE(b.ws.document.IsModified());
    }
}

TEST(FileCommandsDelete, TheOnlyEntryLeavesTheUnnamedPair) {
    Bench b;
    b.Start({"Solo"});
    b.Script({Yes});
    DeleteCurrentFile(b.ws, b.prompts);
    // With the list empty the current name is empty too. Loading that name finds no files, which
    // gives the second line of the log, and the default tree takes their place.
    EXPECT_EQ(b.prompts.log, (Names{"confirm: Are you Sure you Want to Delete: Solo", Missing}));
    EXPECT_TRUE(b.ws.files.Names().empty());
    EXPECT_EQ(b.ws.files.Selected(), -1);
    EXPECT_TRUE(fs::is_regular_file(b.Config()));
    EXPECT_TRUE(b.ConfigKeys().empty());
    // The pair saved for the empty name consists of the bare extensions.
    EXPECT_EQ(b.OnDisk(), (Names{".Dat", ".Ini"}));
    EXPECT_EQ(b.TopLevel(), (Names{"About", "Address Book"}));
    EXPECT_FALSE(b.ws.document.IsModified());
}

TEST(FileCommandsDelete, ReachesFilesInOtherCaseAndPassesOverMissingOnes) {
    struct Case {
        const char* label;
        // Runs after the links file has been loaded, so what it spoils meets the deletion and not
        // the load.
        void (*spoil)(const Bench&);
        Names disk;
    };
    const Case cases[] = {
        {"both present", [](const Bench&) {}, {"beta.Dat", "beta.Ini"}},
        {"settings file missing",
         [](const Bench& b) { fs::remove(b.Data("Games.Ini")); },
         {"beta.Dat", "beta.Ini"}},
        {"tree file a folder that cannot go",
         [](const Bench& b) {
             fs::remove(b.Data("Games.Dat"));
             // The folder holds another one, so it is not empty and cannot be removed the way a
             // file is. It stays in the listing, while Games.Ini and the list entry still go.
             fs::create_directories(b.Data("Games.Dat/inside"));
         },
         {"Games.Dat", "beta.Dat", "beta.Ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        b.Start({"games", "beta"}, 1);
        // The entry is listed in other letter case than its files.
        fs::rename(b.Data("games.Dat"), b.Data("Games.Dat"));
        // The entry says "games" and the files say "Games", so deleting has to find them without
        // regard to case.
        fs::rename(b.Data("games.Ini"), b.Data("Games.Ini"));
        c.spoil(b);

        b.Script({Yes});
        DeleteCurrentFile(b.ws, b.prompts);
        // A file that is missing or will not go brings no message and does not stop the deletion:
        // the log is the same in the three cases.
        EXPECT_EQ(b.prompts.log, Names{"confirm: Are you Sure you Want to Delete: games"});
        EXPECT_EQ(b.ws.files.Names(), Names{"beta"});
        EXPECT_EQ(b.OnDisk(), c.disk);
        EXPECT_EQ(b.TopLevel(), (Names{"About", "beta Links", "Address Book"}));
    }
}

TEST(FileCommandsLoad, DropsUnsavedChangesWithoutAQuestion) {
    Bench b;
    b.Start({"Games"});
    const Names stored = b.TopLevel();
    const std::string dat = ReadBytes(b.Data("Games.Dat"));
    b.Modify();
    // Changes the settings as well as the tree, so the test sees that both halves are read again
    // from the disk.
    b.ws.document.Settings().CatFrame.BGImg = "changed.jpg";
    LoadCurrentFile(b.ws, b.prompts);
    EXPECT_TRUE(b.prompts.log.empty());
    EXPECT_EQ(b.TopLevel(), stored);
    EXPECT_EQ(b.ws.document.Settings().CatFrame.BGImg, "Games.jpg");
    EXPECT_FALSE(b.ws.document.IsModified());
    EXPECT_EQ(ReadBytes(b.Data("Games.Dat")), dat);
}

TEST(FileCommandsSwitch, OpeningTheListOffersToSaveOnlyWhenModified) {
    struct Case {
        bool modified;
        Answer answer;
        Names log;
        bool saved;
    };
    const Case cases[] = {
        {false, Yes, {}, false},
        {true, No, {SaveSwitch}, false},
        {true, Yes, {SaveSwitch}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modified << (c.answer == Yes));
        Bench b;
        b.Start({"Games", "beta"}, 1);
        if (c.modified)
            b.Modify();
        b.Script({c.answer});
        // Opening the list asks and perhaps saves, but does not switch: the current file is Games
        // afterwards in each case.
        FileListOpening(b.ws, b.prompts);
        EXPECT_EQ(b.prompts.log, c.log);
        EXPECT_EQ(b.SavedChange("Games"), c.saved);
        EXPECT_EQ(b.ws.document.IsModified(), c.modified && !c.saved);
        EXPECT_EQ(b.ws.files.CurrentName(), "Games");
    }
}

TEST(FileCommandsSwitch, PickingSavesTheFileCurrentBeforeTheSwitch) {
    struct Case {
        bool askedOnOpening;
        Answer answer;
        Names log;
        bool saved;
    };
    // In the last case the document is still modified, as it is after a No on opening. The pick
    // must then ask nothing, and the change is dropped with the switch.
    const Case cases[] = {
        {false, Yes, {SaveSwitch}, true},
        {false, No, {SaveSwitch}, false},
        {true, Yes, {}, false}, // the opening has asked already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.askedOnOpening << (c.answer == Yes));
        Bench b;
        b.Start({"Games", "beta"}, 1);
        b.Modify();
        const std::string betaDat = ReadBytes(b.Data("beta.Dat"));
        b.Script({c.answer});
        // Index 0 is beta. The save has to happen while Games is still selected, or the unsaved
        // tree would be written into beta's files, which the comparison with betaDat would show.
        FileListPicked(b.ws, b.prompts, 0, c.askedOnOpening);
        EXPECT_EQ(b.prompts.log, c.log);
        EXPECT_EQ(b.SavedChange("Games"), c.saved);
        EXPECT_EQ(ReadBytes(b.Data("beta.Dat")), betaDat);
        EXPECT_EQ(b.ws.files.CurrentName(), "beta");
        EXPECT_EQ(b.TopLevel(), (Names{"About", "beta Links", "Address Book"}));
        EXPECT_FALSE(b.ws.document.IsModified());
    }
}

// A failed save adds nothing; a failed config write leaves the added name in the list but does
// not select it.
TEST(FileCommandsFailure, NewAndSaveAsStopWhereAWriteFails) {
    struct Case {
        const char* label;
        bool saveAs;
        bool blockConfig; // else the data folder
    };
    const Case cases[] = {
        {"New, config", false, true},
        {"New, data folder", false, false},
        {"Save As, config", true, true},
        {"Save As, data folder", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        b.Start({"Games"});
        b.Modify();
        const Names tree = b.TopLevel();
        std::string expected;
        if (c.blockConfig) {
            fs::remove(b.Config());
            // A folder with something in it now bears the config's name, so the config can be
            // neither opened nor replaced as a file. The data folder is untouched and takes the
            // new pair.
            fs::create_directories(b.Config() + "/inside");
            expected = "Unable to write to " + b.Config();
        } else {
            fs::remove_all(DataFolder(b.ws.programDir));
            // A plain file stands where the data folder was, so no path below it can be opened.
            // The error names Zeta.Ini, as the settings file is the first of the pair to be
            // written.
            WriteBytes(DataFolder(b.ws.programDir), "in the way");
            expected = "Unable to write to " + b.Data("Zeta.Ini");
        }

        // The No answers New's offer to save the change first. Save As under a new name asks
        // nothing and leaves it unused.
        b.Script({No}, "Zeta");
        try {
            c.saveAs ? SaveFileAs(b.ws, b.prompts) : NewFile(b.ws, b.prompts);
            // Reached only when the command has not thrown, which would mean that a failed write
            // went unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_EQ(b.ws.files.Names(), c.blockConfig ? (Names{"Games", "Zeta"}) : Names{"Games"});
        // Files saved under the new name make it current, even when the list cannot say so on
        // disk: the name in the window is the one the tree was saved as.
        EXPECT_EQ(b.ws.files.CurrentName(), c.blockConfig ? "Zeta" : "Games");
        if (c.blockConfig) {
            // The pair is saved before the config is written, so a config that cannot be written
            // still leaves complete files under the new name, and the document counts as saved.
            EXPECT_EQ(b.OnDisk(), (Names{"Games.Dat", "Games.Ini", "Zeta.Dat", "Zeta.Ini"}));
            EXPECT_FALSE(b.ws.document.IsModified());
        } else {
            // The failed save ends the command before the list is touched: the config still names
            // Games alone, and the change is still unsaved.
            EXPECT_EQ(b.ConfigKeys(), Names{"n1=Games"});
            EXPECT_TRUE(b.ws.document.IsModified());
        }
        // Save As keeps the tree in memory. A New whose files were saved has put the default
        // tree in place; one whose save failed leaves the tree the current name shows.
        EXPECT_EQ(b.TopLevel(),
                  (c.saveAs || !c.blockConfig ? tree : Names{"About", "Address Book"}));
    }
}

// Another program working on the same program directory: a second window, or quillory-cli.
struct OtherProgram {
    // Shares the directory with the bench and nothing else: it has a document, a list and prompts
    // of its own. It loads what is on disk when it is made, so a test must call Start before it,
    // and neither side is told of what the other writes later.
    Workspace ws;
    ScriptedPrompts prompts;
    explicit OtherProgram(const Bench& b) {
        ws.programDir = b.ws.programDir;
        ws.fontFaces = b.ws.fontFaces;
        StartUpLoad(ws, prompts);
    }
};

TEST(FileCommandsTwoPrograms, EachChangeOfTheListKeepsWhatAnotherProgramAddedMeanwhile) {
    Bench b;
    b.Start({"Games"});
    OtherProgram other(b);
    other.prompts.texts = {"Imported"};
    NewFile(other.ws, other.prompts); // the list now on disk: Games, Imported

    b.Script({}, "Third");
    // This workspace still knows only Games. It has to take in the list from the disk before it
    // adds Third, or writing its own list would drop Imported.
    NewFile(b.ws, b.prompts);
    EXPECT_EQ(b.ConfigKeys(), (Names{"n1=Games", "n2=Imported", "n3=Third"}));
    EXPECT_EQ(b.ws.files.Names(), (Names{"Games", "Imported", "Third"}));
    EXPECT_EQ(b.ws.files.CurrentName(), "Third");

    // A New of the name the other program added asks before it replaces that links file.
    b.prompts.log.clear();
    b.Script({No}, "IMPORTED");
    NewFile(b.ws, b.prompts);
    EXPECT_EQ(b.prompts.log, (Names{AskNew, Overwrite}));
    EXPECT_EQ(b.ws.files.CurrentName(), "Third");

    // Deleting removes only its own entry from the list as it now stands.
    other.prompts.texts = {"Later"};
    // Adds to the list on disk, which holds Third by now, and makes it Games, Imported, Later,
    // Third. The bench has not seen Later when it deletes Third, and the entry must survive.
    NewFile(other.ws, other.prompts);
    b.Script({Yes});
    DeleteCurrentFile(b.ws, b.prompts);
    EXPECT_EQ(b.ConfigKeys(), (Names{"n1=Games", "n2=Imported", "n3=Later"}));
    EXPECT_EQ(b.ws.files.Names(), (Names{"Games", "Imported", "Later"}));
}

TEST(FileCommandsTwoPrograms, UnlistedFilesOfANewNameAreKeptAsBak) {
    Bench b;
    b.Start({"Games"});
    // Written after Start, so the pair is in the data folder while the list does not name it.
    b.PutLinksFile("Stray");
    b.Script({}, "Stray");
    NewFile(b.ws, b.prompts);
    // The overwrite question depends on the list, which has no Stray, so it is not asked. The
    // copies checked below are what keeps the old contents.
    EXPECT_EQ(b.prompts.log, Names{AskNew});
    EXPECT_EQ(ReadBytes(b.Data("Stray.Dat.bak")), "About\r\nStray Links\r\nAddress Book\r\n");
    EXPECT_NE(ReadBytes(b.Data("Stray.Ini.bak")).find("BGImg=Stray.jpg"), std::string::npos);
}

TEST(FileCommandsTwoPrograms, ASaveAsksBeforeOverwritingAnotherProgramsSave) {
    const std::string changed =
        "confirm: Links File Games was Changed by Another Program - Overwrite It?";
    struct Case {
        const char* label;
        // Puts commands with different purposes into one form. For closing and for opening the
        // list, false means that the window stays open or the switch does not go on.
        std::function<bool(Workspace&, Prompts&)> save; // true when the command went on
        Answer answer;
    };
    const Case cases[] = {
        {"Save, No", [](Workspace& ws, Prompts& p) { return SaveCurrentFile(ws, p); }, No},
        {"Save, Yes", [](Workspace& ws, Prompts& p) { return SaveCurrentFile(ws, p); }, Yes},
        {"close, No", [](Workspace& ws, Prompts& p) { return CloseQuery(ws, p); }, No},
        {"switch, No", [](Workspace& ws, Prompts& p) { return FileListOpening(ws, p); }, No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        b.Start({"Games"});
        b.Modify();
        // Loads Games from the disk, where the bench's change has not been written, and then saves
        // a tree of its own. From then on the file differs from the one the bench loaded.
        OtherProgram other(b);
        other.ws.document.Tree().SetText(other.ws.document.Tree().NodeAt(1),
                                         "Other Program's Links");
        SaveCurrentFile(other.ws, other.prompts);
        const std::string theirs = ReadBytes(b.Data("Games.Dat"));

        // Yes to the save question where there is one, then the answer to the overwrite.
        const bool savesFirst = std::string(c.label).starts_with("Save") == false;
        b.prompts.answers.clear();
        if (savesFirst)
            b.prompts.answers.push_back(Yes);
        b.prompts.answers.push_back(c.answer);
        if (c.answer == Yes && savesFirst)
            b.prompts.answers.push_back(Yes);
        const bool wentOn = c.save(b.ws, b.prompts);
        // Stops the test here if nothing was asked, since the next line indexes into the log.
        ASSERT_FALSE(b.prompts.log.empty());
        EXPECT_EQ(b.prompts.log[savesFirst ? 1 : 0], changed);
        if (c.answer == No) {
            // Declining has to stop the whole command and not just the save. If it went on,
            // closing or switching would lose the change that is still unsaved.
            EXPECT_FALSE(wentOn);
            EXPECT_EQ(ReadBytes(b.Data("Games.Dat")), theirs);
            EXPECT_TRUE(b.ws.document.IsModified());
        } else {
            EXPECT_TRUE(wentOn);
            EXPECT_TRUE(b.SavedChange("Games"));
            EXPECT_FALSE(b.ws.document.IsModified());
            // Once overwritten, the file is this program's again: no second question.
            b.prompts.log.clear();
            b.Modify();
            EXPECT_TRUE(SaveCurrentFile(b.ws, b.prompts));
            EXPECT_TRUE(b.prompts.log.empty());
        }
    }
}

TEST(FileCommandsTwoPrograms, ASwitchWhoseSaveWasDeclinedStaysOnTheCurrentFile) {
    Bench b;
    b.Start({"Games", "Zeta"});
    b.Modify();
    OtherProgram other(b);
    // The other program saves without an edit of its own, and that is enough to make the bench's
    // save ask before it overwrites.
    SaveCurrentFile(other.ws, other.prompts);
    // Yes to saving the change before the switch, then No to overwriting the other program's save.
    b.Script({Yes, No});
    FileListPicked(b.ws, b.prompts, 1, false);
    // The pick of Zeta is given up: with its save declined, the change exists only in memory, and
    // loading Zeta would drop it.
    EXPECT_EQ(b.ws.files.CurrentName(), "Games");
    EXPECT_TRUE(b.ws.document.IsModified());
    EXPECT_EQ(b.TopLevel(), (Names{"About", "Games Links", "Unsaved", "Address Book"}));
}

} // namespace
} // namespace quillory
