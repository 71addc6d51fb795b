#include "model/TreeEdits.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quillory {

namespace {

// The node at (parent, row), or nullptr at the end of the list.
LinkNode* ChildAt(const LinkTree& tree, LinkNode* parent, int row) {
    const int count = parent ? parent->ChildCount() : tree.TopLevelCount();
    if (row < 0 || row >= count)
        return nullptr;
    return parent ? parent->Child(row) : tree.TopLevel(row);
}

// Adds a node so that it stands at row of parent's children.
LinkNode* InsertAt(LinkTree& tree, LinkNode* parent, int row, const Subtree::Row& values) {
    LinkNode* before = ChildAt(tree, parent, row);
    return before ? tree.InsertBefore(before, values.text, values.kind)
                  : tree.AddChild(parent, values.text, values.kind);
}

} // namespace

NodePath PathOf(const LinkNode* node) {
    NodePath path;
    for (; node; node = node->Parent())
        path.push_back(node->Row());
    std::reverse(path.begin(), path.end());
    return path;
}

LinkNode* NodeAtPath(const LinkTree& tree, const NodePath& path) {
    LinkNode* node = nullptr;
    for (const int row : path) {
        node = ChildAt(tree, node, row);
        if (!node)
            return nullptr;
    }
    return node;
}

std::size_t Subtree::Weight() const {
    std::size_t total = rows.capacity() * sizeof(Row);
    for (const Row& row : rows)
        total += row.text.size() > 15 ? row.text.capacity() : 0;
    return total;
}

Subtree CopySubtree(const LinkTree& tree, const LinkNode* node) {
    Subtree subtree;
    tree.ForEachInPreOrder(
        [&](const LinkNode* n, int depth) {
            subtree.rows.push_back({depth, n->Kind(), n->Expanded(), std::string(n->Text())});
        },
        node);
    return subtree;
}

LinkNode* InsertSubtree(LinkTree& tree, const NodePath& path, const Subtree& subtree) {
    if (path.empty() || subtree.rows.empty())
        return nullptr;
    const NodePath parentPath(path.begin(), path.end() - 1);
    LinkNode* parent = parentPath.empty() ? nullptr : NodeAtPath(tree, parentPath);
    LinkNode* top = InsertAt(tree, parent, path.back(), subtree.rows.front());
    // The last node made at each depth: the parent of the next row one level deeper.
    std::vector<LinkNode*> open{top};
    for (std::size_t i = 1; i < subtree.rows.size(); ++i) {
        const Subtree::Row& row = subtree.rows[i];
        open.resize(static_cast<std::size_t>(row.depth));
        open.push_back(tree.AddChild(open.back(), row.text, row.kind));
    }
    // Expansion last, so that the nodes are laid out once, open as they were.
    std::size_t i = 0;
    for (LinkNode* n = top; n; n = LinkTree::NextInSubtree(n, top), ++i)
        if (subtree.rows[i].expanded)
            tree.SetExpanded(n, true);
    return top;
}

LinkNode* MoveToPath(LinkTree& tree, const NodePath& from, const NodePath& to) {
    LinkNode* node = NodeAtPath(tree, from);
    if (!node || to.empty())
        return node;
    // The destination's parent as it stands now, with the node still in its place: at the
    // node's own level, a row past the node's is one higher than once the node has left.
    NodePath lookup(to.begin(), to.end() - 1);
    const std::size_t level = from.size() - 1;
    if (lookup.size() > level &&
        std::equal(from.begin(), from.begin() + static_cast<long>(level), lookup.begin()) &&
        lookup[level] >= from[level])
        ++lookup[level];
    LinkNode* parent = lookup.empty() ? nullptr : NodeAtPath(tree, lookup);
    int row = to.back();
    // Rows among the new parent's children as they stand with the node still in place.
    if (node->Parent() == parent && row >= node->Row())
        ++row;
    LinkNode* before = ChildAt(tree, parent, row);
    if (before)
        tree.MoveTo(node, before, MoveMode::AttachInsert);
    else if (parent)
        tree.MoveTo(node, parent, MoveMode::AttachAddChild);
    else
        tree.MoveTo(node, nullptr, MoveMode::AttachAdd);
    return node;
}

namespace {

void SelectAt(LinkTree& tree, const NodePath& path) {
    if (LinkNode* node = NodeAtPath(tree, path))
        tree.SetSelected(node);
}

// After a node has gone: the node now in its place, else the one before it, else its parent.
void SelectNear(LinkTree& tree, NodePath path) {
    for (; !path.empty(); path.pop_back()) {
        if (LinkNode* node = NodeAtPath(tree, path)) {
            tree.SetSelected(node);
            return;
        }
        if (path.back() > 0) {
            --path.back();
            SelectAt(tree, path);
            return;
        }
    }
}

void DeleteAt(LinkTree& tree, const NodePath& path) {
    if (LinkNode* node = NodeAtPath(tree, path))
        tree.DeleteNode(node);
}

} // namespace

Command InsertCommand(LinkTree& tree, std::string label, const LinkNode* inserted) {
    const NodePath path = PathOf(inserted);
    auto copy = std::make_shared<const Subtree>(CopySubtree(tree, inserted));
    const std::size_t weight = copy->Weight();
    return {std::move(label),
            [&tree, path] {
                DeleteAt(tree, path);
                SelectNear(tree, path);
            },
            [&tree, path, copy] { tree.SetSelected(InsertSubtree(tree, path, *copy)); }, weight};
}

Command DeleteCommand(LinkTree& tree, std::string label, LinkNode* node) {
    const NodePath path = PathOf(node);
    auto copy = std::make_shared<const Subtree>(CopySubtree(tree, node));
    const std::size_t weight = copy->Weight();
    const auto remove = [&tree, path] {
        DeleteAt(tree, path);
        // The first node by its row: a pre-order number would renumber the whole tree.
        if (tree.TopLevelCount() > 0)
            tree.SetSelected(tree.TopLevel(0));
    };
    remove();
    return {std::move(label),
            [&tree, path, copy] { tree.SetSelected(InsertSubtree(tree, path, *copy)); }, remove,
            weight};
}

Command TextCommand(LinkTree& tree, std::string label, const LinkNode* node, std::string oldText) {
    const NodePath path = PathOf(node);
    auto texts = std::make_shared<const std::pair<std::string, std::string>>(
        std::move(oldText), std::string(node->Text()));
    const auto setText = [&tree, path, texts](bool old) {
        if (LinkNode* n = NodeAtPath(tree, path)) {
            tree.SetText(n, old ? texts->first : texts->second);
            tree.SetSelected(n);
        }
    };
    return {std::move(label), [setText] { setText(true); }, [setText] { setText(false); },
            texts->first.capacity() + texts->second.capacity()};
}

namespace {

// One side of a move: where the node stands, the expansion states of its subtree in pre-order,
// and those of the parent it leaves and of the parent it joins.
struct MoveSide {
    NodePath path;
    std::vector<bool> subtree;
    bool oldParent = false, newParent = false;
};

MoveSide ReadSide(const LinkNode* node, const LinkNode* oldParent, const LinkNode* newParent) {
    MoveSide side{
        PathOf(node), {}, oldParent && oldParent->Expanded(), newParent && newParent->Expanded()};
    for (const LinkNode* n = node; n; n = LinkTree::NextInSubtree(n, node))
        side.subtree.push_back(n->Expanded());
    return side;
}

LinkNode* NewParentOf(LinkNode* dest, MoveMode mode) {
    if (!dest)
        return nullptr;
    return mode == MoveMode::AttachAddChild || mode == MoveMode::AttachAddChildFirst
               ? dest
               : dest->Parent();
}

// Moves the node from one side's place to the other's and gives it the other side's states.
void MoveBetween(LinkTree& tree, const MoveSide& from, const MoveSide& to, bool undo) {
    LinkNode* node = NodeAtPath(tree, from.path);
    if (!node)
        return;
    LinkNode* leaving = node->Parent();
    MoveToPath(tree, from.path, to.path);
    LinkNode* joining = node->Parent();
    std::size_t i = 0;
    for (LinkNode* n = node; n && i < to.subtree.size(); n = LinkTree::NextInSubtree(n, node))
        tree.SetExpanded(n, to.subtree[i++]);
    // Undoing, the node leaves the parent it had joined and rejoins the one it had left.
    LinkNode* oldParent = undo ? joining : leaving;
    LinkNode* newParent = undo ? leaving : joining;
    if (newParent)
        tree.SetExpanded(newParent, to.newParent);
    if (oldParent)
        tree.SetExpanded(oldParent, to.oldParent);
    tree.SetSelected(node);
}

} // namespace

Command MoveCommand(LinkTree& tree, std::string label, LinkNode* node, LinkNode* dest,
                    MoveMode mode, const std::function<void(LinkNode*)>& afterMove) {
    LinkNode* oldParent = node->Parent();
    LinkNode* newParent = NewParentOf(dest, mode);
    auto before = std::make_shared<const MoveSide>(ReadSide(node, oldParent, newParent));
    tree.MoveTo(node, dest, mode);
    if (afterMove)
        afterMove(node);
    auto after = std::make_shared<const MoveSide>(ReadSide(node, oldParent, newParent));
    const std::size_t weight = (before->subtree.size() + after->subtree.size()) / 8 +
                               (before->path.size() + after->path.size()) * sizeof(int);
    return {std::move(label), [&tree, before, after] { MoveBetween(tree, *after, *before, true); },
            [&tree, before, after] { MoveBetween(tree, *before, *after, false); }, weight};
}

Command ReorderCommand(LinkTree& tree, std::string label, LinkNode* parent,
                       std::vector<int> order) {
    const NodePath path = PathOf(parent);
    std::vector<int> inverse(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        inverse[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    tree.ReorderChildren(parent, order);
    auto orders = std::make_shared<const std::pair<std::vector<int>, std::vector<int>>>(
        std::move(order), std::move(inverse));
    const auto apply = [&tree, path, orders](bool undo) {
        LinkNode* p = NodeAtPath(tree, path);
        if (!path.empty() && !p)
            return;
        tree.ReorderChildren(p, undo ? orders->second : orders->first);
        if (p)
            tree.SetSelected(p);
    };
    return {std::move(label), [apply] { apply(true); }, [apply] { apply(false); },
            2 * orders->first.capacity() * sizeof(int)};
}

} // namespace quillory
