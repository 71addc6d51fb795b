#include "model/LinkTree.h"

#include "model/Error.h"
#include "model/TextRules.h"

#include <algorithm>
#include <cstdlib>
#include <new>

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

} // namespace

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
    if (--tree_.rebuilds_ == 0)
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
    Invalidate();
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
}

void LinkTree::Detach(LinkNode* node) {
    auto& siblings = SiblingsOf(node->parent_);
    siblings.erase(siblings.begin() + node->row_);
    for (std::size_t i = static_cast<std::size_t>(node->row_); i < siblings.size(); ++i)
        siblings[i]->row_ = static_cast<int>(i);
    node->parent_ = nullptr;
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
        Invalidate();
        Notify([&](LinkTreeObserver& o) { o.nodeMoved(node); });
    }

    if (oldParent && oldParent->children_.empty())
        oldParent->expanded_ = false;
    ForEachInSubtree(node, [](LinkNode* n) { n->expanded_ = false; });
    if (newParent)
        newParent->expanded_ = true;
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
    Invalidate();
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
    ForEachInSubtree(node, [&](LinkNode*) { ++removed; });

    Notify([&](LinkTreeObserver& o) { o.nodeAboutToBeRemoved(node); });
    Detach(node);
    DestroySubtree(node);
    count_ -= removed;
    Invalidate();
    Notify([&](LinkTreeObserver& o) { o.nodeRemoved(parent, row); });

    if (parent && parent->children_.empty()) {
        parent->expanded_ = false;
        Notify([&](LinkTreeObserver& o) { o.expansionChanged(parent, false); });
    }
}

void LinkTree::Clear() {
    Rebuild rebuild(*this);
    DestroyAll();
    selected_ = nullptr; // silently: clearing raises no selection change
    count_ = 0;
    order_.clear();
    numbered_ = true;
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

void LinkTree::Renumber() const {
    order_.clear();
    order_.reserve(static_cast<std::size_t>(count_));
    for (LinkNode* n = top_.empty() ? nullptr : top_.front(); n; n = NextInOrder(n)) {
        n->index_ = static_cast<int>(order_.size());
        order_.push_back(n);
    }
    numbered_ = true;
}

int LinkTree::AbsoluteIndex(const LinkNode* node) const {
    if (!numbered_)
        Renumber();
    return node->index_;
}

LinkNode* LinkTree::NodeAt(int i) const {
    if (i < 0 || i >= count_)
        throw Error("Invalid index");
    if (!numbered_)
        Renumber();
    return order_[static_cast<std::size_t>(i)];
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
        ForEachInSubtree(node, [](LinkNode* n) { n->expanded_ = true; });
    else
        node->expanded_ = true;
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
    if (changed)
        Notify([&](LinkTreeObserver& o) { o.expansionChanged(nullptr, true); });
}

void LinkTree::SetExpanded(LinkNode* node, bool expanded) {
    if (node->expanded_ == expanded)
        return;
    node->expanded_ = expanded;
    Notify([&](LinkTreeObserver& o) { o.expansionChanged(node, false); });
}

} // namespace quillory
