#pragma once

#include "model/LinkTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillory {

// Texts in Unicode's composed form (NFC), then in its full case folding, as UTF-16: "Straße" and
// "STRASSE" both fold to "strasse", and "café" folds alike whether its é is one character or an
// e with a combining accent. Texts are UTF-8; a byte that is no part of a well-formed UTF-8
// character stands for itself alone (it is kept as a code unit no character composes or folds
// to), so any bytes fold without error. The folder keeps its buffers: folding text after text
// allocates only when a text is longer than any before.
class CaseFolder {
public:
    // The folded text, valid until the next call.
    std::u16string_view Fold(std::string_view text);

private:
    std::u16string decoded_;
    std::u16string composed_;
    std::u16string folded_;
};

// Whether texts contain a needle, both in NFC and letter case ignored by full case folding, as
// CaseFolder folds them. The needle is folded once; a text of ASCII bytes only is compared where
// it lies, any other is folded into the matcher's buffers (composed only when it is not in NFC
// already), so that a search over a whole tree makes no allocation per node.
class TextMatcher {
public:
    explicit TextMatcher(std::string_view needle);

    // An empty needle matches nothing.
    bool Empty() const { return needle_.empty(); }
    bool Matches(std::string_view text);
    // Whether node is found: its text holds the needle. A description left empty, which reads
    // "No Desc", holds nothing to find.
    bool Matches(const LinkNode* node);

private:
    std::u16string needle_;
    // The folded needle as bytes when it is ASCII throughout; only then can an ASCII text hold it.
    std::string asciiNeedle_;
    bool needleIsAscii_ = false;
    // For any other needle, for each byte: the units of the needle that a character ending in
    // that byte may fold to, a bit each, or AnyUnit for a byte starting a character folded by
    // ICU as a whole. A text whose bytes do not make every unit required cannot hold the needle.
    static constexpr std::uint64_t AnyUnit = std::uint64_t{1} << 63;
    std::uint64_t byteUnits_[256] = {};
    std::uint64_t required_ = 0;
    CaseFolder folder_;
};

// The nodes that matcher finds, in tree order, into matches (cleared first). With shown, also
// what a view shows of the tree filtered by them: every match with its ancestors, and alsoShown
// (the selected node, say) with its own, in tree order. One pre-order pass without recursion.
void FindNodes(const LinkTree& tree, TextMatcher& matcher, std::vector<LinkNode*>& matches,
               std::vector<ShownNode>* shown = nullptr, const LinkNode* alsoShown = nullptr);

// Where node stands among matches (in tree order), or -1 when it is none of them.
int MatchPosition(const LinkTree& tree, const std::vector<LinkNode*>& matches,
                  const LinkNode* node);
// The match to go to from node: forward, the first match after it in tree order; backward, the
// last one before it; past either end, round to the other. From no node: the first match, or the
// last going backward. -1 when there are no matches.
int StepMatch(const LinkTree& tree, const std::vector<LinkNode*>& matches, const LinkNode* from,
              bool forward);

// The part of an address that decides whether two addresses are the same: the address in NFC,
// trimmed, without slashes at its end, and with "http:" and "https:" (in any letter case) alike.
struct AddressKey {
    bool web = false; // the address starts with http: or https:
    std::string rest; // what follows that scheme, or the whole trimmed address
    bool operator==(const AddressKey&) const = default;
    auto operator<=>(const AddressKey&) const = default;
};
AddressKey KeyOfAddress(std::string_view address);

// text in NFC, UTF-8 as it came (a byte that is no part of a character stays as it is).
std::string ComposedText(std::string_view text);

// The links whose address appears more than once, as groups of the same address: each link (the
// title node that owns the address, or the address node where it has no such owner) with its
// level. Groups stand in the tree order of their first link, links in tree order within a group.
// Empty addresses are left out.
std::vector<std::vector<ShownNode>> DuplicateAddresses(const LinkTree& tree);

// The groups DuplicateAddresses finds, kept up to date as the tree changes, for a list that shows
// them while the tree is edited: a row for each group, then a row for each of its links. An edit
// looks only at the addresses it reaches and at their groups, however many groups there are: the
// node changed and its children (a link's title shows with its address), a subtree added, taken
// away, moved or reordered, and the subtree of a top-level node renamed (each link shows its
// category). The groups stand in a balanced tree that also counts their rows, so that a group's
// place (found by bisection in tree order), a group's first row and the group at a row are each
// found in a number of steps that grows as the logarithm of the number of groups. A load, or a
// reorder of the top level, makes the groups afresh.
class DuplicateIndex : private LinkTreeObserver {
public:
    // Told of each change of the groups, as a list model is: before it (the index as it was) and
    // after it (the index as it is), with the places as they stand when told.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The group coming to `group`, with its links; or leaving it.
        virtual void groupAboutToBeInserted(int /*group*/, int /*links*/) {}
        virtual void groupInserted(int /*group*/) {}
        virtual void groupAboutToBeRemoved(int /*group*/) {}
        virtual void groupRemoved(int /*group*/) {}
        // The group at `from` goes to `to` (a place counted without it): its first link changed.
        virtual void groupAboutToBeMoved(int /*from*/, int /*to*/) {}
        virtual void groupMoved(int /*from*/, int /*to*/) {}
        // Link `link` of the group at `group` coming; or going; or showing otherwise (its title,
        // its address's text, its category or its level). The group's own row shows how many
        // links it has and its first link's address.
        virtual void linkAboutToBeInserted(int /*group*/, int /*link*/) {}
        virtual void linkInserted(int /*group*/, int /*link*/) {}
        virtual void linkAboutToBeRemoved(int /*group*/, int /*link*/) {}
        virtual void linkRemoved(int /*group*/, int /*link*/) {}
        virtual void linkChanged(int /*group*/, int /*link*/) {}
        // Every group anew: a load, say.
        virtual void groupsAboutToBeReset() {}
        virtual void groupsReset() {}
    };

    // What following the tree has cost, counted rather than timed: the nodes looked at, the
    // addresses made into keys, the comparisons of two nodes' places in tree order and the steps
    // taken in the balanced tree of groups.
    struct Work {
        std::uint64_t nodes = 0;
        std::uint64_t keys = 0;
        std::uint64_t comparisons = 0;
        std::uint64_t steps = 0;
    };

    // Finds the groups of tree and follows its changes until destroyed.
    explicit DuplicateIndex(LinkTree& tree, Listener* listener = nullptr);
    ~DuplicateIndex() override;
    DuplicateIndex(const DuplicateIndex&) = delete;
    DuplicateIndex& operator=(const DuplicateIndex&) = delete;

    int GroupCount() const;
    int LinkCount(int group) const;
    // A link of a group as DuplicateAddresses gives it: the node listed, with its level.
    ShownNode LinkAt(int group, int link) const;
    // Every group, as DuplicateAddresses gives them.
    std::vector<std::vector<ShownNode>> Groups() const;

    // The rows: each group's own, then its links'.
    int RowCount() const;
    int FirstRowOf(int group) const;
    // The group a row belongs to, and which of its rows it is: 0 for the group's own, 1 + link
    // for a link's.
    std::pair<int, int> GroupAtRow(int row) const;

    const Work& WorkDone() const { return work_; }

private:
    // The links of one address, by their address nodes in tree order.
    struct Group {
        std::string key;
        std::vector<LinkNode*> addresses;
    };

    // The groups listed, in order: a treap by place, each node counting the groups and the rows
    // of its subtree.
    class GroupList {
    public:
        explicit GroupList(std::uint64_t& steps) : steps_(steps) {}
        int Count() const { return Size(root_); }
        int Rows() const { return root_ < 0 ? 0 : nodes_[static_cast<std::size_t>(root_)].rows; }
        Group* At(int place) const;
        // The rows of the groups before `place`.
        int RowsBefore(int place) const;
        std::pair<int, int> AtRow(int row) const;
        // The first place whose group is not before, as before says; the groups before those
        // that are not.
        template <class Earlier> int FirstNotBefore(Earlier&& before) const;
        void Insert(int place, Group* group);
        void Erase(int place);
        // After the links of the group at `place` changed in number.
        void Recount(int place);
        // The groups given, in their order, and no others.
        void Assign(const std::vector<Group*>& groups);

    private:
        struct Node {
            Group* group;
            std::uint32_t priority;
            int left = -1, right = -1;
            int size = 1; // groups in this subtree
            int rows = 0; // their rows
        };
        int Size(int node) const {
            return node < 0 ? 0 : nodes_[static_cast<std::size_t>(node)].size;
        }
        Node& At_(int node) { return nodes_[static_cast<std::size_t>(node)]; }
        const Node& At_(int node) const { return nodes_[static_cast<std::size_t>(node)]; }
        void Update(int node);
        // The first `count` places of node's subtree, and the rest.
        std::pair<int, int> Split(int node, int count);
        int Merge(int left, int right);
        int Recount(int node, int place);
        int New(Group* group);

        std::vector<Node> nodes_;
        std::vector<int> free_;
        int root_ = -1;
        std::uint32_t seed_ = 0x9E3779B9u;
        std::uint64_t& steps_;
    };

    void Build();
    void Drop();
    // The key of node when it is an address with one.
    std::optional<std::string> KeyOf(const LinkNode* node);
    void Add(LinkNode* address, std::optional<std::string> key);
    void Remove(LinkNode* address);
    // Every address in node's subtree (node itself too, unless only below).
    void AddSubtree(LinkNode* node, bool onlyBelow);
    void RemoveSubtree(LinkNode* node, bool onlyBelow);
    // Tells the listener that each link whose address lies in node's subtree shows otherwise.
    void ChangedSubtree(const LinkNode* node);
    void Changed(LinkNode* address);
    // Whether a lies before b in tree order.
    bool Before(const LinkNode* a, const LinkNode* b);
    // The place of a listed group, or where a group whose first address is `first` goes.
    int PlaceOf(const Group* group);
    int PlaceFor(const LinkNode* first);
    // The place of address among its group's addresses, or where it goes.
    int RowOf(const Group* group, const LinkNode* address);
    // After the first address of the listed group at `place` changed: moves it where it goes.
    void Reposition(int place);

    void NodeInserted(LinkNode* node) override;
    void NodeAboutToBeRemoved(LinkNode* node) override;
    void NodeAboutToBeMoved(LinkNode* node, LinkNode* newParent, int destRow) override;
    void NodeMoved(LinkNode* node) override;
    void ChildrenAboutToBeReordered(LinkNode* parent) override;
    void ChildrenReordered(LinkNode* parent) override;
    void NodeChanged(LinkNode* node) override;
    void TreeAboutToBeReset() override;
    void TreeReset() override;

    LinkTree& tree_;
    Listener* listener_;
    Work work_;
    std::unordered_map<std::string, std::unique_ptr<Group>> groups_; // by key
    std::unordered_map<const LinkNode*, Group*> groupOf_;            // of each address keyed
    GroupList listed_; // the groups of two links or more, by their first in tree order
};

} // namespace quillory
