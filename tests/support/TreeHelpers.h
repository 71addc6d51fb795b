#pragma once

#include "model/LinkTree.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory::test {

// Helpers that look at a tree only through its plain structure (TopLevel, Child), so that they
// do not lean on the walking and numbering code under test. None recurses along the depth.

// One node of a tree listed in pre-order: its level, text and kind.
struct Row {
    int level;
    std::string text;
    NodeKind kind;
};

// Adds the rows to the tree, each under the last row of the level above it.
void Build(LinkTree& tree, const std::vector<Row>& rows);

// Every node in pre-order.
std::vector<LinkNode*> PreOrder(const LinkTree& tree);

// The first node in pre-order whose text is `text`; throws when there is none.
LinkNode* Find(const LinkTree& tree, std::string_view text);

// What Render shows of each node.
enum class Shown {
    Everything, // every node
    Shape,      // categories, links and persons: their addresses and descriptions left out
};

// "About C1(a b) AB": the texts in pre-order, each node's children in parentheses.
std::string Render(const LinkTree& tree, Shown shown = Shown::Everything);
// One node with its subtree, as Render shows it.
std::string Render(const LinkNode* node, Shown shown = Shown::Everything);

// The top-level texts, separated by '|'.
std::string TopLevel(const LinkTree& tree);

// One line per node in pre-order, "depth/kind+text" ('+' open, '-' closed), with " <" after the
// selected node when `markSelected`: everything an undo must give back.
std::string Dump(const LinkTree& tree, bool markSelected = false);

// The nodes in pre-order, "level/kind code/text" each: what a file that is read back must give.
std::vector<std::string> Shape(const LinkTree& tree);

} // namespace quillory::test
