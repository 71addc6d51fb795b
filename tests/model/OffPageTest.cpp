/*
 * Checks the mark that keeps an entry off the page, using one small sample tree built afresh for
 * each test. The mark is a flag on a single node, but its effect reaches everything under that
 * node, so the tests look both at the flags and at what lookups through ancestors, counts and page
 * walks make of them. Some changes go through the history as commands, so that undo and redo can
 * be followed; others call the tree directly and leave no undo step.
 */
#include "model/OffPage.h"

#include "TreeHelpers.h"
#include "model/TreeEdits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using K = NodeKind;
using test::Find;

// Each row is depth, text and kind, in pre-order. Deep, a link below the minor link Plugins, and
// Odd, a link without a category, are the links that cannot be kept off. Find looks nodes up by
// text, so a text used in a test should occur once here.
const std::vector<test::Row> Sample = {
    {0, "About", K::Category},
    {0, "Tools", K::Category},
    {1, "Editor", K::LinkTitle},
    {2, "editor.example", K::LinkAddress},
    {2, "No Desc", K::LinkDescription},
    {2, "Plugins", K::LinkTitle},
    {3, "plugins.example", K::LinkAddress},
    {3, "No Desc", K::LinkDescription},
    {3, "Deep", K::LinkTitle},
    {0, "Odd", K::LinkTitle},
    {0, "Address Book", K::AddressBook},
    {1, "Ada", K::Person},
    {2, "ada@example.org", K::EmailAddress},
    {2, "Desk", K::PersonDescription},
};

struct OffPageTest : ::testing::Test {
    LinkTree tree;
    // Declared after the tree, so it is destroyed first, while the tree its commands were made for
    // still exists.
    History history;
    OffPageTest() { test::Build(tree, Sample); }

    // The texts of the marked nodes in pre-order.
    std::string Marked() const {
        std::string marked;
        tree.ForEachInPreOrder([&](const LinkNode* n, int) {
            // Only the node's own flag counts here; an entry merely covered by a marked ancestor
            // is not listed.
            if (n->OffPage())
                marked += std::string(marked.empty() ? "" : " ") + std::string(n->Text());
        });
        return marked;
    }
    void Keep(const std::string& text, bool off = true) {
        history.Apply(OffPageCommand(tree, Find(tree, text), off));
    }
};

TEST_F(OffPageTest, OnlyCategoriesLinksAndPersonsMayBeKeptOff) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"About", false},        {"Tools", true},
        {"Editor", true},        {"editor.example", false},
        {"Plugins", true},       {"plugins.example", false},
        {"Deep", false},         {"Odd", false},
        {"Address Book", false}, {"Ada", true},
        {"Desk", false},
    };
    for (const auto& [text, allowed] : cases)
        EXPECT_EQ(CanKeepOffPage(tree, Find(tree, text)), allowed) << text;
    EXPECT_FALSE(CanKeepOffPage(tree, nullptr));
}

TEST_F(OffPageTest, TheMarkCoversTheSubtreeAndComesAndGoesWithUndo) {
    Keep("Editor");
    EXPECT_EQ(history.UndoLabel(), "Keep Off Page");
    EXPECT_EQ(Marked(), "Editor");
    // The covering mark is found upwards, from plugins.example past Plugins to Editor. Tools lies
    // above the mark, so nothing covers it.
    EXPECT_EQ(OffPageEntryOf(Find(tree, "plugins.example")), Find(tree, "Editor"));
    EXPECT_EQ(OffPageEntryOf(Find(tree, "Tools")), nullptr);
    Keep("Editor", false);
    EXPECT_EQ(history.UndoLabel(), "Show on Page");
    EXPECT_EQ(Marked(), "");
    history.Undo();
    EXPECT_EQ(Marked(), "Editor");
    EXPECT_EQ(tree.Selected(), Find(tree, "Editor"));
    history.Undo();
    EXPECT_EQ(Marked(), "");
    history.Redo();
    EXPECT_EQ(Marked(), "Editor");
}

TEST_F(OffPageTest, TheMarkStaysWithItsEntryThroughDeleteAndMove) {
    Keep("Plugins");
    Keep("Ada");
    // A deletion taken back brings the marks back with the entries.
    history.Apply(DeleteCommand(tree, "Delete Item", Find(tree, "Tools")));
    // Plugins went with Tools, its ancestor two levels up, while Ada sits under the Address Book.
    EXPECT_EQ(Marked(), "Ada");
    history.Undo();
    EXPECT_EQ(Marked(), "Plugins Ada");
    // A move carries the entry with its mark, and its undo too.
    LinkNode* other = tree.InsertBefore(Find(tree, "Odd"), "Other");
    history.Apply(
        MoveCommand(tree, "Move", Find(tree, "Plugins"), other, MoveMode::AttachAddChild));
    EXPECT_TRUE(Find(tree, "Plugins")->OffPage());
    EXPECT_EQ(Find(tree, "Plugins")->Parent(), other);
    history.Undo();
    EXPECT_TRUE(Find(tree, "Plugins")->OffPage());
    // A copy of a subtree keeps the marks in it, as an undone deletion needs.
    const Subtree copy = CopySubtree(tree, Find(tree, "Editor"));
    tree.DeleteNode(Find(tree, "Editor"));
    // The path {1, 0} is child 0 of top-level entry 1, Tools, which is where Editor stood before.
    InsertSubtree(tree, {1, 0}, copy);
    EXPECT_EQ(Marked(), "Plugins Ada");
}

TEST_F(OffPageTest, CountsTellShownFromKeptOffWithWhatLiesUnder) {
    PageEntries counts = CountPageEntries(tree);
    // The four ones come from Tools, Editor, Plugins and Ada; About, Deep and Odd add nothing.
    EXPECT_EQ(counts.shown, (PageEntryCounts{1, 1, 1, 1}));
    EXPECT_EQ(counts.keptOff, PageEntryCounts{});
    Keep("Tools");
    Keep("Ada");
    counts = CountPageEntries(tree);
    EXPECT_EQ(counts.shown, PageEntryCounts{});
    // The mark on Tools accounts for three of these, as Editor and Plugins lie under it.
    EXPECT_EQ(counts.keptOff, (PageEntryCounts{1, 1, 1, 1}));
    Keep("Tools", false);
    Keep("Plugins");
    counts = CountPageEntries(tree);
    EXPECT_EQ(counts.shown, (PageEntryCounts{1, 1, 0, 0}));
    EXPECT_EQ(counts.keptOff, (PageEntryCounts{0, 0, 1, 1}));
}

TEST_F(OffPageTest, PageWalksPassOverMarkedSiblings) {
    LinkNode* tools = Find(tree, "Tools");
    tree.SetOffPage(tools, true);
    // From About, the next top-level entry on the page is Odd.
    EXPECT_EQ(NextOnPage(tree, tree.TopLevel(0)), Find(tree, "Odd"));
    EXPECT_EQ(FirstOnPage(Find(tree, "Address Book")), Find(tree, "Ada"));
    tree.SetOffPage(Find(tree, "Ada"), true);
    // Ada was the only child, so no entry is left to return.
    EXPECT_EQ(FirstOnPage(Find(tree, "Address Book")), nullptr);
    EXPECT_EQ(FirstOnPage(nullptr), nullptr);
}

} // namespace
} // namespace quillory
