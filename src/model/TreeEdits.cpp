/*
 * Changes the tree through commands that can be undone and redone. A command names its nodes by
 * path, the row at each level from the top, because a node that is deleted and put back is a new
 * object; PathOf and NodeAtPath convert between the two. A path holds only while the tree stands
 * as it did when the path was taken, so commands must be undone in reverse order and redone in
 * their first order. The functions at the end only build commands; the tree changes when Redo
 * runs. The tree must outlive the commands, which hold a reference to it.
 */
#include "model/TreeEdits.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace quillory {

namespace {

// The node at (parent, row), or nullptr at the end of the list.
LinkNode* ChildAt(const LinkTree& tree, LinkNode* parent, int row) {
    const int count = parent ? parent->ChildCount() : tree.TopLevelCount();
    // InsertAt and MoveToPath take the nullptr as "append", so a row past the end is no error to
    // them.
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

// Rows are gathered from the node upwards and then reversed. A null node gives the empty path,
// which the commands read as the top level.
NodePath PathOf(const LinkNode* node) {
    NodePath path;
    for (; node; node = node->Parent())
        path.push_back(node->Row());
    std::reverse(path.begin(), path.end());
    return path;
}

// The empty path gives nullptr, just as a path that leads nowhere does. A caller for whom the
// empty path means the top level has to test for it apart, as the commands below do.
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

// The copy holds texts, kinds and flags but no node pointers, so it stays usable after the nodes
// are deleted. Its rows are in pre-order, the order InsertSubtree reads them back in.
Subtree CopySubtree(const LinkTree& tree, const LinkNode* node) {
    Subtree subtree;
    tree.ForEachInPreOrder(
        [&](const LinkNode* n, int depth) {
            subtree.rows.push_back(
                {depth, n->Kind(), n->Expanded(), std::string(n->Text()), n->OffPage()});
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
    // The walk meets the new nodes in pre-order, as the rows stand, so i names the row each node
    // was made from.
    for (LinkNode* n = top; n; n = LinkTree::NextInSubtree(n, top), ++i) {
        if (subtree.rows[i].offPage)
            tree.SetOffPage(n, true);
        if (subtree.rows[i].expanded)
            tree.SetExpanded(n, true);
    }
    return top;
}

// `to` is the path the node is to have after the move, counted without it in its old place. Both
// the parent and the row are therefore converted to the tree as it still stands. An empty `from`
// finds no node and returns here, so from.size() - 1 below cannot wrap round.
LinkNode* MoveToPath(LinkTree& tree, const NodePath& from, const NodePath& to) {
    LinkNode* node = NodeAtPath(tree, from);
    if (!node || to.empty())
        return node;
    // The destination's parent as it stands now, with the node still in its place: at the
    // node's own level, a row past the node's is one higher than once the node has left.
    NodePath lookup(to.begin(), to.end() - 1);
    // Moving {1} to {2, 0}: the new parent will be at row 2 once the node has left row 1, so it is
    // now at row 3, and lookup becomes {3}. The size test comes first, as both the prefix
    // comparison and lookup[level] need that many rows in lookup.
    const std::size_t level = from.size() - 1;
    if (lookup.size() > level &&
        std::equal(from.begin(), from.begin() + static_cast<long>(level), lookup.begin()) &&
        lookup[level] >= from[level])
        ++lookup[level];
    LinkNode* parent = lookup.empty() ? nullptr : NodeAtPath(tree, lookup);
    // Within one parent the node itself still takes up a row. To bring B of A B C D E from row 1
    // to row 3, row becomes 4 and B goes in before E, giving A C D B E.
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
    // With the last of three siblings gone, row 2 is empty and row 1 is selected. With an only
    // child gone, its path is shortened by one and the parent is found on the next round.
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

namespace {

// Whether the parent of the node at path is open; a node closes when it loses its last child,
// so an undo gives the parent the state it had.
bool ParentOpen(const LinkTree& tree, const NodePath& path) {
    // A top-level node has no parent, so the answer is false; ReopenParent leaves such paths
    // alone, so that false is never applied to a node.
    const LinkNode* parent =
        path.size() > 1 ? NodeAtPath(tree, NodePath(path.begin(), path.end() - 1)) : nullptr;
    return parent && parent->Expanded();
}

void ReopenParent(LinkTree& tree, const NodePath& path, bool open) {
    if (path.size() < 2)
        return;
    if (LinkNode* parent = NodeAtPath(tree, NodePath(path.begin(), path.end() - 1)))
        if (parent->Expanded() != open)
            tree.SetExpanded(parent, open);
}

// Puts one subtree in at a path. The subtree is kept whole, so that Redo can build it again after
// Undo has deleted the nodes.
class InsertSubtreeCommand final : public Command {
public:
    InsertSubtreeCommand(LinkTree& tree, std::string label, NodePath path, Subtree subtree,
                         bool openParent)
        : Command(std::move(label)), tree_(tree), path_(std::move(path)),
          subtree_(std::move(subtree)), openParent_(openParent) {}
    void Redo() override {
        // Read at each Redo and before the insert, since openParent_ may open the parent just
        // after. Undo would otherwise restore the state the insert left.
        parentOpen_ = ParentOpen(tree_, path_);
        LinkNode* top = InsertSubtree(tree_, path_, subtree_);
        if (openParent_ && top && top->Parent())
            tree_.Expand(top->Parent(), true);
    }
    void Undo() override {
        // The delete may close the parent, so its state is set afterwards. The selection comes
        // last, when the rows are final.
        DeleteAt(tree_, path_);
        ReopenParent(tree_, path_, parentOpen_);
        SelectNear(tree_, path_);
    }
    void SelectChanged() override { SelectAt(tree_, path_); }
    std::size_t Weight() const override { return subtree_.Weight(); }

private:
    LinkTree& tree_;
    NodePath path_;
    Subtree subtree_;
    bool openParent_;
    bool parentOpen_ = false;
};

// Sets the texts of several nodes as one change. Texts leave the rows as they are, so the paths
// serve Redo and Undo alike.
class SetTextsCommand final : public Command {
public:
    SetTextsCommand(LinkTree& tree, std::string label,
                    std::vector<std::pair<NodePath, std::string>> texts)
        : Command(std::move(label)), tree_(tree), texts_(std::move(texts)) {}
    void Redo() override {
        // One old text for each entry, even where the path finds no node, so that the two lists
        // share their indexes. Undo reads old_ by those indexes and so needs a Redo before it.
        old_.assign(texts_.size(), std::string());
        for (std::size_t i = 0; i < texts_.size(); ++i)
            if (LinkNode* n = NodeAtPath(tree_, texts_[i].first)) {
                old_[i] = n->Text();
                tree_.SetText(n, texts_[i].second);
            }
    }
    void Undo() override {
        // Backwards, for a path that is listed twice. If A became B and then C, old_ holds A and
        // B; undoing puts back B first and A last.
        for (std::size_t i = texts_.size(); i-- > 0;)
            if (LinkNode* n = NodeAtPath(tree_, texts_[i].first))
                tree_.SetText(n, old_[i]);
    }
    std::size_t Weight() const override {
        std::size_t total = 0;
        // The weight may be asked for before the first Redo, while old_ is still empty.
        for (std::size_t i = 0; i < texts_.size(); ++i)
            total += texts_[i].second.capacity() + texts_[i].first.size() * sizeof(int) +
                     (i < old_.size() ? old_[i].capacity() : 0);
        return total;
    }
    const std::vector<std::pair<NodePath, std::string>>& Texts() const { return texts_; }

private:
    LinkTree& tree_;
    std::vector<std::pair<NodePath, std::string>> texts_;
    std::vector<std::string> old_;
};

// Puts several subtrees in side by side, the first at row_ under parent_. Undo and RowAt look for
// entry i at row_ + i, so row_ must lie between 0 and the parent's child count, and each entry
// must have at least one row.
class InsertEntriesCommandImpl final : public Command {
public:
    InsertEntriesCommandImpl(LinkTree& tree, std::string label, NodePath parentPath, int row,
                             std::vector<Subtree> entries)
        : Command(std::move(label)), tree_(tree), parent_(std::move(parentPath)), row_(row),
          entries_(std::move(entries)) {}
    void Redo() override {
        LinkNode* parent = parent_.empty() ? nullptr : NodeAtPath(tree_, parent_);
        // A null parent is right for the empty path, the top level. For any other path it means
        // the parent was not found, and nothing is done.
        if (!parent_.empty() && !parent)
            return;
        // States are recorded from the parent upwards before anything goes in, as the loop at the
        // end opens that whole chain. Undo walks the same chain in the same order to match them
        // up.
        opened_.clear();
        for (const LinkNode* p = parent; p; p = p->Parent())
            opened_.push_back(p->Expanded());
        NodePath path = parent_;
        path.push_back(row_);
        for (const Subtree& entry : entries_) {
            InsertSubtree(tree_, path, entry);
            ++path.back();
        }
        for (LinkNode* p = parent; p; p = p->Parent())
            if (!p->Expanded() && p->ChildCount() > 0)
                tree_.SetExpanded(p, true);
    }
    void Undo() override {
        LinkNode* parent = parent_.empty() ? nullptr : NodeAtPath(tree_, parent_);
        if (!parent_.empty() && !parent)
            return;
        // From the last, so that no sibling after them moves more than once.
        NodePath path = parent_;
        path.push_back(0);
        // Three entries from row 2 are deleted at rows 4, 3 and 2. Going forwards, each delete
        // would shift the remaining entries away from the rows computed here.
        for (std::size_t i = entries_.size(); i-- > 0;) {
            path.back() = row_ + static_cast<int>(i);
            DeleteAt(tree_, path);
        }
        // Only after the deletes, as a parent that loses its last child closes by itself.
        std::size_t i = 0;
        for (LinkNode* p = parent; p && i < opened_.size(); p = p->Parent(), ++i)
            if (p->Expanded() != opened_[i])
                tree_.SetExpanded(p, opened_[i]);
        // Row row_ now holds the sibling that followed the entries, if there was one; otherwise
        // SelectNear falls back to the one before or to the parent.
        path.back() = row_;
        SelectNear(tree_, path);
    }
    void SelectChanged() override {
        NodePath path = parent_;
        path.push_back(row_);
        SelectAt(tree_, path);
    }
    // New texts for nodes of the entries, given right after they went in (a link's title and
    // description read from its page): the entries are recorded with them, so that the insert
    // and the texts are one change. Taken only when every node lies within the entries.
    bool Absorb(Command& next) override {
        const auto* texts = dynamic_cast<const SetTextsCommand*>(&next);
        if (!texts)
            return false;
        // The rows are all found before a text is changed, so a single node outside the entries
        // leaves the record untouched. The pointers stay good in between because no row is added
        // or removed. Only the record changes here, not the tree: a later Redo inserts the nodes
        // with the new texts at once.
        std::vector<Subtree::Row*> rows;
        for (const auto& [path, text] : texts->Texts()) {
            Subtree::Row* row = RowAt(path);
            if (!row)
                return false;
            rows.push_back(row);
        }
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i]->text = texts->Texts()[i].second;
        return true;
    }
    std::size_t Weight() const override {
        std::size_t total = entries_.capacity() * sizeof(Subtree) + parent_.size() * sizeof(int);
        for (const Subtree& entry : entries_)
            total += entry.Weight();
        return total;
    }

private:
    // The row of the entries that the node at path was put in from; nullptr for a node outside
    // them.
    Subtree::Row* RowAt(const NodePath& path) {
        const std::size_t level = parent_.size();
        if (path.size() <= level || !std::equal(parent_.begin(), parent_.end(), path.begin()))
            return nullptr;
        // path[level] is the row among the parent's children. With row_ 2, row 3 belongs to entry
        // 1; a row before 2 or past the last entry belongs to none.
        const int entry = path[level] - row_;
        if (entry < 0 || entry >= static_cast<int>(entries_.size()))
            return nullptr;
        std::vector<Subtree::Row>& rows = entries_[static_cast<std::size_t>(entry)].rows;
        std::size_t at = 0;
        for (std::size_t down = level + 1; down < path.size() && at < rows.size(); ++down) {
            // The child numbered path[down] of the row at `at`: rows one deeper, before the
            // first row no deeper than it.
            const int depth = rows[at].depth;
            // child counts the direct children passed, and rises only on rows exactly one deeper.
            // In depths 0, 1, 2, 1, looking for child 1 of the first row: the second row is child
            // 0, the third is deeper and not counted, and the fourth is child 1, so `at` becomes
            // 3.
            int child = -1;
            std::size_t i = at + 1;
            while (i < rows.size() && rows[i].depth > depth &&
                   !(rows[i].depth == depth + 1 && ++child == path[down]))
                ++i;
            // The scan also stops at the end of the rows or of this node's subtree; then there is
            // no child with that number.
            if (i >= rows.size() || rows[i].depth <= depth)
                return nullptr;
            at = i;
        }
        return at < rows.size() ? &rows[at] : nullptr;
    }

    LinkTree& tree_;
    NodePath parent_;
    int row_;
    std::vector<Subtree> entries_;
    std::vector<bool> opened_; // the parent's and its own parents' states before, upwards
};

// Takes its copy of the subtree when it is made, while the nodes exist. Undo builds new nodes from
// the copy, so pointers to the deleted ones do not become valid again.
class DeleteSubtreeCommand final : public Command {
public:
    DeleteSubtreeCommand(LinkTree& tree, std::string label, const LinkNode* node)
        : Command(std::move(label)), tree_(tree), path_(PathOf(node)),
          subtree_(CopySubtree(tree, node)) {}
    void Redo() override {
        parentOpen_ = ParentOpen(tree_, path_);
        DeleteAt(tree_, path_);
        // The first node by its row: a pre-order number would renumber the whole tree.
        if (tree_.TopLevelCount() > 0)
            tree_.SetSelected(tree_.TopLevel(0));
    }
    void Undo() override {
        LinkNode* top = InsertSubtree(tree_, path_, subtree_);
        // Set after the insert, when the parent has its child back and can stand open again.
        ReopenParent(tree_, path_, parentOpen_);
        tree_.SetSelected(top);
    }
    std::size_t Weight() const override { return subtree_.Weight(); }

private:
    LinkTree& tree_;
    NodePath path_;
    Subtree subtree_;
    bool parentOpen_ = false;
};

// Keeps both texts, so Redo and Undo need only the path. Undo selects the node in any case;
// selects_ governs SelectChanged alone.
class SetTextCommand final : public Command {
public:
    SetTextCommand(LinkTree& tree, std::string label, const LinkNode* node, std::string newText,
                   bool selects)
        : Command(std::move(label)), tree_(tree), path_(PathOf(node)), oldText_(node->Text()),
          newText_(std::move(newText)), selects_(selects) {}
    void Redo() override {
        if (LinkNode* n = NodeAtPath(tree_, path_))
            tree_.SetText(n, newText_);
    }
    void Undo() override {
        if (LinkNode* n = NodeAtPath(tree_, path_)) {
            tree_.SetText(n, oldText_);
            tree_.SetSelected(n);
        }
    }
    void SelectChanged() override {
        if (selects_)
            SelectAt(tree_, path_);
    }
    std::size_t Weight() const override { return oldText_.capacity() + newText_.capacity(); }

private:
    LinkTree& tree_;
    NodePath path_;
    std::string oldText_, newText_;
    bool selects_;
};

} // namespace

namespace {

// One side of a move: where the node stands, the expansion states of its subtree in pre-order,
// and those of the parent it leaves and of the parent it joins.
struct MoveSide {
    NodePath path;
    std::vector<bool> subtree;
    bool oldParent = false, newParent = false;
};

// Reads the tree as it stands at the call, so the moment decides which side it describes: before
// the move or after it. A null parent, the top level, counts as closed.
MoveSide ReadSide(const LinkNode* node, const LinkNode* oldParent, const LinkNode* newParent) {
    MoveSide side{
        PathOf(node), {}, oldParent && oldParent->Expanded(), newParent && newParent->Expanded()};
    for (const LinkNode* n = node; n; n = LinkTree::NextInSubtree(n, node))
        side.subtree.push_back(n->Expanded());
    return side;
}

// The two child modes put the node under dest itself; the others make it a sibling of dest.
// nullptr stands for the top level.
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
    // Both parents are held as pointers, since their own paths can shift when the node leaves its
    // level.
    LinkNode* leaving = node->Parent();
    MoveToPath(tree, from.path, to.path);
    LinkNode* joining = node->Parent();
    std::size_t i = 0;
    // The states are given after the move, which may itself open or close nodes. The subtree keeps
    // its shape, so its pre-order matches the recorded list.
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

// Moves a node by the tree's own MoveTo and records how things stood on both sides. Undo then goes
// from the recorded end place back to the start through MoveToPath, without having to reverse
// mode_.
class MoveNodeCommand final : public Command {
public:
    MoveNodeCommand(LinkTree& tree, std::string label, const LinkNode* node, const LinkNode* dest,
                    MoveMode mode, std::function<void(LinkNode*)> afterMove)
        : Command(std::move(label)), tree_(tree), from_(PathOf(node)),
          dest_(dest ? std::optional<NodePath>(PathOf(dest)) : std::nullopt), mode_(mode),
          afterMove_(std::move(afterMove)) {}

    // The tree stands as it stood when the command was made: the node and its destination are
    // where their paths say.
    void Redo() override {
        LinkNode* node = NodeAtPath(tree_, from_);
        LinkNode* dest = dest_ ? NodeAtPath(tree_, *dest_) : nullptr;
        // No dest_ at all is a valid destination and is passed on as nullptr; a dest_ whose node
        // cannot be found stops the move.
        if (!node || (dest_ && !dest))
            return;
        // Both parents are noted before MoveTo, after which node->Parent() is already the new one.
        LinkNode* oldParent = node->Parent();
        LinkNode* newParent = NewParentOf(dest, mode_);
        if (!before_)
            before_ = ReadSide(node, oldParent, newParent);
        tree_.MoveTo(node, dest, mode_);
        // Runs on each Redo, so whatever it captures must last as long as the command. It runs
        // before the after side is read, so its changes to the node's place or expansion are part
        // of what is recorded.
        if (afterMove_)
            afterMove_(node);
        // The first Redo records the result; later ones repeat the move and then set the recorded
        // states, so the tree looks as it did the first time.
        if (!after_)
            after_ = ReadSide(node, oldParent, newParent);
        else
            GiveStates(node, oldParent, node->Parent(), *after_);
    }
    void Undo() override {
        if (before_ && after_)
            MoveBetween(tree_, *after_, *before_, true);
    }
    void SelectChanged() override {
        if (after_)
            SelectAt(tree_, after_->path);
    }
    std::size_t Weight() const override {
        const auto sideWeight = [](const std::optional<MoveSide>& side) {
            // The expansion states are counted as one bit each, as vector<bool> packs them.
            return side ? side->subtree.size() / 8 + side->path.size() * sizeof(int) : 0;
        };
        return sideWeight(before_) + sideWeight(after_) +
               (from_.size() + (dest_ ? dest_->size() : 0)) * sizeof(int);
    }

private:
    // The moved nodes' and both parents' expansion states as a side had them.
    void GiveStates(LinkNode* node, LinkNode* oldParent, LinkNode* newParent,
                    const MoveSide& side) {
        std::size_t i = 0;
        for (LinkNode* n = node; n && i < side.subtree.size(); n = LinkTree::NextInSubtree(n, node))
            tree_.SetExpanded(n, side.subtree[i++]);
        if (newParent)
            tree_.SetExpanded(newParent, side.newParent);
        if (oldParent)
            tree_.SetExpanded(oldParent, side.oldParent);
    }

    LinkTree& tree_;
    NodePath from_;
    std::optional<NodePath> dest_;
    MoveMode mode_;
    std::function<void(LinkNode*)> afterMove_;
    std::optional<MoveSide> before_, after_;
};

// Gives the children of one parent a new order. The parent's own path does not change by this, so
// one path serves both directions.
class ReorderChildrenCommand final : public Command {
public:
    ReorderChildrenCommand(LinkTree& tree, std::string label, const LinkNode* parent,
                           std::vector<int> order)
        : Command(std::move(label)), tree_(tree), path_(PathOf(parent)), order_(std::move(order)),
          inverse_(order_.size()) {
        // order_[i] is the old row of the child that goes to row i, and inverse_ answers the
        // opposite question. {2, 0, 1} turns A B C into C A B; its inverse {1, 2, 0} turns that
        // back into A B C. order_ must hold each row from 0 to its size less one exactly once, as
        // its values are used as indexes here.
        for (std::size_t i = 0; i < order_.size(); ++i)
            inverse_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
    }
    void Redo() override { Reorder(order_); }
    void Undo() override {
        Reorder(inverse_);
        SelectChanged();
    }
    void SelectChanged() override {
        // An empty path is the top level, which has no node of its own to select.
        if (!path_.empty())
            SelectAt(tree_, path_);
    }
    std::size_t Weight() const override {
        return (order_.capacity() + inverse_.capacity()) * sizeof(int);
    }

private:
    void Reorder(const std::vector<int>& order) {
        LinkNode* parent = NodeAtPath(tree_, path_);
        if (!path_.empty() && !parent)
            return;
        tree_.ReorderChildren(parent, order);
    }

    LinkTree& tree_;
    NodePath path_;
    std::vector<int> order_, inverse_;
};

} // namespace

CommandPtr InsertCommand(LinkTree& tree, std::string label, NodePath path, Subtree subtree,
                         bool openParent) {
    return std::make_unique<InsertSubtreeCommand>(tree, std::move(label), std::move(path),
                                                  std::move(subtree), openParent);
}

CommandPtr InsertEntriesCommand(LinkTree& tree, std::string label, NodePath parentPath, int row,
                                std::vector<Subtree> entries) {
    return std::make_unique<InsertEntriesCommandImpl>(tree, std::move(label), std::move(parentPath),
                                                      row, std::move(entries));
}

// The subtree is copied in this call, so the command must be made before the node is changed or
// deleted.
CommandPtr DeleteCommand(LinkTree& tree, std::string label, const LinkNode* node) {
    return std::make_unique<DeleteSubtreeCommand>(tree, std::move(label), node);
}

CommandPtr TextCommand(LinkTree& tree, std::string label, const LinkNode* node, std::string newText,
                       bool selects) {
    return std::make_unique<SetTextCommand>(tree, std::move(label), node, std::move(newText),
                                            selects);
}

CommandPtr TextsCommand(LinkTree& tree, std::string label,
                        std::vector<std::pair<NodePath, std::string>> texts) {
    return std::make_unique<SetTextsCommand>(tree, std::move(label), std::move(texts));
}

// node and dest are turned into paths here, and the command keeps neither pointer.
CommandPtr MoveCommand(LinkTree& tree, std::string label, const LinkNode* node,
                       const LinkNode* dest, MoveMode mode,
                       std::function<void(LinkNode*)> afterMove) {
    return std::make_unique<MoveNodeCommand>(tree, std::move(label), node, dest, mode,
                                             std::move(afterMove));
}

CommandPtr ReorderCommand(LinkTree& tree, std::string label, const LinkNode* parent,
                          std::vector<int> order) {
    return std::make_unique<ReorderChildrenCommand>(tree, std::move(label), parent,
                                                    std::move(order));
}

} // namespace quillory
