#include "model/LinkTree.h"

#include "model/Error.h"
#include "model/TextRules.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace quillory {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

template <class F> void ForEachInSubtree(LinkNode* root, F&& f) {
    for (LinkNode* n = root; n; n = LinkTree::NextInSubtree(n, root))
        f(n);
}

// Hands every node of the subtrees of roots to f, each after its children have been noted, so
// that f may destroy it; no recursion along the depth.
template <class F> void Dismantle(std::vector<LinkNode*> pending, F&& f) {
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

int LowBit(int i) {
    return i & -i;
}

} // namespace

// The Fenwick tree over a list of siblings lies in the siblings themselves: the child at row r
// holds the cell of position r + 1, the sums over rows r + 1 - LowBit(r + 1) to r.
struct NodeCounts {
    using List = std::vector<LinkNode*>;

    template <int LinkNode::*Cell>
    static int Prefix(const List& list, int row, std::uint64_t& visits) {
        int sum = 0;
        for (int i = row; i > 0; i -= LowBit(i)) {
            sum += list[static_cast<std::size_t>(i) - 1]->*Cell;
            ++visits;
        }
        return sum;
    }

    static int Size(const List& list) { return static_cast<int>(list.size()); }

    static void Add(const List& list, int row, int nodes, int shown, std::uint64_t& visits) {
        if (nodes == 0 && shown == 0)
            return;
        for (int i = row + 1; i <= Size(list); i += LowBit(i)) {
            LinkNode* cell = list[static_cast<std::size_t>(i) - 1];
            cell->sumNodes_ += nodes;
            cell->sumShown_ += shown;
            ++visits;
        }
    }

    // Makes every cell from scratch, in one pass; gives back the sums over the whole list.
    static std::pair<int, int> Build(const List& list, std::uint64_t& visits) {
        int nodes = 0, shown = 0;
        for (LinkNode* n : list) {
            n->sumNodes_ = n->nodes_;
            n->sumShown_ = n->shown_;
            nodes += n->nodes_;
            shown += n->shown_;
        }
        const int size = Size(list);
        for (int i = 1; i <= size; ++i) {
            const int up = i + LowBit(i);
            if (up <= size) {
                LinkNode* from = list[static_cast<std::size_t>(i) - 1];
                LinkNode* to = list[static_cast<std::size_t>(up) - 1];
                to->sumNodes_ += from->sumNodes_;
                to->sumShown_ += from->sumShown_;
            }
        }
        visits += list.size();
        return {nodes, shown};
    }

    // Makes the cells of rows from `row` on again, after the list changed there: each from the
    // cells before it, O(log size) apiece, or the whole list in one pass when that is cheaper.
    static void Refresh(const List& list, int row, std::uint64_t& visits) {
        const int size = Size(list);
        if (size - row > size / 8) {
            Build(list, visits);
            return;
        }
        for (int i = row + 1; i <= size; ++i) {
            LinkNode* cell = list[static_cast<std::size_t>(i) - 1];
            int nodes = cell->nodes_, shown = cell->shown_;
            for (int j = i - 1; j > i - LowBit(i); j -= LowBit(j)) {
                const LinkNode* part = list[static_cast<std::size_t>(j) - 1];
                nodes += part->sumNodes_;
                shown += part->sumShown_;
                ++visits;
            }
            cell->sumNodes_ = nodes;
            cell->sumShown_ = shown;
            ++visits;
        }
    }

    // The row of the child holding the target-th unit of the sums (from 0), and how far into
    // that child it lies; target lies below the list's total.
    template <int LinkNode::*Cell>
    static std::pair<int, int> Find(const List& list, int target, std::uint64_t& visits) {
        const int size = Size(list);
        int pos = 0;
        for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(size))); step > 0;
             step >>= 1) {
            if (pos + step > size)
                continue;
            const int cell = list[static_cast<std::size_t>(pos + step) - 1]->*Cell;
            ++visits;
            if (cell <= target) {
                pos += step;
                target -= cell;
            }
        }
        return {pos, target};
    }

    // Counts node and every node below it again, children before parents, without a stack.
    static void RecountSubtree(LinkNode* root, std::uint64_t& visits) {
        const auto firstLeaf = [](LinkNode* n) {
            while (!n->children_.empty())
                n = n->children_.front();
            return n;
        };
        for (LinkNode* n = firstLeaf(root);;) {
            const auto [nodes, shown] = Build(n->children_, visits);
            n->nodes_ = 1 + nodes;
            n->shown_ = 1 + (n->expanded_ ? shown : 0);
            ++visits;
            if (n == root)
                break;
            LinkNode* parent = n->parent_;
            const auto next = static_cast<std::size_t>(n->row_) + 1;
            n = next < parent->children_.size() ? firstLeaf(parent->children_[next]) : parent;
        }
    }
};

LinkTree::~LinkTree() {
    DestroyAll();
}

void LinkNode::SetText(std::string_view text, bool shared) {
    const char* data = "";
    const bool owns = !shared && !text.empty();
    if (owns) {
        char* own = new char[text.size()];
        text.copy(own, text.size());
        // Texts read from a tree file are shared and already one line each; every other text
        // is made one here, whatever its source.
        BlankControlBytes(own, text.size());
        data = own;
    } else if (!text.empty()) {
        data = text.data();
    }
    FreeText(); // after the copy: text may be this node's own
    text_ = data;
    size_ = static_cast<std::uint32_t>(text.size());
    ownsText_ = owns;
}

void LinkNode::FreeText() {
    if (ownsText_)
        delete[] text_;
    text_ = "";
    size_ = 0;
    ownsText_ = false;
}

std::string_view LinkTree::AdoptText(std::string text) {
    textBuffers_.push_back(std::make_unique<std::string>(std::move(text)));
    return *textBuffers_.back();
}

bool LinkTree::OwnsText(std::string_view text) const {
    if (textBuffers_.empty())
        return false;
    const std::string& last = *textBuffers_.back();
    return text.data() >= last.data() && text.data() + text.size() <= last.data() + last.size();
}

LinkNode* LinkTree::AddChildShared(LinkNode* parent, std::string_view adoptedText) {
    return Insert(parent, static_cast<int>(SiblingsOf(parent).size()), adoptedText, true,
                  NodeKind::Category);
}

void LinkTree::SetTextShared(LinkNode* node, std::string_view adoptedText) {
    node->SetText(adoptedText, true);
    Notify([&](LinkTreeObserver& o) { o.nodeChanged(node); });
}

LinkNode* LinkTree::NewNode(std::string_view text, bool shared, NodeKind kind) {
    Slot* slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        if (lastBlockUsed_ == lastBlockSize_) {
            // Blocks grow with the tree, from a few dozen nodes up to one huge page a block.
            lastBlockSize_ =
                std::clamp<std::size_t>(2 * lastBlockSize_, 64, HugePage / sizeof(Slot));
            blocks_.emplace_back(AllocateBlock(lastBlockSize_));
            lastBlockUsed_ = 0;
        }
        slot = &blocks_.back()[lastBlockUsed_++];
    }
    return new (slot->bytes) LinkNode(text, shared, kind);
}

LinkTree::Slot* LinkTree::AllocateBlock(std::size_t slots) {
    const std::size_t bytes = slots * sizeof(Slot);
    // A block of a whole huge page is placed on one, so that a large tree costs the system one
    // page fault per 2 MiB instead of one per 4 KiB. The slots are left unfilled: nodes are built
    // in place.
    void* block = bytes == HugePage ? std::aligned_alloc(HugePage, bytes)
                                    : std::aligned_alloc(alignof(Slot), bytes);
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (bytes == HugePage)
        ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<Slot*>(block);
}

void LinkTree::FreeBlock::operator()(Slot* block) const {
    std::free(block);
}

void LinkTree::FreeNode(LinkNode* node) {
    node->~LinkNode();
    freeSlots_.push_back(reinterpret_cast<Slot*>(node));
}

void LinkTree::ReserveChildren(LinkNode* parent, int count) {
    SiblingsOf(parent).reserve(static_cast<std::size_t>(std::max(count, 0)));
}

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

LinkTree::Rebuild::Rebuild(LinkTree& tree) : tree_(tree) {
    if (tree_.rebuilds_++ == 0)
        for (LinkTreeObserver* o : tree_.observers_)
            o->treeAboutToBeReset();
}

LinkTree::Rebuild::~Rebuild() {
    // The counts are made afresh when first asked for: a load pays nothing for them.
    if (--tree_.rebuilds_ > 0)
        return;
    for (LinkTreeObserver* o : tree_.observers_)
        o->treeReset();
}

// ---- changes ----

LinkNode* LinkTree::Insert(LinkNode* parent, int row, std::string_view text, bool shared,
                           NodeKind kind) {
    Notify([&](LinkTreeObserver& o) { o.nodeAboutToBeInserted(parent, row); });
    LinkNode* node = NewNode(text, shared, kind);
    Attach(node, parent, row);
    ++count_;
    Notify([&](LinkTreeObserver& o) { o.nodeInserted(node); });
    return node;
}

LinkNode* LinkTree::AddChild(LinkNode* parent, std::string_view text, NodeKind kind) {
    return Insert(parent, static_cast<int>(SiblingsOf(parent).size()), text, false, kind);
}

LinkNode* LinkTree::AddSibling(LinkNode* sibling, std::string_view text, NodeKind kind) {
    return AddChild(sibling ? sibling->parent_ : nullptr, text, kind);
}

LinkNode* LinkTree::InsertBefore(LinkNode* dest, std::string_view text, NodeKind kind) {
    if (!dest)
        return AddChild(nullptr, text, kind);
    return Insert(dest->parent_, dest->row_, text, false, kind);
}

void LinkTree::Attach(LinkNode* node, LinkNode* parent, int row) {
    auto& siblings = SiblingsOf(parent);
    siblings.insert(siblings.begin() + row, node);
    node->parent_ = parent;
    for (std::size_t i = static_cast<std::size_t>(row); i < siblings.size(); ++i)
        siblings[i]->row_ = static_cast<int>(i);
    if (!Track(parent))
        return;
    visits_ += siblings.size() - static_cast<std::size_t>(row);
    NodeCounts::Refresh(siblings, row, visits_);
    Propagate(parent, node->nodes_, node->shown_);
    const int level = ShownLevel(node);
    if (level >= 0) {
        CountRows(node, level, 1, true);
    }
}

void LinkTree::Detach(LinkNode* node) {
    LinkNode* parent = node->parent_;
    const int row = node->row_;
    const bool track = Track(parent);
    if (track) {
        const int level = ShownLevel(node);
        if (level >= 0) {
            CountRows(node, level, -1, true);
        }
    }
    auto& siblings = SiblingsOf(parent);
    siblings.erase(siblings.begin() + row);
    for (std::size_t i = static_cast<std::size_t>(row); i < siblings.size(); ++i)
        siblings[i]->row_ = static_cast<int>(i);
    node->parent_ = nullptr;
    if (!track)
        return;
    visits_ += siblings.size() - static_cast<std::size_t>(row);
    NodeCounts::Refresh(siblings, row, visits_);
    Propagate(parent, -node->nodes_, -node->shown_);
}

void LinkTree::MoveTo(LinkNode* node, LinkNode* dest, MoveMode mode) {
    if (dest)
        for (const LinkNode* p = dest->parent_; p; p = p->parent_)
            if (p == node)
                return; // into its own subtree
    if (dest == node && (mode == MoveMode::AttachAddChild || mode == MoveMode::AttachAddChildFirst))
        return;

    // New parent and place, as a row among the new parent's children before node leaves.
    LinkNode* newParent = nullptr;
    int destRow = 0;
    const bool first = mode == MoveMode::AttachAddFirst || mode == MoveMode::AttachAddChildFirst;
    if (!dest) {
        destRow = first ? 0 : static_cast<int>(top_.size());
    } else {
        switch (mode) {
        case MoveMode::AttachAdd:
        case MoveMode::AttachAddFirst:
            newParent = dest->parent_;
            break;
        case MoveMode::AttachAddChild:
        case MoveMode::AttachAddChildFirst:
            newParent = dest;
            break;
        case MoveMode::AttachInsert: {
            newParent = dest->parent_;
            const LinkNode* prev = PrevSibling(dest);
            destRow = prev ? prev->row_ + 1 : 0;
            break;
        }
        }
        if (mode != MoveMode::AttachInsert)
            destRow = first ? 0 : static_cast<int>(SiblingsOf(newParent).size());
    }

    LinkNode* oldParent = node->parent_;
    const int oldRow = node->row_;
    const bool stays = newParent == oldParent && (destRow == oldRow || destRow == oldRow + 1);
    if (!stays) {
        Notify([&](LinkTreeObserver& o) { o.nodeAboutToBeMoved(node, newParent, destRow); });
        Detach(node);
        Attach(node, newParent, newParent == oldParent && destRow > oldRow ? destRow - 1 : destRow);
        Notify([&](LinkTreeObserver& o) { o.nodeMoved(node); });
    }

    if (oldParent && oldParent->children_.empty())
        ChangeExpanded(oldParent, false);
    ExpandSubtree(node, false);
    if (newParent)
        ChangeExpanded(newParent, true);
    Notify([&](LinkTreeObserver& o) {
        if (oldParent && oldParent != newParent)
            o.expansionChanged(oldParent, false);
        o.expansionChanged(node, true);
        if (newParent)
            o.expansionChanged(newParent, false);
    });
    // The selection stays where it was, and no selection-changed notification is raised.
}

void LinkTree::ReorderChildren(LinkNode* parent, const std::vector<int>& order) {
    auto& siblings = SiblingsOf(parent);
    if (order.size() != siblings.size())
        throw Error("Invalid index");
    std::vector<char> taken(siblings.size(), 0);
    for (const int row : order) {
        if (row < 0 || static_cast<std::size_t>(row) >= siblings.size() ||
            taken[static_cast<std::size_t>(row)])
            throw Error("Invalid index");
        taken[static_cast<std::size_t>(row)] = 1;
    }
    Notify([&](LinkTreeObserver& o) { o.childrenAboutToBeReordered(parent); });
    std::vector<LinkNode*> reordered;
    reordered.reserve(siblings.size());
    for (const int row : order)
        reordered.push_back(siblings[static_cast<std::size_t>(row)]);
    siblings.swap(reordered);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->row_ = static_cast<int>(i);
    if (Counting())
        NodeCounts::Build(siblings, visits_);
    else
        stale_ = true;
    Notify([&](LinkTreeObserver& o) { o.childrenReordered(parent); });
}

void LinkTree::DestroySubtree(LinkNode* node) {
    Dismantle({node}, [this](LinkNode* n) { FreeNode(n); });
}

void LinkTree::DeleteNode(LinkNode* node) {
    for (const LinkNode* p = selected_; p; p = p->parent_)
        if (p == node) {
            selected_ = nullptr; // the caller selects another node right afterwards
            break;
        }

    LinkNode* parent = node->parent_;
    const int row = node->row_;
    int removed = 0;
    if (Counting())
        removed = node->nodes_;
    else
        ForEachInSubtree(node, [&](LinkNode*) { ++removed; });

    Notify([&](LinkTreeObserver& o) { o.nodeAboutToBeRemoved(node); });
    Detach(node);
    DestroySubtree(node);
    count_ -= removed;
    Notify([&](LinkTreeObserver& o) { o.nodeRemoved(parent, row); });

    if (parent && parent->children_.empty()) {
        ChangeExpanded(parent, false);
        Notify([&](LinkTreeObserver& o) { o.expansionChanged(parent, false); });
    }
}

void LinkTree::Clear() {
    Rebuild rebuild(*this);
    DestroyAll();
    selected_ = nullptr; // silently: clearing raises no selection change
    count_ = 0;
    stale_ = true; // counted afresh at the end of the rebuild
}

void LinkTree::DestroyAll() {
    // Every node goes, so their blocks go with them rather than slot by slot into the free list.
    Dismantle(top_, [](LinkNode* n) { n->~LinkNode(); });
    blocks_.clear();
    freeSlots_.clear();
    textBuffers_.clear();
    lastBlockSize_ = lastBlockUsed_ = 0;
    top_.clear();
}

void LinkTree::BuildDefaultTree() {
    Rebuild rebuild(*this);
    Clear();
    AddChild(nullptr, "About", NodeKind::Category);
    AddChild(nullptr, "Address Book", NodeKind::AddressBook);
}

void LinkTree::SetText(LinkNode* node, std::string_view text) {
    node->SetText(text, false);
    Notify([&](LinkTreeObserver& o) { o.nodeChanged(node); });
}

void LinkTree::SetKind(LinkNode* node, NodeKind kind) {
    node->kind_ = kind;
    Notify([&](LinkTreeObserver& o) { o.nodeChanged(node); });
}

// ---- queries ----

int LinkTree::Level(const LinkNode* node) {
    int level = 0;
    for (const LinkNode* p = node->parent_; p; p = p->parent_)
        ++level;
    return level;
}

LinkNode* LinkTree::FirstChild(const LinkNode* node) {
    return node->children_.empty() ? nullptr : node->children_.front();
}

LinkNode* LinkTree::LastChild(const LinkNode* node) {
    return node->children_.empty() ? nullptr : node->children_.back();
}

LinkNode* LinkTree::NextSibling(const LinkNode* node) const {
    const auto& siblings = SiblingsOf(node->parent_);
    const auto next = static_cast<std::size_t>(node->row_) + 1;
    return next < siblings.size() ? siblings[next] : nullptr;
}

LinkNode* LinkTree::PrevSibling(const LinkNode* node) const {
    return node->row_ > 0 ? SiblingsOf(node->parent_)[static_cast<std::size_t>(node->row_) - 1]
                          : nullptr;
}

// Climbing back up costs as much as descending did, so a whole walk is linear.
LinkNode* LinkTree::NextInSubtree(const LinkNode* node, const LinkNode* root) {
    if (!node->children_.empty())
        return node->children_.front();
    for (const LinkNode* n = node; n != root; n = n->parent_) {
        const LinkNode* parent = n->parent_;
        if (!parent)
            return nullptr;
        const auto next = static_cast<std::size_t>(n->row_) + 1;
        if (next < parent->children_.size())
            return parent->children_[next];
    }
    return nullptr;
}

LinkNode* LinkTree::NextInOrder(const LinkNode* node) const {
    if (!node->children_.empty())
        return node->children_.front();
    for (const LinkNode* n = node; n; n = n->parent_)
        if (LinkNode* next = NextSibling(n))
            return next;
    return nullptr;
}

LinkNode* LinkTree::PrevInOrder(const LinkNode* node) const {
    LinkNode* prev = PrevSibling(node);
    if (!prev)
        return node->parent_;
    while (!prev->children_.empty())
        prev = prev->children_.back();
    return prev;
}

// ---- counts ----

void LinkTree::Fresh() const {
    if (stale_)
        Recount();
}

void LinkTree::Recount() const {
    stale_ = false;
    for (LinkNode* n : top_)
        NodeCounts::RecountSubtree(n, visits_);
    shownCount_ = NodeCounts::Build(top_, visits_).second;
    levelRows_.clear();
    for (const LinkNode* n : top_)
        CountRows(n, 0, 1, true);
}

bool LinkTree::Track(const LinkNode* node) {
    if (Counting()) {
        int levels = 0;
        for (const LinkNode* p = node; p && levels <= DeepLevels; p = p->parent_)
            ++levels;
        visits_ += static_cast<std::uint64_t>(levels);
        if (levels <= DeepLevels)
            return true;
    }
    stale_ = true;
    return false;
}

void LinkTree::Propagate(LinkNode* parent, int nodes, int shown) {
    for (LinkNode* p = parent; p && (nodes != 0 || shown != 0); p = p->parent_) {
        ++visits_;
        p->nodes_ += nodes;
        if (!p->expanded_)
            shown = 0;
        p->shown_ += shown;
        NodeCounts::Add(SiblingsOf(p->parent_), p->row_, nodes, shown, visits_);
    }
    // What is left of shown reached the top level: every ancestor was open.
    shownCount_ += shown;
}

int LinkTree::ShownLevel(const LinkNode* node) const {
    int level = 0;
    for (const LinkNode* p = node->parent_; p; p = p->parent_) {
        ++visits_;
        if (!p->expanded_)
            return -1;
        ++level;
    }
    return level;
}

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
    while (!levelRows_.empty() && levelRows_.back() == 0)
        levelRows_.pop_back();
}

void LinkTree::ChangeExpanded(LinkNode* node, bool expanded) {
    if (node->expanded_ == expanded)
        return;
    if (!Track(node)) {
        node->expanded_ = expanded;
        return;
    }
    const int level = ShownLevel(node);
    if (level >= 0 && !expanded)
        CountRows(node, level, -1, false);
    const int below = NodeCounts::Prefix<&LinkNode::sumShown_>(
        node->children_, static_cast<int>(node->children_.size()), visits_);
    node->expanded_ = expanded;
    const int change = expanded ? below : -below;
    node->shown_ += change;
    NodeCounts::Add(SiblingsOf(node->parent_), node->row_, 0, change, visits_);
    Propagate(node->parent_, 0, change);
    if (level >= 0 && expanded)
        CountRows(node, level, 1, false);
}

void LinkTree::ExpandSubtree(LinkNode* node, bool expanded) {
    if (!Track(node)) {
        ForEachInSubtree(node, [&](LinkNode* n) { n->expanded_ = expanded; });
        return;
    }
    const int level = ShownLevel(node);
    if (level >= 0)
        CountRows(node, level, -1, false);
    const int before = node->shown_;
    ForEachInSubtree(node, [&](LinkNode* n) { n->expanded_ = expanded; });
    NodeCounts::RecountSubtree(node, visits_);
    const int change = node->shown_ - before;
    NodeCounts::Add(SiblingsOf(node->parent_), node->row_, 0, change, visits_);
    Propagate(node->parent_, 0, change);
    if (level >= 0)
        CountRows(node, level, 1, false);
}

int LinkTree::AbsoluteIndex(const LinkNode* node) const {
    Fresh();
    int index = 0;
    for (const LinkNode* n = node; n; n = n->parent_) {
        index += NodeCounts::Prefix<&LinkNode::sumNodes_>(SiblingsOf(n->parent_), n->row_, visits_);
        if (n->parent_)
            ++index;
    }
    return index;
}

LinkNode* LinkTree::NodeAt(int i) const {
    if (i < 0 || i >= count_)
        throw Error("Invalid index");
    if (i == 0)
        return top_.front(); // asked for after every load, before the counts are needed
    Fresh();
    const std::vector<LinkNode*>* list = &top_;
    for (int rest = i;;) {
        const auto [row, within] = NodeCounts::Find<&LinkNode::sumNodes_>(*list, rest, visits_);
        LinkNode* node = (*list)[static_cast<std::size_t>(row)];
        if (within == 0)
            return node;
        rest = within - 1;
        list = &node->children_;
    }
}

int LinkTree::ShownRowCount() const {
    Fresh();
    return shownCount_;
}

int LinkTree::ShownRowOf(const LinkNode* node) const {
    Fresh();
    int row = 0;
    for (const LinkNode* n = node; n; n = n->parent_) {
        if (n->parent_) {
            if (!n->parent_->expanded_)
                return -1;
            ++row;
        }
        row += NodeCounts::Prefix<&LinkNode::sumShown_>(SiblingsOf(n->parent_), n->row_, visits_);
    }
    return row;
}

ShownNode LinkTree::ShownRowAt(int row) const {
    Fresh();
    if (row < 0 || row >= shownCount_)
        throw Error("Invalid index");
    const std::vector<LinkNode*>* list = &top_;
    for (int rest = row, level = 0;; ++level) {
        const auto [at, within] = NodeCounts::Find<&LinkNode::sumShown_>(*list, rest, visits_);
        LinkNode* node = (*list)[static_cast<std::size_t>(at)];
        if (within == 0)
            return {node, level};
        rest = within - 1;
        list = &node->children_;
    }
}

int LinkTree::ShownRows(const LinkNode* node) const {
    Fresh();
    return node->shown_;
}

int LinkTree::DeepestShownLevel() const {
    Fresh();
    return levelRows_.empty() ? 0 : static_cast<int>(levelRows_.size()) - 1;
}

LinkNode* LinkTree::NextShown(const LinkNode* node, int& level) const {
    if (node->expanded_ && !node->children_.empty()) {
        ++level;
        return node->children_.front();
    }
    for (const LinkNode* n = node;; n = n->parent_, --level) {
        const auto& siblings = SiblingsOf(n->parent_);
        const auto next = static_cast<std::size_t>(n->row_) + 1;
        if (next < siblings.size())
            return siblings[next];
        if (!n->parent_)
            return nullptr;
    }
}

// ---- selection and view ----

void LinkTree::SetSelected(LinkNode* node) {
    if (node == selected_)
        return;
    selected_ = node;
    for (LinkTreeObserver* o : observers_)
        o->selectionChanged(node);
}

void LinkTree::Expand(LinkNode* node, bool recursive) {
    if (recursive)
        ExpandSubtree(node, true);
    else
        ChangeExpanded(node, true);
    Notify([&](LinkTreeObserver& o) { o.expansionChanged(node, recursive); });
}

void LinkTree::ExpandAll() {
    bool changed = false;
    for (LinkNode* n : top_)
        ForEachInSubtree(n, [&](LinkNode* d) {
            changed = changed || !d->expanded_;
            d->expanded_ = true;
        });
    // A view told again about a tree that was already open would lay it all out again.
    if (!changed)
        return;
    if (Counting())
        Recount();
    else
        stale_ = true;
    Notify([&](LinkTreeObserver& o) { o.expansionChanged(nullptr, true); });
}

void LinkTree::SetExpanded(LinkNode* node, bool expanded) {
    if (node->expanded_ == expanded)
        return;
    ChangeExpanded(node, expanded);
    Notify([&](LinkTreeObserver& o) { o.expansionChanged(node, false); });
}

} // namespace quillory
