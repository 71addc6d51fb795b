/*
 * Decides which tree nodes may carry the off-page mark, finds the mark that governs a node, counts
 * the entries on either side and builds the undoable change of a mark. The mark sits on one node
 * and its descendants inherit it by position: OffPageEntryOf climbs to find it, while
 * CountPageEntries carries it down during its walk. FirstOnPage and NextOnPage test only a node's
 * own mark, so a caller has to come from a parent that is itself on the page.
 */
#include "model/OffPage.h"

#include "model/TextRules.h"
#include "model/TreeEdits.h"

#include <memory>

namespace quillory {

bool CanKeepOffPage(const LinkTree& tree, const LinkNode* node) {
    if (!node)
        return false;
    const LinkNode* parent = node->Parent();
    switch (node->Kind()) {
    case NodeKind::Category:
        return !parent && tree.TopLevelCount() > 0 && node != tree.TopLevel(0);
    case NodeKind::LinkTitle: {
        // A main link under a category, or a minor link under one of those.
        if (!parent)
            return false;
        const LinkNode* top = parent->Parent() ? parent->Parent() : parent;
        // For a minor link the parent must be a link title and top a top-level node, so a link
        // title nested any deeper is refused.
        if (parent->Parent() && (parent->Kind() != NodeKind::LinkTitle || top->Parent()))
            return false;
        return top->Kind() == NodeKind::Category && top != tree.TopLevel(0);
    }
    case NodeKind::Person:
        return parent && !parent->Parent() && parent->Kind() == NodeKind::AddressBook;
    default:
        return false;
    }
}

const LinkNode* OffPageEntryOf(const LinkNode* node) {
    for (; node; node = node->Parent())
        if (node->OffPage())
            return node;
    return nullptr;
}

std::string OffPageReason(const LinkNode* node) {
    const LinkNode* entry = OffPageEntryOf(node);
    if (!entry)
        return {};
    if (entry == node)
        return "Kept Off the Page (Show on Page is Off)";
    return "Kept Off the Page with \"" + QuoteInMessage(TrimView(entry->Text())) + "\"";
}

const LinkNode* FirstOnPage(const LinkNode* parent) {
    const int count = parent ? parent->ChildCount() : 0;
    for (int row = 0; row < count; ++row)
        if (!parent->Child(row)->OffPage())
            return parent->Child(row);
    return nullptr;
}

const LinkNode* NextOnPage(const LinkTree& tree, const LinkNode* node) {
    // Steps before it tests, so the search starts after node, whatever its own mark.
    do
        node = tree.NextSibling(node);
    while (node && node->OffPage());
    return node;
}

PageEntries CountPageEntries(const LinkTree& tree) {
    PageEntries entries;
    // The depth at which the subtree kept off began, or -1 outside one.
    int offFrom = -1;
    const LinkNode* about = tree.TopLevelCount() > 0 ? tree.TopLevel(0) : nullptr;
    bool inBook = false;
    tree.ForEachInPreOrder([&](const LinkNode* n, int depth) {
        // The order of these two tests matters. With a mark at depth 1, a node at depth 2 stays
        // kept off; the next node at depth 1 first ends that stretch, then may start its own.
        if (offFrom >= 0 && depth <= offFrom)
            offFrom = -1;
        if (offFrom < 0 && n->OffPage())
            offFrom = depth;
        if (depth == 0)
            inBook = n->Kind() == NodeKind::AddressBook;
        PageEntryCounts& counts = offFrom >= 0 ? entries.keptOff : entries.shown;
        const NodeKind kind = n->Kind();
        if (depth == 0 && kind == NodeKind::Category && n != about)
            ++counts.categories;
        else if (depth == 1 && kind == NodeKind::LinkTitle && !inBook)
            ++counts.mainLinks;
        else if (depth == 2 && kind == NodeKind::LinkTitle && !inBook &&
                 n->Parent()->Kind() == NodeKind::LinkTitle)
            ++counts.minorLinks;
        else if (depth == 1 && kind == NodeKind::Person && inBook)
            ++counts.persons;
    });
    return entries;
}

namespace {

class SetOffPageCommand final : public Command {
public:
    SetOffPageCommand(LinkTree& tree, const LinkNode* node, bool offPage)
        : Command(offPage ? "Keep Off Page" : "Show on Page"), tree_(tree), path_(PathOf(node)),
          offPage_(offPage) {}
    void Redo() override { Set(offPage_); }
    void Undo() override {
        // Undo writes the opposite of offPage_, not a remembered state, so the command has to be
        // made for a node whose mark differs from offPage.
        if (LinkNode* n = Set(!offPage_))
            tree_.SetSelected(n);
    }
    void SelectChanged() override {
        if (LinkNode* n = NodeAtPath(tree_, path_))
            tree_.SetSelected(n);
    }

private:
    LinkNode* Set(bool offPage) {
        // Looked up by path on each run, so the command holds no node pointer between runs.
        LinkNode* n = NodeAtPath(tree_, path_);
        if (n)
            tree_.SetOffPage(n, offPage);
        return n;
    }

    LinkTree& tree_;
    NodePath path_;
    bool offPage_;
};

} // namespace

CommandPtr OffPageCommand(LinkTree& tree, const LinkNode* node, bool offPage) {
    return std::make_unique<SetOffPageCommand>(tree, node, offPage);
}

} // namespace quillory
