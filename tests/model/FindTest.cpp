#include "model/Find.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {
namespace {

TEST(Find, TextMatchingIgnoresLetterCaseByFullCaseFolding) {
    struct Case {
        const char* needle;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"exa", "An Example", true},
        {"EXAMPLE", "an example", true},
        {"exa mple", "An Example", false},
        {"STRASSE", "Stra\u00dfe", true},
        {"stra\u00dfe", "STRASSE 5", true},
        {"ss", "Stra\u00dfe", true},
        {"\u043d\u043e\u0432\u043e\u0441\u0442\u0438", "\u041d\u043e\u0432\u043e\u0441\u0442\u0438",
         true},
        {"\u041d\u041e\u0412\u041e\u0421\u0422\u0418",
         "\u0432\u0441\u0435 \u043d\u043e\u0432\u043e"
         "\u0441\u0442\u0438",
         true},
        {"caf\u00e9", "CAF\u00c9", true},
        {"cafe", "CAF\u00c9", false},
        {"k", "20 \u212a", true},                           // the Kelvin sign folds to k
        {"\u03a3", "\u03bb\u03cc\u03b3\u03bf\u03c2", true}, // final sigma
        {"\U0001F600", "smile \U0001F600!", true},
        {"x", "Stra\u00dfe", false},
        // Texts beyond ASCII hold an ASCII needle only where their own ASCII bytes do, or
        // through the few characters that fold to ASCII.
        {"fi", "\ufb01le", true}, // the ligature fi
        {"ss", "GRO\u1e9e", true},
        {"s", "\u017f", true}, // long s
        {"i", "\u0130stanbul", true},
        {"ist", "\u0130stanbul", false}, // İ folds to i and a dot above
        {"x", "\u043d\u043e\u0432\u043e\u0441\u0442\u0438 \u212a", false},
        {"news", "\u043d\u043e\u0432\u043e\u0441\u0442\u0438 news", true},
        // Long texts are looked through eight bytes at a time, up to their last byte.
        {"needle", "a text longer than sixteen bytes with a NEEDLE", true},
        {"needle", "a text longer than sixteen bytes with a NEEDL", false},
        {"k", "many bytes before the very last one: K", true},
        {"`", "@@@@@@@@@@@@@@@@@@@", false},
        {"ik", "thirty-two bytes ending in \u212a\u212a\u212a xi\u212a", true},
        {"abc", "ab", false},
        {"", "anything", false},
        // Bytes that are no UTF-8 character match only themselves.
        {"\xe9", "caf\xe9", true},
        {"\xc9", "caf\xe9", false},
        {"\xe9", "cafe", false},
        {"caf", "caf\xe9", true},
    };
    for (const Case& c : cases) {
        TextMatcher matcher(c.needle);
        EXPECT_EQ(matcher.Matches(std::string_view(c.text)), c.found)
            << "'" << c.needle << "' in '" << c.text << "'";
    }
}

// Texts are compared in Unicode's composed form (NFC): a text stored decomposed, as macOS and
// many pages write it, is found as it reads, and one typed so finds the text stored composed.
TEST(Find, TextsAreComparedAfterNormalisationToTheComposedForm) {
    struct Case {
        const char* needle;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"caf\u00e9", "Cafe\u0301", true},      // composed finds decomposed
        {"CAFE\u0301", "caf\u00e9 noir", true}, // and decomposed composed
        {"cafe\u0301", "CAFE\u0301", true},     // decomposed both
        {"\u00e9", "e\u0301", true},            // the letter alone
        {"e\u0301", "Caf\u00c9", true},         // decomposed capital
        {"cafe", "cafe\u0301", false},          // as "cafe" does not find "café"
        {"cafe", "cafe\u0301 and cafe", true},  // but finds it where it stands apart
        {"cafe", "cafe\u0332", true},           // a mark that makes no letter with e
        {"\u1ec7", "e\u0302\u0323", true},      // ệ: marks in either order
        {"E\u0323\u0302", "\u1ec7", true},
        {"\ud55c", "\u1112\u1161\u11ab", true}, // Hangul syllable and its jamo
        {"\u1112\u1161\u11ab", "\ud55c\uad6d", true},
        {";", "why\u037e", true}, // the Greek question mark is ";"
        {"\u037e", "a;b", true},
        {"\u212b", "\u00e5", true}, // the Angstrom sign is Å
        // Long texts, looked through eight bytes at a time.
        {"caf\u00e9", "a text longer than sixteen bytes: CAFE\u0301", true},
        {"cafe", "a text longer than sixteen bytes: cafe\u0301", false},
        {"cafe", "a text longer than sixteen bytes: cafe\u0301, cafe", true},
        // Bytes that are no UTF-8 character still stand for themselves.
        {"\xe9", "cafe\u0301\xe9", true},
    };
    for (const Case& c : cases) {
        TextMatcher matcher(c.needle);
        EXPECT_EQ(matcher.Matches(std::string_view(c.text)), c.found)
            << "'" << c.needle << "' in '" << c.text << "'";
    }
}

// However a text is searched, each character whose full folding holds an ASCII character is
// found by that character: the whole of Unicode, against ICU's folding of each.
TEST(Find, EveryCharacterIsFoundByEachAsciiCharacterItFoldsTo) {
    int checked = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c))
            continue;
        UChar source[2];
        std::int32_t units = 0;
        U16_APPEND_UNSAFE(source, units, c);
        UChar folded[8];
        UErrorCode error = U_ZERO_ERROR;
        const std::int32_t length =
            u_strFoldCase(folded, 8, source, units, U_FOLD_CASE_DEFAULT, &error);
        ASSERT_TRUE(U_SUCCESS(error));
        for (std::int32_t k = 0; k < length; ++k) {
            if (folded[k] >= 0x80)
                continue;
            char text[8] = "x";
            std::int32_t used = 1;
            U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(text), used, c);
            const std::string needle(1, static_cast<char>(folded[k]));
            EXPECT_TRUE(TextMatcher(needle).Matches(std::string_view(text, used)))
                << "U+" << std::hex << c << " folds to '" << needle << "'";
            ++checked;
        }
    }
    EXPECT_GT(checked, 20); // ß, the Kelvin sign, the ligatures and the like
}

std::u16string Fold16(const std::u16string& text) {
    UChar folded[64];
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t length =
        u_strFoldCase(folded, 64, text.data(), static_cast<std::int32_t>(text.size()),
                      U_FOLD_CASE_DEFAULT, &error);
    EXPECT_TRUE(U_SUCCESS(error));
    return {folded, static_cast<std::size_t>(length)};
}

std::string Utf8(const std::u16string& text) {
    char bytes[256];
    std::int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(bytes, 256, &length, text.data(), static_cast<std::int32_t>(text.size()), &error);
    EXPECT_TRUE(U_SUCCESS(error));
    return {bytes, static_cast<std::size_t>(length)};
}

std::u16string Utf16(UChar32 c) {
    UChar units[2];
    std::int32_t used = 0;
    U16_APPEND_UNSAFE(units, used, c);
    return {units, static_cast<std::size_t>(used)};
}

// Texts of letters, marks of many classes in any order, Hangul jamo, characters NFC never keeps
// and bytes that are no character, at random: the folder composes and folds each as ICU's NFC
// and case folding do (most texts not in NFC it composes itself, pair by pair).
TEST(Find, FoldingComposesAsIcuDoes) {
    const char* const pieces[] = {
        "a",      "e",      "E",          "i",          "I",          "j",          "J",
        "k",      "s",      "A",          " ",          "\u00e9",     "\u00c5",     "\u01f0",
        "\u00df", "\u0130", "\u0301",     "\u0300",     "\u0302",     "\u0323",     "\u0327",
        "\u0308", "\u030c", "\u0345",     "\u0332",     "\u0334",     "\u0340",     "\u0344",
        "\u0307", "\u0338", "=",          "\u212a",     "\u212b",     "\u2126",     "\u037e",
        "\u1fef", "\u03b1", "\u0391",     "\u03b9",     "\u0399",     "\u03c2",     "\u1f71",
        "\u1fb3", "\u1112", "\u1161",     "\u11ab",     "\uac00",     "\ud55c",     "\u0928",
        "\u093c", "\u0958", "\u0627",     "\u0653",     "\u0e38",     "\u0e48",     "\u13a0",
        "\uab70", "\u05b4", "\u05d9",     "\ufb1d",     "\u0cbf",     "\u0cd5",     "\u0b47",
        "\u0b3e", "\u0b57", "\U0001d15e", "\U0001f600", "\U00011099", "\U000110ba", "\xe9",
        "\xcc",   "\x80",   "\xf0\x9f"};
    std::uint32_t state = 2024;
    const auto next = [&](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    CaseFolder folder;
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    ASSERT_TRUE(U_SUCCESS(error));
    for (int round = 0; round < 200'000; ++round) {
        std::string text;
        for (std::uint32_t n = 1 + next(6); n > 0; --n)
            text += pieces[next(std::size(pieces))];
        // What it should be: decoded with a byte that is no character kept as a unit of its own,
        // composed and folded by ICU.
        std::u16string decoded;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        for (std::int32_t i = 0; i < length;) {
            const std::int32_t start = i;
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            if (c < 0) {
                for (std::int32_t b = start; b < i; ++b)
                    decoded += static_cast<char16_t>(0xDC00 | bytes[b]);
            } else {
                decoded += Utf16(c);
            }
        }
        UChar composed[256];
        error = U_ZERO_ERROR;
        const std::int32_t composedLength = unorm2_normalize(
            nfc, decoded.data(), static_cast<std::int32_t>(decoded.size()), composed, 256, &error);
        ASSERT_TRUE(U_SUCCESS(error));
        const std::u16string expected = Fold16(std::u16string(composed, composedLength));
        ASSERT_EQ(std::u16string(folder.Fold(text)), expected) << "round " << round << ": " << text;
    }
}

// Whatever a needle beyond ASCII, a text is found when its folding holds the needle's: every
// character with a case, folded as a needle, against texts holding each of its case forms.
TEST(Find, EveryCasedCharacterIsFoundInEachOfItsCaseForms) {
    int checked = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c) || (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEMAPPED) &&
                                  !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)))
            continue;
        const std::u16string needle = Fold16(Utf16(c));
        TextMatcher matcher(Utf8(needle));
        for (const UChar32 form : {c, u_tolower(c), u_toupper(c), u_totitle(c)}) {
            const std::u16string text = u"<" + Utf16(form) + u">";
            const bool expected = Fold16(text).find(needle) != std::u16string::npos;
            EXPECT_EQ(matcher.Matches(Utf8(text)), expected)
                << "U+" << std::hex << form << " against the folding of U+" << c;
            ++checked;
        }
    }
    EXPECT_GT(checked, 5000);
}

// About; Games (Chess with a minor link Openings; Go); Music (Bach); the address book with Ann.
struct Fixture {
    LinkTree tree;
    LinkNode *games, *chess, *openings, *go, *music, *bach, *book, *ann;

    LinkNode* Link(LinkNode* parent, const std::string& title, const std::string& address,
                   const std::string& description) {
        LinkNode* link = tree.AddChild(parent, title, NodeKind::LinkTitle);
        tree.AddChild(link, address, NodeKind::LinkAddress);
        tree.AddChild(link, description, NodeKind::LinkDescription);
        return link;
    }

    Fixture() {
        tree.BuildDefaultTree();
        book = tree.NodeAt(1);
        games = tree.InsertBefore(book, "Games");
        chess = Link(games, "Chess", "https://chess.example/", "Board games");
        openings = Link(chess, "Openings", "http://chess.example", "No Desc");
        go = Link(games, "Go", "https://go.example/", "No Desc");
        music = tree.InsertBefore(book, "Music");
        bach = Link(music, "Bach", " https://chess.example// ", "Fugues");
        ann = tree.AddChild(book, "Ann", NodeKind::Person);
        tree.AddChild(ann, "ann@mail.example", NodeKind::EmailAddress);
        tree.AddChild(ann, "Plays chess", NodeKind::PersonDescription);
    }
};

std::vector<std::string> Texts(const std::vector<LinkNode*>& nodes) {
    std::vector<std::string> texts;
    for (const LinkNode* n : nodes)
        texts.emplace_back(n->Text());
    return texts;
}

std::vector<std::string> Rows(const std::vector<ShownNode>& rows) {
    std::vector<std::string> texts;
    for (const ShownNode& row : rows)
        texts.push_back(std::to_string(row.level) + " " + std::string(row.node->Text()));
    return texts;
}

using Texts_ = std::vector<std::string>;

TEST(Find, EveryKindOfNodeIsSearchedButAnEmptyDescription) {
    struct Case {
        const char* needle;
        Texts_ found;
    };
    const Case cases[] = {
        {"games", {"Games", "Board games"}}, // category, description
        {"CHESS",
         {"Chess", "https://chess.example/", "http://chess.example", " https://chess.example// ",
          "Plays chess"}},                    // title, address, person's
        {"ann", {"Ann", "ann@mail.example"}}, // person, e-mail address
        {"book", {"Address Book"}},
        {"desc", {}}, // "No Desc" stands for none
        {"zzz", {}},
    };
    Fixture f;
    for (const Case& c : cases) {
        TextMatcher matcher(c.needle);
        std::vector<LinkNode*> matches;
        FindNodes(f.tree, matcher, matches);
        EXPECT_EQ(Texts(matches), c.found) << c.needle;
    }
}

TEST(Find, TheFilterShowsEachMatchWithItsAncestorsOnce) {
    Fixture f;
    // Collapsed states do not matter to the filter.
    TextMatcher matcher("example");
    std::vector<LinkNode*> matches;
    std::vector<ShownNode> shown;
    FindNodes(f.tree, matcher, matches, &shown);
    EXPECT_EQ(Rows(shown), (Texts_{"0 Games", "1 Chess", "2 https://chess.example/", "2 Openings",
                                   "3 http://chess.example", "1 Go", "2 https://go.example/",
                                   "0 Music", "1 Bach", "2  https://chess.example// ",
                                   "0 Address Book", "1 Ann", "2 ann@mail.example"}));

    // A match deep down brings its whole path; the node also shown brings its own.
    TextMatcher deep("openings");
    FindNodes(f.tree, deep, matches, &shown, f.bach);
    EXPECT_EQ(Texts(matches), (Texts_{"Openings"}));
    EXPECT_EQ(Rows(shown), (Texts_{"0 Games", "1 Chess", "2 Openings", "0 Music", "1 Bach"}));

    // Nothing found: nothing shown but the node also shown.
    TextMatcher none("zzz");
    FindNodes(f.tree, none, matches, &shown);
    EXPECT_TRUE(shown.empty());
    FindNodes(f.tree, none, matches, &shown, f.tree.NodeAt(0));
    EXPECT_EQ(Rows(shown), (Texts_{"0 About"}));
}

// A large tree is searched in parts side by side; what they find together is what one pass over
// the whole tree finds: the matches in tree order, and each shown row once with its ancestors.
TEST(Find, ALargeTreeSearchedInPartsFindsWhatOnePassFinds) {
    LinkTree tree;
    LinkNode* alsoShown = nullptr;
    int made = 0;
    for (int category = 0; made < 300'000; ++category) {
        LinkNode* top = tree.AddChild(nullptr, "Category " + std::to_string(category));
        ++made;
        // Categories of very different sizes, so that parts hold different numbers of them.
        const int links = category % 7 == 0 ? 2000 : category % 3 + 1;
        for (int k = 0; k < links; ++k, made += 3) {
            LinkNode* link =
                tree.AddChild(top, "Link " + std::to_string(made), NodeKind::LinkTitle);
            tree.AddChild(link, "https://site" + std::to_string(made % 997) + ".example/",
                          NodeKind::LinkAddress);
            tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
            if (made == 150'001)
                alsoShown = link;
        }
    }
    for (const char* needle : {"site99.", "link 1", "category 14", "zzz"}) {
        TextMatcher matcher(needle);
        std::vector<LinkNode*> matches;
        std::vector<ShownNode> shown;
        FindNodes(tree, matcher, matches, &shown, alsoShown);

        // One pass: a node shows when it, or a node below it, is found or is also shown.
        std::vector<LinkNode*> expectedMatches;
        std::vector<ShownNode> expectedShown;
        std::unordered_set<const LinkNode*> wanted;
        TextMatcher reference(needle);
        tree.ForEachInPreOrder([&](const LinkNode* node, int) {
            const bool found = reference.Matches(node);
            if (found)
                expectedMatches.push_back(const_cast<LinkNode*>(node));
            if (found || node == alsoShown)
                for (const LinkNode* n = node; n && wanted.insert(n).second; n = n->Parent()) {
                }
        });
        tree.ForEachInPreOrder([&](const LinkNode* node, int depth) {
            if (wanted.contains(node))
                expectedShown.push_back({const_cast<LinkNode*>(node), depth});
        });
        EXPECT_EQ(matches, expectedMatches) << needle;
        EXPECT_EQ(shown, expectedShown) << needle;
    }
}

TEST(Find, NextAndPreviousWrapAround) {
    Fixture f;
    TextMatcher matcher("chess");
    std::vector<LinkNode*> matches;
    FindNodes(f.tree, matcher, matches);
    ASSERT_EQ(matches.size(), 5u); // Chess, its address, Openings' address, Bach's address, Ann's
    const LinkNode* about = f.tree.NodeAt(0);
    const LinkNode* last = f.ann->Child(1);
    struct Case {
        const LinkNode* from;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {nullptr, true, 0}, {nullptr, false, 4}, {about, true, 0},      {about, false, 4},
        {f.chess, true, 1}, {f.chess, false, 4}, {f.openings, true, 2}, {f.openings, false, 1},
        {last, true, 0},    {last, false, 3},    {f.music, true, 3},    {f.music, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepMatch(f.tree, matches, c.from, c.forward), c.expected)
            << (c.from ? std::string(c.from->Text()) : "none") << (c.forward ? " next" : " back");
    EXPECT_EQ(MatchPosition(f.tree, matches, f.chess), 0);
    EXPECT_EQ(MatchPosition(f.tree, matches, last), 4);
    EXPECT_EQ(MatchPosition(f.tree, matches, f.music), -1);
    EXPECT_EQ(StepMatch(f.tree, {}, f.chess, true), -1);
}

TEST(Find, AddressesAreTheSameAfterTrimmingWithoutEndSlashesAndHttpAsHttps) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"http://a.example", "https://a.example/", true},
        {"  HTTPS://a.example//", "http://a.example", true},
        {"http://a.example/x/", "http://a.example/x", true},
        {"ftp://a.example/", "ftp://a.example", true},
        {"http://a.example", "ftp://a.example", false},
        {"http://a.example/x", "http://a.example/X", false},
        {"http://a.example", "a.example", false},
        // Composed and decomposed letters are the same letters.
        {"https://caf\u00e9.example/", "http://cafe\u0301.example", true},
        {"https://caf\u00e9.example/", "http://cafe.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyOfAddress(c.a) == KeyOfAddress(c.b), c.same) << c.a << " / " << c.b;
}

TEST(Find, DuplicateAddressesAreGroupedInTreeOrder) {
    Fixture f;
    LinkNode* again = f.Link(f.music, "Go again", "https://go.example", "No Desc");
    f.Link(f.music, "Empty", "", "No Desc");
    f.Link(f.music, "Empty too", " ", "No Desc");
    const auto groups = DuplicateAddresses(f.tree);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<ShownNode>{{f.chess, 1}, {f.openings, 2}, {f.bach, 1}}));
    EXPECT_EQ(groups[1], (std::vector<ShownNode>{{f.go, 1}, {again, 1}}));

    // An address written decomposed is the same as the one written composed.
    LinkNode* composed = f.Link(f.games, "Caf\u00e9", "https://caf\u00e9.example/", "No Desc");
    LinkNode* decomposed = f.Link(f.music, "Cafe\u0301", "https://cafe\u0301.example", "No Desc");
    const auto more = DuplicateAddresses(f.tree);
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[1], (std::vector<ShownNode>{{f.go, 1}, {again, 1}}));
    EXPECT_EQ(more[2], (std::vector<ShownNode>{{composed, 1}, {decomposed, 1}}));
}

} // namespace
} // namespace quillory
