#include "model/Find.h"

#include "model/TextRules.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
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

// Unicode's composed form, NFC, as ICU gives it; its data is built into ICU's common library.
const UNormalizer2* Composed() {
    static const UNormalizer2* const nfc = [] {
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2* instance = unorm2_getNFCInstance(&error);
        return U_SUCCESS(error) ? instance : nullptr;
    }();
    return nfc;
}

// The units of text in NFC into out (resized to fit), or false when text is in NFC already (out
// left as it is). A unit that is an unpaired surrogate, a byte standing for itself, stays as it is.
bool Compose(std::u16string_view text, std::u16string& out) {
    const UNormalizer2* nfc = Composed();
    if (!nfc || text.empty())
        return false;
    const auto length = static_cast<std::int32_t>(text.size());
    UErrorCode error = U_ZERO_ERROR;
    if (unorm2_spanQuickCheckYes(nfc, text.data(), length, &error) == length || U_FAILURE(error))
        return false;
    // NFC makes a text at most three times as long.
    for (std::size_t room = text.size() * 3 + 1;;) {
        if (out.size() < room)
            out.resize(room);
        error = U_ZERO_ERROR;
        const std::int32_t used = unorm2_normalize(nfc, text.data(), length, out.data(),
                                                   static_cast<std::int32_t>(out.size()), &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            room = static_cast<std::size_t>(used) + 1;
            continue;
        }
        if (U_FAILURE(error))
            return false;
        out.resize(static_cast<std::size_t>(used));
        return true;
    }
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
// else it changes is weeded out by the check of each start marked). Found gives where, in at.
RawSearch AsciiSearch(std::string_view text, std::string_view needle, std::size_t& at) {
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
                if (pos < starts && AsciiAt(text, pos, needle)) {
                    at = pos;
                    return RawSearch::Found;
                }
            }
        }
    }
    for (; i < size; ++i) {
        bits |= static_cast<unsigned char>(text[i]);
        if (i < starts && AsciiAt(text, i, needle)) {
            at = i;
            return RawSearch::Found;
        }
    }
    return bits & Highs ? RawSearch::NotFoundOther : RawSearch::NotFoundAscii;
}

// For every character of the Basic Multilingual Plane, taken once from ICU's own tables: its
// simple case folding, 0 for the few whose full folding differs (ß folds to "ss") or leaves the
// plane; its canonical combining class, which tells marks out of their order; and what NFC does
// with it: whether NFC keeps it where it stands (its quick check says yes), whether NFC never
// joins it to what comes before, whether it has a canonical decomposition, and whether NFC
// never keeps it (the Angstrom sign). One look-up a character instead of calls.
class SimpleFoldings {
public:
    static constexpr std::uint8_t Kept = 1;           // NFC keeps it where it stands
    static constexpr std::uint8_t BoundaryBefore = 2; // NFC never joins it to what precedes
    static constexpr std::uint8_t Decomposes = 4;     // it has a canonical decomposition
    static constexpr std::uint8_t NeverComposed = 8;  // NFC never keeps it

    struct Entry {
        char16_t folded;
        std::uint8_t combining;
        std::uint8_t traits;
    };

    SimpleFoldings() : entries_(0x10000, Entry{0, 0, 0}) {
        UErrorCode nfcError = U_ZERO_ERROR;
        const UNormalizer2* nfc = unorm2_getNFCInstance(&nfcError);
        for (UChar32 c = 0; c < 0x10000; ++c) {
            if (U_IS_SURROGATE(c))
                continue;
            Entry& entry = entries_[static_cast<std::size_t>(c)];
            entry.combining = static_cast<std::uint8_t>(u_getCombiningClass(c));
            const auto check = u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK);
            UChar mapping[8];
            UErrorCode error = U_ZERO_ERROR;
            entry.traits = static_cast<std::uint8_t>(
                (check == UNORM_YES ? Kept : 0) | (check == UNORM_NO ? NeverComposed : 0) |
                (nfc && unorm2_hasBoundaryBefore(nfc, c) ? BoundaryBefore : 0) |
                (nfc && unorm2_getDecomposition(nfc, c, mapping, 8, &error) >= 0 ? Decomposes : 0));
            if (!nfc)
                entry.traits &= static_cast<std::uint8_t>(~Kept); // nothing is known to be NFC
            const UChar source = static_cast<UChar>(c);
            UChar full[8];
            error = U_ZERO_ERROR;
            const std::int32_t length =
                u_strFoldCase(full, 8, &source, 1, U_FOLD_CASE_DEFAULT, &error);
            const UChar32 simple = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            if (U_SUCCESS(error) && length == 1 && U_IS_BMP(simple) &&
                full[0] == static_cast<UChar>(simple))
                entry.folded = static_cast<char16_t>(simple);
        }
    }
    const Entry& Of(UChar32 c) const { return entries_[static_cast<std::size_t>(c)]; }
    // The folding of c when NFC keeps c where it stands and it folds simply; 0 otherwise.
    char16_t KeptFolding(UChar32 c) const {
        const Entry& entry = Of(c);
        return entry.traits & Kept ? entry.folded : 0;
    }

private:
    std::vector<Entry> entries_;
};

const SimpleFoldings& Simple() {
    static const SimpleFoldings simple;
    return simple;
}

// The characters beyond ASCII whose full case folding, or whose NFC and its folding, holds an
// ASCII character: ß folds to "ss", the Kelvin sign to "k", ﬁ to "fi", İ to "i" and a dot
// above, and the Greek question mark is ";" in NFC. Only through one of them can an ASCII needle
// stand in a text composed and folded other than where it stands in the text's own bytes (or
// where NFC joins it to a mark after it), since every other character composes and folds to
// characters beyond ASCII. Found once from ICU's own tables.
class AsciiFolders {
public:
    AsciiFolders() {
        // Every character of the Basic Multilingual Plane is folded (ǰ folds to j and a caron,
        // though it is no different once decomposed); beyond it, only those with a case or
        // that NFC may change.
        for (UChar32 c = 0x80; c <= 0xFFFF; ++c)
            if (!U_IS_SURROGATE(c))
                Consider(c);
        UErrorCode error = U_ZERO_ERROR;
        USet* cased = uset_openPattern(u"[[:CWCM:][:CWCF:][:NFC_QC=N:][:NFC_QC=M:]]", -1, &error);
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
        const auto holdsAscii = [](const UChar* text, std::int32_t length) {
            UChar full[32];
            UErrorCode error = U_ZERO_ERROR;
            const std::int32_t folded =
                u_strFoldCase(full, 32, text, length, U_FOLD_CASE_DEFAULT, &error);
            return U_FAILURE(error) ||
                   std::any_of(full, full + folded, [](UChar unit) { return unit < 0x80; });
        };
        bool ascii = holdsAscii(source, units);
        if (const UNormalizer2* nfc = Composed(); nfc && !ascii) {
            UChar composed[16];
            UErrorCode error = U_ZERO_ERROR;
            const std::int32_t length = unorm2_normalize(nfc, source, units, composed, 16, &error);
            ascii = U_FAILURE(error) || holdsAscii(composed, length);
        }
        if (!ascii)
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

// Decodes text, composes it into NFC and folds it, character by character in one pass, into
// out, which has room for a unit per byte, as long as every character folds simply and NFC
// needs no decomposition: a text in NFC, or one whose marks come in canonical order each after a
// character without a canonical decomposition (an e with a combining acute accent, the jamo of a
// Hangul syllable), composed by Unicode's canonical composition alone. Gives the number of
// units, or -1 at the first character where that is not so (or that lies beyond the Basic
// Multilingual Plane), for ICU to do it all.
std::ptrdiff_t FoldSimply(std::string_view text, char16_t* out) {
    const SimpleFoldings& simple = Simple();
    const UNormalizer2* nfc = Composed();
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::ptrdiff_t used = 0;
    // The last character that others may join (its place in out, -1 for none), as it is.
    std::ptrdiff_t starter = -1;
    UChar32 starterCharacter = 0;
    // Whether a character since the last one that NFC joins to nothing before decomposes.
    bool decomposes = false;
    int lastClass = 0; // of the last character after the starter not joined to it
    int order = 0;     // of the character before, to tell marks out of order
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) { // a run of ASCII, the last of it the starter
            do {
                const std::uint8_t c = s[i++];
                out[used++] = c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + ('a' - 'A')) : c;
            } while (i < length && s[i] < 0x80);
            starter = used - 1;
            starterCharacter = s[i - 1];
            decomposes = false;
            lastClass = order = 0;
            continue;
        }
        UChar32 c;
        // Two bytes make most letters beyond ASCII (Latin, Greek, Cyrillic and more): a lead byte
        // from C2 and a trail byte are always a well-formed character.
        if (s[i] >= 0xC2 && s[i] < 0xE0 && i + 1 < length && (s[i + 1] & 0xC0) == 0x80) {
            c = ((s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else {
            const std::int32_t start = i;
            U8_NEXT(s, i, length, c);
            if (c < 0) { // bytes standing for themselves, which nothing joins
                for (std::int32_t b = start; b < i; ++b)
                    out[used++] = StrayByte(s[b]);
                starter = -1;
                decomposes = false;
                lastClass = order = 0;
                continue;
            }
            if (!U_IS_BMP(c))
                return -1;
        }
        const SimpleFoldings::Entry& entry = simple.Of(c);
        if (!entry.folded || (entry.traits & SimpleFoldings::NeverComposed) ||
            (entry.combining != 0 && entry.combining < order))
            return -1;
        order = entry.combining;
        if (entry.traits & SimpleFoldings::BoundaryBefore) {
            starter = used;
            starterCharacter = c;
            out[used++] = entry.folded;
            decomposes = entry.traits & SimpleFoldings::Decomposes;
            lastClass = entry.combining == 0 ? 0 : 256;
            continue;
        }
        decomposes = decomposes || (entry.traits & SimpleFoldings::Decomposes);
        if (!(entry.traits & SimpleFoldings::Kept)) {
            // It may join the starter, as Unicode's canonical composition says, unless a mark
            // between of as high a class blocks it.
            if (decomposes || !nfc)
                return -1;
            const UChar32 composite =
                starter >= 0 ? unorm2_composePair(nfc, starterCharacter, c) : U_SENTINEL;
            if (composite >= 0 && (lastClass < entry.combining || lastClass == 0)) {
                const char16_t folded = U_IS_BMP(composite) ? simple.Of(composite).folded : 0;
                if (!folded)
                    return -1;
                out[starter] = folded;
                starterCharacter = composite;
                continue;
            }
        }
        if (entry.combining == 0) {
            starter = used;
            starterCharacter = c;
            lastClass = 0;
        } else {
            lastClass = entry.combining;
        }
        out[used++] = entry.folded;
    }
    return used;
}

// Whether the character that starts at byte `at` of text (or the text's end) keeps an ASCII
// character before it as it is in NFC: the end, an ASCII character, a byte standing for itself,
// or a character that NFC leaves alone and that joins nothing before it nor lets a mark after
// it reach back. Otherwise (a combining mark, say) the text must be composed to tell.
bool KeepsWhatPrecedes(std::string_view text, std::size_t at) {
    if (at >= text.size() || static_cast<unsigned char>(text[at]) < 0x80)
        return true;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    auto i = static_cast<std::int32_t>(at);
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0)
        return true;
    const SimpleFoldings::Entry& entry = Simple().Of(c);
    return U_IS_BMP(c) && entry.folded != 0 && entry.combining == 0 &&
           (entry.traits & SimpleFoldings::Kept) && (entry.traits & SimpleFoldings::BoundaryBefore);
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
    // Composing and folding can each make a text at most three times as long; texts beyond what
    // ICU's lengths hold are folded in their first part only.
    constexpr std::size_t MaxBytes = INT32_MAX / 16;
    text = text.substr(0, MaxBytes);
    // A UTF-8 text never needs more UTF-16 units than it has bytes. The buffers only grow, so
    // that folding text after text neither allocates nor clears.
    if (folded_.size() < text.size())
        folded_.resize(text.size());
    // Nearly every text is in NFC, or composed pair by pair, and folds character by character;
    // the few that hold a character folding to more than one, or that need more to be composed,
    // are composed and folded as a whole by ICU.
    if (const std::ptrdiff_t used = FoldSimply(text, folded_.data()); used >= 0)
        return {folded_.data(), static_cast<std::size_t>(used)};
    if (decoded_.size() < text.size())
        decoded_.resize(text.size());
    std::u16string_view source(decoded_.data(), Decode(text, decoded_.data()));
    if (Compose(source, composed_))
        source = composed_;
    const std::size_t capacity = source.size() * 3 + 1;
    if (folded_.size() < capacity)
        folded_.resize(capacity);
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t length =
        u_strFoldCase(folded_.data(), static_cast<std::int32_t>(folded_.size()), source.data(),
                      static_cast<std::int32_t>(source.size()), U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        return source; // cannot happen with room for the longest folding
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
        const char16_t folded = c < 0x80 ? static_cast<char16_t>(AsciiLower(static_cast<char>(c)))
                                         : simple.KeptFolding(c);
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
    // Folding keeps each ASCII character one character, a to z made small, and NFC keeps each but
    // one it joins to a mark after it: an ASCII needle found among the bytes as they are, where
    // the character after it keeps it so, is found in the composed and folded text (elsewhere the
    // text is composed to tell). An ASCII text is in NFC and folds to ASCII, so it cannot hold any
    // other needle.
    if (needleIsAscii_) {
        std::size_t at = 0;
        const RawSearch raw = AsciiSearch(text, asciiNeedle_, at);
        if (raw == RawSearch::NotFoundAscii)
            return false;
        if (raw == RawSearch::Found) {
            if (KeepsWhatPrecedes(text, at + asciiNeedle_.size()))
                return true;
        } else if (!FoldingToAscii().AnyIn(text)) {
            return false;
        }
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

std::string ComposedText(std::string_view text) {
    // Every character below U+0300, the first combining mark, is in NFC and joins nothing before
    // it: a text of their bytes only is as it is.
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xCC; }))
        return std::string(text);
    std::u16string decoded(text.size(), u'\0');
    decoded.resize(Decode(text, decoded.data()));
    std::u16string composed;
    if (!Compose(decoded, composed))
        return std::string(text);
    std::string out;
    out.reserve(composed.size() * 3);
    const auto length = static_cast<std::int32_t>(composed.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(composed.data(), i, length, c);
        if (U_IS_TRAIL(c)) { // unpaired: a byte that stood for itself
            out += static_cast<char>(c & 0xFF);
            continue;
        }
        char bytes[4];
        std::int32_t used = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(bytes), used, c);
        out.append(bytes, static_cast<std::size_t>(used));
    }
    return out;
}

AddressKey KeyOfAddress(std::string_view text) {
    const std::string composed = ComposedText(text);
    std::string_view address = TrimView(composed);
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

// ---- the groups listed ----

int DuplicateIndex::GroupList::New(Group* group) {
    // A small fixed generator: a treap needs priorities that look random, not secret ones.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    Node node{group, seed_};
    node.rows = static_cast<int>(group->addresses.size()) + 1;
    if (!free_.empty()) {
        const int at = free_.back();
        free_.pop_back();
        At_(at) = node;
        return at;
    }
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
}

void DuplicateIndex::GroupList::Update(int node) {
    Node& n = At_(node);
    ++steps_;
    n.size = 1 + Size(n.left) + Size(n.right);
    n.rows = static_cast<int>(n.group->addresses.size()) + 1 + (n.left < 0 ? 0 : At_(n.left).rows) +
             (n.right < 0 ? 0 : At_(n.right).rows);
}

std::pair<int, int> DuplicateIndex::GroupList::Split(int node, int count) {
    if (node < 0)
        return {-1, -1};
    ++steps_;
    Node& n = At_(node);
    if (Size(n.left) >= count) {
        const auto [left, right] = Split(n.left, count);
        At_(node).left = right;
        Update(node);
        return {left, node};
    }
    const auto [left, right] = Split(n.right, count - Size(n.left) - 1);
    At_(node).right = left;
    Update(node);
    return {node, right};
}

int DuplicateIndex::GroupList::Merge(int left, int right) {
    if (left < 0 || right < 0)
        return left < 0 ? right : left;
    ++steps_;
    if (At_(left).priority > At_(right).priority) {
        const int merged = Merge(At_(left).right, right);
        At_(left).right = merged;
        Update(left);
        return left;
    }
    const int merged = Merge(left, At_(right).left);
    At_(right).left = merged;
    Update(right);
    return right;
}

DuplicateIndex::Group* DuplicateIndex::GroupList::At(int place) const {
    for (int node = root_;;) {
        ++steps_;
        const Node& n = At_(node);
        const int left = Size(n.left);
        if (place < left) {
            node = n.left;
        } else if (place == left) {
            return n.group;
        } else {
            place -= left + 1;
            node = n.right;
        }
    }
}

int DuplicateIndex::GroupList::RowsBefore(int place) const {
    int rows = 0;
    for (int node = root_; node >= 0;) {
        ++steps_;
        const Node& n = At_(node);
        const int left = Size(n.left);
        if (place <= left) {
            node = n.left;
        } else {
            rows += (n.left < 0 ? 0 : At_(n.left).rows) +
                    static_cast<int>(n.group->addresses.size()) + 1;
            place -= left + 1;
            node = n.right;
        }
    }
    return rows;
}

std::pair<int, int> DuplicateIndex::GroupList::AtRow(int row) const {
    int place = 0;
    for (int node = root_;;) {
        ++steps_;
        const Node& n = At_(node);
        const int leftRows = n.left < 0 ? 0 : At_(n.left).rows;
        const int own = static_cast<int>(n.group->addresses.size()) + 1;
        if (row < leftRows) {
            node = n.left;
        } else if (row < leftRows + own) {
            return {place + Size(n.left), row - leftRows};
        } else {
            row -= leftRows + own;
            place += Size(n.left) + 1;
            node = n.right;
        }
    }
}

template <class Earlier> int DuplicateIndex::GroupList::FirstNotBefore(Earlier&& before) const {
    int place = 0, found = Count();
    for (int node = root_; node >= 0;) {
        ++steps_;
        const Node& n = At_(node);
        if (before(n.group)) {
            place += Size(n.left) + 1;
            node = n.right;
        } else {
            found = place + Size(n.left);
            node = n.left;
        }
    }
    return found;
}

void DuplicateIndex::GroupList::Insert(int place, Group* group) {
    const auto [left, right] = Split(root_, place);
    root_ = Merge(Merge(left, New(group)), right);
}

void DuplicateIndex::GroupList::Erase(int place) {
    const auto [left, rest] = Split(root_, place);
    const auto [node, right] = Split(rest, 1);
    free_.push_back(node);
    root_ = Merge(left, right);
}

int DuplicateIndex::GroupList::Recount(int node, int place) {
    ++steps_;
    const int left = Size(At_(node).left);
    if (place < left)
        Recount(At_(node).left, place);
    else if (place > left)
        Recount(At_(node).right, place - left - 1);
    Update(node);
    return node;
}

void DuplicateIndex::GroupList::Recount(int place) {
    Recount(root_, place);
}

void DuplicateIndex::GroupList::Assign(const std::vector<Group*>& groups) {
    nodes_.clear();
    free_.clear();
    root_ = -1;
    nodes_.reserve(groups.size());
    // The treap of groups in order, in one pass: each node goes on the right spine, below the
    // last node of a higher priority, taking those of lower priority as its left subtree.
    std::vector<int> spine;
    for (Group* group : groups) {
        const int node = New(group);
        int last = -1;
        while (!spine.empty() && At_(spine.back()).priority < At_(node).priority) {
            last = spine.back();
            spine.pop_back();
        }
        At_(node).left = last;
        if (!spine.empty())
            At_(spine.back()).right = node;
        spine.push_back(node);
    }
    if (spine.empty())
        return;
    root_ = spine.front();
    // The counts, children first: each node's children were made before it or lie to its right.
    std::vector<std::pair<int, bool>> stack = {{root_, false}};
    while (!stack.empty()) {
        auto [node, childrenDone] = stack.back();
        stack.pop_back();
        if (childrenDone) {
            Update(node);
            continue;
        }
        stack.push_back({node, true});
        for (const int child : {At_(node).left, At_(node).right})
            if (child >= 0)
                stack.push_back({child, false});
    }
}

// ---- the index ----

DuplicateIndex::DuplicateIndex(LinkTree& tree, Listener* listener)
    : tree_(tree), listener_(listener), listed_(work_.steps) {
    Build();
    tree_.AddObserver(this);
}

DuplicateIndex::~DuplicateIndex() {
    tree_.RemoveObserver(this);
}

int DuplicateIndex::GroupCount() const {
    return listed_.Count();
}

int DuplicateIndex::LinkCount(int group) const {
    return static_cast<int>(listed_.At(group)->addresses.size());
}

ShownNode DuplicateIndex::LinkAt(int group, int link) const {
    LinkNode* address = listed_.At(group)->addresses[static_cast<std::size_t>(link)];
    LinkNode* owner = address->Parent();
    LinkNode* listed = owner && owner->Kind() == NodeKind::LinkTitle ? owner : address;
    return {listed, LinkTree::Level(listed)};
}

std::vector<std::vector<ShownNode>> DuplicateIndex::Groups() const {
    std::vector<std::vector<ShownNode>> groups(static_cast<std::size_t>(GroupCount()));
    for (int g = 0; g < GroupCount(); ++g)
        for (int l = 0; l < LinkCount(g); ++l)
            groups[static_cast<std::size_t>(g)].push_back(LinkAt(g, l));
    return groups;
}

int DuplicateIndex::RowCount() const {
    return listed_.Rows();
}

int DuplicateIndex::FirstRowOf(int group) const {
    return listed_.RowsBefore(group);
}

std::pair<int, int> DuplicateIndex::GroupAtRow(int row) const {
    return listed_.AtRow(row);
}

std::optional<std::string> DuplicateIndex::KeyOf(const LinkNode* node) {
    if (node->Kind() != NodeKind::LinkAddress)
        return std::nullopt;
    ++work_.keys;
    AddressKey key = KeyOfAddress(node->Text());
    if (!key.web && key.rest.empty())
        return std::nullopt;
    key.rest.insert(key.rest.begin(), key.web ? 'w' : '-');
    return std::move(key.rest);
}

void DuplicateIndex::Build() {
    // Groups are made in the tree order of their first addresses, their addresses added in
    // tree order.
    std::vector<Group*> made;
    tree_.ForEachInPreOrder([&](const LinkNode* node, int) {
        ++work_.nodes;
        std::optional<std::string> key = KeyOf(node);
        if (!key)
            return;
        std::unique_ptr<Group>& group = groups_[*key];
        if (!group) {
            group = std::make_unique<Group>();
            group->key = std::move(*key);
            made.push_back(group.get());
        }
        group->addresses.push_back(const_cast<LinkNode*>(node));
        groupOf_[node] = group.get();
    });
    std::erase_if(made, [](const Group* group) { return group->addresses.size() < 2; });
    listed_.Assign(made);
}

void DuplicateIndex::Drop() {
    listed_.Assign({});
    groupOf_.clear();
    groups_.clear();
}

int DuplicateIndex::PlaceFor(const LinkNode* first) {
    const int at = tree_.AbsoluteIndex(first);
    return listed_.FirstNotBefore([&](const Group* g) {
        ++work_.comparisons;
        return tree_.AbsoluteIndex(g->addresses.front()) < at;
    });
}

int DuplicateIndex::PlaceOf(const Group* group) {
    return PlaceFor(group->addresses.front());
}

int DuplicateIndex::RowOf(const Group* group, const LinkNode* address) {
    const int at = tree_.AbsoluteIndex(address);
    return static_cast<int>(std::lower_bound(group->addresses.begin(), group->addresses.end(), at,
                                             [&](const LinkNode* a, int i) {
                                                 ++work_.comparisons;
                                                 return tree_.AbsoluteIndex(a) < i;
                                             }) -
                            group->addresses.begin());
}

bool DuplicateIndex::Before(const LinkNode* a, const LinkNode* b) {
    ++work_.comparisons;
    return tree_.AbsoluteIndex(a) < tree_.AbsoluteIndex(b);
}

void DuplicateIndex::Reposition(int place) {
    Group* group = listed_.At(place);
    const LinkNode* first = group->addresses.front();
    // Mostly it stays between its neighbours.
    if ((place == 0 || Before(listed_.At(place - 1)->addresses.front(), first)) &&
        (place + 1 == listed_.Count() || Before(first, listed_.At(place + 1)->addresses.front())))
        return;
    // Where it goes among the others: found without it, then told, then made so.
    listed_.Erase(place);
    const int to = PlaceFor(first);
    listed_.Insert(place, group);
    if (listener_)
        listener_->groupAboutToBeMoved(place, to);
    listed_.Erase(place);
    listed_.Insert(to, group);
    if (listener_)
        listener_->groupMoved(place, to);
}

void DuplicateIndex::Add(LinkNode* address, std::optional<std::string> key) {
    if (!key)
        return;
    std::unique_ptr<Group>& slot = groups_[*key];
    if (!slot) {
        slot = std::make_unique<Group>();
        slot->key = std::move(*key);
    }
    Group* group = slot.get();
    groupOf_[address] = group;
    std::vector<LinkNode*>& links = group->addresses;
    if (links.size() < 2) {
        // Not listed yet: listed once it has two links.
        const bool first = links.empty() || Before(address, links.front());
        links.insert(first ? links.begin() : links.end(), address);
        if (links.size() == 2) {
            const int place = PlaceFor(links.front());
            if (listener_)
                listener_->groupAboutToBeInserted(place, 2);
            listed_.Insert(place, group);
            if (listener_)
                listener_->groupInserted(place);
        }
        return;
    }
    const int place = PlaceOf(group);
    const int row = RowOf(group, address);
    if (listener_)
        listener_->linkAboutToBeInserted(place, row);
    links.insert(links.begin() + row, address);
    listed_.Recount(place);
    if (listener_)
        listener_->linkInserted(place, row);
    if (row == 0)
        Reposition(place);
}

void DuplicateIndex::Remove(LinkNode* address) {
    const auto found = groupOf_.find(address);
    if (found == groupOf_.end())
        return;
    Group* group = found->second;
    groupOf_.erase(found);
    std::vector<LinkNode*>& links = group->addresses;
    if (links.size() <= 2) {
        // No longer listed once it has one link left.
        if (links.size() == 2) {
            const int place = PlaceOf(group);
            if (listener_)
                listener_->groupAboutToBeRemoved(place);
            listed_.Erase(place);
            if (listener_)
                listener_->groupRemoved(place);
        }
        links.erase(std::find(links.begin(), links.end(), address));
        if (links.empty())
            groups_.erase(groups_.find(group->key));
        return;
    }
    const int place = PlaceOf(group);
    const int row = RowOf(group, address);
    if (listener_)
        listener_->linkAboutToBeRemoved(place, row);
    links.erase(links.begin() + row);
    listed_.Recount(place);
    if (listener_)
        listener_->linkRemoved(place, row);
    if (row == 0)
        Reposition(place);
}

void DuplicateIndex::Changed(LinkNode* address) {
    const auto found = groupOf_.find(address);
    if (found == groupOf_.end() || found->second->addresses.size() < 2 || !listener_)
        return;
    listener_->linkChanged(PlaceOf(found->second), RowOf(found->second, address));
}

void DuplicateIndex::AddSubtree(LinkNode* node, bool onlyBelow) {
    for (LinkNode* n = onlyBelow ? LinkTree::NextInSubtree(node, node) : node; n;
         n = LinkTree::NextInSubtree(n, node)) {
        ++work_.nodes;
        Add(n, KeyOf(n));
    }
}

void DuplicateIndex::RemoveSubtree(LinkNode* node, bool onlyBelow) {
    for (LinkNode* n = onlyBelow ? LinkTree::NextInSubtree(node, node) : node; n;
         n = LinkTree::NextInSubtree(n, node)) {
        ++work_.nodes;
        Remove(n);
    }
}

void DuplicateIndex::ChangedSubtree(const LinkNode* node) {
    for (LinkNode* n = const_cast<LinkNode*>(node); n; n = LinkTree::NextInSubtree(n, node)) {
        ++work_.nodes;
        Changed(n);
    }
}

void DuplicateIndex::NodeInserted(LinkNode* node) {
    ++work_.nodes;
    Add(node, KeyOf(node));
}

void DuplicateIndex::NodeAboutToBeRemoved(LinkNode* node) {
    RemoveSubtree(node, false);
}

void DuplicateIndex::NodeAboutToBeMoved(LinkNode* node, LinkNode*, int) {
    RemoveSubtree(node, false);
}

void DuplicateIndex::NodeMoved(LinkNode* node) {
    AddSubtree(node, false);
}

// The top level holds the whole tree: its groups are made afresh rather than one by one.
void DuplicateIndex::ChildrenAboutToBeReordered(LinkNode* parent) {
    if (parent)
        RemoveSubtree(parent, true);
    else if (listener_)
        listener_->groupsAboutToBeReset();
}

void DuplicateIndex::ChildrenReordered(LinkNode* parent) {
    if (parent) {
        AddSubtree(parent, true);
        return;
    }
    Drop();
    Build();
    if (listener_)
        listener_->groupsReset();
}

void DuplicateIndex::NodeChanged(LinkNode* node) {
    ++work_.nodes;
    std::optional<std::string> key = KeyOf(node);
    if (const auto found = groupOf_.find(node); found != groupOf_.end()) {
        if (key && *key == found->second->key) {
            Changed(node);
        } else {
            Remove(node);
            Add(node, std::move(key));
        }
    } else {
        Add(node, std::move(key));
    }
    // A top-level node's text shows as the category of every link below it; a link's title as
    // the title of its address, which shows as a link of its own once no title owns it.
    if (!node->Parent()) {
        ChangedSubtree(node);
        return;
    }
    for (int row = 0; row < node->ChildCount(); ++row) {
        ++work_.nodes;
        Changed(node->Child(row));
    }
}

void DuplicateIndex::TreeAboutToBeReset() {
    if (listener_)
        listener_->groupsAboutToBeReset();
    Drop();
    if (listener_)
        listener_->groupsReset();
}

void DuplicateIndex::TreeReset() {
    if (listener_)
        listener_->groupsAboutToBeReset();
    Drop();
    Build();
    if (listener_)
        listener_->groupsReset();
}

} // namespace quillory
