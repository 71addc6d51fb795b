/*
 * Runs the whole page generation in a temporary folder and compares the files on disk with what
 * the page writers produce in memory from the same tree and settings. The fixture supplies a small
 * tree, scripted prompts that log questions and messages, and a wrapper that turns a thrown Error
 * into its text. Together the tests pin the order of a run: name check, question, frameset page,
 * categories page, links page, closing message. The failure tests stop it at different points and
 * check which files are new, which are old and what was logged.
 */
#include "ChildProcess.h"
#include "TestSupport.h"

#include "generator/GeneratePages.h"
#include "generator/Pages.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace quillory {
namespace {

using test::ListFolder;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

using Names = std::vector<std::string>;

// Compared as a whole log entry, "confirm: " prefix included, so the wording has to match the
// program's question byte for byte.
const std::string Question =
    "confirm: Do You Want the Links to be Opened in a Seperate Browser Window?";

// Also records the help context each question offers.
struct RecordingPrompts : ScriptedPrompts {
    std::vector<int> helpContexts;

    // Notes the context, then leaves the answer and the log entry to the base class, so scripted
    // answers work as usual.
    Answer ConfirmWithHelp(const std::string& question, int helpContext) override {
        helpContexts.push_back(helpContext);
        return ScriptedPrompts::ConfirmWithHelp(question, helpContext);
    }
};

struct GeneratePagesTest : ::testing::Test {
    TempDir dir;
    LinkTree tree;
    PageSettings settings;
    RecordingPrompts prompts;

    GeneratePagesTest() {
        tree.BuildDefaultTree();
        // Fetched before the insertion, which puts the category at index 1 and moves the address
        // book behind it. Later tests rely on NodeAt(1) being the category.
        LinkNode* book = tree.NodeAt(1);
        LinkNode* category = tree.InsertBefore(book, "Search Engines");
        LinkNode* link = tree.AddChild(category, "Finder", NodeKind::LinkTitle);
        tree.AddChild(link, "finder.htm", NodeKind::LinkAddress);
        tree.AddChild(link, "Quick search", NodeKind::LinkDescription);
        LinkNode* person = tree.AddChild(book, "Sales Desk", NodeKind::Person);
        tree.AddChild(person, "sales@example.com", NodeKind::EmailAddress);
        tree.AddChild(person, "No Desc", NodeKind::PersonDescription);
        settings.CatFrame.Width = "30";
        settings.CatFrame.WType = 0;
        settings.LnkFrame.MainImg = "gotomain.gif";
    }

    // Without an argument this is the folder's own path with no slash at the end, which serves for
    // listing or creating it.
    std::string Bookmarks(const std::string& file = {}) const {
        return dir.path() + "BookMark Files" + (file.empty() ? "" : "/" + file);
    }
    std::string Frames(const std::string& file = {}) const {
        return dir.path() + "Frame Files" + (file.empty() ? "" : "/" + file);
    }

    // The three pages as the page writers give them.
    std::string Frameset(const std::string& name) const {
        StringPageOut out;
        WriteFramesetPage(out, settings, name);
        return out.text;
    }
    std::string Categories(const std::string& name) const {
        StringPageOut out;
        WriteCategoriesFrame(out, tree, settings, name);
        return out.text;
    }
    // An empty target stands for links without a separate window; the other value in use is
    // SeparateWindowTarget.
    std::string Links(std::string_view target) const {
        StringPageOut out;
        WriteLinksFrame(out, tree, settings, target);
        return out.text;
    }

    // The text of the Error the run throws, or nothing.
    std::optional<std::string> Generate(const std::string& name) {
        // Only Error becomes a result; any other exception leaves the helper and fails the test.
        // No answer is queued in the fixture's prompts, so these runs go on as if the question had
        // been closed.
        try {
            GeneratePages(dir.path(), tree, settings, name, prompts);
        } catch (const Error& e) {
            return e.what();
        }
        return std::nullopt;
    }
};

TEST_F(GeneratePagesTest, AsksMakesBothFoldersWritesThreePagesAndSaysWhichToBookmark) {
    using A = Prompts::Answer;
    // No answer stands for Escape or closing the box.
    for (const std::optional<A> answer :
         {std::optional(A::Yes), std::optional(A::No), std::optional<A>()}) {
        SCOPED_TRACE(answer ? (*answer == A::Yes ? "Yes" : "No") : "closed");
        // A folder and prompts of its own for each answer, so that the listings and the log show
        // this run alone.
        TempDir fresh;
        RecordingPrompts asked;
        if (answer)
            asked.answers.push_back(*answer);
        GeneratePages(fresh.path(), tree, settings, "My Links", asked);

        EXPECT_EQ(asked.log,
                  (Names{Question, "message: Finished Creating Links Files - My Links.html is the "
                                   "Main File you should Add to Your Bookmarks"}));
        EXPECT_EQ(asked.helpContexts, std::vector<int>{180});
        EXPECT_EQ(ListFolder(fresh.path()), (Names{"BookMark Files", "Frame Files"}));
        EXPECT_EQ(ListFolder(fresh.path() + "BookMark Files"), Names{"My Links.html"});
        EXPECT_EQ(ListFolder(fresh.path() + "Frame Files"),
                  (Names{"My Links [00].html", "My Links [01].html"}));
        EXPECT_EQ(ReadBytes(fresh.path() + "BookMark Files/My Links.html"), Frameset("My Links"));
        EXPECT_EQ(ReadBytes(fresh.path() + "Frame Files/My Links [00].html"),
                  Categories("My Links"));
        // A closed question compares unequal to Yes, so it gives the same links page as No.
        EXPECT_EQ(ReadBytes(fresh.path() + "Frame Files/My Links [01].html"),
                  Links(answer == A::Yes ? SeparateWindowTarget : std::string_view()));
    }
}

TEST_F(GeneratePagesTest, GeneratingAgainGivesTheSameBytesAndLeavesOtherPagesAlone) {
    ASSERT_EQ(Generate("My Links"), std::nullopt);
    const std::string frameset = ReadBytes(Bookmarks("My Links.html"));
    const std::string categories = ReadBytes(Frames("My Links [00].html"));
    const std::string links = ReadBytes(Frames("My Links [01].html"));
    // Files under another name in the same two folders; the second run must neither change nor
    // remove them.
    WriteBytes(Bookmarks("Other.html"), "other frameset");
    WriteBytes(Frames("Other [01].html"), "other links");

    ASSERT_EQ(Generate("My Links"), std::nullopt);
    EXPECT_EQ(ReadBytes(Bookmarks("My Links.html")), frameset);
    EXPECT_EQ(ReadBytes(Frames("My Links [00].html")), categories);
    EXPECT_EQ(ReadBytes(Frames("My Links [01].html")), links);
    EXPECT_EQ(ReadBytes(Bookmarks("Other.html")), "other frameset");
    EXPECT_EQ(ReadBytes(Frames("Other [01].html")), "other links");
    EXPECT_EQ(ListFolder(Bookmarks()), (Names{"My Links.html", "Other.html"}));
    EXPECT_EQ(ListFolder(Frames()),
              (Names{"My Links [00].html", "My Links [01].html", "Other [01].html"}));
}

TEST_F(GeneratePagesTest, AnEmptyNameGivesPagesNamedByTheirSuffixesAlone) {
    // An empty name is not refused. The frame pages then start with the blank of their suffix, and
    // the frameset must refer to them with that blank.
    ASSERT_EQ(Generate(""), std::nullopt);
    EXPECT_EQ(ListFolder(Bookmarks()), Names{".html"});
    EXPECT_EQ(ListFolder(Frames()), (Names{" [00].html", " [01].html"}));
    EXPECT_EQ(ReadBytes(Bookmarks(".html")), Frameset(""));
    EXPECT_NE(Frameset("").find(R"(<FRAME SRC="../Frame Files/ [00].html" NAME="Categories">)"),
              std::string::npos);
    EXPECT_EQ(prompts.log.back(), "message: Finished Creating Links Files - .html is the Main "
                                  "File you should Add to Your Bookmarks");
}

TEST_F(GeneratePagesTest, NamesThatWouldLeaveTheFoldersAreRefusedBeforeAnything) {
    // The explicit length 5 keeps the NUL inside the string; built from the bare literal, the name
    // would end after "Ev". Both kinds of slash and a lone NUL are covered too.
    for (const std::string& name :
         Names{"../Evil", "..\\Evil", "a/b", std::string("Ev\0il", 5), std::string(1, '\0')}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Generate(name), std::string(InvalidNameMessage));
    }
    EXPECT_EQ(InvalidNameMessage, "Name is Invalid - Characters Must be [A..Z],' ' or [0..9]");
    // The refusal comes before the question and before either folder is made.
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(ListFolder(dir.path()).empty());
}

TEST_F(GeneratePagesTest, AFileWhereTheFrameFolderShouldBeStopsTheRunAfterTheFramesetPage) {
    // Puts a regular file at the folder's path. The run gets as far as a complete frameset page,
    // then stops with the system's message, and the file keeps its bytes.
    WriteBytes(Frames(), "not a folder");
    EXPECT_EQ(Generate("My Links"), "Not a directory");
    EXPECT_EQ(prompts.log, Names{Question});
    EXPECT_EQ(ListFolder(dir.path()), (Names{"BookMark Files", "Frame Files"}));
    EXPECT_EQ(ListFolder(Bookmarks()), Names{"My Links.html"});
    EXPECT_EQ(ReadBytes(Bookmarks("My Links.html")), Frameset("My Links"));
    EXPECT_EQ(ReadBytes(Frames()), "not a folder");
}

TEST_F(GeneratePagesTest, AMissingProgramDirectoryFailsAtTheFirstPage) {
    std::optional<std::string> failure;
    try {
        // Called directly, since the fixture's Generate passes the existing folder. The question
        // is still asked first, and the missing parent folder is not created.
        GeneratePages(dir.path() + "gone/", tree, settings, "My Links", prompts);
    } catch (const Error& e) {
        failure = e.what();
    }
    EXPECT_EQ(failure, "No such file or directory");
    EXPECT_EQ(prompts.log, Names{Question});
    EXPECT_TRUE(ListFolder(dir.path()).empty());
}

TEST_F(GeneratePagesTest, ALinksPageFailingPartWayKeepsTheEarlierOne) {
    // Enough main links to take the links page far past the limit; the other two stay below.
    LinkNode* category = tree.NodeAt(1);
    // The 500 addresses alone come to more than 10,000 bytes, above the limit of 8192 set below.
    // All the links go under one category, so the categories page hardly depends on their number.
    for (int i = 0; i < 500; ++i) {
        LinkNode* link = tree.AddChild(category, "Link " + std::to_string(i), NodeKind::LinkTitle);
        tree.AddChild(link, "https://example.org/" + std::to_string(i), NodeKind::LinkAddress);
        tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
    }
    std::filesystem::create_directory(Bookmarks());
    std::filesystem::create_directory(Frames());
    WriteBytes(Bookmarks("My Links.html"), "old frameset");
    WriteBytes(Frames("My Links [00].html"), "old categories");
    const std::string oldLinks = "<HTML><HEAD>\r\nthe links of an earlier run\r\n";
    WriteBytes(Frames("My Links [01].html"), oldLinks);

    // The file size limit applies to the child process, not to the test itself. What the child
    // logs stays in its own memory, so the reply carries the log back along with the error text.
    const std::string result = test::RunInChild({.fileSize = 8192}, [&] {
        std::string reply = Generate("My Links").value_or("finished");
        for (const std::string& line : prompts.log)
            reply += "\n" + line;
        return reply;
    });
    // The question is the only logged line: a failed run does not announce that it finished.
    EXPECT_EQ(result, "File too large\n" + Question);
    // Confirms that the links page really exceeds the limit, without which the checks below would
    // prove nothing.
    ASSERT_GT(Links({}).size(), 8192u);
    // The links page keeps its old bytes, while the two pages written before it are already the
    // new ones. The listings show that no partial file is left beside them.
    EXPECT_EQ(ReadBytes(Frames("My Links [01].html")), oldLinks);
    EXPECT_EQ(ReadBytes(Frames("My Links [00].html")), Categories("My Links"));
    EXPECT_EQ(ReadBytes(Bookmarks("My Links.html")), Frameset("My Links"));
    EXPECT_EQ(ListFolder(Frames()), (Names{"My Links [00].html", "My Links [01].html"}));
    EXPECT_EQ(ListFolder(Bookmarks()), Names{"My Links.html"});
}

TEST_F(GeneratePagesTest, ATreeOfFewerThanTwoNodesFailsWithInvalidIndex) {
    std::filesystem::create_directory(Frames());
    // Both rounds share the folder and the prompts, so the tree, the two old pages and the log are
    // set afresh each time.
    for (const int nodes : {0, 1}) {
        SCOPED_TRACE(nodes);
        tree.Clear();
        if (nodes == 1)
            tree.AddChild(nullptr, "About");
        WriteBytes(Frames("My Links [00].html"), "old categories");
        WriteBytes(Frames("My Links [01].html"), "old links");
        prompts.log.clear();

        EXPECT_EQ(Generate("My Links"), "Invalid index");
        EXPECT_EQ(prompts.log, Names{Question});
        // The frameset writer takes no tree, so this page is complete even when there are no
        // nodes.
        EXPECT_EQ(ReadBytes(Bookmarks("My Links.html")), Frameset("My Links"));
        // Without any node the categories page fails too; with the About node it is complete.
        EXPECT_EQ(ReadBytes(Frames("My Links [00].html")),
                  nodes == 0 ? "old categories" : Categories("My Links"));
        // The links page needs a second node, so its old content survives both rounds.
        EXPECT_EQ(ReadBytes(Frames("My Links [01].html")), "old links");
        EXPECT_EQ(ListFolder(Frames()), (Names{"My Links [00].html", "My Links [01].html"}));
    }
}

} // namespace
} // namespace quillory
