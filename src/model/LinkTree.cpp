/*
 * Keeps a tree of nodes in an arena, where nodes, child lists and parents refer to each other by
 * distances in arena units instead of pointers. Edits go through Attach and Detach, which keep
 * rows numbered and carry changes of two totals, nodes and shown rows, up the ancestors. Where
 * that would cost too much, the totals are marked stale and the next query that needs them counts
 * again. Queries add up or search these totals to turn a node into a position and back. Observers
 * hear of single edits through Notify, while a Rebuild replaces those calls by one pair of reset
 * calls. A Builder fills an empty tree in one stretch of nodes and links them up at the end.
 */
#include "model/LinkTree.h"

#include "model/Error.h"
#include "model/TextRules.h"
#include "model/detail/NodeCounts.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillory {

using detail::ChildList;
using detail::NodeCounts;
using detail::NodeUnits;

// The two types must stay equal in size: growing one alone stops the build here.
static_assert(sizeof(LinkNode) == sizeof(detail::NodeFields));

namespace {

// The next node is found after f has run, so f may change flags but must leave n and its links in
// place. Destroying nodes is for Dismantle.
template <class F> void ForEachInSubtree(LinkNode* root, F&& f) {
    for (LinkNode* n = root; n; n = LinkTree::NextInSubtree(n, root))
        f(n);
}

// Hands every node of the subtrees of roots to f, each after its children have been noted, so
// that f may destroy it; no recursion along the depth.
template <class F> void Dismantle(std::vector<LinkNode*> pending, F&& f) {
    // pending works as a stack: after a node with children A, B and C come C and all below it,
    // then B, then A.
    while (!pending.empty()) {
        LinkNode* n = pending.back();
        pending.pop_back();
        for (int row = 0; row < n->ChildCount(); ++row)
            pending.push_back(n->Child(row));
        f(n);
    }
}

// An edit this many levels down, or deeper, leaves the counts to be made afresh by the next
// query instead of climbing: building a chain of a million levels one node at a time would
// otherwise climb it all for each.
constexpr int DeepLevels = 128;

// Rounds up to whole units. If a unit were 16 bytes, 17 bytes would take (17 + 15) / 16 = 2 units.
std::uint32_t UnitsOf(std::size_t bytes) {
    return static_cast<std::uint32_t>((bytes + detail::Unit - 1) / detail::Unit);
}

// Room for the header, a 4-byte entry per child and, from CellsFrom on, 8 more bytes per child for
// the cells. Allocating and freeing both come here, so a list's capacity must not change while it
// lives.
std::uint32_t ListUnits(int capacity) {
    const auto c = static_cast<std::size_t>(capacity);
    return UnitsOf(sizeof(ChildList) + 4 * c + (capacity >= detail::CellsFrom ? 8 * c : 0));
}

} // namespace

// ---- memory ----

LinkTree::~LinkTree() = default; // the arena gives its memory back

LinkNode* LinkTree::NewNode(std::string_view text, bool shared, NodeKind kind) {
    LinkNode* node = new (arena_.At(arena_.Allocate(NodeUnits))) LinkNode(kind);
    try {
        SetNodeText(node, text, shared);
    } catch (...) {
        // SetNodeText allocates before it changes the node, so on failure there is no text of its
        // own to free, only the node's units.
        arena_.Free(arena_.IndexOf(node), NodeUnits);
        throw;
    }
    return node;
}

// Gives back the text, the child list and the node itself, but not the children. A caller that
// frees a whole subtree must have noted them first.
void LinkTree::FreeNode(LinkNode* node) {
    FreeText(node);
    if (ChildList* list = node->List())
        FreeList(list);
    arena_.Free(arena_.IndexOf(node), NodeUnits);
}

void LinkTree::SetNodeText(LinkNode* node, std::string_view text, bool shared) {
    const char* data = "";
    // Shared text is only pointed at, so its buffer must have been adopted by the tree. Empty text
    // takes no block at all and points at a literal.
    const bool owns = !shared && !text.empty();
    if (owns) {
        const auto units = UnitsOf(text.size());
        char* own = reinterpret_cast<char*>(arena_.At(arena_.Allocate(units)));
        text.copy(own, text.size());
        // Texts read from a tree file are shared and already one line each; every other text
        // is made one here, whatever its source.
        BlankControlBytes(own, text.size());
        data = own;
    } else if (!text.empty()) {
        data = text.data();
    }
    FreeText(node); // after the copy: text may be this node's own
    node->text_ = data;
    // FreeText works out the size of the block from size_, so the two must always be set together.
    node->size_ = static_cast<std::uint32_t>(text.size());
    node->ownsText_ = owns;
}

// Leaves the node with a valid empty text, so a second call does no harm.
void LinkTree::FreeText(LinkNode* node) {
    if (node->ownsText_)
        arena_.Free(arena_.IndexOf(node->text_), UnitsOf(node->size_));
    node->text_ = "";
    node->size_ = 0;
    node->ownsText_ = false;
}

// A new list has no children but starts both totals at one, for the node that owns it: a subtree's
// totals include its root.
ChildList* LinkTree::NewList(int capacity) {
    auto* list = reinterpret_cast<ChildList*>(arena_.At(arena_.Allocate(ListUnits(capacity))));
    *list = ChildList{0, capacity, 1, 1};
    return list;
}

void LinkTree::FreeList(ChildList* list) {
    arena_.Free(arena_.IndexOf(list), ListUnits(list->capacity));
}

// Stores the distance from node to list, negative when the list lies earlier in the arena. A node
// at unit 100 with its list at 140 holds 40. Zero stands for no list.
void LinkTree::SetList(LinkNode* node, ChildList* list) const {
    node->list_ = static_cast<std::int32_t>(arena_.IndexOf(list)) -
                  static_cast<std::int32_t>(arena_.IndexOf(node));
}

// Returns the parent's list, made or enlarged so that count children fit; a null parent means the
// top level. Pointers to the old list or its entries are no longer valid after it has grown.
ChildList* LinkTree::ListWithSpaceFor(LinkNode* parent, int count) {
    ChildList* old = SiblingsOf(parent);
    if (old && old->capacity >= count)
        return old;
    // Doubling keeps repeated appends cheap: a full list of 2 asked for 3 gets max(3, 4) = 4. The
    // old list is still untouched if this allocation throws.
    ChildList* list = NewList(std::max(count, old ? 2 * old->capacity : 2));
    if (old) {
        list->count = old->count;
        list->nodes = old->nodes;
        list->shown = old->shown;
        // Entries are distances from the list, so a list that moves must correct them. A node at
        // 80 is entry 30 of a list at 50; moved to 200, the shift is -150 and the entry -120,
        // which again leads to 80.
        const std::int32_t shift = static_cast<std::int32_t>(arena_.IndexOf(old)) -
                                   static_cast<std::int32_t>(arena_.IndexOf(list));
        for (int r = 0; r < old->count; ++r)
            list->Entries()[r] = old->Entries()[r] + shift;
        // The cells are not copied, and the old list may have been too small to have them, so they
        // are built from the children.
        if (NodeCounts::HasCells(list)) {
            std::uint64_t uncounted = 0; // the copy's work, not the counts'
            NodeCounts::Build(list, uncounted);
        }
        FreeList(old);
    }
    if (parent)
        SetList(parent, list);
    else
        top_ = list;
    return list;
}

// A negative count is taken as zero. A parent without a list gets one in any case, with room for
// at least two.
void LinkTree::ReserveChildren(LinkNode* parent, int count) {
    ListWithSpaceFor(parent, std::max(count, 0));
}

// The string lives on the heap behind the shared pointer, so the view stays valid when
// textBuffers_ grows, even for a short string that keeps its bytes inside itself.
std::string_view LinkTree::AdoptText(std::string text) {
    auto owner = std::make_shared<const std::string>(std::move(text));
    const std::string_view bytes = *owner;
    textBuffers_.emplace_back(std::move(owner), bytes);
    return bytes;
}

std::string_view LinkTree::AdoptText(std::shared_ptr<const char[]> bytes, std::size_t size) {
    const std::string_view text(bytes.get(), size);
    textBuffers_.emplace_back(std::move(bytes), text);
    return text;
}

// Looks only at the buffer adopted last; text from an earlier one gives false.
bool LinkTree::OwnsText(std::string_view text) const {
    if (textBuffers_.empty())
        return false;
    const std::string_view last = textBuffers_.back().second;
    return text.data() >= last.data() && text.data() + text.size() <= last.data() + last.size();
}

LinkNode* LinkTree::AddChildShared(LinkNode* parent, std::string_view adoptedText) {
    return Insert(parent, SiblingsOf(parent) ? SiblingsOf(parent)->count : 0, adoptedText, true,
                  NodeKind::Category);
}

void LinkTree::SetTextShared(LinkNode* node, std::string_view adoptedText) {
    SetNodeText(node, adoptedText, true);
    Notify([&](LinkTreeObserver& o) { o.NodeChanged(node); });
}

// The loop runs over observers_ itself, so an observer must not add or remove observers while it
// is being told.
template <class F> void LinkTree::Notify(F&& f) const {
    if (!Notifying())
        return;
    for (LinkTreeObserver* o : observers_)
        f(*o);
}

void LinkTree::AddObserver(LinkTreeObserver* observer) {
    observers_.push_back(observer);
}

void LinkTree::RemoveObserver(LinkTreeObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Rebuilds nest, and only the outermost one speaks. In BuildDefaultTree the count goes 0, 1, 2
// (inside Clear), 1, 0, and observers get a single pair of reset calls.
LinkTree::Rebuild::Rebuild(LinkTree& tree) : tree_(tree) {
    if (tree_.rebuilds_++ == 0)
        for (LinkTreeObserver* o : tree_.observers_)
            o->TreeAboutToBeReset();
}

LinkTree::Rebuild::~Rebuild() {
    // The counts are made afresh when first asked for: a load pays nothing for them.
    if (--tree_.rebuilds_ > 0)
        return;
    for (LinkTreeObserver* o : tree_.observers_)
        o->TreeReset();
}

// ---- loads ----

LinkTree::Builder::Builder(LinkTree& tree, bool expanded) : tree_(tree), expanded_(expanded) {
    if (tree_.count_ != 0 || tree_.top_)
        throw std::logic_error("a tree is loaded only when empty");
}

// Links up what was added if the caller has not called Finish. No exception may leave a
// destructor, so a failure here ends in an empty tree.
LinkTree::Builder::~Builder() {
    if (!finished_) {
        try {
            Finish();
        } catch (...) {
            // Finish left the tree empty.
        }
    }
}

// Takes room for 1024 nodes at once. Finish steps from first_ to end_ by the size of a node, so
// each batch must begin exactly where the nodes so far end, with nothing allocated in between.
void LinkTree::Builder::TakeBatch() {
    constexpr std::uint32_t Batch = 1024 * NodeUnits;
    const std::uint32_t index = tree_.arena_.Allocate(Batch);
    if (end_ == first_)
        first_ = end_ = index;
    else if (index != end_)
        throw std::logic_error("a loaded tree lies in one stretch");
    stop_ = index + Batch;
}

void LinkTree::Builder::Finish(const std::function<void(std::span<NodeKind>)>& kinds) {
    // Set before anything can throw, so that the destructor does not run a failed Finish again.
    finished_ = true;
    detail::Arena& arena = tree_.arena_;
    // The unused tail of the last batch goes back before the lists are allocated.
    if (stop_ > end_)
        arena.Trim(end_, stop_ - end_);
    stop_ = end_;
    try {
        if (topCount_ > 0) {
            tree_.top_ = tree_.NewList(topCount_);
            tree_.top_->count = topCount_;
        }
        // The kinds, a stretch at a time.
        NodeKind given[256];
        std::size_t next = 0, stretch = 0;
        std::size_t left = (end_ - first_) / NodeUnits;
        // One pass in node order: each node's list at its final size, then the node in the list
        // of its parent, which came before it.
        for (std::uint32_t i = first_; i < end_; i += NodeUnits, --left) {
            LinkNode* node = tree_.NodeAtUnit(i);
            // During a load list_ holds the number of children, not a distance. It is read and
            // cleared before SetList gives it its usual meaning.
            const int count = node->list_;
            node->list_ = 0;
            if (count > 0) {
                ChildList* list = tree_.NewList(count);
                list->count = count;
                tree_.SetList(node, list);
            }
            ChildList* siblings = node->parent_ ? node->Parent()->List() : tree_.top_;
            siblings->Entries()[node->row_] = detail::OffsetOf(siblings, node);
            if (kinds) {
                // Kinds are asked for in runs of at most 256, in node order: 600 nodes make runs
                // of 256, 256 and 88, the last one cut to what is left.
                if (next == stretch) {
                    stretch = std::min(std::size(given), left);
                    next = 0;
                    kinds(std::span(given, stretch));
                }
                node->kind_ = given[next++];
            }
        }
    } catch (...) {
        // Some nodes may still hold a child count in list_, so a half-linked tree cannot be kept
        // and everything goes.
        tree_.DestroyAll();
        tree_.count_ = 0;
        tree_.stale_ = true;
        throw;
    }
    tree_.stale_ = true;
    // Lets ExpandAll return at once after a load that opened every node.
    tree_.allOpen_ = expanded_;
}

// ---- changes ----

LinkNode* LinkTree::Insert(LinkNode* parent, int row, std::string_view text, bool shared,
                           NodeKind kind) {
    Notify([&](LinkTreeObserver& o) { o.NodeAboutToBeInserted(parent, row); });
    LinkNode* node = NewNode(text, shared, kind);
    allOpen_ = false; // a new node starts closed
    try {
        Attach(node, parent, row);
    } catch (...) {
        // Attach can throw only while making space, before the node is linked, so freeing the node
        // alone is enough.
        FreeNode(node);
        throw;
    }
    ++count_;
    Notify([&](LinkTreeObserver& o) { o.NodeInserted(node); });
    return node;
}

LinkNode* LinkTree::AddChild(LinkNode* parent, std::string_view text, NodeKind kind) {
    return Insert(parent, parent ? parent->ChildCount() : TopLevelCount(), text, false, kind);
}

// The new node goes to the end of the sibling's level, not next to the sibling. A null sibling
// means the top level.
LinkNode* LinkTree::AddSibling(LinkNode* sibling, std::string_view text, NodeKind kind) {
    return AddChild(sibling ? sibling->Parent() : nullptr, text, kind);
}

LinkNode* LinkTree::InsertBefore(LinkNode* dest, std::string_view text, NodeKind kind) {
    if (!dest)
        return AddChild(nullptr, text, kind);
    return Insert(dest->Parent(), dest->row_, text, false, kind);
}

// Links a node that has no parent at row, which may be from 0 to the number of children. Its whole
// subtree comes along with its totals, so this serves new nodes and moved ones alike.
void LinkTree::Attach(LinkNode* node, LinkNode* parent, int row) {
    const int count = parent ? parent->ChildCount() : TopLevelCount();
    ChildList* siblings = ListWithSpaceFor(parent, count + 1);
    std::int32_t* entries = siblings->Entries();
    // Opens a gap: with three children and row 1, the two entries at 1 and 2 move to 2 and 3.
    std::memmove(entries + row + 1, entries + row,
                 static_cast<std::size_t>(count - row) * sizeof *entries);
    entries[row] = static_cast<std::int32_t>(arena_.IndexOf(node)) -
                   static_cast<std::int32_t>(arena_.IndexOf(siblings));
    siblings->count = count + 1;
    node->parent_ = parent ? static_cast<std::int32_t>(arena_.IndexOf(parent)) -
                                 static_cast<std::int32_t>(arena_.IndexOf(node))
                           : 0;
    for (int r = row; r < siblings->count; ++r)
        siblings->At(r)->row_ = r;
    // When the totals are stale there is nothing to keep up, and the links made above are enough.
    if (!Track(parent))
        return;
    visits_ += static_cast<std::uint64_t>(siblings->count - row);
    NodeCounts::Refresh(siblings, row, visits_);
    // The subtree's own totals are what every ancestor gains, subject to closed nodes on the way.
    Propagate(parent, NodeCounts::Of(node, NodeCounts::Nodes),
              NodeCounts::Of(node, NodeCounts::Shown));
    const int level = ShownLevel(node);
    if (level >= 0)
        CountRows(node, level, 1, true);
}

// Unlinks node but keeps its subtree, text and list, so that Attach can place it again. The parent
// keeps its list even when that becomes empty.
void LinkTree::Detach(LinkNode* node) {
    LinkNode* parent = node->Parent();
    const int row = node->row_;
    const bool track = Track(parent);
    if (track) {
        // The rows are counted out while node is still linked, because the walk over shown rows
        // climbs through parents and siblings.
        const int level = ShownLevel(node);
        if (level >= 0)
            CountRows(node, level, -1, true);
    }
    ChildList* siblings = SiblingsOf(parent);
    std::int32_t* entries = siblings->Entries();
    std::memmove(entries + row, entries + row + 1,
                 static_cast<std::size_t>(siblings->count - row - 1) * sizeof *entries);
    --siblings->count;
    for (int r = row; r < siblings->count; ++r)
        siblings->At(r)->row_ = r;
    node->parent_ = 0;
    if (!track)
        return;
    visits_ += static_cast<std::uint64_t>(siblings->count - row);
    NodeCounts::Refresh(siblings, row, visits_);
    Propagate(parent, -NodeCounts::Of(node, NodeCounts::Nodes),
              -NodeCounts::Of(node, NodeCounts::Shown));
}

void LinkTree::MoveTo(LinkNode* node, LinkNode* dest, MoveMode mode) {
    if (dest)
        for (const LinkNode* p = dest->Parent(); p; p = p->Parent())
            if (p == node)
                return; // into its own subtree
    // A node cannot become its own child; the loop above starts at dest's parent and does not
    // catch this.
    if (dest == node && (mode == MoveMode::AttachAddChild || mode == MoveMode::AttachAddChildFirst))
        return;

    // New parent and place, as a row among the new parent's children before node leaves.
    LinkNode* newParent = nullptr;
    int destRow = 0;
    const bool first = mode == MoveMode::AttachAddFirst || mode == MoveMode::AttachAddChildFirst;
    if (!dest) {
        destRow = first ? 0 : TopLevelCount();
    } else {
        switch (mode) {
        case MoveMode::AttachAdd:
        case MoveMode::AttachAddFirst:
            newParent = dest->Parent();
            break;
        case MoveMode::AttachAddChild:
        case MoveMode::AttachAddChildFirst:
            newParent = dest;
            break;
        case MoveMode::AttachInsert: {
            newParent = dest->Parent();
            const LinkNode* prev = PrevSibling(dest);
            destRow = prev ? prev->row_ + 1 : 0;
            break;
        }
        }
        if (mode != MoveMode::AttachInsert)
            destRow = first ? 0 : (newParent ? newParent->ChildCount() : TopLevelCount());
    }

    LinkNode* oldParent = node->Parent();
    const int oldRow = node->row_;
    // destRow is counted with node still in place, so for a node at row 2 both 2 and 3 mean that
    // it stays. The open and closed states below are still updated.
    const bool stays = newParent == oldParent && (destRow == oldRow || destRow == oldRow + 1);
    if (!stays) {
        Notify([&](LinkTreeObserver& o) { o.NodeAboutToBeMoved(node, newParent, destRow); });
        // Space first: once detached, a node that cannot be attached again would be lost.
        ListWithSpaceFor(newParent, (newParent ? newParent->ChildCount() : TopLevelCount()) + 1);
        Detach(node);
        // Leaving shifts later siblings down by one. In A, B, C, D, moving B before D gives
        // destRow 3, but after the detach D is at row 2, which makes A, C, B, D.
        Attach(node, newParent, newParent == oldParent && destRow > oldRow ? destRow - 1 : destRow);
        Notify([&](LinkTreeObserver& o) { o.NodeMoved(node); });
    }

    // A parent left without children is closed, the moved subtree is closed throughout and the new
    // parent is opened to show it.
    if (oldParent && oldParent->ChildCount() == 0)
        ChangeExpanded(oldParent, false);
    ExpandSubtree(node, false);
    if (newParent)
        ChangeExpanded(newParent, true);
    Notify([&](LinkTreeObserver& o) {
        if (oldParent && oldParent != newParent)
            o.ExpansionChanged(oldParent, false);
        o.ExpansionChanged(node, true);
        if (newParent)
            o.ExpansionChanged(newParent, false);
    });
    // The selection stays where it was, and no selection-changed notification is raised.
}

// order[r] is the present row of the child that goes to row r: {2, 0, 1} turns A, B, C into C, A,
// B. Anything but a complete permutation throws before observers are told or the tree changes.
void LinkTree::ReorderChildren(LinkNode* parent, const std::vector<int>& order) {
    ChildList* siblings = SiblingsOf(parent);
    const std::size_t count = siblings ? static_cast<std::size_t>(siblings->count) : 0;
    if (order.size() != count)
        throw Error("Invalid index");
    std::vector<char> taken(count, 0);
    for (const int row : order) {
        if (row < 0 || static_cast<std::size_t>(row) >= count ||
            taken[static_cast<std::size_t>(row)])
            throw Error("Invalid index");
        taken[static_cast<std::size_t>(row)] = 1;
    }
    if (count == 0)
        return;
    Notify([&](LinkTreeObserver& o) { o.ChildrenAboutToBeReordered(parent); });
    std::int32_t* entries = siblings->Entries();
    std::vector<std::int32_t> reordered;
    reordered.reserve(count);
    for (const int row : order)
        reordered.push_back(entries[row]);
    std::copy(reordered.begin(), reordered.end(), entries);
    for (int r = 0; r < siblings->count; ++r)
        siblings->At(r)->row_ = r;
    // The parent's totals do not depend on the order of its children, so only this list is built
    // again and nothing climbs.
    if (Counting())
        NodeCounts::Build(siblings, visits_);
    else
        stale_ = true;
    Notify([&](LinkTreeObserver& o) { o.ChildrenReordered(parent); });
}

// The node must be detached first. Neither count_ nor the observers are touched here.
void LinkTree::DestroySubtree(LinkNode* node) {
    Dismantle({node}, [this](LinkNode* n) { FreeNode(n); });
}

void LinkTree::DeleteNode(LinkNode* node) {
    // Clears a selection on node or anywhere below it, which would otherwise point into freed
    // memory.
    for (const LinkNode* p = selected_; p; p = p->Parent())
        if (p == node) {
            selected_ = nullptr; // the caller selects another node right afterwards
            break;
        }

    // Noted now because NodeRemoved is told when the node no longer exists.
    LinkNode* parent = node->Parent();
    const int row = node->row_;
    // count_ must drop by the whole subtree, root included. The kept total gives that at once;
    // when it is stale the nodes are walked, before they are freed.
    int removed = 0;
    if (Counting())
        removed = NodeCounts::Of(node, NodeCounts::Nodes);
    else
        ForEachInSubtree(node, [&](LinkNode*) { ++removed; });

    Notify([&](LinkTreeObserver& o) { o.NodeAboutToBeRemoved(node); });
    Detach(node);
    DestroySubtree(node);
    count_ -= removed;
    Notify([&](LinkTreeObserver& o) { o.NodeRemoved(parent, row); });

    if (parent && parent->ChildCount() == 0) {
        ChangeExpanded(parent, false);
        Notify([&](LinkTreeObserver& o) { o.ExpansionChanged(parent, false); });
    }
}

void LinkTree::Clear() {
    Rebuild rebuild(*this);
    DestroyAll();
    selected_ = nullptr; // silently: clearing raises no selection change
    count_ = 0;
    stale_ = true; // counted afresh at the end of the rebuild
}

// Frees the nodes without visiting them. Resetting count_, selected_ and stale_ is left to the
// caller.
void LinkTree::DestroyAll() {
    // Nothing of a node lies outside the arena but its adopted text: both go whole.
    arena_.Release();
    textBuffers_.clear();
    top_ = nullptr;
}

void LinkTree::BuildDefaultTree() {
    Rebuild rebuild(*this);
    Clear();
    AddChild(nullptr, "About", NodeKind::Category);
    AddChild(nullptr, "Address Book", NodeKind::AddressBook);
}

void LinkTree::SetText(LinkNode* node, std::string_view text) {
    SetNodeText(node, text, false);
    Notify([&](LinkTreeObserver& o) { o.NodeChanged(node); });
}

// Observers are told even when the kind stays the same, unlike in SetOffPage.
void LinkTree::SetKind(LinkNode* node, NodeKind kind) {
    node->kind_ = kind;
    Notify([&](LinkTreeObserver& o) { o.NodeChanged(node); });
}

void LinkTree::SetOffPage(LinkNode* node, bool offPage) {
    if (node->offPage_ == offPage)
        return;
    node->offPage_ = offPage;
    Notify([&](LinkTreeObserver& o) { o.OffPageChanged(node); });
}

// ---- queries ----

int LinkTree::Level(const LinkNode* node) {
    int level = 0;
    for (const LinkNode* p = node->Parent(); p; p = p->Parent())
        ++level;
    return level;
}

LinkNode* LinkTree::FirstChild(const LinkNode* node) {
    return node->ChildCount() > 0 ? node->Child(0) : nullptr;
}

LinkNode* LinkTree::LastChild(const LinkNode* node) {
    const int count = node->ChildCount();
    return count > 0 ? node->Child(count - 1) : nullptr;
}

// Climbing back up costs as much as descending did, so a whole walk is linear.
LinkNode* LinkTree::NextInSubtree(const LinkNode* node, const LinkNode* root) {
    if (node->ChildCount() > 0)
        return node->Child(0);
    // Climbs until an ancestor has a next sibling, but never past root. Under R with children A
    // and B, where A has a child A1, A1 leads to B, and B leads to null.
    for (const LinkNode* n = node; n != root; n = n->Parent()) {
        const LinkNode* parent = n->Parent();
        if (!parent)
            return nullptr;
        const int next = n->row_ + 1;
        if (next < parent->ChildCount())
            return parent->Child(next);
    }
    return nullptr;
}

LinkNode* LinkTree::NextInOrder(const LinkNode* node) const {
    if (node->ChildCount() > 0)
        return node->Child(0);
    // Unlike NextInSubtree this goes on across the top level, so it ends only after the last node
    // of the tree.
    for (const LinkNode* n = node; n; n = n->Parent())
        if (LinkNode* next = NextSibling(n))
            return next;
    return nullptr;
}

LinkNode* LinkTree::PrevInOrder(const LinkNode* node) const {
    LinkNode* prev = PrevSibling(node);
    if (!prev)
        return node->Parent();
    // The node just before a sibling's successor is the deepest last descendant of that sibling.
    while (prev->ChildCount() > 0)
        prev = prev->Child(prev->ChildCount() - 1);
    return prev;
}

// ---- counts ----

void LinkTree::RecountIfStale() const {
    if (stale_)
        Recount();
}

void LinkTree::Recount() const {
    stale_ = false;
    shownCount_ = 0;
    levelRows_.clear();
    if (!top_)
        return;
    // Bottom up: each top-level subtree gets its totals first, because Build adds up the top list
    // from them.
    for (int r = 0; r < top_->count; ++r)
        NodeCounts::RecountSubtree(top_->At(r), visits_);
    shownCount_ = NodeCounts::Build(top_, visits_).second;
    for (int r = 0; r < top_->count; ++r)
        CountRows(top_->At(r), 0, 1, true);
}

// Tells whether an edit below node can keep the totals up to date; if not, it marks them stale,
// and the caller must skip its own updates. A null node, the top level, has no levels to climb. A
// path of 128 nodes is still tracked, one of 129 is not.
bool LinkTree::Track(const LinkNode* node) {
    if (Counting()) {
        int levels = 0;
        for (const LinkNode* p = node; p && levels <= DeepLevels; p = p->Parent())
            ++levels;
        visits_ += static_cast<std::uint64_t>(levels);
        if (levels <= DeepLevels)
            return true;
    }
    stale_ = true;
    return false;
}

// Adds the differences to each ancestor's own list and to its place in the list above. The rows
// per level are not touched; CountRows handles those.
void LinkTree::Propagate(LinkNode* parent, int nodes, int shown) {
    for (LinkNode* p = parent; p && (nodes != 0 || shown != 0); p = p->Parent()) {
        ++visits_;
        ChildList* list = p->List(); // it has, or had, the children that changed
        list->nodes += nodes;
        // A closed node is a single row whatever lies below, so the change in rows ends here while
        // the change in nodes climbs on. One node added under an open P in a closed G gives P a
        // row more and G none.
        if (!p->expanded_)
            shown = 0;
        list->shown += shown;
        NodeCounts::Add(SiblingsOf(p->Parent()), p->row_, nodes, shown, visits_);
    }
    // What is left of shown reached the top level: every ancestor was open.
    shownCount_ += shown;
}

// The level node is shown at, or -1 when an ancestor is closed. Whether node itself is open does
// not matter.
int LinkTree::ShownLevel(const LinkNode* node) const {
    int level = 0;
    for (const LinkNode* p = node->Parent(); p; p = p->Parent()) {
        ++visits_;
        if (!p->expanded_)
            return -1;
        ++level;
    }
    return level;
}

// Adds by to levelRows_, the number of shown rows at each level, for node's shown subtree. It
// follows the open flags as they stand, so rows must be taken out before a change and put in after
// it.
void LinkTree::CountRows(const LinkNode* node, int level, int by, bool itself) const {
    const auto add = [&](int at) {
        ++visits_;
        if (levelRows_.size() <= static_cast<std::size_t>(at))
            levelRows_.resize(static_cast<std::size_t>(at) + 1, 0);
        levelRows_[static_cast<std::size_t>(at)] += by;
    };
    if (itself)
        add(level);
    // The rows below node follow it, each deeper, until the walk has left its subtree.
    int depth = level;
    for (const LinkNode* n = NextShown(node, depth); n && depth > level; n = NextShown(n, depth))
        add(depth);
    // Without empty levels at the end, the size of levelRows_ gives the deepest shown level.
    while (!levelRows_.empty() && levelRows_.back() == 0)
        levelRows_.pop_back();
}

void LinkTree::ChangeExpanded(LinkNode* node, bool expanded) {
    if (node->expanded_ == expanded)
        return;
    // Opening one node does not prove that all are open, so the flag can only be kept or lost
    // here.
    allOpen_ = allOpen_ && expanded;
    if (!Track(node)) {
        node->expanded_ = expanded;
        return;
    }
    const int level = ShownLevel(node);
    // Closing takes the rows out while the node is still open; opening adds them further down,
    // once the flag is set.
    if (level >= 0 && !expanded)
        CountRows(node, level, -1, false);
    ChildList* list = node->List();
    // The rows its children take, whether node is open or not. For three closed children that is
    // 3: opening raises the node's own total from 1 to 4 and passes 3 on upwards.
    const int below = list ? NodeCounts::Prefix(list, list->count, NodeCounts::Shown, visits_) : 0;
    node->expanded_ = expanded;
    const int change = expanded ? below : -below;
    if (list)
        list->shown += change;
    NodeCounts::Add(SiblingsOf(node->Parent()), node->row_, 0, change, visits_);
    Propagate(node->Parent(), 0, change);
    if (level >= 0 && expanded)
        CountRows(node, level, 1, false);
}

// Any mix of open and closed nodes may lie below, so the subtree is counted again and only the
// difference in rows goes to the ancestors. The node's own row is left out of the level counts, as
// it stays shown.
void LinkTree::ExpandSubtree(LinkNode* node, bool expanded) {
    allOpen_ = allOpen_ && expanded;
    if (!Track(node)) {
        ForEachInSubtree(node, [&](LinkNode* n) { n->expanded_ = expanded; });
        return;
    }
    const int level = ShownLevel(node);
    if (level >= 0)
        CountRows(node, level, -1, false);
    const int before = NodeCounts::Of(node, NodeCounts::Shown);
    ForEachInSubtree(node, [&](LinkNode* n) { n->expanded_ = expanded; });
    NodeCounts::RecountSubtree(node, visits_);
    const int change = NodeCounts::Of(node, NodeCounts::Shown) - before;
    NodeCounts::Add(SiblingsOf(node->Parent()), node->row_, 0, change, visits_);
    Propagate(node->Parent(), 0, change);
    if (level >= 0)
        CountRows(node, level, 1, false);
}

// Adds the nodes of all earlier siblings on each level, plus one per ancestor. For the second of
// some leaf children under the second top-level node, where the first one's subtree has 4 nodes: 1
// + 1 + 4 = 6.
int LinkTree::AbsoluteIndex(const LinkNode* node) const {
    RecountIfStale();
    int index = 0;
    for (const LinkNode* n = node; n; n = n->Parent()) {
        index += NodeCounts::Prefix(SiblingsOf(n->Parent()), n->row_, NodeCounts::Nodes, visits_);
        if (n->Parent())
            ++index;
    }
    return index;
}

LinkNode* LinkTree::NodeAt(int i) const {
    if (i < 0 || i >= count_)
        throw Error("Invalid index");
    if (i == 0)
        return TopLevel(0); // asked for after every load, before the counts are needed
    RecountIfStale();
    const ChildList* list = top_;
    for (int rest = i;;) {
        // Find gives the child whose subtree holds position rest and the position within that
        // subtree, where 0 is the child itself. Index 6 of the example at AbsoluteIndex gives row
        // 1, within 2, then rest 1 among its children: row 1, within 0.
        const auto [row, within] = NodeCounts::Find(list, rest, NodeCounts::Nodes, visits_);
        LinkNode* node = list->At(row);
        if (within == 0)
            return node;
        rest = within - 1;
        list = node->List();
    }
}

int LinkTree::ShownRowCount() const {
    RecountIfStale();
    return shownCount_;
}

// The same sum as AbsoluteIndex but over shown rows; -1 when a closed ancestor hides the node.
int LinkTree::ShownRowOf(const LinkNode* node) const {
    RecountIfStale();
    int row = 0;
    for (const LinkNode* n = node; n; n = n->Parent()) {
        const LinkNode* parent = n->Parent();
        if (parent) {
            if (!parent->expanded_)
                return -1;
            ++row;
        }
        row += NodeCounts::Prefix(SiblingsOf(parent), n->row_, NodeCounts::Shown, visits_);
    }
    return row;
}

ShownNode LinkTree::ShownRowAt(int row) const {
    RecountIfStale();
    if (row < 0 || row >= shownCount_)
        throw Error("Invalid index");
    const ChildList* list = top_;
    // Each step down into a child list is one level deeper, so the level comes with the search.
    for (int rest = row, level = 0;; ++level) {
        const auto [at, within] = NodeCounts::Find(list, rest, NodeCounts::Shown, visits_);
        LinkNode* node = list->At(at);
        if (within == 0)
            return {node, level};
        rest = within - 1;
        list = node->List();
    }
}

// Includes node's own row, and does not ask whether its ancestors are open.
int LinkTree::ShownRows(const LinkNode* node) const {
    RecountIfStale();
    return NodeCounts::Of(node, NodeCounts::Shown);
}

// An empty tree gives 0, just as one that shows only its top level does.
int LinkTree::DeepestShownLevel() const {
    RecountIfStale();
    return levelRows_.empty() ? 0 : static_cast<int>(levelRows_.size()) - 1;
}

// The next row after node, which must be shown itself. level goes in as node's level and comes out
// as that of the node returned: one more for a first child, one less for each parent climbed.
LinkNode* LinkTree::NextShown(const LinkNode* node, int& level) const {
    if (node->expanded_ && node->ChildCount() > 0) {
        ++level;
        return node->Child(0);
    }
    for (const LinkNode* n = node;; n = n->Parent(), --level) {
        const LinkNode* parent = n->Parent();
        const ChildList* siblings = SiblingsOf(parent);
        const int next = n->row_ + 1;
        if (next < siblings->count)
            return siblings->At(next);
        if (!parent)
            return nullptr;
    }
}

// ---- selection and view ----

void LinkTree::SetSelected(LinkNode* node) {
    if (node == selected_)
        return;
    selected_ = node;
    // Told directly and not through Notify, so a rebuild under way does not silence it.
    for (LinkTreeObserver* o : observers_)
        o->SelectionChanged(node);
}

void LinkTree::Expand(LinkNode* node, bool recursive) {
    if (recursive)
        ExpandSubtree(node, true);
    else
        ChangeExpanded(node, true);
    // Told even if nothing changed, whereas SetExpanded returns early when the node is already in
    // the state asked for.
    Notify([&](LinkTreeObserver& o) { o.ExpansionChanged(node, recursive); });
}

void LinkTree::ExpandAll() {
    if (allOpen_)
        return;
    allOpen_ = true;
    bool changed = false;
    ForEachInPreOrder([&](const LinkNode* n, int) {
        auto* d = const_cast<LinkNode*>(n);
        changed = changed || !d->expanded_;
        d->expanded_ = true;
    });
    // A view told again about a tree that was already open would lay it all out again.
    if (!changed)
        return;
    // Any number of nodes may have opened, so the totals are made in one pass instead of climbing
    // for each node.
    if (Counting())
        Recount();
    else
        stale_ = true;
    // A null node stands for the whole tree.
    Notify([&](LinkTreeObserver& o) { o.ExpansionChanged(nullptr, true); });
}

void LinkTree::SetExpanded(LinkNode* node, bool expanded) {
    if (node->expanded_ == expanded)
        return;
    ChangeExpanded(node, expanded);
    Notify([&](LinkTreeObserver& o) { o.ExpansionChanged(node, false); });
}

} // namespace quillory
