/*
 * Checks how the bytes of a page become a title and a description. ReadPageTexts gets the page and
 * the character set named by the header, and must return both texts in UTF-8, with entities
 * decoded and white space folded to single spaces. Its cases are rows of one table run through a
 * single test. CharsetOfContentType, which takes the name of the set out of a Content-Type value,
 * is tested on its own.
 */
#include "bookmarks/PageTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

struct PageCase {
    const char* name;
    std::string page;
    // The bare name, or empty when the header gives none and the page itself has to decide.
    std::string charset; // of the answer's Content-Type
    PageTexts texts;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// PageCase. A failure then shows the case's name in place of the raw struct.
void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class PageTextsTest : public ::testing::TestWithParam<PageCase> {};

// The title and description a page gives, from its Open Graph tags or its own, in the character
// set it is in, as one line each.
TEST_P(PageTextsTest, ReadsTitleAndDescription) {
    const PageCase& c = GetParam();
    EXPECT_EQ(ReadPageTexts(c.page, c.charset), c.texts);
}

// An Open Graph text wins even when the plain title comes first, but a blank one is passed over.
// The header's character set goes before a meta tag, and so does a byte order mark; with none of
// them, valid UTF-8 is taken as UTF-8 and the rest as Windows-1252. A character cut off at the end
// must not tip that choice, or the two bytes of the accented letter would be read as two
// characters. The names become test names, so they must be unique and keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageTextsTest,
    ::testing::Values(
        PageCase{"open_graph_first",
                 "<html><head><title>Plain</title>"
                 "<meta name=description content='Plain words'>"
                 "<meta property=\"og:title\" content=\"Graph &amp; Title\">"
                 "<meta property=\"og:description\" content=\"Graph words\"></head>",
                 "",
                 {"Graph & Title", "Graph words"}},
        PageCase{"own_title_and_description",
                 "<!DOCTYPE html><HTML><HEAD><TITLE>\n  Fish &amp;\tChips &#8212; Menu\n</TITLE>"
                 "<META NAME=\"Description\" CONTENT=\"Hot\nand salted\"></HEAD><BODY></BODY>",
                 "",
                 {"Fish & Chips \xE2\x80\x94 Menu", "Hot and salted"}},
        PageCase{"og_title_named_by_name_and_empty_one_skipped",
                 "<meta property=og:title content='  '><meta name=og:title content=Named>"
                 "<title>Plain</title>",
                 "",
                 {"Named", ""}},
        PageCase{"scripts_and_styles_passed_over",
                 "<head><script>document.write('<title>Not this</title>')</script>"
                 "<style>/* <title>nor this</title> */</style><title>This</title></head>",
                 "",
                 {"This", ""}},
        PageCase{"reading_ends_at_the_body",
                 "<head></head><body><svg><title>An icon</title></svg>"
                 "<meta name=description content=Late></body>",
                 "",
                 {"", ""}},
        PageCase{"nothing_to_read", "<html><body>Hello</body></html>", "", {"", ""}},
        PageCase{"windows_1252_from_the_header",
                 "<title>Caf\xE9 \x93Noir\x94</title>",
                 "windows-1252",
                 {"Caf\xC3\xA9 \xE2\x80\x9CNoir\xE2\x80\x9D", ""}},
        PageCase{"windows_1252_from_a_meta_charset",
                 "<meta charset=\"ISO-8859-1\"><title>Caf\xE9</title>",
                 "",
                 {"Caf\xC3\xA9", ""}},
        PageCase{"windows_1252_from_a_meta_http_equiv",
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                 "<title>Na\xEFve</title>",
                 "",
                 {"Na\xC3\xAFve", ""}},
        PageCase{"the_header_goes_before_a_meta_tag",
                 "<meta charset=utf-8><title>Caf\xE9</title>",
                 "latin1",
                 {"Caf\xC3\xA9", ""}},
        PageCase{"a_byte_order_mark_goes_before_a_meta_tag",
                 "\xEF\xBB\xBF<meta charset=windows-1252><title>Caf\xC3\xA9</title>",
                 "",
                 {"Caf\xC3\xA9", ""}},
        PageCase{"undeclared_utf8", "<title>Caf\xC3\xA9</title>", "", {"Caf\xC3\xA9", ""}},
        PageCase{"undeclared_and_not_utf8_is_windows_1252",
                 "<title>Caf\xE9</title>",
                 "",
                 {"Caf\xC3\xA9", ""}},
        PageCase{"another_set_from_the_header",
                 "<title>\xCF\xF0\xE8\xE2\xE5\xF2</title>",
                 "windows-1251",
                 {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", ""}},
        PageCase{"a_utf8_page_cut_inside_a_character",
                 "<title>Caf\xC3\xA9</title><p>\xE2\x80",
                 "",
                 {"Caf\xC3\xA9", ""}},
        PageCase{"a_page_cut_inside_its_title", "<head><title>Half a ti", "", {"Half a ti", ""}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(CharsetOfContentType, TakesTheParameter) {
    EXPECT_EQ(CharsetOfContentType("text/html; charset=ISO-8859-1"), "ISO-8859-1");
    // The parameter's name matches in either letter case, the quotes are removed, and the value
    // ends before the next parameter.
    EXPECT_EQ(CharsetOfContentType("text/html;CHARSET=\"utf-8\"; x=y"), "utf-8");
    // Without the parameter the result is empty, the same value the page cases pass for an
    // undeclared set.
    EXPECT_EQ(CharsetOfContentType("text/html"), "");
}

} // namespace
} // namespace quillory
