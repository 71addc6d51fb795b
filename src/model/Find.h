#pragma once

#include "model/LinkTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Texts in Unicode's composed form (NFC), then in its full case folding, as UTF-16: "Straße" and
// "STRASSE" both fold to "strasse", and "café" folds alike whether its é is one character or an
// e with a combining accent. Texts are UTF-8; a byte that is no part of a well-formed UTF-8
// character stands for itself alone (it is kept as a code unit no character composes or folds
// to), so any bytes fold without error. The folder keeps its buffers: folding text after text
// allocates only when a text is longer than any before.
class CaseFolder {
public:
    // The folded text, valid until the next call.
    std::u16string_view Fold(std::string_view text);

private:
    std::u16string decoded_;
    std::u16string composed_;
    std::u16string folded_;
};

// Whether texts contain a needle, both in NFC and letter case ignored by full case folding, as
// CaseFolder folds them. The needle is folded once; a text of ASCII bytes only is compared where
// it lies, any other is folded into the matcher's buffers (composed only when it is not in NFC
// already), so that a search over a whole tree makes no allocation per node.
class TextMatcher {
public:
    explicit TextMatcher(std::string_view needle);

    // An empty needle matches nothing.
    bool Empty() const { return needle_.empty(); }
    bool Matches(std::string_view text);
    // Whether node is found: its text holds the needle. A description left empty, which reads
    // "No Desc", holds nothing to find.
    bool Matches(const LinkNode* node);

private:
    std::u16string needle_;
    // The folded needle as bytes when it is ASCII throughout; only then can an ASCII text hold it.
    std::string asciiNeedle_;
    bool needleIsAscii_ = false;
    // For any other needle, for each byte: the units of the needle that a character ending in
    // that byte may fold to, a bit each, or AnyUnit for a byte starting a character folded by
    // ICU as a whole. A text whose bytes do not make every unit required cannot hold the needle.
    static constexpr std::uint64_t AnyUnit = std::uint64_t{1} << 63;
    std::uint64_t byteUnits_[256] = {};
    std::uint64_t required_ = 0;
    CaseFolder folder_;
};

// The nodes that matcher finds, in tree order, into matches (cleared first). With shown, also
// what a view shows of the tree filtered by them: every match with its ancestors, and alsoShown
// (the selected node, say) with its own, in tree order. One pre-order pass without recursion.
void FindNodes(const LinkTree& tree, TextMatcher& matcher, std::vector<LinkNode*>& matches,
               std::vector<ShownNode>* shown = nullptr, const LinkNode* alsoShown = nullptr);

// Where node stands among matches (in tree order), or -1 when it is none of them.
int MatchPosition(const LinkTree& tree, const std::vector<LinkNode*>& matches,
                  const LinkNode* node);
// The match to go to from node: forward, the first match after it in tree order; backward, the
// last one before it; past either end, round to the other. From no node: the first match, or the
// last going backward. -1 when there are no matches.
int StepMatch(const LinkTree& tree, const std::vector<LinkNode*>& matches, const LinkNode* from,
              bool forward);

// The part of an address that decides whether two addresses are the same: the address in NFC,
// trimmed, without slashes at its end, and with "http:" and "https:" (in any letter case) alike.
struct AddressKey {
    bool web = false; // the address starts with http: or https:
    std::string rest; // what follows that scheme, or the whole trimmed address
    bool operator==(const AddressKey&) const = default;
    auto operator<=>(const AddressKey&) const = default;
};
AddressKey KeyOfAddress(std::string_view address);

// text in NFC, UTF-8 as it came (a byte that is no part of a character stays as it is).
std::string ComposedText(std::string_view text);

// The links whose address appears more than once, as groups of the same address: each link (the
// title node that owns the address, or the address node where it has no such owner) with its
// level. Groups stand in the tree order of their first link, links in tree order within a group.
// Empty addresses are left out.
std::vector<std::vector<ShownNode>> DuplicateAddresses(const LinkTree& tree);

} // namespace quillory
