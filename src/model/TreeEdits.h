#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

// Where a node stands: its row among its siblings at each level, from the top level down. A path
// stays valid across changes elsewhere in the tree as long as they are undone in order.
using NodePath = std::vector<int>;

NodePath PathOf(const LinkNode* node);
// The node at path, or nullptr when the tree has no such node.
LinkNode* NodeAtPath(const LinkTree& tree, const NodePath& path);

// A node with everything below it, taken out as plain values: texts, kinds, depths, expansion
// states and the marks of entries kept off the pages, in pre-order.
struct Subtree {
    struct Row {
        int depth;
        NodeKind kind;
        bool expanded;
        std::string text;
        bool offPage = false;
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

// The commands for the history, one for each kind of change of the tree. Each is made before its
// change and makes it when applied; undone, it selects the node it touched.

// Puts a copy of subtree in so that its top node stands at `path`; with openParent, its parent is
// then opened all the way down. Selects the new node when redone.
CommandPtr InsertCommand(LinkTree& tree, std::string label, NodePath path, Subtree subtree,
                         bool openParent = false);
// Puts copies of the entries in one after another under the node at parentPath (the top level
// when empty), the first at row `row`, and opens that parent with its own parents. Undone, it
// takes them all out again and selects the node in their place. Selects the first when redone.
CommandPtr InsertEntriesCommand(LinkTree& tree, std::string label, NodePath parentPath, int row,
                                std::vector<Subtree> entries);
// Deletes node with its subtree and selects the first node; undone, it puts it all back.
CommandPtr DeleteCommand(LinkTree& tree, std::string label, const LinkNode* node);
// Gives node the text newText; with selects, a redo selects the node.
CommandPtr TextCommand(LinkTree& tree, std::string label, const LinkNode* node, std::string newText,
                       bool selects = true);
// Gives the nodes at the paths the texts paired with them, as one change; undone, they get back
// the texts they had. It leaves the selection where it is. Applied right after an
// InsertEntriesCommand whose entries hold all those nodes, with nothing between, it becomes part
// of it (Absorb): the entries are then recorded with the new texts, so that one undo takes them
// away whole and a redo brings them back as they are now. Paths with no node are passed over.
CommandPtr TextsCommand(LinkTree& tree, std::string label,
                        std::vector<std::pair<NodePath, std::string>> texts);
// Moves node as LinkTree::MoveTo does, then runs afterMove (a view opening the moved node, say);
// undone, it restores the expansion states of the moved nodes and of both parents as well.
CommandPtr MoveCommand(LinkTree& tree, std::string label, const LinkNode* node,
                       const LinkNode* dest, MoveMode mode,
                       std::function<void(LinkNode*)> afterMove = {});
// Gives the children of parent (the top level when null) the order `order` as
// LinkTree::ReorderChildren does; undone, it puts them back in the order they had. Undone or
// redone, it selects parent.
CommandPtr ReorderCommand(LinkTree& tree, std::string label, const LinkNode* parent,
                          std::vector<int> order);

} // namespace quillory
