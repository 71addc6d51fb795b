/*
 * Checks the two sorts, of the links in the selected category and of the top-level categories, and
 * the child reordering of the tree. A sort hands its change as one command to a callback, which
 * the tests use to apply it through a history and then undo and redo it. The tree is compared
 * before and after as rendered text, which includes the selection, so a test has to restore the
 * selection before it compares.
 */
#include "model/Sort.h"

#include "model/Error.h"
#include "model/History.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

// Every node's depth, kind, expansion and text in pre-order, and the selected node.
std::string Render(const LinkTree& tree) {
    std::string out;
    tree.ForEachInPreOrder([&](const LinkNode* n, int depth) {
        // A selected, open node Zeta at depth 1 gives one blank, its kind code, then "+Zeta <".
        out += std::string(static_cast<std::size_t>(depth), ' ') +
               std::to_string(KindCode(n->Kind())) + (n->Expanded() ? "+" : "-") +
               std::string(n->Text()) + (tree.Selected() == n ? " <" : "") + "\n";
    });
    return out;
}

// Lists the child texts in row order, with a null parent standing for the top level. It also
// checks that each child reports the row it is found at, so every call tests the row numbers too.
std::vector<std::string> Children(const LinkTree& tree, const LinkNode* parent) {
    std::vector<std::string> texts;
    const int count = parent ? parent->ChildCount() : tree.TopLevelCount();
    for (int row = 0; row < count; ++row) {
        const LinkNode* child = parent ? parent->Child(row) : tree.TopLevel(row);
        texts.emplace_back(child->Text());
        EXPECT_EQ(child->Row(), row);
    }
    return texts;
}

using Texts = std::vector<std::string>;

// Adds three nodes, a title with its address and description, which the index and node count sums
// below rely on.
LinkNode* Link(LinkTree& tree, LinkNode* parent, const std::string& title) {
    LinkNode* link = tree.AddChild(parent, title, NodeKind::LinkTitle);
    tree.AddChild(link, "https://" + title + ".example/", NodeKind::LinkAddress);
    tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
    return link;
}

TEST(Sort, LinksBySortedTitleStableAndCaseIgnoredAsOneUndoableCommand) {
    LinkTree tree;
    tree.BuildDefaultTree();
    // Node 1 of the default tree is the Address Book, so Mixed goes between About and it.
    LinkNode* category = tree.InsertBefore(tree.NodeAt(1), "Mixed");
    for (const char* title :
         {"beta", "\u00c9clair", "Alpha", "alpha", "\u00e9clair", "Beta 2", "ALPHA", "Zeta"})
        Link(tree, category, title);
    // A main link keeps its minor links, and every node its expansion state.
    LinkNode* zeta = category->Child(7);
    // Minor becomes child 2 of Zeta, after the address and the description.
    Link(tree, zeta, "Minor");
    tree.Expand(zeta, true);
    tree.SetExpanded(category, true);
    tree.SetSelected(zeta->Child(2)->Child(0)); // a minor link's address: its category is sorted
    const std::string before = Render(tree);

    History history;
    ASSERT_TRUE(SortLinksByTitle(tree, [&](CommandPtr c) { history.Apply(std::move(c)); }));
    // Alpha, alpha and ALPHA compare equal and keep the order they were added in. The accented
    // titles follow Zeta.
    EXPECT_EQ(Children(tree, category), (Texts{"Alpha", "alpha", "ALPHA", "beta", "Beta 2", "Zeta",
                                               "\u00c9clair", "\u00e9clair"}));
    // The pointer taken before the sort still finds Zeta, now at row 5 instead of 7: nodes are
    // moved, not made anew.
    EXPECT_EQ(zeta->Row(), 5);
    EXPECT_EQ(Children(tree, zeta), (Texts{"https://Zeta.example/", "No Desc", "Minor"}));
    EXPECT_TRUE(zeta->Expanded() && zeta->Child(2)->Expanded());
    EXPECT_EQ(tree.Selected(), zeta->Child(2)->Child(0));
    // About and Mixed take indexes 0 and 1, then five links of three nodes each come before Zeta,
    // which gives 17.
    EXPECT_EQ(tree.AbsoluteIndex(zeta), 2 + 5 * 3);
    ASSERT_EQ(history.Count(), 1u);
    EXPECT_EQ(history.UndoLabel(), "Sort Links by Title");
    const std::string sorted = Render(tree);

    history.Undo();
    // The rendered text shows the selection, so it is put back on the node selected when the text
    // was taken.
    tree.SetSelected(zeta->Child(2)->Child(0));
    EXPECT_EQ(Render(tree), before);
    history.Redo();
    // Redo leaves the category selected, not the node that was selected before.
    EXPECT_EQ(tree.Selected(), category);
    tree.SetSelected(zeta->Child(2)->Child(0));
    EXPECT_EQ(Render(tree), sorted);

    // In order already: nothing to do, nothing recorded.
    EXPECT_FALSE(SortLinksByTitle(tree, [&](CommandPtr c) { history.Apply(std::move(c)); }));
    EXPECT_EQ(history.Count(), 1u);
}

TEST(Sort, CategoriesLeaveAboutAndTheAddressBookInPlace) {
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* book = tree.NodeAt(1);
    // Inserting each one before the book keeps the book last. Games is added before games, and the
    // stable sort must keep them that way.
    for (const char* name : {"news", "Games", "Art", "games",
                             "\u041d\u043e\u0432\u043e\u0441\u0442"
                             "\u0438"})
        Link(tree, tree.InsertBefore(book, name), std::string("in ") + name);
    tree.AddChild(book, "Ann", NodeKind::Person);
    const std::string before = Render(tree);

    History history;
    ASSERT_TRUE(SortCategories(tree, [&](CommandPtr c) { history.Apply(std::move(c)); }));
    EXPECT_EQ(Children(tree, nullptr),
              (Texts{"About", "Art", "Games", "games", "news",
                     "\u041d\u043e\u0432\u043e\u0441\u0442\u0438", "Address Book"}));
    // The link tells Games from games and shows that a category takes its contents along.
    EXPECT_EQ(Children(tree, tree.TopLevel(2)), (Texts{"in Games"}));
    // Two default nodes, five categories of four nodes each (the category and its three-node
    // link), and Ann make 23.
    EXPECT_EQ(tree.NodeCount(), 2 + 5 * 4 + 1);
    history.Undo();
    EXPECT_EQ(Render(tree), before);
    // Given nullptr instead of a callback, the sort still changes the tree: the first call returns
    // true, and the second finds the order already right.
    EXPECT_TRUE(SortCategories(tree, nullptr));
    EXPECT_FALSE(SortCategories(tree, nullptr));
}

TEST(Sort, OnlyACategoryOtherThanAboutHasLinksToSort) {
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* book = tree.NodeAt(1);
    LinkNode* person = tree.AddChild(book, "Ann", NodeKind::Person);
    const struct {
        LinkNode* selected;
        // The rows are no selection, About, the Address Book and a person in it; none of them
        // leads to a category with links to sort.
        bool sortable;
    } cases[] = {{nullptr, false}, {tree.NodeAt(0), false}, {book, false}, {person, false}};
    for (const auto& c : cases) {
        tree.SetSelected(c.selected);
        EXPECT_EQ(CategoryOfSelection(tree) != nullptr, c.sortable);
        EXPECT_FALSE(SortLinksByTitle(tree, nullptr));
    }
}

TEST(Sort, AReorderIsRefusedUnlessItIsAPermutation) {
    LinkTree tree;
    tree.BuildDefaultTree();
    tree.InsertBefore(tree.NodeAt(1), "C");
    // With three top-level entries, these orders are in turn too short, repeating 0, beyond the
    // last row 2, and negative. Each must throw before anything moves, as the unchanged list
    // confirms.
    for (const std::vector<int>& order : {std::vector<int>{0, 1}, std::vector<int>{0, 0, 1},
                                          std::vector<int>{0, 1, 3}, std::vector<int>{-1, 0, 1}}) {
        EXPECT_THROW(tree.ReorderChildren(nullptr, order), Error);
        EXPECT_EQ(Children(tree, nullptr), (Texts{"About", "C", "Address Book"}));
    }
    // Each number is the old row of the child that goes to that place: 2 puts the Address Book
    // first, then 0 and 1 bring About and C. The fixed places of About and the book are kept by
    // the category sort, not by this call.
    tree.ReorderChildren(nullptr, {2, 0, 1});
    EXPECT_EQ(Children(tree, nullptr), (Texts{"Address Book", "About", "C"}));
    EXPECT_EQ(tree.NodeAt(0)->Text(), "Address Book");
}

} // namespace
} // namespace quillory
