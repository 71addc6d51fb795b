// Find Duplicate Addresses kept up to date as the tree changes: after every edit the groups, and
// a list that does what the index tells it, are what DuplicateAddresses finds afresh; and an
// edit costs the same however many groups there are.
#include "model/Find.h"

#include "model/History.h"
#include "model/TreeEdits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quillory {
namespace {

// What a row of the list shows: the link (and its level), its title, address and category.
struct Row {
    // The defaulted comparison takes in link as well as the three texts, so a row with the right
    // words for the wrong link does not pass.
    ShownNode link;
    std::string title, address, category;
    bool operator==(const Row&) const = default;
};

// A group can hold a link title or, where the parent is no title, the address node itself. An
// address gives its own text, a title that of its first address child, or an empty string if it
// has none.
std::string AddressText(const LinkNode* link) {
    if (link->Kind() == NodeKind::LinkAddress)
        return std::string(link->Text());
    for (int row = 0; row < link->ChildCount(); ++row)
        if (link->Child(row)->Kind() == NodeKind::LinkAddress)
            return std::string(link->Child(row)->Text());
    return {};
}

Row RowOf(ShownNode link) {
    const LinkNode* top = link.node;
    // The category is the top-level ancestor however deep the link lies: for Openings under Chess
    // under Games it is Games. Renaming a category therefore changes the rows of all duplicates
    // below it.
    while (top->Parent())
        top = top->Parent();
    return {link, std::string(link.node->Text()), AddressText(link.node), std::string(top->Text())};
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.link.level << " " << row.title << " | " << row.address << " | " << row.category;
}

using List = std::vector<std::vector<Row>>;

// The list as DuplicateAddresses finds it now.
List Expected(const LinkTree& tree) {
    // Built from nothing on each call, with the same RowOf the mirror uses, so a difference
    // between the two lists comes from a missed or misplaced change and not from how a row is
    // read.
    List list;
    for (const auto& group : DuplicateAddresses(tree)) {
        list.emplace_back();
        for (const ShownNode& link : group)
            list.back().push_back(RowOf(link));
    }
    return list;
}

// A list that does each change as the index tells it, reading what it shows when told, and
// counts the rows it makes or makes again. Each change is told before and after, in pairs.
struct Mirror : DuplicateIndex::Listener {
    // Null until Followed sets it, since the mirror has to exist before the index it listens to.
    // Read and ReadGroup may run only after that.
    const DuplicateIndex* index = nullptr;
    List list;
    // Only Read adds to this, so rows that are moved or erased count for nothing. The cost test
    // takes the difference over a run of edits.
    std::uint64_t rowsMade = 0;
    std::string pending; // the change told before, not yet after
    std::vector<std::string> faults;

    Row Read(int group, int link) {
        ++rowsMade;
        return RowOf(index->LinkAt(group, link));
    }
    std::vector<Row> ReadGroup(int group) {
        std::vector<Row> rows;
        for (int link = 0; link < index->LinkCount(group); ++link)
            rows.push_back(Read(group, link));
        return rows;
    }
    // Keeps the announced change as text for After to match word for word. A second announcement
    // before the first is finished is a fault, and then takes its place.
    void Before(const std::string& change) {
        if (!pending.empty())
            faults.push_back(change + " told before " + pending + " was done");
        pending = change;
    }
    // The answer is false for a mismatch and also while an earlier fault is still on record. The
    // callbacks that ask for it then leave the list alone until EXPECT_FOLLOWS has reported and
    // cleared the faults.
    bool After(const std::string& change) {
        if (pending != change)
            faults.push_back(change + " done, " + pending + " told");
        pending.clear();
        return faults.empty();
    }
    // Guards the vector operations, which are undefined out of range. Callers pass the size for a
    // place that exists and the size plus one for an insertion, where the end is allowed too. A
    // negative number becomes a huge one in their cast and is refused as well.
    bool Fits(std::size_t place, std::size_t size, const char* what) {
        if (place < size)
            return true;
        faults.push_back(std::string(what) + " out of place");
        return false;
    }
    void groupAboutToBeInserted(int group, int links) override {
        Before("insert group " + std::to_string(group) + " of " + std::to_string(links));
    }
    // The count is read from the index again here, so the texts match only if the group now holds
    // as many links as were announced: after "insert group 2 of 3" it must have three.
    void groupInserted(int group) override {
        if (!After("insert group " + std::to_string(group) + " of " +
                   std::to_string(index->LinkCount(group))) ||
            !Fits(static_cast<std::size_t>(group), list.size() + 1, "group inserted"))
            return;
        list.insert(list.begin() + group, ReadGroup(group));
    }
    void groupAboutToBeRemoved(int group) override {
        Before("remove group " + std::to_string(group));
    }
    void groupRemoved(int group) override {
        if (!After("remove group " + std::to_string(group)) ||
            !Fits(static_cast<std::size_t>(group), list.size(), "group removed"))
            return;
        list.erase(list.begin() + group);
    }
    void groupAboutToBeMoved(int from, int to) override {
        Before("move group " + std::to_string(from) + " to " + std::to_string(to));
    }
    // The place to is counted after the removal, as the group is taken out first and then put in:
    // with groups A, B, C a move from 0 to 2 gives B, C, A. The rows go along unread, so a moved
    // group adds nothing to rowsMade.
    void groupMoved(int from, int to) override {
        if (!After("move group " + std::to_string(from) + " to " + std::to_string(to)) ||
            !Fits(static_cast<std::size_t>(from), list.size(), "group moved") ||
            !Fits(static_cast<std::size_t>(to), list.size(), "group moved to"))
            return;
        std::vector<Row> moved = std::move(list[static_cast<std::size_t>(from)]);
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, std::move(moved));
    }
    void linkAboutToBeInserted(int group, int link) override {
        Before("insert link " + std::to_string(group) + "." + std::to_string(link));
    }
    // The place is the one the link has after the insertion, so Read can find it there in the
    // index, and one past the last row is a valid place.
    void linkInserted(int group, int link) override {
        if (!After("insert link " + std::to_string(group) + "." + std::to_string(link)) ||
            !Fits(static_cast<std::size_t>(group), list.size(), "link inserted"))
            return;
        auto& rows = list[static_cast<std::size_t>(group)];
        if (Fits(static_cast<std::size_t>(link), rows.size() + 1, "link inserted"))
            rows.insert(rows.begin() + link, Read(group, link));
    }
    void linkAboutToBeRemoved(int group, int link) override {
        Before("remove link " + std::to_string(group) + "." + std::to_string(link));
    }
    void linkRemoved(int group, int link) override {
        if (!After("remove link " + std::to_string(group) + "." + std::to_string(link)) ||
            !Fits(static_cast<std::size_t>(group), list.size(), "link removed"))
            return;
        auto& rows = list[static_cast<std::size_t>(group)];
        if (Fits(static_cast<std::size_t>(link), rows.size(), "link removed"))
            rows.erase(rows.begin() + link);
    }
    // Comes without an announcement, as no row appears or goes, but must not fall between the two
    // halves of another change. The whole row is read again, since title, address or category may
    // be what changed.
    void linkChanged(int group, int link) override {
        if (!pending.empty())
            faults.push_back("link changed while " + pending + " is told");
        if (!Fits(static_cast<std::size_t>(group), list.size(), "link changed"))
            return;
        auto& rows = list[static_cast<std::size_t>(group)];
        if (Fits(static_cast<std::size_t>(link), rows.size(), "link changed"))
            rows[static_cast<std::size_t>(link)] = Read(group, link);
    }
    void groupsAboutToBeReset() override { Before("reset"); }
    // Refills the list whatever After answers, because a reset uses nothing of the old rows.
    void groupsReset() override {
        After("reset");
        list.clear();
        for (int group = 0; group < index->GroupCount(); ++group)
            list.push_back(ReadGroup(group));
    }
};

// The rows as the index counts them: each group's, then its links', one after another.
std::string RowsFault(const DuplicateIndex& index) {
    // Counts along what the index should answer. With groups of three and two links, group 0 is at
    // row 0 and its links at rows 1 to 3, group 1 is at row 4 and its links at rows 5 and 6, seven
    // rows in all. In GroupAtRow's pair, 0 stands for the group's own row and k for its link k -
    // 1.
    int row = 0;
    for (int group = 0; group < index.GroupCount(); ++group) {
        if (index.FirstRowOf(group) != row)
            return "group " + std::to_string(group) + " starts at row " +
                   std::to_string(index.FirstRowOf(group)) + ", not " + std::to_string(row);
        for (int k = 0; k <= index.LinkCount(group); ++k, ++row)
            if (index.GroupAtRow(row) != std::pair{group, k})
                return "row " + std::to_string(row) + " is not row " + std::to_string(k) +
                       " of group " + std::to_string(group);
    }
    if (index.RowCount() != row)
        return std::to_string(index.RowCount()) + " rows, not " + std::to_string(row);
    return {};
}

// An index on tree with a mirror following it.
struct Followed {
    // Declared ahead of index so that it is built first and destroyed last: the index is handed
    // its address on construction.
    Mirror mirror;
    DuplicateIndex index;
    explicit Followed(LinkTree& tree) : index(tree, &mirror) {
        // The index was built while mirror.index was still null, so the groups found then are read
        // now, by playing a reset through the mirror. The announcement is needed too, or After
        // would record a fault.
        mirror.index = &index;
        mirror.groupsAboutToBeReset();
        mirror.groupsReset();
    }
};

LinkNode* Link(LinkTree& tree, LinkNode* parent, const std::string& title,
               const std::string& address) {
    LinkNode* link = tree.AddChild(parent, title, NodeKind::LinkTitle);
    tree.AddChild(link, address, NodeKind::LinkAddress);
    tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
    return link;
}

// Goes by place and not by kind: the links made in these tests have their address at row 0. It
// therefore still finds that node after its kind has changed, but not once the address has been
// deleted.
LinkNode* AddressOf(const LinkNode* link) {
    return link->Child(0);
}

// Compares the mirrored list and the index's own groups with a fresh search, then checks that
// changes came in pairs and that the row numbers add up. It is a macro so that a failure names the
// line of the edit, and so that what can be a chain of << parts. Clearing the faults lets the
// mirror take part again after a failed step.
#define EXPECT_FOLLOWS(f, tree, what)                                                              \
    do {                                                                                           \
        const List expected = Expected(tree);                                                      \
        EXPECT_EQ((f).mirror.list, expected) << what;                                              \
        EXPECT_EQ((f).index.Groups(), DuplicateAddresses(tree)) << what;                           \
        EXPECT_EQ((f).mirror.faults, std::vector<std::string>()) << what;                          \
        EXPECT_TRUE((f).mirror.pending.empty()) << what;                                           \
        EXPECT_EQ(RowsFault((f).index), "") << what;                                               \
        (f).mirror.faults.clear();                                                                 \
    } while (false)

TEST(DuplicateIndex, FollowsRenamesAddsDeletesMovesSortsAndUndo) {
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* book = tree.NodeAt(1);
    LinkNode* games = tree.InsertBefore(book, "Games");
    LinkNode* music = tree.InsertBefore(book, "Music");
    // Chess, Openings and Bach form one group, as http or https and the slashes at the end make no
    // difference, and Go and Go again form another. Alone has no partner yet.
    LinkNode* chess = Link(tree, games, "Chess", "https://chess.example/");
    LinkNode* openings = Link(tree, chess, "Openings", "http://chess.example");
    LinkNode* go = Link(tree, games, "Go", "https://go.example/");
    LinkNode* bach = Link(tree, music, "Bach", "https://chess.example//");
    LinkNode* again = Link(tree, music, "Go again", "https://go.example");
    Link(tree, music, "Alone", "https://alone.example/");

    Followed f(tree);
    EXPECT_FOLLOWS(f, tree, "as found");
    ASSERT_EQ(f.index.GroupCount(), 2);

    tree.SetText(chess, "Chess games");
    EXPECT_FOLLOWS(f, tree, "a title renamed");
    tree.SetText(games, "Board games");
    EXPECT_FOLLOWS(f, tree, "a category renamed");
    // A group needs two links: with Go gone, Go again is left by itself and the group has to
    // disappear, not stay with one row.
    tree.SetText(AddressOf(go), "https://go.example/rules");
    EXPECT_FOLLOWS(f, tree, "an address renamed out of its group, which goes");
    tree.SetText(AddressOf(go), "HTTP://go.example//");
    EXPECT_FOLLOWS(f, tree, "and back, the group again");
    tree.SetText(AddressOf(again), " https://go.example ");
    EXPECT_FOLLOWS(f, tree, "an address renamed within its group");
    // Two groups change in one edit: Bach leaves Chess and Openings, who remain a pair, and makes
    // a new pair with Alone.
    tree.SetText(AddressOf(bach), "https://alone.example");
    EXPECT_FOLLOWS(f, tree, "an address renamed into another group, a new one");
    // One name is written with e and a combining accent, the other with a single accented letter.
    // Between the two calls Chess and Openings are parted, so the index has to drop their group
    // and then make one again.
    tree.SetText(AddressOf(openings), "https://cafe\u0301.example");
    tree.SetText(AddressOf(chess), "https://caf\u00e9.example");
    EXPECT_FOLLOWS(f, tree, "composed and decomposed, one address");

    // A link added before the first of a group makes the group's place move.
    LinkNode* first = tree.InsertBefore(chess, "First", NodeKind::LinkTitle);
    tree.AddChild(first, "https://alone.example/", NodeKind::LinkAddress);
    EXPECT_FOLLOWS(f, tree, "a link added first");
    // Cafe and Go news join existing groups and become their first links. The group led by First,
    // which had just come to the front, falls behind both.
    LinkNode* news = tree.InsertBefore(games, "News");
    Link(tree, news, "Cafe", "https://caf\u00e9.example/");
    Link(tree, news, "Go news", "https://go.example");
    EXPECT_FOLLOWS(f, tree, "a category added with links ahead of every group");

    // A title that is a title no longer: its address shows as a link of its own.
    tree.SetKind(first, NodeKind::Category);
    EXPECT_FOLLOWS(f, tree, "a title's kind changed");
    tree.SetKind(first, NodeKind::LinkTitle);
    EXPECT_FOLLOWS(f, tree, "and back");
    tree.SetKind(AddressOf(bach), NodeKind::LinkDescription);
    EXPECT_FOLLOWS(f, tree, "an address's kind changed");
    // AddressOf still finds the node here because it is the first child, although it counts as a
    // description at this moment.
    tree.SetKind(AddressOf(bach), NodeKind::LinkAddress);
    EXPECT_FOLLOWS(f, tree, "and back");

    // News is ahead of the other categories, so Bach becomes the first link of the whole tree and
    // its group comes to the front.
    tree.MoveTo(bach, news, MoveMode::AttachAddChildFirst);
    EXPECT_FOLLOWS(f, tree, "a link moved ahead");
    tree.MoveTo(news, book, MoveMode::AttachInsert);
    EXPECT_FOLLOWS(f, tree, "a category moved behind the others");
    tree.MoveTo(openings, music, MoveMode::AttachAddChild);
    EXPECT_FOLLOWS(f, tree, "a minor link made a main link elsewhere, a level up");
    // Music holds three links by now: Bach has left for News and Openings has come in. The order
    // given has to name each child row once.
    tree.ReorderChildren(music, {2, 0, 1});
    EXPECT_FOLLOWS(f, tree, "a category's links sorted");
    // Swaps Games and Music, while About at 0, News at 3 and the Address Book at 4 keep their
    // places. The groups may change places although no link changed its parent.
    tree.ReorderChildren(nullptr, {0, 2, 1, 3, 4});
    EXPECT_FOLLOWS(f, tree, "the categories sorted");

    tree.DeleteNode(go);
    EXPECT_FOLLOWS(f, tree, "a link deleted");
    // The link stays but has no address to compare. Go is already deleted, so Go news is left
    // without a partner and the group goes.
    tree.DeleteNode(AddressOf(again));
    EXPECT_FOLLOWS(f, tree, "an address deleted");

    // Through the history: each command and its undo and redo. An undone deletion puts new
    // nodes back: each is found afresh by its text.
    History history;
    // Gives the first node in pre-order with exactly this text, so the texts asked for have to be
    // unique or come first. The walk hands out const nodes, while the commands need ones they can
    // change, hence the cast.
    const auto node = [&](std::string_view text) {
        LinkNode* found = nullptr;
        tree.ForEachInPreOrder([&](const LinkNode* n, int) {
            if (!found && n->Text() == text)
                found = const_cast<LinkNode*>(n);
        });
        EXPECT_TRUE(found) << text;
        return found;
    };
    // Checks after each of the four moves through the history, so an undo that restores the tree
    // but leaves the index behind is seen at once. Ending on an undo gives the next step the same
    // tree: News, deleted in the first step, is there to be copied in the last.
    const auto step = [&](const std::function<CommandPtr()>& command, const std::string& what) {
        history.Apply(command());
        EXPECT_FOLLOWS(f, tree, what);
        history.Undo();
        EXPECT_FOLLOWS(f, tree, what + ", undone");
        history.Redo();
        EXPECT_FOLLOWS(f, tree, what + ", redone");
        history.Undo();
        EXPECT_FOLLOWS(f, tree, what + ", undone again");
    };
    step([&] { return DeleteCommand(tree, "Delete Item", node("News")); },
         "a category with its links deleted");
    step([&] { return DeleteCommand(tree, "Delete Item", node("Chess games")); },
         "a link with a minor link deleted");
    step(
        [&] {
            return TextCommand(tree, "Rename", AddressOf(node("First")),
                               "https://caf\u00e9.example");
        },
        "an address renamed");
    step([&] { return TextCommand(tree, "Rename", node("Music"), "Songs"); }, "a category renamed");
    step([&] { return MoveCommand(tree, "Move", node("First"), book, MoveMode::AttachInsert); },
         "a link moved");
    // The copy goes in at First's place, inside Games, so its links lie one level deeper than
    // those of News. Go news has no partner before this; with its copy it makes a new group.
    step(
        [&] {
            return InsertCommand(tree, "Add Link", PathOf(node("First")),
                                 CopySubtree(tree, node("News")));
        },
        "a copy of a category inserted");

    // Replaces all nodes at once, so the pointers held above must not be used after this, and the
    // index has to let go of its old groups.
    tree.BuildDefaultTree();
    EXPECT_FOLLOWS(f, tree, "a new tree");
    EXPECT_EQ(f.index.GroupCount(), 0);
}

// Edits picked at random among links whose addresses come from a few: the groups grow, shrink,
// part and join, and the list follows.
TEST(DuplicateIndex, FollowsEditsAtRandom) {
    LinkTree tree;
    tree.BuildDefaultTree();
    // A fixed start makes each run pick the same edits, so a failing round can be repeated. The
    // unsigned product wraps by design, and the shift drops the lowest bits, which repeat after a
    // short cycle in such a generator.
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    const char* addresses[] = {"https://a.example",   "http://a.example/",    "https://b.example",
                               "https://c.example/",  "ftp://c.example",      "",
                               "https://caf\u00e9.x", "https://cafe\u0301.x/"};
    // These pointers stay good for the whole test, because the edits below rename, add, delete and
    // move links but no category.
    std::vector<LinkNode*> categories;
    for (int c = 0; c < 4; ++c)
        categories.push_back(
            tree.InsertBefore(tree.NodeAt(tree.NodeCount() - 1), "Category " + std::to_string(c)));
    const auto randomAddress = [&] { return addresses[next(std::size(addresses))]; };
    for (int i = 0; i < 40; ++i)
        Link(tree, categories[next(4)], "Link " + std::to_string(i), randomAddress());
    // Collected afresh in each round: a deletion frees nodes and its undo puts new ones in their
    // place, so a pointer from an earlier round may be stale.
    const auto titles = [&] {
        std::vector<LinkNode*> found;
        tree.ForEachInPreOrder([&](const LinkNode* n, int) {
            if (n->Kind() == NodeKind::LinkTitle)
                found.push_back(const_cast<LinkNode*>(n));
        });
        return found;
    };

    Followed f(tree);
    History history;
    for (int round = 0; round < 400; ++round) {
        const std::vector<LinkNode*> links = titles();
        // The remainder in next needs a size above zero, so there has to be at least one title in
        // each round. Case 3 accordingly deletes nothing when five or fewer are left.
        LinkNode* link = links[next(static_cast<std::uint32_t>(links.size()))];
        LinkNode* other = links[next(static_cast<std::uint32_t>(links.size()))];
        LinkNode* category = categories[next(4)];
        std::string what;
        switch (next(7)) {
        case 0:
            what = "rename an address";
            history.Apply(TextCommand(tree, what, AddressOf(link), randomAddress()));
            break;
        case 1:
            what = "rename a title";
            history.Apply(TextCommand(tree, what, link, "Title " + std::to_string(round)));
            break;
        case 2: {
            what = "add a link";
            NodePath path = PathOf(category);
            // Picks a row from 0 up to the number of children, so the new link can also land after
            // the last one.
            path.push_back(next(static_cast<std::uint32_t>(category->ChildCount()) + 1));
            Subtree added;
            // The first number is the depth within the added part: the title at 0, its address and
            // description at 1. The address comes first, as AddressOf expects.
            added.rows = {{0, NodeKind::LinkTitle, false, "Added " + std::to_string(round)},
                          {1, NodeKind::LinkAddress, false, randomAddress()},
                          {1, NodeKind::LinkDescription, false, "No Desc"}};
            history.Apply(InsertCommand(tree, what, path, added));
            break;
        }
        case 3:
            what = "delete a link";
            if (links.size() > 5)
                history.Apply(DeleteCommand(tree, what, link));
            break;
        case 4: {
            what = "move a link";
            bool inside = false;
            // A link cannot go into its own subtree. The walk up from other, itself included,
            // finds link if the target is the link or lies below it, and the round then moves
            // nothing.
            for (const LinkNode* p = other; p; p = p->Parent())
                inside = inside || p == link;
            if (!inside)
                history.Apply(
                    MoveCommand(tree, what, link, other,
                                next(2) ? MoveMode::AttachInsert : MoveMode::AttachAddChild));
            break;
        }
        case 5:
            what = "undo";
            if (history.CanUndo())
                history.Undo();
            break;
        case 6:
            what = "redo";
            if (history.CanRedo())
                history.Redo();
            break;
        }
        // Checked in each round, also when nothing was done, so that the first edit to go wrong is
        // the one named.
        EXPECT_FOLLOWS(f, tree, "round " << round << ": " << what);
    }
}

// The same edits on one link of a tree of 500 groups and of one of 16,000: each looks at as many
// nodes and makes as many keys and rows, and its comparisons and its steps in the tree of groups
// grow only as the logarithm of the number of groups does.
TEST(DuplicateIndex, AnEditCostsTheSameHoweverManyGroupsThereAre) {
    struct Cost {
        DuplicateIndex::Work work;
        std::uint64_t rows = 0;
    };
    const auto measure = [](int groups) {
        LinkTree tree;
        tree.BuildDefaultTree();
        LinkNode* book = tree.NodeAt(1);
        // Categories of ten links; link i and link groups + i share an address.
        LinkNode* category = nullptr;
        // For 500 groups this makes 1,000 links in 100 categories, and link 3 shares its address
        // with link 503. The two halves of each group lie half a tree apart.
        for (int i = 0; i < 2 * groups; ++i) {
            if (i % 10 == 0)
                category = tree.InsertBefore(book, "Category " + std::to_string(i / 10));
            Link(tree, category, "Link " + std::to_string(i),
                 "https://site" + std::to_string(i % groups) + ".example/");
        }
        Followed f(tree);
        EXPECT_EQ(f.index.GroupCount(), groups);
        // About is top-level node 0, so category c is at 1 + c. For 500 groups this is category
        // 50, holding links 500 to 509, and the two picked are links 503 and 505, the partners of
        // links 3 and 5. Either size gives the same relative place.
        LinkNode* middle = tree.TopLevel(1 + groups / 10)->Child(3);
        LinkNode* near = tree.TopLevel(1 + groups / 10)->Child(5);
        History history;
        // The counters run on from the building of the index, so only differences from here on
        // show what the edits cost.
        const DuplicateIndex::Work before = f.index.WorkDone();
        const std::uint64_t rowsBefore = f.mirror.rowsMade;
        history.Apply(TextCommand(tree, "Rename", middle, "Renamed"));
        // Link 503 takes the address of link 505: the group of link 3 is down to one and goes, and
        // the group of link 5 grows to three.
        history.Apply(
            TextCommand(tree, "Rename", AddressOf(middle), std::string(AddressOf(near)->Text())));
        history.Apply(InsertCommand(tree, "Add Link", PathOf(near), CopySubtree(tree, middle)));
        history.Apply(DeleteCommand(tree, "Delete Item", near));
        history.Apply(
            MoveCommand(tree, "Move", middle, tree.TopLevel(1), MoveMode::AttachAddChild));
        // One undo for each of the five commands applied above, which brings the tree back to
        // where it began and counts the way back as well.
        for (int undo = 0; undo < 5; ++undo)
            history.Undo();
        // Read before the check below, so nothing it asks of the index can count as work of the
        // edits.
        const DuplicateIndex::Work after = f.index.WorkDone();
        const std::uint64_t rowsAfter = f.mirror.rowsMade;
        EXPECT_FOLLOWS(f, tree, groups << " groups");
        return Cost{{after.nodes - before.nodes, after.keys - before.keys,
                     after.comparisons - before.comparisons, after.steps - before.steps},
                    rowsAfter - rowsBefore};
    };
    const Cost few = measure(500);
    const Cost many = measure(16'000);
    // Without this, counters that stay at zero would satisfy the equalities that follow.
    EXPECT_GT(few.work.nodes, 0u);
    EXPECT_EQ(many.work.nodes, few.work.nodes);
    EXPECT_EQ(many.work.keys, few.work.keys);
    EXPECT_EQ(many.rows, few.rows);
    // 32 times the groups: five more steps down the tree of groups and in each bisection, far
    // from 32 times the work.
    EXPECT_LE(static_cast<double>(many.work.comparisons), 2.0 * few.work.comparisons)
        << few.work.comparisons << " against " << many.work.comparisons;
    // The logarithm to base 2 is about 9 for 500 and about 14 for 16,000, some 1.6 times as much,
    // so twice leaves room, while steps that grew with the number of groups would come to about 32
    // times.
    EXPECT_LE(static_cast<double>(many.work.steps), 2.0 * few.work.steps)
        << few.work.steps << " against " << many.work.steps;
}

} // namespace
} // namespace quillory
