/*
 * Checks the editing commands of a link tree: which commands a selected node offers, adding
 * categories, links and people, deleting after a question, and renaming. Most tests run on a
 * fixture tree, select a node by its text, call the command and compare a rendered form of the
 * tree, the selection or the node count. Commands read their target from the tree's selection, so
 * it has to be set before each call; renaming takes the node itself. Changes can go through a
 * callback that receives the command, which lets tests see whether a change was made, or undo it.
 * Table cases that edit the tree run in sequence and build on each other.
 */
#include "model/EditCommands.h"
#include "model/TextRules.h"

#include "TestSupport.h"
#include "TreeHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using test::Find;
using test::Render;
using test::ScriptedPrompts;
using test::TopLevel;

// A links file with one of everything: a main link with two minor links, a second category
// without links, a person, and nodes a hand-edited file could hold (link titles at levels 0
// and 3, kind codes that name no kind).
class EditCommandsTest : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each TEST_F, so edits in one test do not reach
    // the next. Inserting before the Address Book, in this order, gives the top level About,
    // Games, Music, Odd, Address Book.
    EditCommandsTest() {
        tree.BuildDefaultTree();
        LinkNode* about = tree.NodeAt(0);
        // The Address Book must be fetched before the inserts, since index 1 belongs to Games
        // afterwards.
        LinkNode* book = tree.NodeAt(1);
        // The blanks around Games are stored as they stand, because the tree's own insert does not
        // trim. The delete question and the rename cases depend on them.
        LinkNode* games = tree.InsertBefore(book, " Games ");
        AddLinkNodes(games, "Chess", "chess.example", "Board games");
        LinkNode* chess = Find(tree, "Chess");
        AddLinkNodes(chess, "Openings", "openings.example", "First moves");
        AddLinkNodes(chess, "Endgames", "endgames.example", "Last moves");
        // Games is at level 0, Chess at 1 and Openings at 2, so this link title ends up at level
        // 3, one deeper than a minor link.
        tree.AddChild(Find(tree, "Openings"), "Deep", NodeKind::LinkTitle);
        tree.InsertBefore(book, "Music");
        LinkNode* odd = tree.InsertBefore(book, "Odd", NodeKind::LinkTitle);
        // The text carries the number, so a case can select a node by its code, such as "Code -1".
        for (const int code : {4, 5, 7, 8, -1, 12})
            tree.AddChild(odd, "Code " + std::to_string(code), static_cast<NodeKind>(code));
        LinkNode* ann = tree.AddChild(book, "Ann Lee", NodeKind::Person);
        tree.AddChild(ann, "ann@example.org", NodeKind::EmailAddress);
        tree.AddChild(ann, "Friend", NodeKind::PersonDescription);
        tree.SetSelected(about);
    }

    // Builds the three nodes of a link directly in the tree, without AddLink, so the fixture does
    // not depend on the command under test. Address comes before description, and minor links
    // added later follow both, which is the order the rendered strings expect.
    void AddLinkNodes(LinkNode* parent, const std::string& title, const std::string& address,
                      const std::string& description) {
        LinkNode* t = tree.AddChild(parent, title, NodeKind::LinkTitle);
        tree.AddChild(t, address, NodeKind::LinkAddress);
        tree.AddChild(t, description, NodeKind::LinkDescription);
    }

    void Select(const std::string& text) { tree.SetSelected(Find(tree, text)); }

    LinkTree tree;
};

// The flags stand for add category, add link, add email address and delete, in that order. A link
// title outside levels 1 and 2, or a node of an unknown kind, yields nullopt, which differs from a
// value with all flags off, as for an address or a description.
TEST_F(EditCommandsTest, CommandStatesFollowTheSelectedNode) {
    constexpr bool on = true, off = false;
    const struct {
        const char* node;
        std::optional<TreeCommands> states;
    } cases[] = {
        {"About", TreeCommands{on, off, off, off}},
        {" Games ", TreeCommands{on, on, off, on}},
        {"Music", TreeCommands{on, on, off, on}},
        {"Chess", TreeCommands{off, on, off, on}},
        {"Openings", TreeCommands{off, off, off, on}},
        {"Odd", std::nullopt},  // link title at level 0
        {"Deep", std::nullopt}, // link title at level 3
        {"chess.example", TreeCommands{off, off, off, off}},
        {"Board games", TreeCommands{off, off, off, off}},
        {"ann@example.org", TreeCommands{off, off, off, off}},
        {"Friend", TreeCommands{off, off, off, off}},
        {"Address Book", TreeCommands{off, off, on, off}},
        {"Ann Lee", TreeCommands{off, off, off, on}},
        {"Code 4", std::nullopt},
        {"Code 5", std::nullopt},
        {"Code 7", std::nullopt},
        {"Code 8", std::nullopt},
        {"Code -1", std::nullopt},
        {"Code 12", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        Select(c.node);
        EXPECT_EQ(UpdateTreeCommands(tree), c.states);
    }
    // With nothing selected the result is still a value, the default one; nullopt would fail this
    // comparison.
    tree.SetSelected(nullptr);
    EXPECT_EQ(UpdateTreeCommands(tree), TreeCommands{});
}

// A new category becomes the next sibling of the selected one, and neither the selection nor the
// expansion of other nodes changes.
TEST_F(EditCommandsTest, AddCategoryLandsRightAfterTheSelectedCategory) {
    LinkNode* games = Find(tree, " Games ");
    // Opens Games but not its children, so the checks further down can tell that adding categories
    // leaves both states alone.
    tree.Expand(games, false);
    Select("About");
    // Only the outer blanks and tabs go; the two blanks inside the name stay.
    LinkNode* first = AddCategory(tree, " \tFirst  One\t ");
    EXPECT_EQ(first->Text(), "First  One");
    EXPECT_EQ(first->Kind(), NodeKind::Category);
    // About is at index 0, so directly after it is index 1, ahead of Games.
    EXPECT_EQ(tree.AbsoluteIndex(first), 1);
    EXPECT_EQ(first->ChildCount(), 0);
    EXPECT_EQ(tree.Selected(), tree.NodeAt(0));

    Select("Music");
    AddCategory(tree, "After Music");
    Select("Odd"); // the last node before the Address Book
    LinkNode* last = AddCategory(tree, "Last");
    EXPECT_EQ(TopLevel(tree), "About|First  One| Games |Music|After Music|Odd|Last|Address Book");
    EXPECT_EQ(tree.Selected(), Find(tree, "Odd"));
    EXPECT_FALSE(last->Expanded());
    EXPECT_TRUE(games->Expanded());
    EXPECT_FALSE(Find(tree, "Chess")->Expanded());

    tree.SetSelected(nullptr);
    // The rendering is taken with nothing selected, and each of the three Add commands must then
    // return null and leave it identical.
    const std::string before = Render(tree);
    EXPECT_EQ(AddCategory(tree, "Nowhere"), nullptr);
    EXPECT_EQ(AddLink(tree, "Nowhere", "nowhere.example", {}), nullptr);
    EXPECT_EQ(AddEmailAddress(tree, "Nobody", "nobody@example.org", {}), nullptr);
    EXPECT_EQ(Render(tree), before);
}

// In the empty space below the rows: after the last category whatever is selected (nothing,
// an address, a person), before the Address Book; in a tree without one, at the very end.
TEST_F(EditCommandsTest, AddCategoryAtEndGoesBeforeTheAddressBook) {
    // The empty string stands for no selection, which the conditional below turns into a null
    // node.
    for (const char* selected : {"", "chess.example", "Ann Lee", "About"}) {
        SCOPED_TRACE(selected);
        tree.SetSelected(*selected ? Find(tree, selected) : nullptr);
        const LinkNode* before = tree.Selected();
        History history;
        // The command goes through a History here, so the same insertion can be checked for its
        // undo label and then reverted. Undoing it also restores the starting tree for the next
        // round.
        LinkNode* added =
            AddCategoryAtEnd(tree, " Last\t", [&](CommandPtr c) { history.Apply(std::move(c)); });
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(TopLevel(tree), "About| Games |Music|Odd|Last|Address Book");
        EXPECT_EQ(added->Kind(), NodeKind::Category);
        EXPECT_EQ(tree.Selected(), before);
        EXPECT_EQ(history.UndoLabel(), "Add Category");
        history.Undo();
        EXPECT_EQ(TopLevel(tree), "About| Games |Music|Odd|Address Book");
    }
    // An empty tree takes its first category too. The node named Book is a person, not an address
    // book, so it does not hold back the second category, which goes to the very end.
    LinkTree bare;
    AddCategoryAtEnd(bare, "Only");
    bare.AddChild(nullptr, "Book", NodeKind::Person);
    AddCategoryAtEnd(bare, "Second");
    EXPECT_EQ(TopLevel(bare), "Only|Book|Second");
}

// A link is added as a title with an address and a description below it. An empty list of
// description lines gives the text "No Desc".
TEST_F(EditCommandsTest, AddLinkAppendsUnderTheSelectedNodeAndOpensIt) {
    Select("Music");
    LinkNode* song = AddLink(tree, "  Song ", " song.example\t", {});
    EXPECT_EQ(song->Kind(), NodeKind::LinkTitle);
    EXPECT_EQ(LinkTree::Level(song), 1);
    EXPECT_EQ(song->Child(0)->Kind(), NodeKind::LinkAddress);
    EXPECT_EQ(song->Child(1)->Kind(), NodeKind::LinkDescription);
    EXPECT_EQ(Render(Find(tree, "Music")), "Music(Song(song.example No Desc))");

    // A third minor link goes after the two there are, with its own address and description.
    Select("Chess");
    LinkNode* middlegames = AddLink(tree, "Middlegames", "middle.example", {"Plans"});
    EXPECT_EQ(LinkTree::Level(middlegames), 2);
    EXPECT_EQ(Render(Find(tree, "Chess")),
              "Chess(chess.example Board games Openings(openings.example First moves "
              "Deep) Endgames(endgames.example Last moves) "
              "Middlegames(middle.example Plans))");

    // The selected node stays selected and is open all the way down; the rest is left alone.
    LinkNode* chess = Find(tree, "Chess");
    EXPECT_EQ(tree.Selected(), chess);
    // Visits Chess and its descendants without leaving the subtree. Nodes without children are
    // exempt, since there is nothing in them to open.
    for (const LinkNode* n = chess; n; n = LinkTree::NextInSubtree(n, chess))
        EXPECT_TRUE(n->Expanded() || n->ChildCount() == 0) << n->Text();
    EXPECT_TRUE(Find(tree, "Openings")->Expanded());
    // Opening works downwards only, so the parent of the selected node stays closed.
    EXPECT_FALSE(Find(tree, " Games ")->Expanded());
}

// The person goes after the existing ones, and its name, address and description lines are
// trimmed. Adding opens the whole book, so Ann Lee is expanded as well, not just the new entry.
TEST_F(EditCommandsTest, AddEmailAddressAppendsAPersonToTheAddressBook) {
    Select("Address Book");
    LinkNode* bob = AddEmailAddress(tree, " Bob ", " bob@example.org ", {" Works", "with me "});
    LinkNode* book = Find(tree, "Address Book");
    EXPECT_EQ(LinkTree::LastChild(book), bob);
    EXPECT_EQ(bob->Kind(), NodeKind::Person);
    // An ASSERT, because the following lines access both children by index.
    ASSERT_EQ(bob->ChildCount(), 2);
    EXPECT_EQ(bob->Child(0)->Text(), "bob@example.org");
    EXPECT_EQ(bob->Child(0)->Kind(), NodeKind::EmailAddress);
    EXPECT_EQ(bob->Child(1)->Text(), "Works with me");
    EXPECT_EQ(bob->Child(1)->Kind(), NodeKind::PersonDescription);
    EXPECT_EQ(Render(book),
              "Address Book(Ann Lee(ann@example.org Friend) Bob(bob@example.org Works with me))");
    EXPECT_EQ(tree.Selected(), book);
    EXPECT_TRUE(book->Expanded());
    EXPECT_TRUE(Find(tree, "Ann Lee")->Expanded());
    EXPECT_TRUE(bob->Expanded());
}

// Each line is trimmed, the lines are joined with one blank, and the result is trimmed again.
// Empty lines in the middle keep their joining blank: "a", two empty lines and "b" give three
// blanks between the letters, while empty lines at either end vanish. If nothing remains, the
// description is "No Desc".
TEST(BuildDescription, JoinsTrimmedLinesWithOneSpace) {
    const struct {
        std::vector<std::string> lines;
        std::string description;
    } cases[] = {
        {{}, "No Desc"},
        {{""}, "No Desc"},
        {{" ", "\t", "", "\x01\x1f "}, "No Desc"},
        {{"  first  ", "", " second"}, "first  second"},
        {{"", "", "only", "", ""}, "only"},
        {{"a", "", "", "b"}, "a   b"},
        {{" one two ", "three"}, "one two three"},
        {{"No Desc"}, "No Desc"},
        {{"\x7f"}, "No Desc"},
        {{"\x7f one\x7f", "\x7f", "\x7ftwo \x7f"}, "one  two"},
    };
    for (const auto& c : cases) {
        // The cases have no names, so the printed input lines identify the one that fails.
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        EXPECT_EQ(BuildDescription(c.lines), c.description);
    }
}

// The wording depends on kind and level. A category and a main link mention their links, a minor
// link does not, even though Openings has a link title below it. Nodes that cannot be deleted give
// no question.
TEST_F(EditCommandsTest, DeleteAsksWordForWordAboutTheSelectedNode) {
    const std::string sure = "Are you Sure you Want to Delete the ";
    // The byte E9 lies outside ASCII and has to come through upper-casing unchanged, while the
    // letters around it are raised.
    tree.AddChild(Find(tree, "Music"), "caf\xE9 au lait", NodeKind::LinkTitle);
    tree.InsertBefore(Find(tree, "Address Book"), "caf\xE9");
    const struct {
        const char* node;
        std::optional<std::string> question;
    } cases[] = {
        {" Games ", sure + "Category GAMES And All of its Links"},
        {"caf\xE9", sure + "Category CAF\xE9 And All of its Links"},
        {"Chess", sure + "Link CHESS And All of its Links"},
        {"caf\xE9 au lait", sure + "Link CAF\xE9 AU LAIT And All of its Links"},
        {"Openings", sure + "Link OPENINGS"},
        {"Ann Lee", sure + "Email Address for ANN LEE"},
        {"Odd", std::nullopt},
        {"Deep", std::nullopt},
        {"chess.example", std::nullopt},
        {"Board games", std::nullopt},
        {"ann@example.org", std::nullopt},
        {"Friend", std::nullopt},
        {"Address Book", std::nullopt},
        {"Code 4", std::nullopt},
        {"Code 12", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        Select(c.node);
        EXPECT_EQ(DeleteQuestion(tree), c.question);
    }
    tree.SetSelected(nullptr);
    EXPECT_EQ(DeleteQuestion(tree), std::nullopt);
}

// The cases share one tree, so the counts depend on their order. Openings takes 4 nodes with it,
// including Deep; Chess then takes only 6, its own three and the three of Endgames.
TEST_F(EditCommandsTest, DeleteWithYesRemovesTheSubtreeAndSelectsAbout) {
    const struct {
        const char* node;
        int removed;
        const char* parentAfter;
    } cases[] = {
        {"Openings", 4, "Chess(chess.example Board games Endgames(endgames.example Last moves))"},
        {"Chess", 6, " Games "},
        {"Ann Lee", 3, "Address Book"},
        {"Music", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        Select(c.node);
        // Parent and question are read before the deletion, because afterwards the selection is
        // About and the deleted node can no longer be asked about. Music has no parent, hence the
        // null in its case.
        const LinkNode* parent = LinkTree::Parent(tree.Selected());
        const int count = tree.NodeCount();
        const std::string question = DeleteQuestion(tree).value();
        ScriptedPrompts prompts;
        prompts.answers = {Prompts::Answer::Yes};
        bool modified = false;
        // The callback takes ownership of the command and applies it, so the flag shows that a
        // change was handed over for carrying out.
        const auto record = [&](CommandPtr command) {
            ApplyUnrecorded(std::move(command));
            modified = true;
        };
        EXPECT_TRUE(DeleteItem(tree, prompts, record));
        EXPECT_TRUE(modified);
        EXPECT_EQ(prompts.log, std::vector<std::string>{"confirm: " + question});
        EXPECT_EQ(tree.NodeCount(), count - c.removed);
        EXPECT_EQ(tree.Selected(), tree.NodeAt(0));
        // With About selected, only adding a category remains available.
        EXPECT_EQ(UpdateTreeCommands(tree), (TreeCommands{true, false, false, false}));
        if (c.parentAfter) {
            EXPECT_EQ(Render(parent), c.parentAfter);
        }
    }
    // Games brings its own blanks, which add to the separators and give two blanks on each side.
    EXPECT_EQ(Render(tree), "About  Games  Odd(Code 4 Code 5 Code 7 Code 8 Code -1 Code 12) "
                            "Address Book");
}

// Two ways to leave the tree alone: the user answers No, or the node has no question at all. In
// both, the callback must not run and the selection must stay.
TEST_F(EditCommandsTest, DeleteWithNoOrWithoutAQuestionChangesNothing) {
    const std::string before = Render(tree);
    for (const char* node : {" Games ", "Chess", "Openings", "Ann Lee"}) {
        SCOPED_TRACE(node);
        Select(node);
        ScriptedPrompts prompts;
        prompts.answers = {Prompts::Answer::No};
        bool modified = false;
        const auto record = [&](CommandPtr command) {
            ApplyUnrecorded(std::move(command));
            modified = true;
        };
        EXPECT_FALSE(DeleteItem(tree, prompts, record));
        EXPECT_FALSE(modified);
        // Exactly one question was asked, so the refusal came from the answer and not from
        // skipping the prompt.
        EXPECT_EQ(prompts.log.size(), 1u);
        EXPECT_EQ(Render(tree), before);
        EXPECT_EQ(tree.Selected(), Find(tree, node));
    }
    // Nodes the command cannot delete are not asked about, whatever the answer would be.
    for (const char* node : {"Address Book", "Board games", "Deep", "Code 5"}) {
        SCOPED_TRACE(node);
        Select(node);
        ScriptedPrompts prompts;
        // Yes is waiting here, so a node wrongly asked about would really be deleted and show up
        // in the rendering as well as in the log.
        prompts.answers = {Prompts::Answer::Yes};
        bool modified = false;
        const auto record = [&](CommandPtr command) {
            ApplyUnrecorded(std::move(command));
            modified = true;
        };
        EXPECT_FALSE(DeleteItem(tree, prompts, record));
        EXPECT_FALSE(modified);
        EXPECT_TRUE(prompts.log.empty());
        EXPECT_EQ(Render(tree), before);
        EXPECT_EQ(tree.Selected(), Find(tree, node));
    }
    tree.SetSelected(nullptr);
    ScriptedPrompts prompts;
    prompts.answers = {Prompts::Answer::Yes};
    bool modified = false;
    EXPECT_FALSE(DeleteItem(tree, prompts, [&](CommandPtr command) {
        ApplyUnrecorded(std::move(command));
        modified = true;
    }));
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(Render(tree), before);
}

// A hand-edited file whose only node is a person: the deletion stands and is a change to save;
// selecting the first node then fails, and the command stops there with its message.
TEST(DeleteItem, DeletingTheLastNodeIsAChangeAndThenFailsWithItsMessage) {
    LinkTree tree;
    LinkNode* bob = tree.AddChild(nullptr, "Bob", NodeKind::Person);
    tree.AddChild(bob, "bob@example.org", NodeKind::EmailAddress);
    tree.SetSelected(bob);
    ScriptedPrompts prompts;
    prompts.answers = {Prompts::Answer::Yes};
    bool modified = false;
    try {
        // The callback runs before the exception leaves DeleteItem, which is why the flag is set
        // and the tree is empty afterwards.
        DeleteItem(tree, prompts, [&](CommandPtr command) {
            ApplyUnrecorded(std::move(command));
            modified = true;
        });
        // Reached only if DeleteItem returns normally; without it the missing exception would go
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid index");
    }
    EXPECT_EQ(prompts.log,
              std::vector<std::string>{
                  "confirm: Are you Sure you Want to Delete the Email Address for BOB"});
    EXPECT_EQ(tree.NodeCount(), 0);
    EXPECT_TRUE(modified);
}

// The Add rules go by the tree's shape, not by the commands' states, which lag behind a move
// (a main link dropped onto a minor link keeps the states of a main link) and keep their
// states for odd nodes.
TEST_F(EditCommandsTest, AddCommandsAddOnlyWhereTheShapeAllows) {
    const struct {
        const char* node;
        bool category, link, email;
    } cases[] = {
        {"About", true, false, false},
        {" Games ", true, true, false},
        {"Chess", false, true, false},
        {"Openings", false, false, false}, // a minor link takes no links
        {"Deep", false, false, false},
        {"Odd", true, false, false}, // a link title standing at the top level
        {"Code 4", false, false, false},
        {"chess.example", false, false, false},
        {"Board games", false, false, false},
        {"Address Book", false, false, true},
        {"Ann Lee", false, false, false},
        {"ann@example.org", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        Select(c.node);
        EXPECT_EQ(CanAddCategory(tree), c.category);
        EXPECT_EQ(CanAddLink(tree), c.link);
        EXPECT_EQ(CanAddEmailAddress(tree), c.email);
        const std::string before = Render(tree);
        // Taken anew for each case, since nodes added by earlier cases stay in the tree.
        const int count = tree.NodeCount();
        // Adding leaves the selection in place, so all three commands act on the same node.
        EXPECT_EQ(AddCategory(tree, "New") != nullptr, c.category);
        EXPECT_EQ(AddLink(tree, "New link", "new.example", {}) != nullptr, c.link);
        EXPECT_EQ(AddEmailAddress(tree, "New person", "new@example.org", {}) != nullptr, c.email);
        // A category is one node; a link or a person is three, with its address and description.
        // Games allows a category and a link, so it grows by 1 + 3 = 4.
        EXPECT_EQ(tree.NodeCount(),
                  count + (c.category ? 1 : 0) + (c.link ? 3 : 0) + (c.email ? 3 : 0));
        if (!c.category && !c.link && !c.email) {
            EXPECT_EQ(Render(tree), before);
        }
    }
    // A main link under the first node (a hand-edited file) takes no minor links either.
    LinkNode* aboutLink = tree.AddChild(tree.NodeAt(0), "About link", NodeKind::LinkTitle);
    tree.SetSelected(aboutLink);
    EXPECT_FALSE(CanAddLink(tree));
    tree.SetSelected(nullptr);
    EXPECT_FALSE(CanAddCategory(tree) || CanAddLink(tree) || CanAddEmailAddress(tree));
}

// An entry that is blank after trimming turns a description into "No Desc" and leaves other nodes
// with their old text. The return value tells whether the stored text changed. Cases build on each
// other: Chess becomes chess, then Chess Club. Entering " Games " exactly as stored is no change,
// though the trimmed "Games" is one.
TEST_F(EditCommandsTest, RenameTrimsAndNeverLeavesATextEmpty) {
    const struct {
        const char* node;
        const char* entered;
        const char* text;
        bool changed;
    } cases[] = {
        {"Board games", "   ", "No Desc", true},
        {"Friend", "\t \x01", "No Desc", true},
        {"No Desc", " ", "No Desc", false},
        {"Chess", "  \t", "Chess", false},
        {"Chess", "Chess", "Chess", false},
        {"Chess", "  Chess\t", "Chess", false},
        {"Chess", "chess", "chess", true},
        {"chess", " Chess Club ", "Chess Club", true},
        {" Games ", " Games ", " Games ", false},
        {" Games ", "Games", "Games", true},
        {"chess.example", " www.chess.example ", "www.chess.example", true},
        {"ann@example.org", "", "ann@example.org", false},
        {"Code 7", "Seven", "Seven", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " <- '" + c.entered + "'");
        LinkNode* node = Find(tree, c.node);
        // Stops before the rename if the node is refused, so a false from Rename below means an
        // unchanged text.
        ASSERT_TRUE(CanRename(tree, node));
        const int count = tree.NodeCount();
        EXPECT_EQ(Rename(tree, node, c.entered), c.changed);
        EXPECT_EQ(node->Text(), c.text);
        EXPECT_EQ(tree.NodeCount(), count);
    }
}

// Walks every node of the fixture, including those of unknown kinds, so the two exceptions are
// shown to be the only ones in this tree.
TEST_F(EditCommandsTest, OnlyAboutAndTheAddressBookCannotBeRenamed) {
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const LinkNode* node = tree.NodeAt(i);
        SCOPED_TRACE(node->Text());
        EXPECT_EQ(CanRename(tree, node), i != 0 && node->Text() != "Address Book");
    }
    EXPECT_FALSE(CanRename(tree, nullptr));
    // Whatever their texts say: the first node, and every address book node.
    tree.SetText(tree.NodeAt(0), "Welcome");
    // Neither the text nor the position marks this node as an address book, only its kind.
    LinkNode* second = tree.InsertBefore(Find(tree, "Music"), "Old book", NodeKind::AddressBook);
    EXPECT_FALSE(CanRename(tree, tree.NodeAt(0)));
    EXPECT_FALSE(CanRename(tree, second));
}

// Control bytes become blanks one for one before trimming. The pair "\r\n" therefore leaves two
// blanks inside a title, while a line break at the end of an address disappears.
TEST_F(EditCommandsTest, PastedLineBreaksAndTabsBecomeBlanksWhereverATextReachesTheTree) {
    Select(" Games ");
    LinkNode* link = AddLink(tree, "Two\r\nLines", "https://a.example/\n", {"first\tline", "x"});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Text(), "Two  Lines");
    EXPECT_EQ(link->Child(0)->Text(), "https://a.example/");
    EXPECT_EQ(link->Child(1)->Text(), "first line x");

    Select("About");
    EXPECT_EQ(AddCategory(tree, "\tNew\nCategory")->Text(), "New Category");

    // A rename that only breaks the line of the same text changes nothing.
    LinkNode* chess = Find(tree, "Chess");
    // The line break becomes the blank between the words and the trailing vertical tab is trimmed
    // away, giving "Chess Club".
    EXPECT_TRUE(Rename(tree, chess, "Chess\nClub\x0B"));
    EXPECT_EQ(chess->Text(), "Chess Club");
    // The entry is compared after its tab has become a blank, so it equals the stored text.
    EXPECT_FALSE(Rename(tree, chess, "Chess\tClub"));
    EXPECT_EQ(chess->Text(), "Chess Club");

    // Sweeps the whole tree, so the descriptions and addresses of the new nodes are covered along
    // with their titles.
    for (int i = 0; i < tree.NodeCount(); ++i)
        for (const char c : tree.NodeAt(i)->Text())
            EXPECT_FALSE(IsControlByte(c)) << tree.NodeAt(i)->Text();
}

// A DEL (0x7F) is a control byte like the others: blanked first, then trimmed with the blanks,
// so that no text an Add command or a rename stores starts or ends with a blank, which the tree
// file would read as one more level.
TEST_F(EditCommandsTest, ALeadingOrTrailingDelIsTrimmedLikeEveryBlank) {
    // The empty check has to come first, because front and back are undefined on an empty view.
    const auto wellFormed = [](const LinkNode* node) {
        const std::string_view text = node->Text();
        return !text.empty() && !IsBlank(text.front()) && !IsBlank(text.back());
    };

    Select("About");
    LinkNode* sports = AddCategory(tree, "\x7fSports\x7f");
    ASSERT_NE(sports, nullptr);
    EXPECT_EQ(sports->Text(), "Sports");

    Select(" Games ");
    // The middle description line is a lone DEL and becomes empty, but its joining blank stays, so
    // "first" and "last" end up two blanks apart.
    LinkNode* link = AddLink(tree, "\x7f\x7f Chess club", "\x7fhttps://a.example/\x7f",
                             {"\x7f first", "\x7f", "last\x7f"});
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Text(), "Chess club");
    EXPECT_EQ(link->Child(0)->Text(), "https://a.example/");
    EXPECT_EQ(link->Child(1)->Text(), "first  last");

    Select("Address Book");
    // The literals are split because a hex escape takes in every hex digit that follows: B and b
    // would be read as part of the escape. The name starting with S above needs no split.
    LinkNode* bo = AddEmailAddress(tree,
                                   "\x7f"
                                   "Bo",
                                   "\x7f"
                                   "bo@example.org",
                                   {"\x7f"});
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(Render(bo), "Bo(bo@example.org No Desc)");

    LinkNode* music = Find(tree, "Music");
    EXPECT_TRUE(Rename(tree, music, "\x7fJazz\x7f"));
    EXPECT_EQ(music->Text(), "Jazz");
    // A text of control bytes alone is an empty one: the node keeps its text.
    EXPECT_FALSE(Rename(tree, music, "\x7f\x7f"));
    EXPECT_EQ(music->Text(), "Jazz");

    // Goes over the texts stored by all four commands, children included.
    for (const LinkNode* node : std::vector<const LinkNode*>{
             sports, link, link->Child(0), link->Child(1), bo, bo->Child(0), bo->Child(1), music})
        EXPECT_TRUE(wellFormed(node)) << "'" << node->Text() << "'";
}

// The quoted text is cut to its first 200 characters, upper-cased and followed by three dots. The
// rest of the question still follows, so a title of a million characters keeps the prompt short.
TEST_F(EditCommandsTest, TheDeleteQuestionQuotesAtMostTheStartOfAHugeText) {
    LinkNode* chess = Find(tree, "Chess");
    tree.SetText(chess, std::string(1'000'000, 'k'));
    tree.SetSelected(chess);
    EXPECT_EQ(DeleteQuestion(tree), "Are you Sure you Want to Delete the Link " +
                                        std::string(200, 'K') + "... And All of its Links");
}

} // namespace
} // namespace quillory
