#include "model/Find.h"

#include "model/TextRules.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace quillory {

namespace {

// A byte outside any well-formed UTF-8 character becomes an unpaired low surrogate of its own,
// which no character folds to and folding leaves as it is.
constexpr char16_t StrayByte(unsigned char byte) {
    return static_cast<char16_t>(0xDC00 | byte);
}

bool IsAscii(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        bits |= word;
    }
    for (; i < n; ++i)
        bits |= static_cast<unsigned char>(p[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether text holds needle, a to z and A to Z alike; needle is folded already.
bool AsciiContains(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size())
        return false;
    const char first = needle.front();
    const char firstUpper =
        first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
    const std::size_t last = text.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        const char c = text[i];
        if (c != first && c != firstUpper)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && AsciiLower(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// The characters of the Basic Multilingual Plane whose full case folding is not their simple one
// (ß folds to "ss"), found once from ICU's own tables.
class FullFoldings {
public:
    FullFoldings() : bits_(0x10000 / 64, 0) {
        for (UChar32 c = 0; c < 0x10000; ++c) {
            if (U_IS_SURROGATE(c))
                continue;
            const UChar source = static_cast<UChar>(c);
            UChar folded[8];
            UErrorCode error = U_ZERO_ERROR;
            const std::int32_t length =
                u_strFoldCase(folded, 8, &source, 1, U_FOLD_CASE_DEFAULT, &error);
            if (U_FAILURE(error) || length != 1 ||
                folded[0] != static_cast<UChar>(u_foldCase(c, U_FOLD_CASE_DEFAULT)))
                bits_[static_cast<std::size_t>(c) / 64] |= std::uint64_t{1} << (c % 64);
        }
    }
    bool Has(UChar32 c) const { return (bits_[static_cast<std::size_t>(c) / 64] >> (c % 64)) & 1; }

private:
    std::vector<std::uint64_t> bits_;
};

const FullFoldings& Special() {
    static const FullFoldings special;
    return special;
}

// Decodes text and folds it character by character in one pass, as long as every character's
// full folding is its simple one; false, with out unfinished, at the first that is not (or that
// lies beyond the Basic Multilingual Plane).
bool FoldSimply(std::string_view text, std::u16string& out) {
    if (out.size() < text.size())
        out.resize(text.size());
    const FullFoldings& special = Special();
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::size_t used = 0;
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            const std::uint8_t c = s[i++];
            out[used++] = c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + ('a' - 'A')) : c;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            for (std::int32_t b = start; b < i; ++b)
                out[used++] = StrayByte(s[b]);
        } else if (U_IS_BMP(c) && !special.Has(c)) {
            const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            if (!U_IS_BMP(folded))
                return false;
            out[used++] = static_cast<char16_t>(folded);
        } else {
            return false;
        }
    }
    out.resize(used);
    return true;
}

void Decode(std::string_view text, std::u16string& out) {
    // A UTF-8 text never needs more UTF-16 units than it has bytes.
    if (out.size() < text.size())
        out.resize(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::size_t used = 0;
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            out[used++] = s[i++];
            continue;
        }
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            for (std::int32_t b = start; b < i; ++b)
                out[used++] = StrayByte(s[b]);
        } else if (U_IS_BMP(c)) {
            out[used++] = static_cast<char16_t>(c);
        } else {
            out[used++] = U16_LEAD(c);
            out[used++] = U16_TRAIL(c);
        }
    }
    out.resize(used);
}

} // namespace

std::u16string_view CaseFolder::Fold(std::string_view text) {
    // Folding can make a text at most three times as long; texts beyond what ICU's lengths hold
    // are folded in their first part only.
    constexpr std::size_t MaxBytes = INT32_MAX / 4;
    text = text.substr(0, MaxBytes);
    // Nearly every text folds character by character; the few that hold a character folding to
    // more than one are folded as a whole by ICU.
    if (FoldSimply(text, folded_))
        return folded_;
    Decode(text, decoded_);
    const std::size_t capacity = decoded_.size() * 3 + 1;
    if (folded_.size() < capacity)
        folded_.resize(capacity);
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t length =
        u_strFoldCase(folded_.data(), static_cast<std::int32_t>(folded_.size()), decoded_.data(),
                      static_cast<std::int32_t>(decoded_.size()), U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        return decoded_; // cannot happen with room for the longest folding; compare as it is
    return {folded_.data(), static_cast<std::size_t>(length)};
}

TextMatcher::TextMatcher(std::string_view needle) {
    needle_ = folder_.Fold(needle);
    needleIsAscii_ =
        std::all_of(needle_.begin(), needle_.end(), [](char16_t c) { return c < 0x80; });
    if (needleIsAscii_)
        for (const char16_t c : needle_)
            asciiNeedle_.push_back(static_cast<char>(c));
}

bool TextMatcher::Matches(std::string_view text) {
    if (needle_.empty())
        return false;
    // ASCII folds to ASCII: such a text can only hold an ASCII needle, and a to z is all there
    // is to fold.
    if (IsAscii(text))
        return needleIsAscii_ && AsciiContains(text, asciiNeedle_);
    return folder_.Fold(text).find(needle_) != std::u16string_view::npos;
}

bool TextMatcher::Matches(const LinkNode* node) {
    const NodeKind kind = node->Kind();
    if ((kind == NodeKind::LinkDescription || kind == NodeKind::PersonDescription) &&
        node->Text() == NoDescText)
        return false;
    return Matches(node->Text());
}

void FindNodes(const LinkTree& tree, TextMatcher& matcher, std::vector<LinkNode*>& matches,
               std::vector<ShownNode>* shown, const LinkNode* alsoShown) {
    matches.clear();
    if (shown)
        shown->clear();
    if (matcher.Empty() && (!shown || !alsoShown))
        return;
    // The path from the top to the node at hand, and how much of it has been shown already.
    std::vector<LinkNode*> path;
    std::size_t shownDepth = 0;
    tree.ForEachInPreOrder([&](const LinkNode* visited, int depth) {
        auto* node = const_cast<LinkNode*>(visited);
        const bool found = matcher.Matches(node);
        if (found)
            matches.push_back(node);
        if (!shown)
            return;
        const auto d = static_cast<std::size_t>(depth);
        path.resize(d);
        path.push_back(node);
        shownDepth = std::min(shownDepth, d);
        if (found || node == alsoShown) {
            for (; shownDepth <= d; ++shownDepth)
                shown->push_back({path[shownDepth], static_cast<int>(shownDepth)});
        }
    });
}

namespace {

// The first match at or after pre-order position `at`.
std::vector<LinkNode*>::const_iterator FirstFrom(const LinkTree& tree,
                                                 const std::vector<LinkNode*>& matches, int at) {
    return std::lower_bound(matches.begin(), matches.end(), at,
                            [&](const LinkNode* m, int i) { return tree.AbsoluteIndex(m) < i; });
}

} // namespace

int MatchPosition(const LinkTree& tree, const std::vector<LinkNode*>& matches,
                  const LinkNode* node) {
    if (!node || matches.empty())
        return -1;
    const auto found = FirstFrom(tree, matches, tree.AbsoluteIndex(node));
    return found != matches.end() && *found == node ? static_cast<int>(found - matches.begin())
                                                    : -1;
}

int StepMatch(const LinkTree& tree, const std::vector<LinkNode*>& matches, const LinkNode* from,
              bool forward) {
    const int count = static_cast<int>(matches.size());
    if (count == 0)
        return -1;
    if (!from)
        return forward ? 0 : count - 1;
    const int at = tree.AbsoluteIndex(from);
    if (forward) {
        const int next = static_cast<int>(FirstFrom(tree, matches, at + 1) - matches.begin());
        return next < count ? next : 0;
    }
    const int previous = static_cast<int>(FirstFrom(tree, matches, at) - matches.begin()) - 1;
    return previous >= 0 ? previous : count - 1;
}

AddressKey KeyOfAddress(std::string_view address) {
    while (!address.empty() && IsBlank(address.front()))
        address.remove_prefix(1);
    while (!address.empty() && IsBlank(address.back()))
        address.remove_suffix(1);
    AddressKey key;
    for (const std::string_view scheme : {std::string_view("http:"), std::string_view("https:")}) {
        if (address.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), address.begin(),
                       [](char s, char a) { return s == AsciiLower(a); })) {
            key.web = true;
            address.remove_prefix(scheme.size());
            break;
        }
    }
    while (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    key.rest = address;
    return key;
}

std::vector<std::vector<ShownNode>> DuplicateAddresses(const LinkTree& tree) {
    struct Entry {
        AddressKey key;
        ShownNode link;
    };
    std::vector<Entry> entries;
    tree.ForEachInPreOrder([&](const LinkNode* node, int depth) {
        if (node->Kind() != NodeKind::LinkAddress)
            return;
        const AddressKey key = KeyOfAddress(node->Text());
        if (!key.web && key.rest.empty())
            return;
        LinkNode* owner = node->Parent();
        if (owner && owner->Kind() == NodeKind::LinkTitle)
            entries.push_back({key, {owner, depth - 1}});
        else
            entries.push_back({key, {const_cast<LinkNode*>(node), depth}});
    });
    // Entries stand in tree order; a stable sort keeps that order within each address.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].key < entries[b].key; });
    std::vector<std::pair<std::size_t, std::vector<ShownNode>>> groups; // first entry, links
    for (std::size_t i = 0; i < order.size();) {
        std::size_t end = i + 1;
        while (end < order.size() && entries[order[end]].key == entries[order[i]].key)
            ++end;
        if (end - i > 1) {
            std::vector<ShownNode> links;
            for (std::size_t k = i; k < end; ++k)
                links.push_back(entries[order[k]].link);
            groups.emplace_back(order[i], std::move(links));
        }
        i = end;
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<ShownNode>> result;
    result.reserve(groups.size());
    for (auto& group : groups)
        result.push_back(std::move(group.second));
    return result;
}

} // namespace quillory
