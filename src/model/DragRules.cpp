#include "model/DragRules.h"

namespace quillory {

namespace {

bool IsMainLink(const LinkNode* n) {
    return n->Kind() == NodeKind::LinkTitle && LinkTree::Level(n) == 1;
}
bool IsMinorLink(const LinkNode* n) {
    return n->Kind() == NodeKind::LinkTitle && LinkTree::Level(n) == 2;
}
// A main link's children beyond its address and description are its minor links.
bool HasMinorLinks(const LinkNode* n) {
    return n->ChildCount() > 2;
}

// Puts s right after t among t's siblings.
void MoveAfter(LinkTree& tree, LinkNode* s, LinkNode* t) {
    if (LinkNode* next = tree.NextSibling(t))
        tree.MoveTo(s, next, MoveMode::AttachInsert);
    else
        tree.MoveTo(s, t, MoveMode::AttachAdd);
}

} // namespace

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
        return category && t != tree.PrevSibling(s);
    case NodeKind::LinkTitle: {
        if (tree.AbsoluteIndex(t) == 0)
            return false; // no link goes on the About node
        const bool linkTarget = IsMainLink(t) || IsMinorLink(t);
        if (IsMainLink(s)) {
            if (category)
                return t != tree.PrevInOrder(s);
            if (HasMinorLinks(s) ? !IsMainLink(t) : !linkTarget)
                return false;
            return t != tree.PrevSibling(s);
        }
        if (IsMinorLink(s)) {
            if (category)
                return true;
            if (!linkTarget)
                return false;
            // The link title three steps back: its main link, or the minor link before it.
            const LinkNode* before = s;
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

bool DropOnto(LinkTree& tree, LinkNode* s, LinkNode* t) {
    const NodeKind sKind = s->Kind();
    switch (t->Kind()) {
    case NodeKind::Category:
        if (sKind == NodeKind::Category)
            tree.MoveTo(s, tree.NextSibling(t), MoveMode::AttachInsert);
        else if (sKind == NodeKind::LinkTitle)
            tree.MoveTo(s, t, MoveMode::AttachAddChildFirst);
        else
            return false;
        break;
    case NodeKind::LinkTitle:
        if (IsMainLink(t) && IsMainLink(s)) {
            MoveAfter(tree, s, t);
        } else if (IsMainLink(t) && IsMinorLink(s)) {
            if (HasMinorLinks(t))
                tree.MoveTo(s, t->Child(2), MoveMode::AttachInsert);
            else
                tree.MoveTo(s, t, MoveMode::AttachAddChild);
        } else if (IsMinorLink(t) && ((IsMainLink(s) && !HasMinorLinks(s)) || IsMinorLink(s))) {
            MoveAfter(tree, s, t);
        } else {
            return false;
        }
        break;
    case NodeKind::AddressBook:
        if (sKind != NodeKind::Person)
            return false;
        tree.MoveTo(s, t, MoveMode::AttachAddChildFirst);
        break;
    case NodeKind::Person:
        if (sKind != NodeKind::Person)
            return false;
        MoveAfter(tree, s, t);
        break;
    default:
        return false;
    }
    tree.Expand(s, true);
    return true;
}

} // namespace quillory
