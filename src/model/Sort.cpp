/*
 * Puts siblings of one kind in order by their text, as one reorder command. SortedOrder works out
 * a permutation of the rows without touching the tree; Sort drops it when nothing would move and
 * otherwise hands it to apply. The two sorts at the end differ only in the parent, the kind, the
 * first row and the label they pass.
 */
#include "model/Sort.h"

#include "model/Find.h"
#include "model/TreeEdits.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <string>

namespace quillory {

LinkNode* CategoryOfSelection(const LinkTree& tree) {
    LinkNode* node = tree.Selected();
    if (!node)
        return nullptr;
    while (node->Parent())
        node = node->Parent();
    return node->Kind() == NodeKind::Category && node->Row() > 0 ? node : nullptr;
}

std::vector<int> SortedOrder(const LinkTree& tree, const LinkNode* parent, NodeKind kind,
                             int firstRow) {
    const int count = parent ? parent->ChildCount() : tree.TopLevelCount();
    const auto childAt = [&](int row) { return parent ? parent->Child(row) : tree.TopLevel(row); };
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        order[static_cast<std::size_t>(row)] = row;

    // The rows that take part, and their texts folded once each.
    std::vector<int> rows;
    std::vector<std::u16string> keys;
    CaseFolder folder;
    for (int row = std::max(firstRow, 0); row < count; ++row) {
        if (childAt(row)->Kind() != kind)
            continue;
        rows.push_back(row);
        keys.emplace_back(folder.Fold(childAt(row)->Text()));
    }
    // Indexes into rows and keys are sorted, so a key stays paired with its row. With About, "b",
    // "a" and the address book at rows 0 to 3 and firstRow 1, rows is {1, 2}, sorted becomes {1,
    // 0} and order {0, 2, 1, 3}.
    std::vector<std::size_t> sorted(rows.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        // The last argument asks for code point order, so that surrogate pairs sort after the
        // other characters instead of among them.
        return u_strCompare(keys[a].data(), static_cast<std::int32_t>(keys[a].size()),
                            keys[b].data(), static_cast<std::int32_t>(keys[b].size()), true) < 0;
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[static_cast<std::size_t>(rows[i])] = rows[sorted[i]];
    return order;
}

namespace {

bool Sort(LinkTree& tree, const Applier& apply, const char* label, LinkNode* parent, NodeKind kind,
          int firstRow) {
    std::vector<int> order = SortedOrder(tree, parent, kind, firstRow);
    // An ascending permutation is the identity: no row would change, so no command is made.
    if (std::is_sorted(order.begin(), order.end()))
        return false;
    ApplyThrough(apply, ReorderCommand(tree, label, parent, std::move(order)));
    return true;
}

} // namespace

bool SortLinksByTitle(LinkTree& tree, const Applier& apply) {
    LinkNode* category = CategoryOfSelection(tree);
    return category && Sort(tree, apply, "Sort Links by Title", category, NodeKind::LinkTitle, 0);
}

bool SortCategories(LinkTree& tree, const Applier& apply) {
    return Sort(tree, apply, "Sort Categories", nullptr, NodeKind::Category, 1);
}

} // namespace quillory
