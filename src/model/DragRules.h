#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <optional>
#include <string>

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

// Where a drop of s on t shows the entry landing: among t's siblings right after t (a line below
// t and what it holds), or inside t (a frame round t); nowhere for a drop that moves nothing.
enum class DropLanding { Nowhere, AfterTarget, IntoTarget };
DropLanding LandingOfDrop(const LinkTree& tree, const LinkNode* s, const LinkNode* t);

// Moves s for a drop on t (one that AcceptsDrop took) and opens s with everything below it, as
// one command handed to apply. True when a move was made.
bool DropOnto(LinkTree& tree, LinkNode* s, LinkNode* t, const Applier& apply = ApplyUnrecorded);

// Move Up and Move Down: the selected entry passes the sibling before or after it, put where a
// drop would put it, so that each step keeps the tree's shape as a drag does.
enum class Step { Up, Down };
// The target whose drop moves s one place up or down among its siblings, or nullptr when s
// cannot go that way (not an entry that moves, first or last of its kind, the About node above).
const LinkNode* StepTarget(const LinkTree& tree, const LinkNode* s, Step step);
// Why the selected node cannot move that way, in the user's words; empty when it can.
std::string WhyNoStep(const LinkTree& tree, Step step);
// Moves the selected node one place as one command ("Move Up", "Move Down") handed to apply; its
// expansion states stay as they are. True when it moved.
bool StepSelected(LinkTree& tree, Step step, const Applier& apply = ApplyUnrecorded);

} // namespace quillory
