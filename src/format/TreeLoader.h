#pragma once

#include "model/LinkTree.h"
#include "model/detail/TreeBuilder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// The kinds of the nodes of a load by their number in pre-order, gathered apart from the nodes
// (while they are still being read): half a byte a node for the usual kinds given in order, as
// they mostly are, and short lists for the rest. The first kind given for a number counts; a
// node given none stays a Category.
class LoadKinds {
public:
    // Space for the kinds of numbers up to about `count` without growing.
    void Reserve(std::size_t count) { codes_.reserve(count / 2 + 1); }
    void Set(std::size_t number, std::int32_t code) {
        if (number == count_ && code >= 0 && code < Escape)
            Append(static_cast<std::uint8_t>(code));
        else
            SetOutOfTurn(number, code);
    }

    // Once every kind is set: the kinds of numbers 0, 1, 2 ... in turn, as many at each call as
    // `next` holds.
    void TakeInTurn(std::span<NodeKind> next);

private:
    static constexpr std::uint8_t Escape = 15;
    void SetOutOfTurn(std::size_t number, std::int32_t code);
    void Append(std::uint8_t code) {
        if (count_++ % 2 == 0)
            codes_.push_back(code);
        else
            codes_.back() |= static_cast<std::uint8_t>(code << 4);
    }
    std::uint8_t Code(std::size_t number) const {
        return (codes_[number / 2] >> (number % 2 * 4)) & 15;
    }

    // The codes of numbers 0, 1, 2 ... in turn, two to a byte, the first in the low half;
    // Escape for a code that does not fit below it.
    std::vector<std::uint8_t> codes_;
    std::size_t count_ = 0;
    // Number and code: of each Escape in codes_, in order; of numbers given ahead of turn.
    std::vector<std::pair<std::uint32_t, std::int32_t>> escaped_, ahead_;
    // Where TakeInTurn has got to: the next number, and the next of escaped_ and of ahead_.
    std::size_t taken_ = 0, nextEscaped_ = 0, nextAhead_ = 0;
};

// Builds a whole tree at once from its nodes in pre-order, each given with its level, for
// loads: the tree must be empty, and the nodes' texts lie in a buffer the tree adopted.
class TreeLoader {
public:
    // The nodes to come are all open, or all closed.
    TreeLoader(LinkTree& tree, bool expanded) : builder_(tree, expanded) {}

    // A node at level 0 (the top) up to one deeper than the node before.
    void Add(std::size_t level, std::string_view adoptedText) {
        if (level >= ancestors_.size())
            ancestors_.resize(level + 1);
        ancestors_[level] =
            builder_.Append(level == 0 ? nullptr : ancestors_[level - 1], adoptedText);
    }
    // Completes the tree and gives the nodes their kinds, when given. The tree is complete also
    // when this is not called (an exception part-way), its nodes Categories.
    void Finish(LoadKinds* kinds = nullptr);

private:
    LinkTree::Builder builder_;
    std::vector<LinkNode*> ancestors_; // the last node at each level
};

} // namespace quillory
