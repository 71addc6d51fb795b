#include "model/TextRules.h"
#include "model/Error.h"

#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillory {
namespace {

using namespace std::string_literals;

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(TextRulesTest, TrimRemovesEveryByteUpTo0x20AtBothEndsOnly) {
    const std::vector<TextCase> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"  links  ", "links"},
        {"\x01\x1F"
         "a\x20",
         "a"},
        {"\0x\0"s, "x"},
        {"a \t b", "a \t b"},       // blanks inside stay
        {"\x21x\x21", "\x21x\x21"}, // '!' is the first non-blank
        {"\x7Fx\xA0", "\x7Fx\xA0"}, // DEL and the no-break space are not blanks
        {"\x80x\xFF", "\x80x\xFF"}, // nor is any byte with the high bit set
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Trim(c.input), c.expected) << '"' << c.input << '"';
}

TEST(TextRulesTest, UpperCaseTouchesOnlyAToZ) {
    const std::vector<TextCase> cases = {
        {"", ""},
        {"abcxyz", "ABCXYZ"},
        {"Mixed Case 09", "MIXED CASE 09"},
        {"`{@[", "`{@["}, // the bytes either side of both letter ranges
        {"caf\xE9", "CAF\xE9"},
        {"\xE0\xE9\xFF\xB5", "\xE0\xE9\xFF\xB5"},
        {"a\0b"s, "A\0B"s},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(UpperCase(c.input), c.expected) << '"' << c.input << '"';
}

TEST(TextRulesTest, SameNameIgnoresOnlyTheCaseOfAToZ) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"", "", true},
        {"Links", "LINKS", true},
        {"my links", "My Links", true},
        {"caf\xE9", "CAF\xE9", true},
        {"caf\xE9", "CAF\xC9", false}, // accented letters keep their case
        {"links", "links ", false},    // no trimming
        {"links", "link", false},
        {"a", "b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameName(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(TextRulesTest, CompareNamesOrdersWithoutRegardToCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"apple", "Banana", -1}, {"APPLE", "banana", -1}, {"abc", "ABC", 0},
        {"ab", "abc", -1},       {"AB", "abc", -1},       {"", "a", -1},
        {"Zoo", "zoo", 0},       {"b", "A", 1},           {"a1", "A2", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareNames(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(CompareNames(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
    }

    std::vector<std::string> names = {"gamma", "Beta", "alpha", "ALPHA2", "beta b", "Alpha1"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    EXPECT_EQ(names,
              (std::vector<std::string>{"alpha", "Alpha1", "ALPHA2", "Beta", "beta b", "gamma"}));
}

TEST(TextRulesTest, OneLineTurnsEveryControlByteIntoABlank) {
    EXPECT_EQ(OneLine("a\r\nb\tc\x01"
                      "d\x7f"
                      "e\x1f"),
              "a  b c d e ");
    // Bytes from 0x80 on are characters of the text, and stay.
    EXPECT_EQ(OneLine("caf\xE9 \x80 \xC3\xA9"), "caf\xE9 \x80 \xC3\xA9");
}

// Blanked first, then trimmed: a DEL or another control byte at either end goes with the blanks,
// and those inside stay as blanks.
TEST(TextRulesTest, TreeTextIsOneLineThenTrimmed) {
    EXPECT_EQ(TreeText("\x7fSports"), "Sports");
    EXPECT_EQ(TreeText("\x7f \t\x01News\r\nToday\x7f\x7f "), "News  Today");
    EXPECT_EQ(TreeText("\x7f\x7f"), "");
    EXPECT_EQ(TreeText(""), "");
    EXPECT_EQ(TreeText("caf\xE9 \xC3\xA9"), "caf\xE9 \xC3\xA9");
    // Trim alone leaves a DEL, which the tree would store as a leading blank.
    EXPECT_EQ(Trim("\x7fSports"), "\x7fSports");
}

TEST(TextRulesTest, QuoteInMessageKeepsShortTextsAndCutsLongOnes) {
    EXPECT_EQ(QuoteInMessage(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(QuoteInMessage(std::string(2'000'000, 'x')), std::string(200, 'x') + "...");
}

TEST(FailureMessage, NamesTheCommandForFailuresThatAreNotTheProgramsOwn) {
    const auto messageFor = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return FailureMessage("Save the Links File");
        }
    };
    EXPECT_EQ(messageFor(Error("Cannot open file x")), "Cannot open file x");
    EXPECT_EQ(messageFor(std::bad_alloc()), "Not Enough Memory to Save the Links File");
    EXPECT_EQ(messageFor(std::length_error("basic_string::_M_create")),
              "Not Enough Memory to Save the Links File");
    EXPECT_EQ(messageFor(std::runtime_error("odd")), "Unable to Save the Links File - odd");
    EXPECT_EQ(messageFor(42), "Unable to Save the Links File");
}

} // namespace
} // namespace quillory
