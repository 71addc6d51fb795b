#include "model/LinkTree.h"

#include "TreeHelpers.h"
#include "format/TreeLoader.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace quillory {
namespace {

using test::PreOrder;

// What a plain walk makes of the tree: every node's pre-order position and, for the nodes whose
// ancestors are all open, the shown rows with their levels.
struct Expected {
    std::vector<LinkNode*> order;
    std::vector<ShownNode> shown;
};

Expected Walk(const LinkTree& tree) {
    Expected e;
    e.order = PreOrder(tree);
    for (LinkNode* n : e.order) {
        bool open = true;
        int level = 0;
        for (const LinkNode* p = n->Parent(); p; p = p->Parent()) {
            open = open && p->Expanded();
            ++level;
        }
        if (open)
            e.shown.push_back({n, level});
    }
    return e;
}

void ExpectCountsRight(const LinkTree& tree) {
    const Expected e = Walk(tree);
    ASSERT_EQ(tree.NodeCount(), static_cast<int>(e.order.size()));
    ASSERT_EQ(tree.ShownRowCount(), static_cast<int>(e.shown.size()));
    for (int i = 0; i < static_cast<int>(e.order.size()); ++i) {
        ASSERT_EQ(tree.AbsoluteIndex(e.order[static_cast<std::size_t>(i)]), i);
        ASSERT_EQ(tree.NodeAt(i), e.order[static_cast<std::size_t>(i)]) << i;
    }
    std::vector<int> rowOf(e.order.size(), -1);
    int deepest = 0;
    for (int r = 0; r < static_cast<int>(e.shown.size()); ++r) {
        const ShownNode& s = e.shown[static_cast<std::size_t>(r)];
        ASSERT_EQ(tree.ShownRowAt(r), s) << r;
        rowOf[static_cast<std::size_t>(tree.AbsoluteIndex(s.node))] = r;
        deepest = std::max(deepest, s.level);
        // The rows of its subtree follow it, each deeper than it.
        int end = r + 1;
        while (end < static_cast<int>(e.shown.size()) &&
               e.shown[static_cast<std::size_t>(end)].level > s.level)
            ++end;
        ASSERT_EQ(tree.ShownRows(s.node), end - r) << s.node->Text();
        if (r + 1 < static_cast<int>(e.shown.size())) {
            int level = s.level;
            ASSERT_EQ(tree.NextShown(s.node, level), e.shown[static_cast<std::size_t>(r) + 1].node);
            ASSERT_EQ(level, e.shown[static_cast<std::size_t>(r) + 1].level);
        }
    }
    for (std::size_t i = 0; i < e.order.size(); ++i)
        ASSERT_EQ(tree.ShownRowOf(e.order[i]), rowOf[i]) << e.order[i]->Text();
    ASSERT_EQ(tree.DeepestShownLevel(), deepest);
    for (const int outside : {-1, static_cast<int>(e.shown.size())})
        EXPECT_THROW(tree.ShownRowAt(outside), Error);
}

struct RandomEdits {
    const char* name;
    std::uint32_t seed;
    int steps;
    int maxNodes; // beyond it, deletions win
    int wide = 0; // when set, the tree starts as a load: lists this long, which keep cells
};

class RandomTreeCounts : public ::testing::TestWithParam<RandomEdits> {};

// Every kind of change, at random, and the counts checked against a plain walk after each.
TEST_P(RandomTreeCounts, AgreeWithAPlainWalkAfterEveryChange) {
    const RandomEdits& p = GetParam();
    std::mt19937 rng(p.seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    LinkTree tree;
    if (p.wide == 0) {
        tree.BuildDefaultTree();
    } else {
        LinkTree::Rebuild rebuild(tree);
        TreeLoader loader(tree, pick(2) == 0);
        const std::string_view text = tree.AdoptText("wide");
        for (int top = 0; top < p.wide; ++top) {
            loader.Add(0, text);
            for (int child = 0; top == 0 && child < p.wide; ++child) {
                loader.Add(1, text);
                loader.Add(2, text);
                loader.Add(2, text);
            }
        }
        loader.Finish();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectCountsRight(tree));
    int made = 0, largest = 0;
    for (int step = 0; step < p.steps; ++step) {
        const std::vector<LinkNode*> nodes = PreOrder(tree);
        const int count = static_cast<int>(nodes.size());
        const auto any = [&]() -> LinkNode* {
            const int i = pick(count + 1);
            return i == count ? nullptr : nodes[static_cast<std::size_t>(i)];
        };
        const auto some = [&] { return nodes[static_cast<std::size_t>(pick(count))]; };
        const int op = count < 4 ? pick(3) : count > p.maxNodes ? 13 + pick(2) : pick(15);
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
        const std::string text = "n" + std::to_string(++made);
        switch (op) {
        case 0:
        case 1:
            tree.AddChild(any(), text);
            break;
        case 2:
            tree.InsertBefore(any(), text);
            break;
        case 3:
        case 4:
            tree.MoveTo(some(), any(), static_cast<MoveMode>(pick(5)));
            break;
        case 5: {
            LinkNode* parent = pick(4) == 0 ? nullptr : some();
            std::vector<int> order(
                static_cast<std::size_t>(parent ? parent->ChildCount() : tree.TopLevelCount()));
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), rng);
            tree.ReorderChildren(parent, order);
            break;
        }
        case 6:
        case 7:
            tree.SetExpanded(some(), pick(2) == 0);
            break;
        case 8:
            tree.Expand(some(), pick(2) == 0);
            break;
        case 9:
            if (pick(8) == 0)
                tree.ExpandAll();
            else
                tree.SetSelected(any());
            break;
        case 10:
            if (p.wide == 0 && pick(20) == 0) // a wide tree keeps its long lists
                tree.Clear();
            else
                tree.AddChild(some(), text);
            break;
        case 11:
        case 12: {
            if (p.wide != 0 || pick(10) != 0) {
                tree.AddChild(some(), text);
                break;
            }
            // A load: the tree made again inside a rebuild, asked about halfway through.
            LinkTree::Rebuild rebuild(tree);
            tree.Clear();
            std::vector<LinkNode*> made;
            for (int i = 0, n = 1 + pick(60); i < n; ++i) {
                LinkNode* parent =
                    made.empty() || pick(4) == 0 ? nullptr : made[rng() % made.size()];
                made.push_back(tree.AddChild(parent, "r" + std::to_string(i)));
                if (pick(3) == 0)
                    tree.SetExpanded(made.back(), true);
                if (i == n / 2) {
                    ASSERT_NO_FATAL_FAILURE(ExpectCountsRight(tree));
                }
            }
            tree.ExpandAll();
            if (pick(2) == 0)
                tree.SetExpanded(made[rng() % made.size()], false);
            break;
        }
        default:
            // Deletions take whole subtrees: fewer of them let the tree grow.
            if (count > p.maxNodes || pick(4) == 0)
                tree.DeleteNode(some());
            else
                tree.InsertBefore(some(), text);
            break;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectCountsRight(tree));
        largest = std::max(largest, tree.NodeCount());
    }
    // The changes grew the tree near the size asked for, not only trees cleared again and again.
    EXPECT_GE(largest, p.maxNodes * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(, RandomTreeCounts,
                         ::testing::Values(RandomEdits{"Small", 7, 1500, 40},
                                           RandomEdits{"Larger", 20261216, 2500, 200},
                                           RandomEdits{"Busy", 99, 1500, 120},
                                           RandomEdits{"Wide", 5, 1500, 500, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A links file as the benchmark makes them: categories of 8 to 40 main links, each with its
// address and description, a third of them with minor links of their own, fully open.
void BuildLinksFile(LinkTree& tree, int nodes) {
    std::mt19937 rng(static_cast<std::uint32_t>(nodes));
    const auto between = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    LinkTree::Rebuild rebuild(tree);
    tree.Clear();
    tree.AddChild(nullptr, "About");
    const auto link = [&](LinkNode* parent) {
        LinkNode* title = tree.AddChild(parent, "title", NodeKind::LinkTitle);
        tree.AddChild(title, "address", NodeKind::LinkAddress);
        tree.AddChild(title, "description", NodeKind::LinkDescription);
        return title;
    };
    while (tree.NodeCount() < nodes) {
        LinkNode* category = tree.AddChild(nullptr, "category");
        for (int m = between(8, 40); m > 0; --m) {
            LinkNode* main = link(category);
            if (rng() % 3 == 0)
                for (int k = between(1, 6); k > 0; --k)
                    link(main);
        }
    }
    tree.AddChild(nullptr, "Address Book", NodeKind::AddressBook);
    tree.ExpandAll();
}

// What the counts' upkeep looks at for each edit of a category in the middle of the tree, and for
// the queries a view makes after it.
std::vector<std::uint64_t> VisitsOfEdits(int nodes) {
    LinkTree tree;
    BuildLinksFile(tree, nodes);
    // The same two categories of twenty links in the middle of either tree.
    const auto twentyLinks = [&](LinkNode* before) {
        LinkNode* category = tree.InsertBefore(before, "category");
        for (int m = 0; m < 20; ++m) {
            LinkNode* title = tree.AddChild(category, "title", NodeKind::LinkTitle);
            tree.AddChild(title, "address", NodeKind::LinkAddress);
            tree.SetExpanded(title, true);
        }
        tree.SetExpanded(category, true);
        return category;
    };
    LinkNode* middle = tree.TopLevel(tree.TopLevelCount() / 2);
    LinkNode* category = twentyLinks(middle);
    LinkNode* other = twentyLinks(middle);
    // As the window's first paint does after a load: the counts are made once, in one pass.
    tree.ShownRowCount();
    std::vector<std::uint64_t> visits;
    const auto count = [&](const std::function<void()>& edit) {
        const std::uint64_t before = tree.BookkeepingVisits();
        edit();
        visits.push_back(tree.BookkeepingVisits() - before);
    };
    LinkNode* added = nullptr;
    count([&] {
        added = tree.AddChild(category, "new", NodeKind::LinkTitle);
        tree.AddChild(added, "new.example", NodeKind::LinkAddress);
        tree.SetExpanded(added, true);
    });
    count([&] { tree.SetText(added, "renamed"); });
    count([&] { tree.MoveTo(added, other, MoveMode::AttachAddChild); });
    count([&] { tree.SetSelected(added); });
    count([&] { tree.DeleteNode(added); });
    count([&] { tree.SetExpanded(category, false); });
    count([&] { tree.SetExpanded(category, true); });
    count([&] {
        const LinkNode* link = category->Child(category->ChildCount() / 2);
        const int row = tree.ShownRowOf(link);
        EXPECT_EQ(tree.ShownRowAt(row).node, link);
        EXPECT_EQ(tree.NodeAt(tree.AbsoluteIndex(link)), link);
        int level = 0;
        tree.NextShown(link, level);
        tree.ShownRowCount();
        tree.DeepestShownLevel();
    });
    return visits;
}

// The upkeep of an edit goes along one path of the tree and its sibling lists: a hundredfold
// larger tree makes each edit look at no more than a handful of nodes more (the sums over the
// longer list of categories).
TEST(TreeCountsTest, AnEditLooksAtAsManyNodesInAMillionAsInTenThousand) {
    const std::vector<std::uint64_t> small = VisitsOfEdits(10'000);
    const std::vector<std::uint64_t> large = VisitsOfEdits(1'000'000);
    const char* edits[] = {"add",    "rename",   "move",   "select",
                           "delete", "collapse", "expand", "queries"};
    ASSERT_EQ(small.size(), std::size(edits));
    for (std::size_t i = 0; i < small.size(); ++i) {
        SCOPED_TRACE(std::string(edits[i]) + ": " + std::to_string(small[i]) + " and " +
                     std::to_string(large[i]));
        EXPECT_LE(large[i], small[i] + 64);
        EXPECT_LE(large[i], 2 * small[i] + 8);
    }
}

} // namespace
} // namespace quillory
