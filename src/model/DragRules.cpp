/*
 * Decides where a dragged node may land and carries the move out as a MoveCommand. AcceptsDrop
 * refuses targets that do not fit or would leave the node where it is, and PlaceOfDrop turns a
 * target into a destination node and a MoveMode. Moving a step up or down is treated as a drop on
 * a nearby node, so it obeys the same rules. All changes to the tree's structure go through the
 * Applier.
 */
#include "model/DragRules.h"

#include "model/Entry.h"
#include "model/TreeEdits.h"

namespace quillory {

bool CanDrag(const LinkTree& tree, const LinkNode* node) {
    if (!node)
        return false;
    switch (node->Kind()) {
    case NodeKind::Category:
    case NodeKind::LinkTitle:
    case NodeKind::Person:
        return tree.AbsoluteIndex(node) != 0;
    default:
        return false;
    }
}

bool AcceptsDrop(const LinkTree& tree, const LinkNode* s, const LinkNode* t) {
    if (!s || !t || s == t)
        return false;
    const bool category = t->Kind() == NodeKind::Category;
    switch (s->Kind()) {
    case NodeKind::Category:
        // A category lands right after its target, so a drop on its previous sibling would change
        // nothing.
        return category && t != tree.PrevSibling(s);
    case NodeKind::LinkTitle: {
        if (tree.AbsoluteIndex(t) == 0)
            return false; // no link goes on the About node
        const bool linkTarget = IsMainLink(t) || IsMinorLink(t);
        if (IsMainLink(s)) {
            // A link becomes the category's first child; if the category comes just before it in
            // order, it is that already.
            if (category)
                return t != tree.PrevInOrder(s);
            // A main link with minor links goes only beside another main link, since beside a
            // minor link it would take its own minor links one level too deep.
            if (Link::Main(s).HasMinorLinks() ? !IsMainLink(t) : !linkTarget)
                return false;
            return t != tree.PrevSibling(s);
        }
        if (IsMinorLink(s)) {
            // Always a change: the minor link leaves its main link and becomes a child of the
            // category.
            if (category)
                return true;
            if (!linkTarget)
                return false;
            // The link title three steps back: its main link, or the minor link before it.
            const LinkNode* before = s;
            // A link takes up three nodes in order, its title, address and description, so three
            // steps back from a title reach the title before it. The walk stops early at the start
            // of the tree.
            for (int step = 0; step < 3 && before; ++step)
                before = tree.PrevInOrder(before);
            return t != before;
        }
        return false;
    }
    case NodeKind::Person:
        if (t->Kind() == NodeKind::AddressBook)
            return t != tree.PrevInOrder(s);
        return t->Kind() == NodeKind::Person && t != tree.PrevSibling(s);
    default:
        return false;
    }
}

std::optional<DropPlace> PlaceOfDrop(const LinkTree& tree, const LinkNode* s, const LinkNode* t) {
    // After t: before its next sibling, or last among its siblings.
    const auto after = [&tree](const LinkNode* target) {
        // Of siblings A, B and C, after A means inserting before B; after C there is nothing to
        // insert before, so the node is added to C's level.
        if (LinkNode* next = tree.NextSibling(target))
            return DropPlace{next, MoveMode::AttachInsert};
        return DropPlace{const_cast<LinkNode*>(target), MoveMode::AttachAdd};
    };
    const NodeKind sKind = s->Kind();
    auto* target = const_cast<LinkNode*>(t);
    switch (t->Kind()) {
    case NodeKind::Category:
        // The destination is null when t has no next sibling, so readers of the place must allow
        // for that.
        if (sKind == NodeKind::Category)
            return DropPlace{tree.NextSibling(t), MoveMode::AttachInsert};
        if (sKind == NodeKind::LinkTitle)
            return DropPlace{target, MoveMode::AttachAddChildFirst};
        return std::nullopt;
    case NodeKind::LinkTitle:
        if (IsMainLink(t) && IsMainLink(s))
            return after(t);
        if (IsMainLink(t) && IsMinorLink(s)) {
            // Inserted before the first minor link rather than as first child, because the address
            // and description come first under a link.
            if (LinkNode* first = Link::Main(t).FirstMinorLink())
                return DropPlace{first, MoveMode::AttachInsert};
            return DropPlace{target, MoveMode::AttachAddChild};
        }
        // The same condition as in AcceptsDrop; the two must change together.
        if (IsMinorLink(t) && ((IsMainLink(s) && !Link::Main(s).HasMinorLinks()) || IsMinorLink(s)))
            return after(t);
        return std::nullopt;
    case NodeKind::AddressBook:
        if (sKind != NodeKind::Person)
            return std::nullopt;
        return DropPlace{target, MoveMode::AttachAddChildFirst};
    case NodeKind::Person:
        if (sKind != NodeKind::Person)
            return std::nullopt;
        return after(t);
    default:
        return std::nullopt;
    }
}

bool DropOnto(LinkTree& tree, LinkNode* s, LinkNode* t, const Applier& apply) {
    // Does not ask AcceptsDrop: a drop that changes nothing still gets a place here, so callers
    // check first.
    const auto place = PlaceOfDrop(tree, s, t);
    if (!place)
        return false;
    ApplyThrough(apply, MoveCommand(tree, "Move", s, place->dest, place->mode,
                                    [&tree](LinkNode* moved) { tree.Expand(moved, true); }));
    return true;
}

DropLanding LandingOfDrop(const LinkTree& tree, const LinkNode* s, const LinkNode* t) {
    if (!AcceptsDrop(tree, s, t))
        return DropLanding::Nowhere;
    const auto place = PlaceOfDrop(tree, s, t);
    if (!place)
        return DropLanding::Nowhere;
    // In the child modes the destination is the new parent, otherwise a sibling whose parent
    // counts. A minor link dropped on a main link that has some already is inserted before the
    // first, whose parent is the target: IntoTarget.
    const bool child =
        place->mode == MoveMode::AttachAddChild || place->mode == MoveMode::AttachAddChildFirst;
    const LinkNode* parent = child ? place->dest : (place->dest ? place->dest->Parent() : nullptr);
    return parent == t ? DropLanding::IntoTarget : DropLanding::AfterTarget;
}

const LinkNode* StepTarget(const LinkTree& tree, const LinkNode* s, Step step) {
    if (!CanDrag(tree, s))
        return nullptr;
    const LinkNode* target = nullptr;
    if (step == Step::Down) {
        // Right after the next sibling.
        target = tree.NextSibling(s);
    } else if (const LinkNode* before = tree.PrevSibling(s);
               before && before->Kind() == s->Kind()) {
        // Right after the sibling before that one, or first under the parent when there is none
        // of the same kind (a minor link's main link, say, whose address and description come
        // first).
        const LinkNode* further = tree.PrevSibling(before);
        // Of A, B and C, moving C up targets A and lands between A and B; moving B up finds
        // nothing before A and targets the parent, to land first.
        target = further && further->Kind() == s->Kind() ? further : s->Parent();
    }
    // Also drops a neighbour of an unfitting kind, so a step never goes where a drag could not.
    return target && AcceptsDrop(tree, s, target) ? target : nullptr;
}

std::string WhyNoStep(const LinkTree& tree, Step step) {
    const LinkNode* s = tree.Selected();
    if (!CanDrag(tree, s))
        return "Select a category, a link or a person to move it";
    // Empty means the step can be made.
    if (StepTarget(tree, s, step))
        return {};
    return step == Step::Up ? "The selected entry is already at the top of its list"
                            : "The selected entry is already at the bottom of its list";
}

bool StepSelected(LinkTree& tree, Step step, const Applier& apply) {
    LinkNode* s = tree.Selected();
    // Also null when nothing is selected, as CanDrag refuses a null node.
    const LinkNode* target = StepTarget(tree, s, step);
    if (!target)
        return false;
    const auto place = PlaceOfDrop(tree, s, target);
    if (!place)
        return false;
    // Unlike DropOnto, passes no callback to expand the moved node.
    ApplyThrough(apply, MoveCommand(tree, step == Step::Up ? "Move Up" : "Move Down", s,
                                    place->dest, place->mode));
    return true;
}

} // namespace quillory
