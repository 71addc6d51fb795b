#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <optional>

namespace quillory {

// Whether a press on the tree arms a drag of node: categories, links and persons move; the
// first node (About), the address book, addresses and descriptions never do.
bool CanDrag(const LinkTree& tree, const LinkNode* node);

// Whether dragged node s would be taken by target t. Only drops that keep the tree's shape and
// change it are accepted.
bool AcceptsDrop(const LinkTree& tree, const LinkNode* s, const LinkNode* t);

// Where a drop of s on t puts s: MoveTo's destination and mode; nothing for a drop that moves
// nothing.
struct DropPlace {
    LinkNode* dest;
    MoveMode mode;
};
std::optional<DropPlace> PlaceOfDrop(const LinkTree& tree, const LinkNode* s, const LinkNode* t);

// Moves s for a drop on t (one that AcceptsDrop took) and opens s with everything below it, as
// one command handed to apply. True when a move was made.
bool DropOnto(LinkTree& tree, LinkNode* s, LinkNode* t, const Applier& apply = ApplyUnrecorded);

} // namespace quillory
