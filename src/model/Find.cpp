#include "model/Find.h"

#include "model/TextRules.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>

namespace quillory {

namespace {

// A byte outside any well-formed UTF-8 character becomes an unpaired low surrogate of its own,
// which no character folds to and folding leaves as it is.
constexpr char16_t StrayByte(unsigned char byte) {
    return static_cast<char16_t>(0xDC00 | byte);
}

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Where an ASCII needle is sought in a text's bytes as they are: a to z and A to Z alike.
enum class RawSearch { Found, NotFoundAscii, NotFoundOther };

// Whether needle (folded) stands in text at pos, a to z and A to Z alike.
bool AsciiAt(std::string_view text, std::size_t pos, std::string_view needle) {
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (AsciiLower(text[pos + k]) != needle[k])
            return false;
    return true;
}

// One pass that also tells whether the text is ASCII throughout: when it is not, the needle may
// still be found once the text is folded (the Kelvin sign folds to k). Eight bytes at a time: a
// word marks the bytes that may start the needle (setting 0x20 makes A to Z small, and whatever
// else it changes is weeded out by the check of each start marked).
RawSearch AsciiSearch(std::string_view text, std::string_view needle) {
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    constexpr std::uint64_t Highs = 0x8080808080808080ull;
    const auto first = static_cast<unsigned char>(needle.front());
    const std::uint64_t small = first >= 'a' && first <= 'z' ? Ones * 0x20 : 0;
    const std::uint64_t pattern = Ones * first;
    const std::size_t size = text.size();
    const std::size_t starts = size >= needle.size() ? size - needle.size() + 1 : 0;
    std::uint64_t bits = 0;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            bits |= word;
            const std::uint64_t x = (word | small) ^ pattern;
            // A high bit for each byte of x that is zero (and maybe for some after one).
            for (std::uint64_t zero = (x - Ones) & ~x & Highs; zero; zero &= zero - 1) {
                const std::size_t pos = i + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
                if (pos < starts && AsciiAt(text, pos, needle))
                    return RawSearch::Found;
            }
        }
    }
    for (; i < size; ++i) {
        bits |= static_cast<unsigned char>(text[i]);
        if (i < starts && AsciiAt(text, i, needle))
            return RawSearch::Found;
    }
    return bits & Highs ? RawSearch::NotFoundOther : RawSearch::NotFoundAscii;
}

// The simple case folding of every character of the Basic Multilingual Plane, taken once from
// ICU's own tables, with 0 for the few whose full folding differs (ß folds to "ss") or leaves the
// plane: one look-up a character instead of a call.
class SimpleFoldings {
public:
    SimpleFoldings() : folded_(0x10000, 0) {
        for (UChar32 c = 0x80; c < 0x10000; ++c) {
            if (U_IS_SURROGATE(c))
                continue;
            const UChar source = static_cast<UChar>(c);
            UChar full[8];
            UErrorCode error = U_ZERO_ERROR;
            const std::int32_t length =
                u_strFoldCase(full, 8, &source, 1, U_FOLD_CASE_DEFAULT, &error);
            const UChar32 simple = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            if (U_SUCCESS(error) && length == 1 && U_IS_BMP(simple) &&
                full[0] == static_cast<UChar>(simple))
                folded_[static_cast<std::size_t>(c)] = static_cast<char16_t>(simple);
        }
    }
    // The folding of c, or 0 when it takes ICU's whole-text folding.
    char16_t Of(UChar32 c) const { return folded_[static_cast<std::size_t>(c)]; }

private:
    std::vector<char16_t> folded_;
};

const SimpleFoldings& Simple() {
    static const SimpleFoldings simple;
    return simple;
}

// The characters beyond ASCII whose full case folding holds an ASCII character: ß folds to "ss",
// the Kelvin sign to "k", ﬁ to "fi", İ to "i" and a dot above. Only through one of them can an
// ASCII needle stand in a folded text other than where it stands in the text's own bytes, since
// every other character folds to characters beyond ASCII. Found once from ICU's own tables.
class AsciiFolders {
public:
    AsciiFolders() {
        // Every character of the Basic Multilingual Plane is folded (ǰ folds to j and a caron,
        // though it is no different once decomposed); beyond it, only those with a case.
        for (UChar32 c = 0x80; c <= 0xFFFF; ++c)
            if (!U_IS_SURROGATE(c))
                Consider(c);
        UErrorCode error = U_ZERO_ERROR;
        USet* cased = uset_openPattern(u"[[:CWCM:][:CWCF:]]", -1, &error);
        if (U_FAILURE(error)) {
            for (UChar32 c = 0x10000; c <= 0x10FFFF; ++c)
                Consider(c);
            return;
        }
        for (std::int32_t k = 0; k < uset_getItemCount(cased); ++k) {
            UChar32 first = 0, last = -1;
            UErrorCode itemError = U_ZERO_ERROR;
            if (uset_getItem(cased, k, &first, &last, nullptr, 0, &itemError) == 0)
                for (UChar32 c = std::max<UChar32>(first, 0x10000); c <= last; ++c)
                    Consider(c);
        }
        uset_close(cased);
    }

    // Whether text holds one of them. Most bytes are weeded out by whether they lead one.
    bool AnyIn(std::string_view text) const {
        const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length =
            static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
        for (std::int32_t i = 0; i < length; ++i) {
            if (!leads_[s[i]])
                continue;
            std::int32_t next = i;
            UChar32 c;
            U8_NEXT(s, next, length, c);
            if (std::find(characters_.begin(), characters_.end(), c) != characters_.end())
                return true;
        }
        return false;
    }

private:
    void Consider(UChar32 c) {
        UChar source[2];
        std::int32_t units = 0;
        U16_APPEND_UNSAFE(source, units, c);
        UChar full[8];
        UErrorCode error = U_ZERO_ERROR;
        const std::int32_t length =
            u_strFoldCase(full, 8, source, units, U_FOLD_CASE_DEFAULT, &error);
        if (U_SUCCESS(error) &&
            std::none_of(full, full + length, [](UChar unit) { return unit < 0x80; }))
            return;
        characters_.push_back(c);
        std::uint8_t bytes[4];
        std::int32_t used = 0;
        U8_APPEND_UNSAFE(bytes, used, c);
        leads_[bytes[0]] = true;
    }

    std::vector<UChar32> characters_;
    bool leads_[256] = {};
};

const AsciiFolders& FoldingToAscii() {
    static const AsciiFolders folders;
    return folders;
}

// Decodes text and folds it character by character in one pass into out, which has room for a
// unit per byte, as long as every character's full folding is its simple one: gives the number
// of units, or -1 at the first character that is not so (or that lies beyond the Basic
// Multilingual Plane).
std::ptrdiff_t FoldSimply(std::string_view text, char16_t* out) {
    const SimpleFoldings& simple = Simple();
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::ptrdiff_t used = 0;
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            const std::uint8_t c = s[i++];
            out[used++] = c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + ('a' - 'A')) : c;
            continue;
        }
        // Two bytes make most letters beyond ASCII (Latin, Greek, Cyrillic and more): a lead byte
        // from C2 and a trail byte are always a well-formed character.
        if (s[i] >= 0xC2 && s[i] < 0xE0 && i + 1 < length && (s[i + 1] & 0xC0) == 0x80) {
            const char16_t folded = simple.Of(((s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F));
            if (!folded)
                return -1;
            out[used++] = folded;
            i += 2;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            for (std::int32_t b = start; b < i; ++b)
                out[used++] = StrayByte(s[b]);
        } else if (const char16_t folded = U_IS_BMP(c) ? simple.Of(c) : 0) {
            out[used++] = folded;
        } else {
            return -1;
        }
    }
    return used;
}

// Decodes text into out, which has room for a unit per byte; gives the number of units.
std::size_t Decode(std::string_view text, char16_t* out) {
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
    return used;
}

} // namespace

std::u16string_view CaseFolder::Fold(std::string_view text) {
    // Folding can make a text at most three times as long; texts beyond what ICU's lengths hold
    // are folded in their first part only.
    constexpr std::size_t MaxBytes = INT32_MAX / 4;
    text = text.substr(0, MaxBytes);
    // A UTF-8 text never needs more UTF-16 units than it has bytes. The buffers only grow, so
    // that folding text after text neither allocates nor clears.
    if (folded_.size() < text.size())
        folded_.resize(text.size());
    // Nearly every text folds character by character; the few that hold a character folding to
    // more than one are folded as a whole by ICU.
    if (const std::ptrdiff_t used = FoldSimply(text, folded_.data()); used >= 0)
        return {folded_.data(), static_cast<std::size_t>(used)};
    if (decoded_.size() < text.size())
        decoded_.resize(text.size());
    const std::size_t decoded = Decode(text, decoded_.data());
    const std::size_t capacity = decoded * 3 + 1;
    if (folded_.size() < capacity)
        folded_.resize(capacity);
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t length =
        u_strFoldCase(folded_.data(), static_cast<std::int32_t>(folded_.size()), decoded_.data(),
                      static_cast<std::int32_t>(decoded), U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        return {decoded_.data(), decoded}; // cannot happen with room for the longest folding
    return {folded_.data(), static_cast<std::size_t>(length)};
}

TextMatcher::TextMatcher(std::string_view needle) {
    needle_ = folder_.Fold(needle);
    needleIsAscii_ =
        std::all_of(needle_.begin(), needle_.end(), [](char16_t c) { return c < 0x80; });
    if (needleIsAscii_) {
        for (const char16_t c : needle_)
            asciiNeedle_.push_back(static_cast<char>(c));
        return;
    }
    // A bit for each of the needle's first 63 distinct units.
    std::vector<char16_t> units;
    for (const char16_t unit : needle_)
        if (units.size() < 63 && std::find(units.begin(), units.end(), unit) == units.end())
            units.push_back(unit);
    const auto bitOf = [&](char16_t unit) -> std::uint64_t {
        const auto at = std::find(units.begin(), units.end(), unit);
        return at == units.end() ? 0 : std::uint64_t{1} << (at - units.begin());
    };
    for (std::size_t k = 0; k < units.size(); ++k)
        required_ |= std::uint64_t{1} << k;
    // Every character of the Basic Multilingual Plane marks the byte it ends in with the unit it
    // folds to; one that ICU folds as a whole marks the byte it starts with as holding anything.
    const SimpleFoldings& simple = Simple();
    for (UChar32 c = 0; c < 0x10000; ++c) {
        if (U_IS_SURROGATE(c))
            continue;
        std::uint8_t bytes[4];
        std::int32_t used = 0;
        U8_APPEND_UNSAFE(bytes, used, c);
        const char16_t folded =
            c < 0x80 ? static_cast<char16_t>(AsciiLower(static_cast<char>(c))) : simple.Of(c);
        if (folded == 0)
            byteUnits_[bytes[0]] |= AnyUnit;
        else
            byteUnits_[bytes[used - 1]] |= bitOf(folded);
    }
    // Characters beyond the plane are folded as a whole; a byte that is no part of a character
    // stands for itself.
    for (unsigned lead = 0xF0; lead <= 0xF4; ++lead)
        byteUnits_[lead] |= AnyUnit;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        byteUnits_[byte] |= bitOf(StrayByte(static_cast<unsigned char>(byte)));
}

bool TextMatcher::Matches(std::string_view text) {
    if (needle_.empty())
        return false;
    // Folding keeps each ASCII character one character, a to z made small: an ASCII needle found
    // among the bytes as they are is found in the folded text. ASCII folds to ASCII, so an ASCII
    // text cannot hold any other needle.
    if (needleIsAscii_) {
        const RawSearch raw = AsciiSearch(text, asciiNeedle_);
        if (raw != RawSearch::NotFoundOther)
            return raw == RawSearch::Found;
        if (!FoldingToAscii().AnyIn(text))
            return false;
    } else {
        // Before folding, whether the text's bytes can make every unit of the needle.
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        std::uint64_t units = 0, units1 = 0, units2 = 0, units3 = 0;
        std::size_t i = 0;
        for (; i + 4 <= size; i += 4) { // four at a time, each on its own
            units |= byteUnits_[bytes[i]];
            units1 |= byteUnits_[bytes[i + 1]];
            units2 |= byteUnits_[bytes[i + 2]];
            units3 |= byteUnits_[bytes[i + 3]];
        }
        for (; i < size; ++i)
            units |= byteUnits_[bytes[i]];
        units |= units1 | units2 | units3;
        if ((units & required_) != required_ && !(units & AnyUnit))
            return false;
    }
    return folder_.Fold(text).find(needle_) != std::u16string_view::npos;
}

bool TextMatcher::Matches(const LinkNode* node) {
    const NodeKind kind = node->Kind();
    if ((kind == NodeKind::LinkDescription || kind == NodeKind::PersonDescription) &&
        node->Text() == NoDescText)
        return false;
    return Matches(node->Text());
}

namespace {

// Finds as FindNodes does among the top-level nodes first to last - 1 and their subtrees,
// appending to matches and shown.
void FindAmongTopLevel(const LinkTree& tree, TextMatcher& matcher, int first, int last,
                       std::vector<LinkNode*>& matches, std::vector<ShownNode>* shown,
                       const LinkNode* alsoShown) {
    // The path from the top to the node at hand, and how much of it has been shown already.
    std::vector<LinkNode*> path;
    std::size_t shownDepth = 0;
    const auto visit = [&](const LinkNode* visited, int depth) {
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
    };
    for (int top = first; top < last; ++top)
        tree.ForEachInPreOrder(visit, tree.TopLevel(top));
}

// Below this many nodes a part of a search is not worth a thread of its own.
constexpr int NodesPerPart = 100'000;
constexpr unsigned MaxParts = 8;

// What a part of a search found.
struct FoundInPart {
    std::vector<LinkNode*> matches;
    std::vector<ShownNode> shown;
    std::exception_ptr failure;
};

} // namespace

void FindNodes(const LinkTree& tree, TextMatcher& matcher, std::vector<LinkNode*>& matches,
               std::vector<ShownNode>* shown, const LinkNode* alsoShown) {
    matches.clear();
    if (shown)
        shown->clear();
    if (matcher.Empty() && (!shown || !alsoShown))
        return;
    // A large tree is searched in parts side by side, each a run of top-level nodes of about as
    // many nodes as the others; since each top-level node shows with its own ancestors only,
    // the parts' findings laid end to end are those of the whole tree.
    const unsigned parts = std::min({std::max(std::thread::hardware_concurrency(), 1u), MaxParts,
                                     static_cast<unsigned>(tree.NodeCount() / NodesPerPart),
                                     static_cast<unsigned>(tree.TopLevelCount())});
    if (parts <= 1) {
        FindAmongTopLevel(tree, matcher, 0, tree.TopLevelCount(), matches, shown, alsoShown);
        return;
    }
    // Each part after the first starts at the top-level node holding its share's first node.
    std::vector<int> firsts = {0}; // the first top-level node of each part, and the end
    for (unsigned part = 1; part < parts; ++part) {
        const LinkNode* top =
            tree.NodeAt(static_cast<int>(static_cast<long long>(tree.NodeCount()) * part / parts));
        while (top->Parent())
            top = top->Parent();
        if (top->Row() > firsts.back())
            firsts.push_back(top->Row());
    }
    firsts.push_back(tree.TopLevelCount());
    const std::size_t others = firsts.size() - 2;
    std::vector<FoundInPart> found(others);
    std::vector<TextMatcher> matchers(others, matcher);
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 0; part < others; ++part)
            threads.emplace_back([&, part] {
                try {
                    FindAmongTopLevel(tree, matchers[part], firsts[part + 1], firsts[part + 2],
                                      found[part].matches, shown ? &found[part].shown : nullptr,
                                      alsoShown);
                } catch (...) {
                    found[part].failure = std::current_exception();
                }
            });
        FindAmongTopLevel(tree, matcher, firsts[0], firsts[1], matches, shown, alsoShown);
    }
    for (FoundInPart& part : found) {
        if (part.failure)
            std::rethrow_exception(part.failure);
        matches.insert(matches.end(), part.matches.begin(), part.matches.end());
        if (shown)
            shown->insert(shown->end(), part.shown.begin(), part.shown.end());
    }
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
    address = TrimView(address);
    AddressKey key;
    for (const std::string_view scheme : {std::string_view("http:"), std::string_view("https:")}) {
        if (StartsWithNoCase(address, scheme)) {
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
