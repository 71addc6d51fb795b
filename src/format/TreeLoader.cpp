/*
 * Packs kinds given in order two to a byte, and files the others either as escapes or in a list
 * for numbers still ahead. TakeInTurn merges these by number while the builder finishes the tree,
 * so every Set must come before its first call.
 */
#include "format/TreeLoader.h"

#include <algorithm>

namespace quillory {

void LoadKinds::SetOutOfTurn(std::size_t number, std::int32_t code) {
    if (number < count_)
        return; // given before
    if (number > count_) {
        if (number <= UINT32_MAX)
            ahead_.emplace_back(static_cast<std::uint32_t>(number), code);
        return;
    }
    // Here number equals count_ but the code is outside 0 to 14: a code of 20 leaves 15 in the
    // half byte and the 20 itself in escaped_.
    Append(Escape);
    escaped_.emplace_back(static_cast<std::uint32_t>(number), code);
}

void LoadKinds::TakeInTurn(std::span<NodeKind> next) {
    // A kind given ahead of turn came before the one given in turn, and of several given for
    // one number, the first counts.
    if (taken_ == 0)
        std::stable_sort(ahead_.begin(), ahead_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    for (NodeKind& kind : next) {
        const std::size_t number = taken_++;
        std::int32_t code = KindCode(NodeKind::Category);
        if (number < count_) {
            // An Escape uses up its entry even when a kind given ahead replaces it below, which
            // keeps later escapes paired with their own codes.
            const std::uint8_t inTurn = Code(number);
            code = inTurn == Escape ? escaped_[nextEscaped_++].second : std::int32_t{inTurn};
        }
        if (nextAhead_ < ahead_.size() && ahead_[nextAhead_].first == number) {
            code = ahead_[nextAhead_].second;
            // Passes the duplicates too: one left behind would never equal a later number, and the
            // rest of the list would be stuck behind it.
            while (nextAhead_ < ahead_.size() && ahead_[nextAhead_].first == number)
                ++nextAhead_;
        }
        kind = static_cast<NodeKind>(code);
    }
}

void TreeLoader::Finish(LoadKinds* kinds) {
    ancestors_ = {};
    if (kinds)
        builder_.Finish([kinds](std::span<NodeKind> next) { kinds->TakeInTurn(next); });
    else
        builder_.Finish();
}

} // namespace quillory
