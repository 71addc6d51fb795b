/*
 * Checks the helpers that put colours, texts, attribute values and font settings into HTML,
 * comparing their results byte for byte with tables of expected strings. The two escaping helpers
 * come in two forms, one that returns a new string and one that copies into a buffer and returns
 * the end of what it wrote, and both forms are held to the same expected text. The font test comes
 * last because its result combines the colour, attribute and size rules tested before it.
 */
#include "generator/HtmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

// The value holds red in its lowest byte and blue in its third, the reverse of HTML's order. So
// 0x80FF00 has red 00, green FF and blue 80, and is written as #00FF80.
TEST(HtmlTextTest, ColoursAreWrittenRedFirstWithUpperCaseDigits) {
    const std::vector<std::pair<ColourValue, std::string>> cases = {
        {0x0000FF, "#FF0000"},
        {0xFF0000, "#0000FF"},
        {0x80FF00, "#00FF80"},
        {0x030201, "#010203"},
        {0x000000, "#000000"},
        {0xFFFFFF, "#FFFFFF"},
        {0xABCDEF, "#EFCDAB"},
        // System colours and other values with the top byte set keep their low three bytes.
        {WindowColour, "#050000"},
        {static_cast<ColourValue>(0xFF123456u), "#563412"},
        {static_cast<ColourValue>(0x80000000u), "#000000"},
    };
    for (const auto& [colour, html] : cases) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(HtmlColour(colour), html);
    }
}

TEST(HtmlTextTest, EscapeReplacesExactlyTheFourSpecialBytes) {
    // Escaping twice is not the same as escaping once: the ampersand of an existing entity is
    // escaped again. The explicit lengths keep a zero byte inside a text from ending it; the last
    // case grows from 4 bytes to 7 as its one special byte becomes four.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Tom & Jerry's \"Page\" <new>", "Tom &amp; Jerry's &quot;Page&quot; &lt;new&gt;"},
        {"a>b", "a&gt;b"},
        {"&lt;", "&amp;lt;"},
        {"\"&<>", "&quot;&amp;&lt;&gt;"},
        {"", ""},
        {"  padded  ", "  padded  "},
        {std::string("it's\x01\t\x7F\x80\xE9\xFF", 10),
         std::string("it's\x01\t\x7F\x80\xE9\xFF", 10)},
        {std::string("a\0<b", 4), std::string("a\0&lt;b", 7)},
    };
    for (const auto& [text, escaped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HtmlEscape(text), escaped);
        // Copying into a page leaves what the page already holds.
        std::string page = "<P>&" + std::string(text.size() * EscapedByteMost, '?');
        // The copy returns its end, so the resize drops the unused filler. For a>b it starts at
        // offset 4, writes 6 bytes and leaves a page of 10.
        page.resize(static_cast<std::size_t>(CopyHtmlEscaped(page.data() + 4, text) - page.data()));
        EXPECT_EQ(page, "<P>&" + escaped);
    }
}

TEST(HtmlTextTest, AttributeValueReplacesOnlyTheDoubleQuote) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\"b", "a&quot;b"},
        {"\"\"", "&quot;&quot;"},
        {"http://x.example/?a=1&b=<2>'", "http://x.example/?a=1&b=<2>'"},
        {"&quot;", "&quot;"},
        {"\"a\"\"b\"", "&quot;a&quot;&quot;b&quot;"},
        {std::string(" \x01\x80\xFF ", 5), std::string(" \x01\x80\xFF ", 5)},
        {"", ""},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AttributeValue(text), value);
        std::string page = "HREF=\"" + std::string(text.size() * EscapedByteMost, '?');
        page.resize(
            static_cast<std::size_t>(CopyAttributeValue(page.data() + 6, text) - page.data()));
        EXPECT_EQ(page, "HREF=\"" + value);
    }
}

TEST(HtmlTextTest, SizeAttributeIsEmptyOnlyForTheDefaultSize) {
    // White space around the default marker is ignored when comparing, but case is not. An empty
    // size is not the default and leaves a bare SIZE= behind.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+2", " SIZE=+2"},
        {"-1", " SIZE=-1"},
        {"<default>", ""},
        {" <default> ", ""},
        {"\t<default>\r\n", ""},
        {"<DEFAULT>", " SIZE=<DEFAULT>"},
        {"", " SIZE="},
        // Anything but the default is written exactly as passed, untrimmed.
        {" +1", " SIZE= +1"},
    };
    for (const auto& [size, attribute] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(SizeAttribute(size), attribute);
    }
}

TEST(HtmlTextTest, FontOpeningHasFaceColourSizeInThatOrder) {
    struct Case {
        std::string face;
        ColourValue colour;
        std::string size;
        std::string opening;
    };
    const std::vector<Case> cases = {
        {"Arial", 0x0000FF, "+1", R"(<FONT FACE="Arial" COLOR="#FF0000" SIZE=+1>)"},
        {"Arial", 0x0000FF, "<default>", R"(<FONT FACE="Arial" COLOR="#FF0000">)"},
        {"", WindowColour, "<default>", R"(<FONT FACE="" COLOR="#050000">)"},
        {" \tTimes New Roman \r\n", 0, "-5",
         R"(<FONT FACE="Times New Roman" COLOR="#000000" SIZE=-5>)"},
        {"Arial", 0xFFFFFF, "", R"(<FONT FACE="Arial" COLOR="#FFFFFF" SIZE=>)"},
        // A face cannot end its attribute early; other special bytes stay as they are.
        {"My \"Font\" & <Co>", 0, "<default>",
         R"(<FONT FACE="My &quot;Font&quot; & <Co>" COLOR="#000000">)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(FontOpening(c.face, c.colour, c.size), c.opening);
    }
}

} // namespace
} // namespace quillory
