#pragma once

// The step of LinkTree::Builder that comes once a node, at hand for the compiler where the tree
// file's loader calls it (format/TreeLoader.h): a load makes a million nodes.

#include "model/LinkTree.h"

#include <new>

namespace quillory {

// Until Finish, the list field of each node counts its children so far; a node's row is that
// count when it comes. The nodes lie one after another from first_, in units taken a batch at a
// time.
inline LinkNode* LinkTree::Builder::Append(LinkNode* parent, std::string_view adoptedText) {
    if (end_ == stop_)
        TakeBatch();
    const std::uint32_t index = end_;
    end_ += detail::NodeUnits;
    std::byte* at = tree_.arena_.At(index);
    // The memory a few nodes on is fresh: asked for ahead of the writes to it.
    __builtin_prefetch(at + 512, 1);
    auto* node = new (at) LinkNode(NodeKind::Category);
    node->text_ = adoptedText.empty() ? "" : adoptedText.data();
    node->size_ = static_cast<std::uint32_t>(adoptedText.size());
    node->expanded_ = expanded_;
    if (parent) {
        node->parent_ = detail::OffsetOf(node, parent);
        node->row_ = parent->list_++;
    } else {
        node->row_ = topCount_++;
    }
    ++tree_.count_;
    return node;
}

} // namespace quillory
