#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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
struct ChildList;

// A node as a view shows it: the node and its level.
struct ShownNode {
    LinkNode* node;
    int level;
    bool operator==(const ShownNode&) const = default;
};

// A node of a LinkTree. Nodes and their lists of children lie in one stretch of memory owned by
// the tree, in 8-byte units, and refer to one another by their distance in units: a node is
// small, and a tree read from a file lies in it in order.
class LinkNode {
public:
    LinkNode(const LinkNode&) = delete;
    LinkNode& operator=(const LinkNode&) = delete;

    std::string_view Text() const { return {text_, size_}; }
    NodeKind Kind() const { return kind_; }
    bool Expanded() const { return expanded_; }

    // The parent, or nullptr for a top-level node.
    LinkNode* Parent() const { return parent_ ? Away<LinkNode>(parent_) : nullptr; }
    // Position among its siblings, from 0; top-level nodes are siblings of one another.
    int Row() const { return row_; }
    inline int ChildCount() const;
    inline LinkNode* Child(int row) const;

    // The size of the units everything in a tree is measured in.
    static constexpr std::ptrdiff_t Unit = 8;

private:
    friend class LinkTree;
    friend struct NodeCounts;
    friend struct ChildList;
    LinkNode(NodeKind kind) : kind_(kind) {}
    ~LinkNode() = default;

    template <class T> T* Away(std::int32_t units) const {
        return reinterpret_cast<T*>(
            const_cast<std::byte*>(reinterpret_cast<const std::byte*>(this)) + units * Unit);
    }
    ChildList* List() const { return list_ ? Away<ChildList>(list_) : nullptr; }

    const char* text_ = "";
    std::uint32_t size_ = 0;
    std::int32_t parent_ = 0; // units from here to the parent; 0 at the top level
    std::int32_t list_ = 0;   // units from here to the list of children; 0 before the first child
    std::int32_t row_ = 0;
    NodeKind kind_;
    bool expanded_ = false;
    bool ownsText_ = false; // the text lies in the tree's memory, not in an adopted buffer
};

// The children of a node, or the top-level nodes: a count, the counts of the node that owns it,
// the children as distances in units from this list, and for a long list the cells of a Fenwick
// tree over the children's counts.
struct ChildList {
    std::int32_t count;
    std::int32_t capacity;
    // Nodes in the owner's subtree, itself included, and the rows that subtree shows while the
    // owner's ancestors are open: itself, and when open what its children show.
    std::int32_t nodes;
    std::int32_t shown;

    std::int32_t* Entries() { return reinterpret_cast<std::int32_t*>(this + 1); }
    const std::int32_t* Entries() const { return reinterpret_cast<const std::int32_t*>(this + 1); }
    LinkNode* At(int row) const {
        return reinterpret_cast<LinkNode*>(
            const_cast<std::byte*>(reinterpret_cast<const std::byte*>(this)) +
            Entries()[row] * LinkNode::Unit);
    }
};
static_assert(sizeof(ChildList) == 16);
static_assert(sizeof(LinkNode) == 32 && alignof(LinkNode) <= LinkNode::Unit);

int LinkNode::ChildCount() const {
    return list_ ? List()->count : 0;
}

LinkNode* LinkNode::Child(int row) const {
    return List()->At(row);
}

// Told about every change of a LinkTree, so that a view can follow it. Rows are positions among
// siblings; a null parent means the top level.
class LinkTreeObserver {
public:
    virtual ~LinkTreeObserver() = default;

    virtual void nodeAboutToBeInserted(LinkNode* /*parent*/, int /*row*/) {}
    virtual void nodeInserted(LinkNode* /*node*/) {}
    virtual void nodeAboutToBeRemoved(LinkNode* /*node*/) {}
    virtual void nodeRemoved(LinkNode* /*parent*/, int /*row*/) {}
    // destRow counts among newParent's children as they stand before node leaves its place.
    virtual void nodeAboutToBeMoved(LinkNode* /*node*/, LinkNode* /*newParent*/, int /*destRow*/) {}
    virtual void nodeMoved(LinkNode* /*node*/) {}
    // The children of parent (the top level when null) are about to take another order, or
    // have taken it; each node keeps its subtree.
    virtual void childrenAboutToBeReordered(LinkNode* /*parent*/) {}
    virtual void childrenReordered(LinkNode* /*parent*/) {}
    // Text or kind changed.
    virtual void nodeChanged(LinkNode* /*node*/) {}
    // The whole tree is about to be replaced, or has been (Clear, a load).
    virtual void treeAboutToBeReset() {}
    virtual void treeReset() {}
    // Expansion states changed for node, or for node and all its descendants when subtree is
    // true; a null node means the whole tree.
    virtual void expansionChanged(LinkNode* /*node*/, bool /*subtree*/) {}
    // The selected node changed through SetSelected.
    virtual void selectionChanged(LinkNode* /*node*/) {}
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
class LinkTree {
    // The units a node takes.
    static constexpr std::uint32_t NodeUnits = sizeof(LinkNode) / LinkNode::Unit;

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
        const ChildList* siblings = SiblingsOf(node->Parent());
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

    // The kinds of the nodes of a load by their number in pre-order, gathered apart from the
    // nodes (while they are still being read): half a byte a node for the usual kinds given in
    // order, as they mostly are, and short lists for the rest. The first kind given for a number
    // counts; a node given none stays a Category.
    class LoadKinds {
    public:
        // Room for kinds of numbers up to about `count` without growing.
        void Reserve(std::size_t count) { codes_.reserve(count / 2 + 1); }
        void Set(std::size_t number, std::int32_t code) {
            if (number == count_ && code >= 0 && code < Escape)
                Append(static_cast<std::uint8_t>(code));
            else
                SetOutOfTurn(number, code);
        }

    private:
        friend class LinkTree;
        static constexpr std::uint8_t Escape = 15;
        void SetOutOfTurn(std::size_t number, std::int32_t code);
        void Append(std::uint8_t code) {
            if (count_++ % 2 == 0)
                codes_.push_back(code);
            else
                codes_.back() |= static_cast<std::uint8_t>(code << 4);
        }
        std::uint8_t Code(std::size_t number) const {
            return (codes_[number / 2] >> (number % 2 * 4)) & 15;
        }
        // The codes of numbers 0, 1, 2 ... in turn, two to a byte, the first in the low half;
        // Escape for a code that does not fit below it.
        std::vector<std::uint8_t> codes_;
        std::size_t count_ = 0;
        // Number and code: of each Escape in codes_, in order; of numbers given ahead of turn.
        std::vector<std::pair<std::uint32_t, std::int32_t>> escaped_, ahead_;
    };

    // Builds a whole tree at once from its nodes in pre-order, for loads: each node is laid out
    // after the one before, and each list of children is made once, at its final size, when all
    // are in. The tree must be empty; nodes have texts lying in an adopted buffer.
    class Loader {
    public:
        // The nodes to come are all open, or all closed.
        Loader(LinkTree& tree, bool expanded);
        ~Loader();
        Loader(const Loader&) = delete;
        Loader& operator=(const Loader&) = delete;
        // A node at level 0 (the top) up to one deeper than the node before.
        void Add(std::size_t level, std::string_view adoptedText);
        // Lays out the lists of children and gives the nodes their kinds, when given; the tree
        // is complete after it, also when it is not called (an exception part-way).
        void Finish(LoadKinds* kinds = nullptr);

    private:
        static constexpr std::uint32_t Batch = 1024 * NodeUnits;
        void TakeBatch();

        LinkTree& tree_;
        std::uint32_t first_ = 0, end_ = 0; // the units the nodes lie in
        std::uint32_t stop_ = 0;            // the end of the units taken for nodes so far
        bool expanded_;
        bool finished_ = false;
        std::int32_t topCount_ = 0;
        std::vector<std::uint32_t> ancestors_; // the last node at each level, as units
    };

private:
    // The memory of one tree: a stretch of address space reserved once and handed out in
    // units; what is given back is handed out again.
    class Arena {
    public:
        Arena() = default;
        ~Arena();
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        // Units from index; throws std::bad_alloc when the stretch is full.
        std::uint32_t Allocate(std::uint32_t units);
        void Free(std::uint32_t index, std::uint32_t units);
        // Gives back units not used after all: the last ones handed out are handed out again in
        // order.
        void Trim(std::uint32_t index, std::uint32_t units);
        // Gives everything back to the system.
        void Release();
        // Forgets every unit handed out but keeps the memory, so that the units handed out
        // next need no page faults: a tree read anew lies where the old one lay.
        void Reset();
        // Gives the system back the memory kept beyond the units in use.
        void GiveBackUnused();
        std::byte* At(std::uint32_t index) const {
            return base_ + std::size_t{index} * LinkNode::Unit;
        }
        std::uint32_t IndexOf(const void* p) const {
            return static_cast<std::uint32_t>((static_cast<const std::byte*>(p) - base_) /
                                              LinkNode::Unit);
        }

    private:
        void Reserve();
        std::byte* base_ = nullptr;
        std::size_t mapped_ = 0; // bytes reserved from mapBase_
        std::byte* mapBase_ = nullptr;
        std::uint32_t limit_ = 0;    // units the stretch holds
        std::uint32_t used_ = 0;     // units handed out from the start, never given back
        std::uint32_t kept_ = 0;     // units from the start whose memory has been touched
        std::uint32_t nonEmpty_ = 0; // which classes of free_ hold blocks
        // Blocks given back, by the power of two at or below their size: index and units.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> free_[32];
    };

    ChildList* SiblingsOf(const LinkNode* parent) const { return parent ? parent->List() : top_; }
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
    // Makes the list of parent's children (the top level when null) hold at least `count`.
    ChildList* Room(LinkNode* parent, int count);
    ChildList* NewList(int capacity);
    void FreeList(ChildList* list);
    // Makes list the list of node's children.
    void Point(LinkNode* node, ChildList* list) const;
    LinkNode* NodeAtUnit(std::uint32_t index) const {
        return reinterpret_cast<LinkNode*>(arena_.At(index));
    }

    Arena arena_;
    // Each stays where it is: its owner, and where its bytes lie.
    std::vector<std::pair<std::shared_ptr<const void>, std::string_view>> textBuffers_;

    ChildList* top_ = nullptr;
    LinkNode* selected_ = nullptr;
    int count_ = 0;
    int rebuilds_ = 0;
    std::vector<LinkTreeObserver*> observers_;

    // The counts' upkeep: kept step by step while no Rebuild is alive and they are up to date.
    bool Counting() const { return rebuilds_ == 0 && !stale_; }
    // Whether an edit at node (below it; the top level when null) is to keep the counts up;
    // otherwise they are marked for making afresh.
    bool Track(const LinkNode* node);
    // Makes every count afresh when a Rebuild left them; queries call it first.
    void Fresh() const;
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

// While nodes come in, the list field of each counts its children so far; the node's row is
// that count when it comes. Nodes lie one after another from first_, in the order they came,
// in units taken a batch at a time. Called once a line, so at hand for the compiler.
inline void LinkTree::Loader::Add(std::size_t level, std::string_view adoptedText) {
    if (end_ == stop_)
        TakeBatch();
    const std::uint32_t index = end_;
    end_ += NodeUnits;
    std::byte* at = tree_.arena_.At(index);
    // The memory a few nodes on is fresh: asked for ahead of the writes to it.
    __builtin_prefetch(at + 512, 1);
    auto* node = new (at) LinkNode(NodeKind::Category);
    node->text_ = adoptedText.empty() ? "" : adoptedText.data();
    node->size_ = static_cast<std::uint32_t>(adoptedText.size());
    node->expanded_ = expanded_;
    if (level >= ancestors_.size())
        ancestors_.resize(level + 1);
    if (level == 0) {
        node->row_ = topCount_++;
    } else {
        const std::uint32_t parent = ancestors_[level - 1];
        node->parent_ = static_cast<std::int32_t>(parent) - static_cast<std::int32_t>(index);
        node->row_ = tree_.NodeAtUnit(parent)->list_++;
    }
    ancestors_[level] = index;
    ++tree_.count_;
}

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
