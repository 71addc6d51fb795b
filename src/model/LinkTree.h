#pragma once

#include "model/detail/Arena.h"
#include "model/detail/TreeLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The role of a node. The codes are stored in every settings file and keep these values; a node
// read from a file may carry any other 32-bit code, which it keeps unchanged.
enum class NodeKind : std::int32_t {
    Category = 0,
    LinkTitle = 1,
    LinkAddress = 2,
    LinkDescription = 3,
    AddressBook = 6,
    Person = 9,
    EmailAddress = 10,
    PersonDescription = 11,
};

constexpr std::int32_t KindCode(NodeKind kind) {
    return static_cast<std::int32_t>(kind);
}

// Where MoveTo puts a node relative to its destination.
enum class MoveMode : std::int32_t {
    AttachAdd = 0,           // last child of Parent(dest)
    AttachAddFirst = 1,      // first child of Parent(dest)
    AttachAddChild = 2,      // last child of dest
    AttachAddChildFirst = 3, // first child of dest
    AttachInsert = 4,        // immediately before dest
};

class LinkTree;
class LinkNode;
class TreeLoader;

// A node as a view shows it: the node and its level.
struct ShownNode {
    LinkNode* node;
    int level;
    bool operator==(const ShownNode&) const = default;
};

// A node of a LinkTree. The tree makes and destroys its nodes; they lie in its memory
// (detail/TreeLayout.h says how), and a node stays where it is, whatever the edits, until it is
// deleted.
class LinkNode : private detail::NodeFields {
public:
    LinkNode(const LinkNode&) = delete;
    LinkNode& operator=(const LinkNode&) = delete;

    std::string_view Text() const { return {text_, size_}; }
    NodeKind Kind() const { return kind_; }
    bool Expanded() const { return expanded_; }
    // Whether the entry, with everything under it, is kept off the generated pages. Only the
    // entry itself carries the mark; what lies under it keeps its own.
    bool OffPage() const { return offPage_; }

    // The parent, or nullptr for a top-level node.
    LinkNode* Parent() const {
        return parent_ ? detail::AtOffset<LinkNode>(this, parent_) : nullptr;
    }
    // Position among its siblings, from 0; top-level nodes are siblings of one another.
    int Row() const { return row_; }
    int ChildCount() const { return list_ ? List()->count : 0; }
    LinkNode* Child(int row) const { return List()->At(row); }

private:
    friend class LinkTree;
    friend struct detail::NodeCounts;
    explicit LinkNode(NodeKind kind) { kind_ = kind; }
    ~LinkNode() = default;

    detail::ChildList* List() const {
        return list_ ? detail::AtOffset<detail::ChildList>(this, list_) : nullptr;
    }
};

// Told about every change of a LinkTree, so that a view can follow it. Rows are positions among
// siblings; a null parent means the top level.
//
// What every notification guarantees:
// - An "AboutTo" call comes before the change, with the tree still as it was: the nodes it names
//   may be looked at. The call after it comes once the change is complete and the tree is
//   consistent again; nothing else changes in between.
// - Every change is told exactly once, in the order made. A change inside a Rebuild (a load,
//   Clear) is told as nothing but the reset around the whole rebuild.
// - A node named as removed, and every node below it, is gone after NodeRemoved: an observer
//   that keeps pointers to nodes lets go of them in NodeAboutToBeRemoved or TreeAboutToBeReset.
// - An observer leaves the tree alone inside a notification: the change under way is not done.
class LinkTreeObserver {
public:
    virtual ~LinkTreeObserver() = default;

    // A node is about to stand at `row` of parent's children; NodeInserted names it once it
    // does, without children yet (children added after it are told one by one).
    virtual void NodeAboutToBeInserted(LinkNode* /*parent*/, int /*row*/) {}
    virtual void NodeInserted(LinkNode* /*node*/) {}
    // node, with its subtree, is about to go; after NodeRemoved, parent has one child less at
    // `row`. A parent left without children is then closed, told as ExpansionChanged.
    virtual void NodeAboutToBeRemoved(LinkNode* /*node*/) {}
    virtual void NodeRemoved(LinkNode* /*parent*/, int /*row*/) {}
    // node, with its subtree, is about to move under newParent. destRow counts among
    // newParent's children as they stand before node leaves its place. After NodeMoved the
    // expansion states that the move changed are told as ExpansionChanged.
    virtual void NodeAboutToBeMoved(LinkNode* /*node*/, LinkNode* /*newParent*/, int /*destRow*/) {}
    virtual void NodeMoved(LinkNode* /*node*/) {}
    // The children of parent (the top level when null) are about to take another order, or
    // have taken it; each node keeps its subtree, and no node comes or goes.
    virtual void ChildrenAboutToBeReordered(LinkNode* /*parent*/) {}
    virtual void ChildrenReordered(LinkNode* /*parent*/) {}
    // node's text or kind changed; its place and its children did not.
    virtual void NodeChanged(LinkNode* /*node*/) {}
    // node was marked kept off the pages, or its mark was taken away: how it and its subtree
    // show, not what they hold.
    virtual void OffPageChanged(LinkNode* /*node*/) {}
    // The whole tree is about to be replaced, or has been (Clear, a load): every node pointer
    // held before is invalid after TreeReset.
    virtual void TreeAboutToBeReset() {}
    virtual void TreeReset() {}
    // Expansion states changed for node, or for node and all its descendants when subtree is
    // true; a null node means the whole tree. No node came or went.
    virtual void ExpansionChanged(LinkNode* /*node*/, bool /*subtree*/) {}
    // The selected node changed through SetSelected (null: nothing selected). A selected node
    // that is removed leaves nothing selected without this call.
    virtual void SelectionChanged(LinkNode* /*node*/) {}
};

// The in-memory content of a links file: an ordered tree of nodes, the selection and the
// expansion states. Siblings keep the order they were put in until the user reorders them; no
// operation recurses along the tree's depth.
//
// Each node counts the nodes of its subtree and the rows it shows, and each long list of siblings
// keeps a Fenwick tree over those counts, so that positions in pre-order and among the shown rows
// are found by one climb or descent, O(depth * log siblings), and a change pays only along the
// path from the changed node up. While a Rebuild is alive, or for an edit very deep down, the
// counts are left alone, and the next query makes them afresh in one pass.
//
// The nodes and their lists of children lie in memory the tree keeps for itself (detail/Arena.h),
// laid out as detail/TreeLayout.h says; the counts' upkeep is in detail/NodeCounts.h.
class LinkTree {
public:
    LinkTree() = default;
    ~LinkTree();
    LinkTree(const LinkTree&) = delete;
    LinkTree& operator=(const LinkTree&) = delete;

    // Changes. Each insertion creates the node collapsed and not selected, and returns it.
    LinkNode* AddChild(LinkNode* parent, std::string_view text, NodeKind kind = NodeKind::Category);
    LinkNode* AddSibling(LinkNode* sibling, std::string_view text,
                         NodeKind kind = NodeKind::Category);
    LinkNode* InsertBefore(LinkNode* dest, std::string_view text,
                           NodeKind kind = NodeKind::Category);
    void MoveTo(LinkNode* node, LinkNode* dest, MoveMode mode);
    void DeleteNode(LinkNode* node);
    // Gives the children of parent (the top level when null) a new order in one step: the child
    // at row order[i] goes to row i. Each keeps its subtree and expansion states; the selection
    // stays on its node. Throws Error when order is not a permutation of the children's rows.
    void ReorderChildren(LinkNode* parent, const std::vector<int>& order);
    void Clear();
    void BuildDefaultTree();
    void SetText(LinkNode* node, std::string_view text);
    void SetKind(LinkNode* node, NodeKind kind);
    void SetOffPage(LinkNode* node, bool offPage);
    // Makes room for count children of parent (the top level when null) ahead of adding them,
    // so that a load sizes each list once.
    void ReserveChildren(LinkNode* parent, int count);
    // For loads: keeps text (a whole file, say) for as long as the tree's nodes last, and gives
    // back where it now lies; AddChildShared makes a node whose text lies there, uncopied.
    std::string_view AdoptText(std::string text);
    std::string_view AdoptText(std::shared_ptr<const char[]> bytes, std::size_t size);
    // Whether text lies in the last buffer adopted.
    bool OwnsText(std::string_view text) const;
    LinkNode* AddChildShared(LinkNode* parent, std::string_view adoptedText);
    // For loads: gives node a text lying in an adopted buffer, uncopied and as it is.
    void SetTextShared(LinkNode* node, std::string_view adoptedText);

    // Queries; nullptr stands for no node.
    static LinkNode* Parent(const LinkNode* node) { return node->Parent(); }
    static int Level(const LinkNode* node);
    static LinkNode* FirstChild(const LinkNode* node);
    static LinkNode* LastChild(const LinkNode* node);
    LinkNode* NextSibling(const LinkNode* node) const {
        const detail::ChildList* siblings = SiblingsOf(node->Parent());
        return node->row_ + 1 < siblings->count ? siblings->At(node->row_ + 1) : nullptr;
    }
    LinkNode* PrevSibling(const LinkNode* node) const {
        return node->row_ > 0 ? SiblingsOf(node->Parent())->At(node->row_ - 1) : nullptr;
    }
    static int ChildCount(const LinkNode* node) { return node->ChildCount(); }
    static bool HasChildren(const LinkNode* node) { return node->ChildCount() > 0; }
    LinkNode* NextInOrder(const LinkNode* node) const;
    // The pre-order successor of node that still lies in root's subtree, or nullptr: walks a
    // subtree without a stack.
    static LinkNode* NextInSubtree(const LinkNode* node, const LinkNode* root);
    LinkNode* PrevInOrder(const LinkNode* node) const;
    // Calls visit(node, depth) for every node in pre-order, the depth carried along rather than
    // asked of each node, and without a stack: the whole tree, or root's subtree with root at
    // depth 0.
    template <class Visit>
    void ForEachInPreOrder(Visit&& visit, const LinkNode* root = nullptr) const;
    // Pre-order position from 0.
    int AbsoluteIndex(const LinkNode* node) const;
    int NodeCount() const { return count_; }
    // The node at pre-order position i; throws Error("Invalid index") outside 0..NodeCount()-1.
    LinkNode* NodeAt(int i) const;

    // The shown rows: every node whose ancestors are all open, in pre-order.
    int ShownRowCount() const;
    // The row of node among them, or -1 when one of its ancestors is closed.
    int ShownRowOf(const LinkNode* node) const;
    // The node at a shown row and its level; throws Error("Invalid index") outside
    // 0..ShownRowCount()-1.
    ShownNode ShownRowAt(int row) const;
    // The rows node's subtree shows while its ancestors are open: node and what lies under it.
    int ShownRows(const LinkNode* node) const;
    // The next shown row after node, itself shown, or nullptr at the end; level is kept in step.
    LinkNode* NextShown(const LinkNode* node, int& level) const;
    // The deepest level among the shown rows; 0 when there are none.
    int DeepestShownLevel() const;
    // How many nodes the counts' upkeep has looked at so far: what an edit costs it.
    std::uint64_t BookkeepingVisits() const { return visits_; }

    int TopLevelCount() const { return top_ ? top_->count : 0; }
    LinkNode* TopLevel(int row) const { return top_->At(row); }

    // Selection. SetSelected raises the selection-changed notification when the node changes.
    LinkNode* Selected() const { return selected_; }
    void SetSelected(LinkNode* node);

    // View state.
    void Expand(LinkNode* node, bool recursive);
    void ExpandAll();
    void SetExpanded(LinkNode* node, bool expanded);

    void AddObserver(LinkTreeObserver* observer);
    void RemoveObserver(LinkTreeObserver* observer);

    // While a Rebuild is alive, changes notify no one node by node; observers see the whole tree
    // reset instead. Used for loads, which replace the tree wholesale.
    class Rebuild {
    public:
        explicit Rebuild(LinkTree& tree);
        ~Rebuild();
        Rebuild(const Rebuild&) = delete;
        Rebuild& operator=(const Rebuild&) = delete;

    private:
        LinkTree& tree_;
    };

    // Lays a whole tree out at once, faster than node by node: for TreeLoader alone
    // (format/TreeLoader.h), which builds the tree of a file. The nodes come in pre-order and lie
    // one after another in the tree's memory, in the order they came; each list of children is
    // made once, at its final size, when all are in.
    class Builder {
        friend class quillory::TreeLoader;

        // The tree must be empty (std::logic_error otherwise). The nodes to come are all open, or
        // all closed.
        Builder(LinkTree& tree, bool expanded);
        // Finish without kinds, when it was not called (an exception part-way).
        ~Builder();
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        // A node after all that came before, the last child so far of parent (the top level when
        // null), which is the node that came last or one of its ancestors. Its text lies in an
        // adopted buffer. Defined in detail/TreeBuilder.h, at hand for the loader.
        inline LinkNode* Append(LinkNode* parent, std::string_view adoptedText);
        // Makes the lists of children and gives the nodes their kinds: when kinds is given it is
        // asked for them in pre-order, a stretch at a time (it fills the span it is given with the
        // kinds of that many nodes after those it gave before); else every node stays a Category.
        // The tree is complete after it; when it throws, the tree is left empty.
        void Finish(const std::function<void(std::span<NodeKind>)>& kinds = {});

        void TakeBatch();

        LinkTree& tree_;
        std::uint32_t first_ = 0, end_ = 0; // the units the nodes lie in
        std::uint32_t stop_ = 0;            // the end of the units taken for nodes so far
        bool expanded_;
        bool finished_ = false;
        std::int32_t topCount_ = 0;
    };

private:
    detail::ChildList* SiblingsOf(const LinkNode* parent) const {
        return parent ? parent->List() : top_;
    }
    LinkNode* Insert(LinkNode* parent, int row, std::string_view text, bool shared, NodeKind kind);
    void Detach(LinkNode* node);
    void Attach(LinkNode* node, LinkNode* parent, int row);
    bool Notifying() const { return rebuilds_ == 0 && !observers_.empty(); }
    template <class F> void Notify(F&& f) const;
    void DestroySubtree(LinkNode* node);
    void DestroyAll();

    LinkNode* NewNode(std::string_view text, bool shared, NodeKind kind);
    void FreeNode(LinkNode* node);
    // A shared text lies in one of the adopted buffers; any other is copied into the arena.
    void SetNodeText(LinkNode* node, std::string_view text, bool shared);
    void FreeText(LinkNode* node);
    // The list of parent's children (the top level when null), moved to a larger one first when
    // it cannot hold `count`.
    detail::ChildList* ListWithSpaceFor(LinkNode* parent, int count);
    detail::ChildList* NewList(int capacity);
    void FreeList(detail::ChildList* list);
    // Makes list the list of node's children.
    void SetList(LinkNode* node, detail::ChildList* list) const;
    LinkNode* NodeAtUnit(std::uint32_t index) const {
        return reinterpret_cast<LinkNode*>(arena_.At(index));
    }

    detail::Arena arena_;
    // Each stays where it is: its owner, and where its bytes lie.
    std::vector<std::pair<std::shared_ptr<const void>, std::string_view>> textBuffers_;

    detail::ChildList* top_ = nullptr;
    LinkNode* selected_ = nullptr;
    int count_ = 0;
    int rebuilds_ = 0;
    std::vector<LinkTreeObserver*> observers_;

    // The counts' upkeep: kept step by step while no Rebuild is alive and they are up to date.
    bool Counting() const { return rebuilds_ == 0 && !stale_; }
    // Whether an edit at node (below it; the top level when null) is to keep the counts up;
    // otherwise they are marked for making afresh.
    bool Track(const LinkNode* node);
    // Makes every count afresh when a Rebuild or a deep edit left them stale; queries call it
    // first.
    void RecountIfStale() const;
    void Recount() const;
    // Adds to the counts of parent and its ancestors once parent's children changed theirs by
    // nodes and shown; shown stops at the first closed one.
    void Propagate(LinkNode* parent, int nodes, int shown);
    // Where node would show: its level, or -1 when an ancestor is closed.
    int ShownLevel(const LinkNode* node) const;
    // Counts the rows node's subtree shows below node (at level + 1 and deeper), and node's own
    // row at level when itself is true, by `by` each.
    void CountRows(const LinkNode* node, int level, int by, bool itself) const;
    // Changes node's expansion state with the counts; notifies no one.
    void ChangeExpanded(LinkNode* node, bool expanded);
    // Sets every node of node's subtree open or closed, with the counts; notifies no one.
    void ExpandSubtree(LinkNode* node, bool expanded);

    mutable bool stale_ = false;
    // Whether every node is known to be open, so that opening them all has nothing to do.
    bool allOpen_ = false;
    mutable int shownCount_ = 0;
    mutable std::vector<int> levelRows_; // shown rows at each level
    mutable std::uint64_t visits_ = 0;
};

template <class Visit> void LinkTree::ForEachInPreOrder(Visit&& visit, const LinkNode* root) const {
    int depth = 0;
    for (const LinkNode* n = root ? root : TopLevelCount() == 0 ? nullptr : TopLevel(0); n;) {
        visit(n, depth);
        if (n->ChildCount() > 0) {
            n = n->Child(0);
            ++depth;
            continue;
        }
        while (n && n != root && !NextSibling(n)) {
            n = n->Parent();
            --depth;
        }
        n = n && n != root ? NextSibling(n) : nullptr;
    }
}

} // namespace quillory
