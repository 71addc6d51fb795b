/*
 * Drives LinkTree through its public calls and checks the outcome against a rendered string, a
 * plain pre-order walk or what an observer was told. The parameterized cases each build a small
 * tree, make one insertion or move and compare renderings, while SampleTree hands its tests a
 * nested tree with pointers to its nodes. Recorder keeps bare event names, PlacementChecker logs
 * positions at each notice, and Mirror follows the shape from notices so that a long random run
 * can compare it with the tree. An observer is added after the setup whose notices a test does not
 * want to count.
 */
#include "model/LinkTree.h"

#include "TreeHelpers.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {
namespace {

using test::Find;
using test::PreOrder;
using test::Render;

// Parents, rows, the count and the numbering all agree with a plain pre-order walk.
void ExpectConsistent(const LinkTree& tree) {
    const std::vector<LinkNode*> order = PreOrder(tree);
    // The sizes must agree before the loop below, because NodeAt throws for an index outside the
    // tree. A fatal assertion leaves only this helper, so a caller that must stop as well wraps
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(tree.NodeCount(), static_cast<int>(order.size()));
    for (int i = 0; i < tree.TopLevelCount(); ++i) {
        // Top-level nodes have no parent to check them from, so their rows are compared with
        // TopLevel here; deeper nodes are checked from their parent's side in the next loop.
        EXPECT_EQ(tree.TopLevel(i)->Parent(), nullptr);
        EXPECT_EQ(tree.TopLevel(i)->Row(), i);
    }
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        const LinkNode* n = order[static_cast<std::size_t>(i)];
        for (int r = 0; r < n->ChildCount(); ++r) {
            EXPECT_EQ(n->Child(r)->Parent(), n);
            EXPECT_EQ(n->Child(r)->Row(), r);
        }
        // Checks the numbering in both directions, node to index and index to node. These two are
        // fatal, so one wrong offset is reported once and not again for each node behind it.
        ASSERT_EQ(tree.AbsoluteIndex(n), i) << n->Text();
        ASSERT_EQ(tree.NodeAt(i), n) << i;
    }
}

// Passes only if NodeAt throws an Error with exactly this message. A normal return reaches
// ADD_FAILURE, and an exception of another type leaves the helper and fails the test in the
// runner.
void ExpectInvalidIndex(const LinkTree& tree, int i) {
    try {
        tree.NodeAt(i);
        ADD_FAILURE() << "NodeAt(" << i << ") did not fail";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid index");
    }
}

// Records what an observer is told, in order.
struct Recorder : LinkTreeObserver {
    // Names only, without nodes or rows, which is enough to compare a whole sequence with one
    // vector.
    std::vector<std::string> events;
    // Kept apart from events, so a test can require that no selection change was reported while
    // other notices did arrive.
    std::vector<LinkNode*> selections;

    void NodeAboutToBeInserted(LinkNode*, int) override { events.push_back("aboutToInsert"); }
    void NodeInserted(LinkNode*) override { events.push_back("inserted"); }
    void NodeAboutToBeRemoved(LinkNode*) override { events.push_back("aboutToRemove"); }
    void NodeRemoved(LinkNode*, int) override { events.push_back("removed"); }
    void NodeAboutToBeMoved(LinkNode*, LinkNode*, int) override { events.push_back("aboutToMove"); }
    void NodeMoved(LinkNode*) override { events.push_back("moved"); }
    void NodeChanged(LinkNode*) override { events.push_back("changed"); }
    void TreeAboutToBeReset() override { events.push_back("aboutToReset"); }
    void TreeReset() override { events.push_back("reset"); }
    void SelectionChanged(LinkNode* node) override { selections.push_back(node); }
};

// The shape the commands keep: About, categories with main and minor links, the address book.
class SampleTree : public ::testing::Test {
protected:
    // Creation order fixes the numbers used below. In pre-order About is 0, Cat 1, Main 2, its
    // address and description 3 and 4, Minor1 5 to 7, Minor2 8 to 10, Main2 11 to 13, Cat2 14,
    // Book 15, and Person with its two children 16 to 18, 19 nodes in all.
    void SetUp() override {
        about = tree.AddChild(nullptr, "About");
        cat = tree.AddChild(nullptr, "Cat");
        main = AddLink(cat, "Main");
        minor1 = AddLink(main, "Minor1");
        minor2 = AddLink(main, "Minor2");
        main2 = AddLink(cat, "Main2");
        cat2 = tree.AddChild(nullptr, "Cat2");
        book = tree.AddChild(nullptr, "Book", NodeKind::AddressBook);
        person = tree.AddChild(book, "Person", NodeKind::Person);
        email = tree.AddChild(person, "Email", NodeKind::EmailAddress);
        tree.AddChild(person, "PersonDesc", NodeKind::PersonDescription);
    }

    // Address and description are added at once, so they take rows 0 and 1 and a minor link added
    // later starts at row 2. Tests rely on this when they expect Minor1 at row 2 of Main.
    LinkNode* AddLink(LinkNode* parent, const std::string& title) {
        LinkNode* link = tree.AddChild(parent, title, NodeKind::LinkTitle);
        tree.AddChild(link, title + "Addr", NodeKind::LinkAddress);
        tree.AddChild(link, title + "Desc", NodeKind::LinkDescription);
        return link;
    }

    // The rendering of the tree as SetUp leaves it, so a test can show that an operation changed
    // nothing. It has to be kept in step with SetUp.
    static constexpr const char* kInitial =
        "About Cat(Main(MainAddr MainDesc Minor1(Minor1Addr Minor1Desc) "
        "Minor2(Minor2Addr Minor2Desc)) Main2(Main2Addr Main2Desc)) Cat2 "
        "Book(Person(Email PersonDesc))";

    // GoogleTest makes a new fixture object for each test, so changes to this tree and to the
    // pointers below do not carry over. A pointer is no longer usable once its node or an ancestor
    // has been deleted.
    LinkTree tree;
    LinkNode* about = nullptr;
    LinkNode* cat = nullptr;
    LinkNode* main = nullptr;
    LinkNode* minor1 = nullptr;
    LinkNode* minor2 = nullptr;
    LinkNode* main2 = nullptr;
    LinkNode* cat2 = nullptr;
    LinkNode* book = nullptr;
    LinkNode* person = nullptr;
    LinkNode* email = nullptr;
};

// ---- insertion ----

struct InsertCase {
    const char* name;
    // Takes the tree as an argument because the table is built before any test has one; each case
    // looks up its target by text when it runs.
    std::function<LinkNode*(LinkTree&)> insert; // inserts a node "x" into About C1(a b) AB
    const char* expected;
};

class InsertTest : public ::testing::TestWithParam<InsertCase> {};

// Besides the place of the new node, this pins its defaults: kind Category and collapsed.
// Selecting C1 and expanding all nodes first makes it visible if an insertion moved the selection
// or copied the expanded state of its neighbours.
TEST_P(InsertTest, PlacesTheNewNode) {
    LinkTree tree;
    tree.AddChild(nullptr, "About");
    LinkNode* c1 = tree.AddChild(nullptr, "C1");
    tree.AddChild(c1, "a");
    tree.AddChild(c1, "b");
    tree.AddChild(nullptr, "AB", NodeKind::AddressBook);
    tree.SetSelected(c1);
    tree.ExpandAll();

    LinkNode* x = GetParam().insert(tree);

    EXPECT_EQ(Render(tree), GetParam().expected);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Text(), "x");
    EXPECT_EQ(x->Kind(), NodeKind::Category);
    EXPECT_FALSE(x->Expanded());
    EXPECT_EQ(tree.Selected(), c1);
    ExpectConsistent(tree);
}

// AddSibling appends to the target's sibling list and does not insert right behind the target: a
// sibling of "a" in C1(a b) gives C1(a b x). With nullptr, all three calls append at the top
// level, InsertBefore included. The last lambda turns the case name into the test name, so names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    LinkTree, InsertTest,
    ::testing::Values(
        InsertCase{"AddChildLast", [](LinkTree& t) { return t.AddChild(Find(t, "C1"), "x"); },
                   "About C1(a b x) AB"},
        InsertCase{"AddChildOfLeaf", [](LinkTree& t) { return t.AddChild(Find(t, "a"), "x"); },
                   "About C1(a(x) b) AB"},
        InsertCase{"AddChildTopLevel", [](LinkTree& t) { return t.AddChild(nullptr, "x"); },
                   "About C1(a b) AB x"},
        InsertCase{"AddSiblingOfFirstChild",
                   [](LinkTree& t) { return t.AddSibling(Find(t, "a"), "x"); },
                   "About C1(a b x) AB"},
        InsertCase{"AddSiblingOfTopLevelFollowsAddressBook",
                   [](LinkTree& t) { return t.AddSibling(Find(t, "About"), "x"); },
                   "About C1(a b) AB x"},
        InsertCase{"AddSiblingOfNone", [](LinkTree& t) { return t.AddSibling(nullptr, "x"); },
                   "About C1(a b) AB x"},
        InsertCase{"InsertBeforeFirstChild",
                   [](LinkTree& t) { return t.InsertBefore(Find(t, "a"), "x"); },
                   "About C1(x a b) AB"},
        InsertCase{"InsertBeforeLastChild",
                   [](LinkTree& t) { return t.InsertBefore(Find(t, "b"), "x"); },
                   "About C1(a x b) AB"},
        InsertCase{"InsertBeforeFirstTopLevel",
                   [](LinkTree& t) { return t.InsertBefore(Find(t, "About"), "x"); },
                   "x About C1(a b) AB"},
        InsertCase{"InsertBeforeAddressBook",
                   [](LinkTree& t) { return t.InsertBefore(Find(t, "AB"), "x"); },
                   "About C1(a b) x AB"},
        InsertCase{"InsertBeforeNone", [](LinkTree& t) { return t.InsertBefore(nullptr, "x"); },
                   "About C1(a b) AB x"}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

// The kind comes from the call and not from the reference node: a Person and a LinkTitle are
// placed beside an AddressBook, which keeps its own kind.
TEST(LinkTreeTest, InsertionKeepsTheGivenKind) {
    LinkTree tree;
    LinkNode* top = tree.AddChild(nullptr, "t", NodeKind::AddressBook);
    EXPECT_EQ(tree.AddSibling(top, "s", NodeKind::Person)->Kind(), NodeKind::Person);
    EXPECT_EQ(tree.InsertBefore(top, "i", NodeKind::LinkTitle)->Kind(), NodeKind::LinkTitle);
    EXPECT_EQ(top->Kind(), NodeKind::AddressBook);
}

// ---- the default tree ----

TEST(LinkTreeTest, DefaultTreeReplacesEverythingWithAboutAndAddressBook) {
    LinkTree tree;
    // A selected node with a child, so the rebuild has both a subtree and a selection to drop. The
    // pointer is not used after BuildDefaultTree.
    LinkNode* old = tree.AddChild(nullptr, "Old");
    tree.AddChild(old, "child");
    tree.SetSelected(old);
    Recorder rec;
    tree.AddObserver(&rec);

    tree.BuildDefaultTree();

    ASSERT_EQ(tree.NodeCount(), 2);
    LinkNode* about = tree.NodeAt(0);
    LinkNode* book = tree.NodeAt(1);
    EXPECT_EQ(about->Text(), "About");
    EXPECT_EQ(about->Kind(), NodeKind::Category);
    EXPECT_EQ(book->Text(), "Address Book");
    EXPECT_EQ(book->Kind(), NodeKind::AddressBook);
    EXPECT_EQ(tree.AbsoluteIndex(about), 0);
    EXPECT_EQ(tree.AbsoluteIndex(book), 1);
    EXPECT_EQ(tree.Selected(), nullptr);
    // The selection went from a node to none, yet no SelectionChanged arrived. An observer that
    // tracks the selection has to read it again after a reset.
    EXPECT_TRUE(rec.selections.empty());

    // The sibling after About is the address book, so this is how a category is put in front of
    // it. Appending with AddChild or AddSibling would place it behind.
    tree.InsertBefore(tree.NextSibling(about), "Games", NodeKind::Category);
    EXPECT_EQ(Render(tree), "About Games Address Book");
    ExpectConsistent(tree);
}

// ---- queries ----

TEST_F(SampleTree, LevelCountsAncestors) {
    // The level is the number of ancestors: Minor1Addr has Minor1, Main and Cat above it, which
    // gives 3, and a top-level node gives 0.
    const std::pair<const char*, int> cases[] = {
        {"About", 0},  {"Cat", 0},        {"Main", 1},   {"MainAddr", 2},
        {"Minor1", 2}, {"Minor1Addr", 3}, {"Person", 1}, {"Email", 2},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(LinkTree::Level(Find(tree, text)), level) << text;
}

TEST_F(SampleTree, ChildAndSiblingQueries) {
    // Main's four children are MainAddr, MainDesc, Minor1 and Minor2, so address and description
    // count as children and the first child of a link is its address, not a minor link.
    EXPECT_EQ(LinkTree::FirstChild(main)->Text(), "MainAddr");
    EXPECT_EQ(LinkTree::LastChild(main), minor2);
    EXPECT_EQ(LinkTree::FirstChild(cat2), nullptr);
    EXPECT_EQ(LinkTree::LastChild(cat2), nullptr);
    EXPECT_EQ(LinkTree::ChildCount(main), 4);
    EXPECT_TRUE(LinkTree::HasChildren(main));
    EXPECT_FALSE(LinkTree::HasChildren(about));
    EXPECT_EQ(LinkTree::Parent(minor1), main);
    EXPECT_EQ(LinkTree::Parent(cat), nullptr);

    // Top-level nodes are siblings of one another; the ends have none.
    EXPECT_EQ(tree.NextSibling(about), cat);
    // For top-level nodes Parent returns nullptr, so siblings are found through the tree itself.
    // That is why NextSibling and PrevSibling are called on the tree object while the child
    // queries are called on the class.
    EXPECT_EQ(tree.PrevSibling(cat), about);
    EXPECT_EQ(tree.PrevSibling(about), nullptr);
    EXPECT_EQ(tree.NextSibling(book), nullptr);
    EXPECT_EQ(tree.NextSibling(minor1), minor2);
    EXPECT_EQ(tree.PrevSibling(minor1)->Text(), "MainDesc");
    EXPECT_EQ(tree.NextSibling(minor2), nullptr);
    EXPECT_EQ(tree.PrevSibling(LinkTree::FirstChild(main)), nullptr);
}

// Walks the tree once in each direction until the step returns nullptr. Equality with the full
// walk shows that no node is skipped or visited twice and that both ends stop.
TEST_F(SampleTree, InOrderWalksMatchPreOrderBothWays) {
    const std::vector<LinkNode*> order = PreOrder(tree);

    std::vector<LinkNode*> forward;
    for (LinkNode* n = tree.NodeAt(0); n; n = tree.NextInOrder(n))
        forward.push_back(n);
    EXPECT_EQ(forward, order);

    std::vector<LinkNode*> backward;
    // Each node is put in front of the earlier ones, so the backward walk ends up in forward order
    // and can be compared directly.
    for (LinkNode* n = order.back(); n; n = tree.PrevInOrder(n))
        backward.insert(backward.begin(), n);
    EXPECT_EQ(backward, order);

    // Leaving a finished subtree climbs to the nearest ancestor that has a next sibling.
    EXPECT_EQ(tree.NextInOrder(Find(tree, "Minor2Desc")), main2);
    EXPECT_EQ(tree.NextInOrder(Find(tree, "Main2Desc")), cat2);

    // From a first minor link, back through the description and the address to the main link.
    const LinkNode* n = tree.PrevInOrder(minor1);
    EXPECT_EQ(n->Text(), "MainDesc");
    // Two more steps back from MainDesc: MainAddr, then Main. A node comes before its children, so
    // stepping back from a first child leads to its parent.
    n = tree.PrevInOrder(tree.PrevInOrder(n));
    EXPECT_EQ(n, main);
    // Stepping back from a node with a previous sibling goes to the last, deepest node of that
    // sibling's subtree: from Cat2 into Cat, Main2 and then Main2Desc.
    EXPECT_EQ(tree.PrevInOrder(cat2)->Text(), "Main2Desc");
}

TEST_F(SampleTree, NumberingFollowsPreOrder) {
    EXPECT_EQ(tree.NodeCount(), 19);
    EXPECT_EQ(tree.AbsoluteIndex(about), 0);
    EXPECT_EQ(tree.AbsoluteIndex(main2), 11);
    ExpectConsistent(tree);
}

TEST_F(SampleTree, NodeAtOutsideTheTreeFailsAndChangesNothing) {
    // With 19 nodes the valid range is 0 to 18, so this tries -1, 19, 20 and the smallest int. An
    // index equal to the count is already outside.
    for (int i : {-1, tree.NodeCount(), tree.NodeCount() + 1, std::numeric_limits<int>::min()})
        ExpectInvalidIndex(tree, i);
    EXPECT_EQ(Render(tree), kInitial);

    tree.Clear();
    // In an empty tree even index 0 is out of range.
    ExpectInvalidIndex(tree, 0);
}

// Each code goes in by both routes, at creation and through SetKind, and must come back as the
// same number. Negative and extreme values are included, so a kind may not be clamped or replaced
// by a default.
TEST(LinkTreeTest, CustomKindCodesAreKeptUnchanged) {
    LinkTree tree;
    for (std::int32_t code : {4, 5, 7, 8, 12, -7, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()}) {
        LinkNode* added = tree.AddChild(nullptr, "n", static_cast<NodeKind>(code));
        EXPECT_EQ(KindCode(added->Kind()), code);
        LinkNode* changed = tree.AddChild(nullptr, "m");
        tree.SetKind(changed, static_cast<NodeKind>(code));
        EXPECT_EQ(KindCode(changed->Kind()), code);
    }
}

// ---- deletion and clearing ----

TEST_F(SampleTree, DeleteRemovesTheWholeSubtree) {
    // Everything is expanded first, because the checks below look for a parent that becomes
    // collapsed.
    tree.ExpandAll();
    // Cat2 is number 14 here. It is read before the deletion because the nine nodes of Main stand
    // in front of it, so it drops to 5 afterwards.
    const int indexOfCat2 = tree.AbsoluteIndex(cat2);

    // A main link with two minor links takes nine nodes with it.
    tree.DeleteNode(main);
    EXPECT_EQ(tree.NodeCount(), 19 - 9);
    EXPECT_EQ(Render(tree), "About Cat(Main2(Main2Addr Main2Desc)) Cat2 Book(Person(Email "
                            "PersonDesc))");
    EXPECT_EQ(tree.AbsoluteIndex(cat2), indexOfCat2 - 9);
    EXPECT_TRUE(cat->Expanded()); // still has a child
    ExpectConsistent(tree);

    tree.DeleteNode(main2);
    EXPECT_FALSE(cat->Expanded()); // lost its last child

    tree.DeleteNode(book);
    EXPECT_EQ(Render(tree), "About Cat Cat2");
    ExpectConsistent(tree);
}

TEST_F(SampleTree, DeletingTheSelectionOrItsAncestorLeavesNothingSelectedSilently) {
    Recorder rec;
    tree.AddObserver(&rec);

    tree.SetSelected(email);
    // SetSelected itself reports a change, so the record is emptied before the deletion under
    // test.
    rec.selections.clear();
    tree.DeleteNode(cat); // elsewhere: the selection stays
    EXPECT_EQ(tree.Selected(), email);

    // Email lies inside Person's subtree, so it is destroyed with it. The selection has to become
    // nullptr, or it would point at a deleted node.
    tree.DeleteNode(person); // an ancestor of the selection
    EXPECT_EQ(tree.Selected(), nullptr);

    tree.SetSelected(cat2);
    rec.selections.clear();
    tree.DeleteNode(cat2); // the selection itself
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_TRUE(rec.selections.empty());
    ExpectConsistent(tree);
}

TEST_F(SampleTree, ClearEmptiesTheTreeWithoutASelectionChange) {
    tree.SetSelected(minor1);
    Recorder rec;
    tree.AddObserver(&rec);

    tree.Clear();

    EXPECT_EQ(tree.NodeCount(), 0);
    EXPECT_EQ(tree.TopLevelCount(), 0);
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_TRUE(rec.selections.empty());
    // One reset pair stands for the whole clearing; there are no separate removal notices for the
    // 19 nodes.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"aboutToReset", "reset"}));

    // The emptied tree takes new nodes.
    tree.AddChild(nullptr, "again");
    ExpectConsistent(tree);
}

// ---- moves ----

struct MoveCase {
    const char* name;
    const char* node;
    const char* dest; // nullptr: no destination
    MoveMode mode;
    const char* expected; // from About C1(a b c) C2(d e) C3 AB
};

constexpr const char* kMoveStart = "About C1(a b c) C2(d e) C3 AB";

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, PutsTheNodeInPlace) {
    const MoveCase& c = GetParam();
    LinkTree tree;
    tree.AddChild(nullptr, "About");
    LinkNode* c1 = tree.AddChild(nullptr, "C1");
    for (const char* t : {"a", "b", "c"})
        tree.AddChild(c1, t);
    LinkNode* c2 = tree.AddChild(nullptr, "C2");
    for (const char* t : {"d", "e"})
        tree.AddChild(c2, t);
    tree.AddChild(nullptr, "C3");
    tree.AddChild(nullptr, "AB", NodeKind::AddressBook);
    // Guards the table: if the tree built here and kMoveStart differed, the expected strings would
    // mean nothing.
    ASSERT_EQ(Render(tree), kMoveStart);

    LinkNode* node = Find(tree, c.node);
    LinkNode* dest = c.dest ? Find(tree, c.dest) : nullptr;
    // Selected before the recorder is added, so any entry in rec.selections would come from the
    // move.
    tree.SetSelected(node);
    Recorder rec;
    tree.AddObserver(&rec);

    tree.MoveTo(node, dest, c.mode);

    EXPECT_EQ(Render(tree), c.expected);
    EXPECT_EQ(Find(tree, c.node), node); // same node, not a copy
    EXPECT_EQ(tree.Selected(), node);
    EXPECT_TRUE(rec.selections.empty());
    ExpectConsistent(tree);
}

// AttachAdd and AttachAddFirst place the node at the end or start of the destination's siblings,
// AttachInsert right before the destination, and the two child modes beneath it. For
// InsertForward, "a" goes before "c" in C1(a b c): the target row is 2 while "a" is still in row
// 0, and taking it out shifts that to 1, giving C1(b a c). A move that would put a node beneath
// itself leaves the tree as it was.
INSTANTIATE_TEST_SUITE_P(
    LinkTree, MoveTest,
    ::testing::Values(
        // Into another parent, each mode.
        MoveCase{"AddAfterLastOfDestsParent", "a", "d", MoveMode::AttachAdd,
                 "About C1(b c) C2(d e a) C3 AB"},
        MoveCase{"AddFirstOfDestsParent", "a", "e", MoveMode::AttachAddFirst,
                 "About C1(b c) C2(a d e) C3 AB"},
        MoveCase{"AddChildLast", "a", "C2", MoveMode::AttachAddChild,
                 "About C1(b c) C2(d e a) C3 AB"},
        MoveCase{"AddChildFirst", "c", "C2", MoveMode::AttachAddChildFirst,
                 "About C1(a b) C2(c d e) C3 AB"},
        MoveCase{"AddChildOfLeaf", "a", "d", MoveMode::AttachAddChild,
                 "About C1(b c) C2(d(a) e) C3 AB"},
        MoveCase{"InsertBeforeLater", "a", "e", MoveMode::AttachInsert,
                 "About C1(b c) C2(d a e) C3 AB"},
        MoveCase{"InsertBeforeFirstChild", "c", "d", MoveMode::AttachInsert,
                 "About C1(a b) C2(c d e) C3 AB"},
        MoveCase{"CategoryIntoCategory", "C3", "C1", MoveMode::AttachAddChildFirst,
                 "About C1(C3 a b c) C2(d e) AB"},
        MoveCase{"ChildToTopLevel", "d", "C3", MoveMode::AttachAdd,
                 "About C1(a b c) C2(e) C3 AB d"},
        // Within the same parent.
        MoveCase{"InsertForward", "a", "c", MoveMode::AttachInsert,
                 "About C1(b a c) C2(d e) C3 AB"},
        MoveCase{"InsertBackward", "c", "a", MoveMode::AttachInsert,
                 "About C1(c a b) C2(d e) C3 AB"},
        MoveCase{"AddSameParent", "a", "c", MoveMode::AttachAdd, "About C1(b c a) C2(d e) C3 AB"},
        MoveCase{"AddFirstSameParent", "c", "b", MoveMode::AttachAddFirst,
                 "About C1(c a b) C2(d e) C3 AB"},
        MoveCase{"AddToItselfGoesLast", "a", "a", MoveMode::AttachAdd,
                 "About C1(b c a) C2(d e) C3 AB"},
        MoveCase{"AddFirstToItselfGoesFirst", "c", "c", MoveMode::AttachAddFirst,
                 "About C1(c a b) C2(d e) C3 AB"},
        MoveCase{"TopLevelInsert", "C1", "C3", MoveMode::AttachInsert,
                 "About C2(d e) C1(a b c) C3 AB"},
        MoveCase{"TopLevelInsertBackward", "C3", "C1", MoveMode::AttachInsert,
                 "About C3 C1(a b c) C2(d e) AB"},
        // Moves that leave the order as it was.
        MoveCase{"InsertBeforeNextSibling", "C1", "C2", MoveMode::AttachInsert, kMoveStart},
        MoveCase{"InsertBeforeItself", "C1", "C1", MoveMode::AttachInsert, kMoveStart},
        MoveCase{"InsertFirstBeforeItself", "a", "a", MoveMode::AttachInsert, kMoveStart},
        MoveCase{"AddLastAgain", "c", "a", MoveMode::AttachAdd, kMoveStart},
        MoveCase{"AddFirstAgain", "a", "c", MoveMode::AttachAddFirst, kMoveStart},
        // Into its own subtree: nothing happens.
        MoveCase{"OwnChildAdd", "C1", "b", MoveMode::AttachAdd, kMoveStart},
        MoveCase{"OwnChildAddFirst", "C1", "b", MoveMode::AttachAddFirst, kMoveStart},
        MoveCase{"OwnChildAddChild", "C1", "b", MoveMode::AttachAddChild, kMoveStart},
        MoveCase{"OwnChildAddChildFirst", "C1", "a", MoveMode::AttachAddChildFirst, kMoveStart},
        MoveCase{"OwnChildInsert", "C1", "c", MoveMode::AttachInsert, kMoveStart},
        MoveCase{"ItselfAsChild", "C2", "C2", MoveMode::AttachAddChild, kMoveStart},
        MoveCase{"ItselfAsFirstChild", "e", "e", MoveMode::AttachAddChildFirst, kMoveStart},
        // No destination: the top level's end or start.
        MoveCase{"NoDestAdd", "b", nullptr, MoveMode::AttachAdd, "About C1(a c) C2(d e) C3 AB b"},
        MoveCase{"NoDestAddChild", "b", nullptr, MoveMode::AttachAddChild,
                 "About C1(a c) C2(d e) C3 AB b"},
        MoveCase{"NoDestInsert", "C1", nullptr, MoveMode::AttachInsert,
                 "About C2(d e) C3 AB C1(a b c)"},
        MoveCase{"NoDestAddFirst", "e", nullptr, MoveMode::AttachAddFirst,
                 "e About C1(a b c) C2(d) C3 AB"},
        MoveCase{"NoDestAddChildFirst", "C3", nullptr, MoveMode::AttachAddChildFirst,
                 "C3 About C1(a b c) C2(d e) AB"}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(SampleTree, MovedLinkKeepsItsWholeSubtreeInOrder) {
    tree.MoveTo(main, cat2, MoveMode::AttachAddChild);
    EXPECT_EQ(Render(tree), "About Cat(Main2(Main2Addr Main2Desc)) Cat2(Main(MainAddr MainDesc "
                            "Minor1(Minor1Addr Minor1Desc) Minor2(Minor2Addr Minor2Desc))) "
                            "Book(Person(Email PersonDesc))");
    // Levels follow from the new place: Cat2 0, Main 1, Minor2 2 and its address 3.
    EXPECT_EQ(LinkTree::Level(LinkTree::FirstChild(minor2)), 3);
    ExpectConsistent(tree);
}

// Moving up one level changes only the root of the moved subtree's place. Minor1 goes from level 2
// to 1 and its address and description stay its children, now at level 2.
TEST_F(SampleTree, MinorLinkBecomesAMainLink) {
    tree.MoveTo(minor1, cat2, MoveMode::AttachAddChildFirst);
    EXPECT_EQ(LinkTree::FirstChild(cat2), minor1);
    EXPECT_EQ(LinkTree::Level(minor1), 1);
    EXPECT_EQ(LinkTree::FirstChild(minor1)->Text(), "Minor1Addr");
    EXPECT_EQ(LinkTree::LastChild(minor1)->Text(), "Minor1Desc");
    EXPECT_EQ(LinkTree::Level(LinkTree::FirstChild(minor1)), 2);
    ExpectConsistent(tree);
}

// The address is a child of Main, so in each of the five modes the new parent would be Main itself
// or a node inside it. Each such request is dropped before anything is touched.
TEST_F(SampleTree, MoveOntoItsOwnAddressChangesNothing) {
    tree.ExpandAll();
    LinkNode* address = LinkTree::FirstChild(main);
    for (MoveMode mode : {MoveMode::AttachAdd, MoveMode::AttachAddFirst, MoveMode::AttachAddChild,
                          MoveMode::AttachAddChildFirst, MoveMode::AttachInsert}) {
        tree.MoveTo(main, address, mode);
        EXPECT_EQ(Render(tree), kInitial) << static_cast<int>(mode);
        EXPECT_TRUE(main->Expanded()); // nothing happened, not even collapsing
        EXPECT_TRUE(minor1->Expanded());
    }
}

TEST_F(SampleTree, MoveSetsExpansionOfOldParentNodeAndNewParent) {
    LinkNode* other = AddLink(cat2, "Other");
    tree.ExpandAll();
    // The new sibling and the new parent are collapsed by hand, so the test can tell which of the
    // two the move opens.
    tree.SetExpanded(other, false);
    tree.SetExpanded(cat2, false);

    tree.MoveTo(main, other, MoveMode::AttachAdd);
    EXPECT_TRUE(cat->Expanded()); // still has Main2
    // Climbs from each node to the top; whenever Main is met on the way, the node belongs to the
    // moved subtree and must be collapsed, however deep it lies.
    for (LinkNode* n : PreOrder(tree)) {
        for (const LinkNode* p = n; p; p = p->Parent()) {
            if (p == main) {
                EXPECT_FALSE(n->Expanded()) << n->Text();
            }
        }
    }
    EXPECT_TRUE(cat2->Expanded());
    EXPECT_FALSE(other->Expanded()); // the new parent's other children stay as they were

    // Main2 was Cat's last child, so taking it away also collapses Cat, the same rule that
    // deletion follows.
    tree.MoveTo(main2, nullptr, MoveMode::AttachAddFirst);
    EXPECT_FALSE(cat->Expanded()); // left without children
    EXPECT_FALSE(main2->Expanded());
}

// ---- selection and expansion ----

TEST_F(SampleTree, SelectionChangeIsNotifiedOnlyForAnotherNode) {
    Recorder rec;
    tree.AddObserver(&rec);

    // Three calls but two notices: selecting the node that is already selected reports nothing.
    tree.SetSelected(main);
    tree.SetSelected(main);
    tree.SetSelected(cat2);
    EXPECT_EQ(rec.selections, (std::vector<LinkNode*>{main, cat2}));
    EXPECT_EQ(tree.Selected(), cat2);

    // Going under another parent and back to the top level keeps the same node, so the selection
    // neither changes nor is reported again.
    tree.MoveTo(cat2, about, MoveMode::AttachAddChild);
    tree.MoveTo(cat2, nullptr, MoveMode::AttachAddFirst);
    EXPECT_EQ(rec.selections.size(), 2u);
    EXPECT_EQ(tree.Selected(), cat2);

    tree.SetSelected(nullptr);
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST_F(SampleTree, ExpandMarksTheNodeOrItsWholeSubtree) {
    // Without the subtree flag only Main itself is marked. Neither its children nor its ancestors
    // are opened, so Cat stays collapsed above an expanded Main.
    tree.Expand(main, false);
    EXPECT_TRUE(main->Expanded());
    EXPECT_FALSE(minor1->Expanded());
    EXPECT_FALSE(cat->Expanded());

    tree.Expand(cat, true);
    // Cat2 is the first node behind Cat's subtree in pre-order, so this loop visits exactly Cat
    // and its descendants.
    for (LinkNode* n = cat; n != cat2; n = tree.NextInOrder(n))
        EXPECT_TRUE(n->Expanded()) << n->Text();
    EXPECT_FALSE(cat2->Expanded());
    EXPECT_FALSE(book->Expanded());

    tree.ExpandAll();
    for (LinkNode* n : PreOrder(tree))
        EXPECT_TRUE(n->Expanded()) << n->Text();
}

// ---- change notifications, as a view adapter uses them ----

// Checks at each notice that the tree stands where a Qt item model expects it to: unchanged
// before a begin... call, changed after the matching end... call.
struct PlacementChecker : LinkTreeObserver {
    explicit PlacementChecker(LinkTree& t) : tree(t) {}
    LinkTree& tree;
    std::vector<std::string> log;
    // Stored by the about-to-insert notice and compared in NodeInserted, so the two must come as a
    // pair with no other change in between.
    int countBefore = 0;

    // nullptr stands for the top level, which has no node to ask for its count.
    int ChildrenOf(const LinkNode* parent) const {
        return parent ? parent->ChildCount() : tree.TopLevelCount();
    }
    static std::string Name(const LinkNode* n) { return n ? std::string(n->Text()) : "-"; }

    void NodeAboutToBeInserted(LinkNode* parent, int row) override {
        log.push_back("aboutToInsert " + Name(parent) + " " + std::to_string(row) + " of " +
                      std::to_string(ChildrenOf(parent)));
        countBefore = tree.NodeCount();
    }
    void NodeInserted(LinkNode* node) override {
        log.push_back("inserted " + Name(node->Parent()) + " " + std::to_string(node->Row()) +
                      " of " + std::to_string(ChildrenOf(node->Parent())));
        // By the time of this notice the new node must already be counted and numbered, so an
        // observer may look it up at once.
        EXPECT_EQ(tree.NodeCount(), countBefore + 1);
        EXPECT_EQ(tree.NodeAt(tree.AbsoluteIndex(node)), node);
    }
    void NodeAboutToBeRemoved(LinkNode* node) override {
        // Still in place, with its subtree, so the adapter can name its row and parent.
        log.push_back("aboutToRemove " + std::string(node->Text()) + " at " + Name(node->Parent()) +
                      " " + std::to_string(node->Row()) + " of " +
                      std::to_string(ChildrenOf(node->Parent())) + " with " +
                      std::to_string(node->ChildCount()));
        EXPECT_EQ(node->Parent() ? node->Parent()->Child(node->Row()) : tree.TopLevel(node->Row()),
                  node);
        EXPECT_EQ(tree.NodeAt(tree.AbsoluteIndex(node)), node);
    }
    // Only the former parent and row are passed. The row was logged before the removal, so the
    // count printed here is one lower while the row is unchanged.
    void NodeRemoved(LinkNode* parent, int row) override {
        log.push_back("removed " + Name(parent) + " " + std::to_string(row) + " of " +
                      std::to_string(ChildrenOf(parent)));
    }
    // The node still has its old parent and row here, so destRow is counted with the node in
    // place. NodeMoved then logs the row it really got.
    void NodeAboutToBeMoved(LinkNode* node, LinkNode* newParent, int destRow) override {
        log.push_back("aboutToMove " + std::string(node->Text()) + " from " + Name(node->Parent()) +
                      " " + std::to_string(node->Row()) + " to " + Name(newParent) + " " +
                      std::to_string(destRow));
    }
    void NodeMoved(LinkNode* node) override {
        log.push_back("moved " + std::string(node->Text()) + " at " + Name(node->Parent()) + " " +
                      std::to_string(node->Row()));
    }
    void NodeChanged(LinkNode* node) override {
        log.push_back("changed " + std::string(node->Text()) + " " +
                      std::to_string(KindCode(node->Kind())));
    }
    void TreeAboutToBeReset() override {
        log.push_back("aboutToReset with " + std::to_string(tree.NodeCount()));
    }
    void TreeReset() override { log.push_back("reset with " + std::to_string(tree.NodeCount())); }
};

TEST_F(SampleTree, InsertAndRemoveNoticesBracketTheChange) {
    PlacementChecker checker(tree);
    tree.AddObserver(&checker);

    // Minor1 is in row 2 of Main's four children, so the new link takes row 2 and the count goes
    // to 5. Main is therefore logged with five children when it is deleted.
    tree.InsertBefore(minor1, "New", NodeKind::LinkTitle);
    tree.AddChild(nullptr, "Top");
    tree.DeleteNode(main);
    tree.DeleteNode(about);

    EXPECT_EQ(checker.log, (std::vector<std::string>{
                               "aboutToInsert Main 2 of 4",
                               "inserted Main 2 of 5",
                               "aboutToInsert - 4 of 4",
                               "inserted - 4 of 5",
                               "aboutToRemove Main at Cat 0 of 2 with 5",
                               "removed Cat 0 of 1",
                               "aboutToRemove About at - 0 of 5 with 0",
                               "removed - 0 of 4",
                           }));
}

TEST_F(SampleTree, MoveNoticesCountTheDestinationBeforeTheNodeLeaves) {
    PlacementChecker checker(tree);
    tree.AddObserver(&checker);

    // About starts in row 0 of 4, so the end is row 4 as counted before it leaves, and its final
    // row is 3. Going back to row 0 needs no such shift, nor does a move to another parent: Minor2
    // is announced for row 2 of Main2 and lands there.
    tree.MoveTo(about, nullptr, MoveMode::AttachAdd);     // forward, same parent
    tree.MoveTo(about, cat, MoveMode::AttachInsert);      // backward, same parent
    tree.MoveTo(minor2, main2, MoveMode::AttachAddChild); // to another parent
    tree.MoveTo(main, cat2, MoveMode::AttachAddChildFirst);
    tree.MoveTo(main, main, MoveMode::AttachInsert); // stays: no move notices
    tree.MoveTo(cat, main2, MoveMode::AttachAdd);    // into its own subtree: none either

    EXPECT_EQ(checker.log, (std::vector<std::string>{
                               "aboutToMove About from - 0 to - 4",
                               "moved About at - 3",
                               "aboutToMove About from - 3 to - 0",
                               "moved About at - 0",
                               "aboutToMove Minor2 from Main 3 to Main2 2",
                               "moved Minor2 at Main2 2",
                               "aboutToMove Main from Cat 0 to Cat2 0",
                               "moved Main at Cat2 0",
                           }));
}

// Setting a text or a kind gives one notice each, sent after the value is stored. Cat2 was made as
// a Category, whose code 0 shows in the first entry, and the new code 5 in the second.
TEST_F(SampleTree, ChangeNoticesCarryTheNewValue) {
    PlacementChecker checker(tree);
    tree.AddObserver(&checker);

    tree.SetText(cat2, "Renamed");
    tree.SetKind(cat2, static_cast<NodeKind>(5));

    EXPECT_EQ(checker.log, (std::vector<std::string>{"changed Renamed 0", "changed Renamed 5"}));
}

TEST_F(SampleTree, RebuildTurnsEveryChangeIntoOneReset) {
    PlacementChecker checker(tree);
    tree.AddObserver(&checker);
    {
        // While this guard lives, changes send no notices of their own. The count of 19 in the
        // first entry shows that the reset is announced before Clear empties the tree, and its end
        // is announced when the scope closes.
        LinkTree::Rebuild rebuild(tree);
        tree.Clear(); // nested: no reset of its own
        LinkNode* n = tree.AddChild(nullptr, "One");
        tree.AddChild(n, "Two");
        tree.SetText(n, "Uno");
        tree.InsertBefore(n, "Zero");
        tree.MoveTo(n, nullptr, MoveMode::AttachAddFirst);
        // Removes "Two", which leaves "Uno" and "Zero". That is the count of 2 reported when the
        // guard ends.
        tree.DeleteNode(LinkTree::FirstChild(n));
        tree.ExpandAll();
    }
    // Outside the guard BuildDefaultTree brings its own reset pair, and the AddChild after it gets
    // ordinary insertion notices again, so the guard's effect does not outlast it.
    tree.BuildDefaultTree();
    tree.AddChild(nullptr, "After");

    EXPECT_EQ(checker.log, (std::vector<std::string>{
                               "aboutToReset with 19",
                               "reset with 2",
                               "aboutToReset with 2",
                               "reset with 2",
                               "aboutToInsert - 2 of 2",
                               "inserted - 2 of 3",
                           }));
}

// Keeps its own copy of the tree's shape purely from the notices and the nodes' places at the
// time of each notice, the way a Qt item model would, and insists on what beginMoveRows accepts.
struct Mirror : LinkTreeObserver {
    // Takes the tree's current shape as its starting point, so it has to be built before further
    // changes are made and then be added as an observer.
    explicit Mirror(LinkTree& t) : tree(t) { Reload(); }

    LinkTree& tree;
    // Each known node has an entry, leaves an empty one, so a lookup with count() tells whether a
    // node is known.
    std::unordered_map<const LinkNode*, std::vector<LinkNode*>> children; // nullptr: top level
    std::unordered_map<const LinkNode*, bool> expanded;
    // The place announced by the last about-to notice; the matching closing notice must confirm
    // it. The row is the final one, already corrected for a move within one parent.
    LinkNode* pendingParent = nullptr;
    int pendingRow = -1;

    void Reload() {
        children.clear();
        expanded.clear();
        // Makes the top-level entry even when the tree is empty; without it the first insertion
        // would be refused as having an unknown parent.
        children[nullptr];
        // Pre-order meets siblings in row order, so appending each node to its parent's list
        // reproduces the rows.
        for (LinkNode* n : PreOrder(tree)) {
            children[n->Parent()].push_back(n);
            children[n];
            expanded[n] = n->Expanded();
        }
    }

    void NodeAboutToBeInserted(LinkNode* parent, int row) override {
        // Checked with count(), because operator[] would quietly make an entry for an unknown
        // parent. A fatal failure here leaves only this callback, so the random test asks
        // HasFatalFailure after each step.
        ASSERT_TRUE(children.count(parent));
        ASSERT_GE(row, 0);
        ASSERT_LE(row, static_cast<int>(children[parent].size()));
        pendingParent = parent;
        pendingRow = row;
    }
    void NodeInserted(LinkNode* node) override {
        ASSERT_EQ(node->Parent(), pendingParent);
        ASSERT_EQ(node->Row(), pendingRow);
        auto& siblings = children[pendingParent];
        siblings.insert(siblings.begin() + pendingRow, node);
        // Gives the new leaf its own empty entry, so that later insertions beneath it find a known
        // parent.
        children[node];
        EXPECT_FALSE(node->Expanded());
        expanded[node] = false;
    }
    void NodeAboutToBeRemoved(LinkNode* node) override {
        auto& siblings = children[node->Parent()];
        ASSERT_LT(node->Row(), static_cast<int>(siblings.size()));
        ASSERT_EQ(siblings[static_cast<std::size_t>(node->Row())], node);
        pendingParent = node->Parent();
        pendingRow = node->Row();
        // Taken out now, while the node can still name its parent and row. NodeRemoved afterwards
        // only confirms the place.
        siblings.erase(siblings.begin() + node->Row());
        // Forget the whole subtree: its addresses may come back as new nodes.
        std::vector<const LinkNode*> gone{node};
        // Works through a list of pending nodes instead of recursing. The children are copied to
        // that list before the node's own entry is erased.
        while (!gone.empty()) {
            const LinkNode* n = gone.back();
            gone.pop_back();
            gone.insert(gone.end(), children[n].begin(), children[n].end());
            children.erase(n);
            expanded.erase(n);
        }
    }
    void NodeRemoved(LinkNode* parent, int row) override {
        EXPECT_EQ(parent, pendingParent);
        EXPECT_EQ(row, pendingRow);
    }
    // Only the shape is updated here. A move also collapses the moved subtree and may open or
    // close a parent, so the tree has to announce those states through ExpansionChanged or
    // ExpectMatches fails.
    void NodeAboutToBeMoved(LinkNode* node, LinkNode* newParent, int destRow) override {
        LinkNode* oldParent = node->Parent();
        const int oldRow = node->Row();
        auto& from = children[oldParent];
        ASSERT_EQ(from[static_cast<std::size_t>(oldRow)], node);
        ASSERT_TRUE(children.count(newParent));
        ASSERT_GE(destRow, 0);
        ASSERT_LE(destRow, static_cast<int>(children[newParent].size()));
        if (newParent == oldParent) { // a move onto itself is refused by beginMoveRows
            // Counted with the node still in place, both its own row and the one after it mean
            // "stay here": for b in (a b c), rows 1 and 2 give the same order. The tree must
            // therefore leave out the notices for such a move.
            ASSERT_TRUE(destRow != oldRow && destRow != oldRow + 1) << destRow;
        }
        for (const LinkNode* p = newParent; p; p = p->Parent())
            ASSERT_NE(p, node) << "into its own subtree";
        from.erase(from.begin() + oldRow);
        // destRow still counts the node itself, so a move to a later row of the same parent loses
        // one once the node is out. Row 0 to 4 becomes 3; row 3 to 0 stays 0.
        const int row = newParent == oldParent && destRow > oldRow ? destRow - 1 : destRow;
        auto& to = children[newParent];
        to.insert(to.begin() + row, node);
        pendingParent = newParent;
        pendingRow = row;
    }
    void NodeMoved(LinkNode* node) override {
        EXPECT_EQ(node->Parent(), pendingParent);
        EXPECT_EQ(node->Row(), pendingRow);
    }
    void TreeReset() override { Reload(); }
    // Reads the states only where told to, so a change that goes unannounced shows.
    void ExpansionChanged(LinkNode* node, bool subtree) override {
        // A null node means the whole tree, whatever the subtree flag says, so the list then
        // starts with all top-level nodes.
        std::vector<const LinkNode*> todo;
        if (node)
            todo.push_back(node);
        else
            todo = {children[nullptr].begin(), children[nullptr].end()};
        while (!todo.empty()) {
            const LinkNode* n = todo.back();
            todo.pop_back();
            expanded[n] = n->Expanded();
            if (subtree || !node)
                todo.insert(todo.end(), children[n].begin(), children[n].end());
        }
    }

    // Compares the lists held here with the tree, entry by entry. Sizes are checked first, since
    // the loops use the list's indices to ask the tree for children.
    void ExpectMatches() {
        std::size_t nodes = 0;
        for (const auto& [parent, kids] : children) {
            if (parent) {
                ++nodes;
                ASSERT_EQ(expanded.at(parent), parent->Expanded()) << parent->Text();
                ASSERT_EQ(kids.size(), static_cast<std::size_t>(parent->ChildCount()));
                for (std::size_t i = 0; i < kids.size(); ++i)
                    ASSERT_EQ(kids[i], parent->Child(static_cast<int>(i)));
            } else {
                ASSERT_EQ(kids.size(), static_cast<std::size_t>(tree.TopLevelCount()));
                for (std::size_t i = 0; i < kids.size(); ++i)
                    ASSERT_EQ(kids[i], tree.TopLevel(static_cast<int>(i)));
            }
        }
        // The lists above can only be checked for nodes the mirror knows. The total shows that it
        // neither missed a node nor kept one that is no longer in the tree.
        ASSERT_EQ(nodes, static_cast<std::size_t>(tree.NodeCount()));
    }
};

TEST(LinkTreeTest, InterleavedChangesKeepNumberingAndAFollowingViewRight) {
    LinkTree tree;
    tree.BuildDefaultTree();
    // Built after the default tree, so it begins with two nodes and has to follow everything from
    // there by notices.
    Mirror mirror(tree);
    tree.AddObserver(&mirror);

    // The fixed seed makes a failing step come back when the same build is run again; the step and
    // operation are in the trace message.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1 and needs n above zero, since it takes a remainder.
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int made = 0;
    for (int step = 0; step < 3000; ++step) {
        // Collected anew in each step, because the previous step may have deleted nodes or changed
        // their order.
        const std::vector<LinkNode*> nodes = PreOrder(tree);
        const int count = static_cast<int>(nodes.size());
        // One result in count + 1 is nullptr, which brings in the forms without a parent,
        // neighbour or destination. In an empty tree that is the only result.
        const auto any = [&]() -> LinkNode* {
            const int i = pick(count + 1);
            return i == count ? nullptr : nodes[static_cast<std::size_t>(i)];
        };
        // Below 8 nodes only the four insertion draws are possible, so pick(count) further down
        // never gets zero, even after a deletion has emptied the tree. From 8 to 150 nodes 2 of 13
        // draws delete; above 150 it is 5 of 16, which holds the size down.
        const int op = pick(count < 8 ? 4 : count > 150 ? 16 : 13);
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
        const std::string text = "n" + std::to_string(++made);
        if (op <= 1) {
            tree.AddChild(any(), text);
        } else if (op == 2) {
            tree.AddSibling(any(), text);
        } else if (op == 3) {
            tree.InsertBefore(any(), text);
        } else if (op <= 8) {
            // Node and destination are drawn independently, so moves onto itself, into its own
            // subtree and to the place it already has all can come up. The cast needs 0 to 4 to be
            // the values of the five modes.
            tree.MoveTo(nodes[static_cast<std::size_t>(pick(count))], any(),
                        static_cast<MoveMode>(pick(5)));
        } else if (op == 9) {
            tree.SetText(nodes[static_cast<std::size_t>(pick(count))], text);
        } else if (op == 10) {
            LinkNode* n = nodes[static_cast<std::size_t>(pick(count))];
            // 0 expands everything, 1 and 2 expand the node without and with its subtree, and 3
            // and 4 set the single node to collapsed and expanded.
            const int how = pick(5);
            if (how == 0)
                tree.ExpandAll();
            else if (how <= 2)
                tree.Expand(n, how == 2);
            else
                tree.SetExpanded(n, how == 4);
        } else {
            tree.DeleteNode(nodes[static_cast<std::size_t>(pick(count))]);
        }
        ASSERT_FALSE(HasFatalFailure()); // the mirror is out of step from here on
        // ExpectMatches ends at its first fatal failure but cannot end the test; the wrapper does,
        // so later steps do not add follow-up errors.
        ASSERT_NO_FATAL_FAILURE(mirror.ExpectMatches());
        ASSERT_NO_FATAL_FAILURE(ExpectConsistent(tree));
    }
}

// ---- depth ----

TEST(LinkTreeTest, AMillionLevelsDeepNeedNoStack) {
    constexpr int kDepth = 1'000'000;
    {
        LinkTree tree;
        LinkNode* root = tree.AddChild(nullptr, "root");
        LinkNode* deepest = root;
        LinkNode* middle = nullptr;
        for (int level = 1; level < kDepth; ++level) {
            deepest = tree.AddChild(deepest, std::string());
            // The node at level 500,000, kept as the point where the chain is cut later.
            if (level == kDepth / 2)
                middle = deepest;
        }
        LinkNode* book = tree.AddChild(nullptr, "Book", NodeKind::AddressBook);
        ASSERT_EQ(tree.NodeCount(), kDepth + 1);

        int steps = 0;
        const LinkNode* last = nullptr;
        // The step from the deepest node to Book climbs the entire chain, and PrevInOrder(book)
        // below goes all the way down it again.
        for (const LinkNode* n = tree.NodeAt(0); n; n = tree.NextInOrder(n)) {
            last = n;
            ++steps;
        }
        EXPECT_EQ(steps, kDepth + 1);
        EXPECT_EQ(last, book);
        EXPECT_EQ(tree.PrevInOrder(book), deepest);

        // In a chain the number, the level and the distance from the root are the same, 999,999
        // for the deepest node.
        EXPECT_EQ(tree.AbsoluteIndex(deepest), kDepth - 1);
        EXPECT_EQ(tree.NodeAt(kDepth - 1), deepest);
        EXPECT_EQ(LinkTree::Level(deepest), kDepth - 1);

        // Opens the full chain, so that the collapsed state checked after the move shows that the
        // change reached the deepest node.
        tree.Expand(root, true);

        tree.MoveTo(root, deepest, MoveMode::AttachAddChild); // into its own subtree
        EXPECT_EQ(LinkTree::Parent(root), nullptr);

        tree.MoveTo(root, nullptr, MoveMode::AttachAdd);
        EXPECT_EQ(tree.NodeAt(0), book);
        // Book is now number 0 and the root number 1, so each node of the chain has moved up by
        // one and the deepest is number 1,000,000.
        EXPECT_EQ(tree.AbsoluteIndex(deepest), kDepth);
        EXPECT_FALSE(deepest->Expanded());

        // Half the chain goes under the address book; the other half is deleted.
        tree.MoveTo(middle, book, MoveMode::AttachAddChild);
        // Middle is now at level 1 and the deepest node lies 499,999 below it, at level 500,000.
        // Book's subtree comes first in the tree, so its number is 500,000 as well.
        EXPECT_EQ(LinkTree::Level(deepest), kDepth / 2);
        EXPECT_EQ(tree.AbsoluteIndex(deepest), kDepth - kDepth / 2);
        tree.DeleteNode(root);
        // The root took the 500,000 nodes of levels 0 to 499,999 with it. The other 500,000 and
        // Book remain, 500,001 nodes, with the deepest as the last.
        EXPECT_EQ(tree.NodeCount(), kDepth - kDepth / 2 + 1);
        EXPECT_EQ(tree.NodeAt(tree.NodeCount() - 1), deepest);
    } // destroys the half under the address book
}

} // namespace
} // namespace quillory
