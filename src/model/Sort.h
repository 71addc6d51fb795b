#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <vector>

namespace quillory {

// The category whose main links Sort Links by Title sorts: the top-level node holding the
// selected node (or the selected node itself), when that is a category other than the first node;
// nullptr otherwise.
LinkNode* CategoryOfSelection(const LinkTree& tree);

// The order of parent's children (the top level when null) once those of `kind` from row
// `firstRow` on are sorted by text: letter case ignored by full case folding, equal texts in the
// order they had. Every other child keeps its row. order[i] is the row, before, of the child that
// goes to row i.
std::vector<int> SortedOrder(const LinkTree& tree, const LinkNode* parent, NodeKind kind,
                             int firstRow = 0);

// Sort Links by Title: sorts the main links of CategoryOfSelection by title, each with its
// address, description and minor links, as one command handed to apply. False, with nothing
// done, when no category is selected or its links stand in order already.
bool SortLinksByTitle(LinkTree& tree, const Applier& apply = ApplyUnrecorded);
// Sort Categories: sorts the categories by name, as one command handed to apply. The first node
// (About) and the address book keep their places. False, with nothing done, when they stand in
// order already.
bool SortCategories(LinkTree& tree, const Applier& apply = ApplyUnrecorded);

} // namespace quillory
