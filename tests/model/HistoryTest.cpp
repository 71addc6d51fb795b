#include "model/History.h"
#include "model/TreeEdits.h"

#include "TreeHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using test::Find;

// Every node's depth, kind, expansion and text, and the selected node: what an undo must give
// back exactly.
std::string Render(const LinkTree& tree) {
    return test::Dump(tree, true);
}

LinkNode* AddLinkNodes(LinkTree& t, LinkNode* parent, const std::string& title) {
    LinkNode* link = t.AddChild(parent, title, NodeKind::LinkTitle);
    t.AddChild(link, "https://" + title + ".example/", NodeKind::LinkAddress);
    t.AddChild(link, title + " described", NodeKind::LinkDescription);
    return link;
}

// A main link as the Add commands make it, to stand at the end of parent's children.
CommandPtr AddLinkCommand(LinkTree& t, const LinkNode* parent, const std::string& title) {
    NodePath path = PathOf(parent);
    path.push_back(parent->ChildCount());
    Subtree link;
    link.rows = {{0, NodeKind::LinkTitle, false, title},
                 {1, NodeKind::LinkAddress, false, "https://" + title + ".example/"},
                 {1, NodeKind::LinkDescription, false, title + " described"}};
    return InsertCommand(t, "Add Link", path, std::move(link));
}

// About, two categories (the first with a main link holding two minor links), the address book
// with a person; partly expanded.
void Build(LinkTree& t) {
    t.BuildDefaultTree();
    LinkNode* book = t.NodeAt(1);
    LinkNode* games = t.InsertBefore(book, "Games");
    LinkNode* chess = AddLinkNodes(t, games, "Chess");
    AddLinkNodes(t, chess, "Openings");
    AddLinkNodes(t, chess, "Endgames");
    AddLinkNodes(t, games, "Go");
    LinkNode* music = t.InsertBefore(book, "Music");
    AddLinkNodes(t, music, "Bach");
    LinkNode* ann = t.AddChild(book, "Ann", NodeKind::Person);
    t.AddChild(ann, "ann@example.org", NodeKind::EmailAddress);
    t.Expand(games, true);
    t.SetExpanded(book, true);
    t.SetSelected(t.NodeAt(0));
}

TEST(History, EachKindOfChangeIsUndoneAndRedoneExactly) {
    struct Case {
        const char* label;
        std::function<CommandPtr(LinkTree&)> change; // the command that makes the change
    };
    const Case cases[] = {
        {"delete a category with main and minor links",
         [](LinkTree& t) { return DeleteCommand(t, "Delete Item", Find(t, "Games")); }},
        {"delete a minor link",
         [](LinkTree& t) { return DeleteCommand(t, "Delete Item", Find(t, "Endgames")); }},
        {"add a main link",
         [](LinkTree& t) { return AddLinkCommand(t, Find(t, "Music"), "Mozart"); }},
        {"add a category before the first",
         [](LinkTree& t) {
             Subtree category;
             category.rows = {{0, NodeKind::Category, false, "New"}};
             return InsertCommand(t, "Add Category", {Find(t, "Games")->Row()},
                                  std::move(category));
         }},
        {"rename a description",
         [](LinkTree& t) {
             return TextCommand(t, "Rename", Find(t, "Chess described"), "Board games");
         }},
        {"move a main link to another category",
         [](LinkTree& t) {
             return MoveCommand(t, "Move", Find(t, "Chess"), Find(t, "Bach"),
                                MoveMode::AttachInsert,
                                [&t](LinkNode* moved) { t.Expand(moved, true); });
         }},
        {"move a main link later among its siblings",
         [](LinkTree& t) {
             return MoveCommand(t, "Move", Find(t, "Chess"), Find(t, "Games"),
                                MoveMode::AttachAddChild);
         }},
        {"move a category to the end of the top level",
         [](LinkTree& t) {
             return MoveCommand(t, "Move", Find(t, "Games"), nullptr, MoveMode::AttachAdd);
         }},
        {"move a minor link up to a main link of its category",
         [](LinkTree& t) {
             return MoveCommand(t, "Move", Find(t, "Openings"), Find(t, "Chess"),
                                MoveMode::AttachInsert);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LinkTree tree;
        Build(tree);
        History history;
        const std::string before = Render(tree);
        history.Apply(c.change(tree));
        std::string after = Render(tree);
        ASSERT_NE(after, before);
        history.Undo();
        // What the undo selects is the node it touched; compare the trees without it.
        tree.SetSelected(tree.NodeAt(0));
        EXPECT_EQ(Render(tree), before);
        history.Redo();
        ASSERT_NE(tree.Selected(), nullptr);
        // After a redo the command's node is selected.
        tree.SetSelected(tree.NodeAt(0));
        const auto unselected = [](std::string s) {
            const auto at = s.find(" <");
            return at == std::string::npos ? s : s.erase(at, 2);
        };
        EXPECT_EQ(unselected(Render(tree)), unselected(after));
        history.Undo();
        tree.SetSelected(tree.NodeAt(0));
        EXPECT_EQ(Render(tree), before);
    }
}

TEST(History, UndoAndRedoSelectTheNodeTheCommandTouched) {
    LinkTree tree;
    Build(tree);
    History history;
    history.Apply(DeleteCommand(tree, "Delete Item", Find(tree, "Go")));
    EXPECT_EQ(tree.Selected(), tree.NodeAt(0));
    history.Undo();
    EXPECT_EQ(tree.Selected()->Text(), "Go");
    history.Redo();
    EXPECT_EQ(tree.Selected(), tree.NodeAt(0));

    history.Apply(AddLinkCommand(tree, Find(tree, "Music"), "Mozart"));
    history.Undo();
    EXPECT_EQ(tree.Selected()->Text(), "Bach"); // the node before the one taken back
}

TEST(History, UndoGivesAParentThatLostItsOnlyChildItsOpenState) {
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* book = tree.NodeAt(1);
    LinkNode* ann = tree.AddChild(book, "Ann", NodeKind::Person);
    tree.AddChild(ann, "ann@example.org", NodeKind::EmailAddress);
    LinkNode* empty = tree.InsertBefore(book, "Empty");
    tree.SetExpanded(book, true);
    tree.SetExpanded(empty, true);
    History history;

    // Deleting the only person closes the address book; the undo opens it again.
    history.Apply(DeleteCommand(tree, "Delete Item", ann));
    history.Undo();
    EXPECT_TRUE(Find(tree, "Address Book")->Expanded());
    EXPECT_EQ(tree.Selected()->Text(), "Ann");

    // A link added to an empty open category and taken back leaves the category open.
    history.Apply(AddLinkCommand(tree, Find(tree, "Empty"), "Mozart"));
    history.Undo();
    EXPECT_TRUE(Find(tree, "Empty")->Expanded());
}

TEST(History, LabelsAndTheCleanPointFollowTheCommands) {
    LinkTree tree;
    Build(tree);
    History history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.IsClean());

    history.Apply(DeleteCommand(tree, "Delete Item", Find(tree, "Go")));
    EXPECT_FALSE(history.IsClean());
    EXPECT_EQ(history.UndoLabel(), "Delete Item");
    history.Undo();
    EXPECT_TRUE(history.IsClean()); // edit, undo: as on disk
    EXPECT_EQ(history.RedoLabel(), "Delete Item");

    history.Redo();
    history.MarkClean(); // saved
    history.Undo();
    EXPECT_FALSE(history.IsClean()); // save, undo: differs from the disk
    history.Redo();
    EXPECT_TRUE(history.IsClean());

    // A new command after undoing past the save point: the saved state is out of reach.
    history.Undo();
    history.Apply(DeleteCommand(tree, "Delete Item", Find(tree, "Music")));
    EXPECT_FALSE(history.CanRedo());
    history.Undo();
    EXPECT_FALSE(history.IsClean());

    history.Clear();
    EXPECT_TRUE(history.IsClean());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

TEST(History, UndoingTheDeleteOfALargeCategoryIsLinearAndKeepsItsContentOnce) {
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* big = tree.InsertBefore(tree.NodeAt(1), "Big");
    for (int i = 0; i < 30000; ++i)
        AddLinkNodes(tree, big, "L" + std::to_string(i));
    tree.Expand(big, true);
    tree.SetSelected(tree.NodeAt(0));
    const std::string before = Render(tree);
    History history;
    history.Apply(DeleteCommand(tree, "Delete Item", big));
    EXPECT_EQ(tree.NodeCount(), 2);
    // The command holds the deleted nodes' texts and little else.
    EXPECT_LT(history.Weight(), 120u * 120000u);
    history.Undo();
    tree.SetSelected(tree.NodeAt(0));
    EXPECT_TRUE(Render(tree) == before); // no diff of megabytes on failure
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

bool Holds(const LinkTree& t, std::string_view text) {
    bool found = false;
    t.ForEachInPreOrder([&](const LinkNode* n, int) { found = found || n->Text() == text; });
    return found;
}

Subtree UntitledLink(const std::string& address) {
    Subtree link;
    link.rows = {{0, NodeKind::LinkTitle, false, address},
                 {1, NodeKind::LinkAddress, false, address},
                 {1, NodeKind::LinkDescription, false, "No Desc"}};
    return link;
}

// Texts given to inserted entries right after they went in are part of the insert: one undo
// takes the entries away whole, a redo brings them back with the texts. After another change,
// or for a node outside the entries, the texts are a step of their own.
TEST(History, TextsRightAfterAnInsertOfEntriesAreOneChangeWithIt) {
    struct Case {
        const char* name;
        bool between; // another change comes before the texts
        bool outside; // one of the texts is for a node outside the entries
        std::size_t steps;
    };
    for (const Case c :
         {Case{"right after", false, false, 1}, Case{"after another change", true, false, 3},
          Case{"outside the entries", false, true, 2}}) {
        SCOPED_TRACE(c.name);
        LinkTree t;
        Build(t);
        History history;
        const std::string before = test::Dump(t);
        const NodePath music = PathOf(Find(t, "Music"));
        history.Apply(InsertEntriesCommand(
            t, "Drop", music, 1,
            {UntitledLink("https://a.example/"), UntitledLink("https://b.example/")}));
        if (c.between)
            history.Apply(TextCommand(t, "Rename", Find(t, "Go"), "Weiqi"));
        NodePath second = music;
        second.push_back(2);
        NodePath description = second;
        description.push_back(1);
        std::vector<std::pair<NodePath, std::string>> texts{{second, "Bee"},
                                                            {description, "All about bees"}};
        if (c.outside)
            texts.emplace_back(PathOf(Find(t, "Bach")), "J. S. Bach");
        history.Apply(TextsCommand(t, "Texts from the Page", std::move(texts)));
        EXPECT_EQ(history.Count(), c.steps);
        EXPECT_EQ(Find(t, "Bee")->Child(1)->Text(), "All about bees");
        const std::string filled = test::Dump(t);

        history.Undo();
        if (c.steps == 1) {
            EXPECT_EQ(test::Dump(t), before);
        } else {
            // The texts go back first; the link stays as the drop made it.
            EXPECT_FALSE(Holds(t, "Bee"));
            EXPECT_TRUE(Holds(t, "https://b.example/"));
        }
        while (history.CanUndo())
            history.Undo();
        EXPECT_EQ(test::Dump(t), before);
        while (history.CanRedo())
            history.Redo();
        EXPECT_EQ(test::Dump(t), filled);
    }
}

} // namespace
} // namespace quillory
