#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillory {

// Where a node stands: its row among its siblings at each level, from the top level down. A path
// stays valid across changes elsewhere in the tree as long as they are undone in order.
using NodePath = std::vector<int>;

NodePath PathOf(const LinkNode* node);
// The node at path, or nullptr when the tree has no such node.
LinkNode* NodeAtPath(const LinkTree& tree, const NodePath& path);

// A node with everything below it, taken out as plain values: texts, kinds, depths and
// expansion states in pre-order.
struct Subtree {
    struct Row {
        int depth;
        NodeKind kind;
        bool expanded;
        std::string text;
    };
    std::vector<Row> rows;
    std::size_t Weight() const;
};

// Linear in the subtree's size, without recursion.
Subtree CopySubtree(const LinkTree& tree, const LinkNode* node);
// Puts a copy of subtree back so that its top node stands at `path` (its parent's path and its
// row there), and gives that node.
LinkNode* InsertSubtree(LinkTree& tree, const NodePath& path, const Subtree& subtree);

// Moves the node at `from` so that it stands at `to`, a path in the tree as it is once the node
// has left its place (as PathOf gives it after the move). Gives the node.
LinkNode* MoveToPath(LinkTree& tree, const NodePath& from, const NodePath& to);

// Commands for the history, one for each kind of change of the tree. Each is made right after its
// change (a deletion: in place of it) and selects the node it touched when undone or redone.
// The node `inserted` has just been added with everything below it.
Command InsertCommand(LinkTree& tree, std::string label, const LinkNode* inserted);
// Deletes node with its subtree and selects the first node; the command puts it all back.
Command DeleteCommand(LinkTree& tree, std::string label, LinkNode* node);
// The text of node has just changed from oldText.
Command TextCommand(LinkTree& tree, std::string label, const LinkNode* node, std::string oldText);
// Moves node as LinkTree::MoveTo does, then runs afterMove (a view opening the moved node, say);
// the command restores the expansion states of the moved nodes and of both parents as well.
Command MoveCommand(LinkTree& tree, std::string label, LinkNode* node, LinkNode* dest,
                    MoveMode mode, const std::function<void(LinkNode*)>& afterMove = {});

// Gives the children of parent (the top level when null) the order `order` as
// LinkTree::ReorderChildren does; the command puts them back in the order they had. Undone or
// redone, it selects parent.
Command ReorderCommand(LinkTree& tree, std::string label, LinkNode* parent, std::vector<int> order);

} // namespace quillory
