// The address book's e-mail choice in every layout: each page as a browser gets it, with the
// addresses as mail links, only in the form the page's script reads, or not at all.
#include "TestSupport.h"
#include "TreeHelpers.h"

#include "generator/GeneratePages.h"
#include "generator/HtmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using K = NodeKind;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;

// The second address has two-byte UTF-8 characters on both sides of the '@', so the script form is
// also tried on bytes outside ASCII.
const std::vector<std::string> Addresses = {"ada@lovelace.example", "b\xC3\xA9la@m\xC3\xBC"
                                                                    "nchen.example"};

// Rows give level, text and kind in tree order. The two persons stand in the order of Addresses,
// because the test pairs the values found on the page with that list by index.
void BuildAddressBook(LinkTree& tree) {
    test::Build(tree, {{0, "About", K::Category},
                       {0, "Tools", K::Category},
                       {1, "Saw", K::LinkTitle},
                       {2, "https://saw.example/", K::LinkAddress},
                       {2, "No Desc", K::LinkDescription},
                       {0, "Address Book", K::AddressBook},
                       {1, "Ada Lovelace", K::Person},
                       {2, Addresses[0], K::EmailAddress},
                       {2, "Writes programs", K::PersonDescription},
                       {1, "B\xC3\xA9la", K::Person},
                       {2, Addresses[1], K::EmailAddress},
                       {2, "No Desc", K::PersonDescription}});
}

// Every page of one generation, one after the other.
std::string GeneratedBytes(const LinkTree& tree, const PageSettings& settings) {
    TempDir dir;
    ScriptedPrompts prompts;
    prompts.answers = {Prompts::Answer::No};
    GeneratePages(dir.path(), tree, settings, "Mine", prompts, TextCharset::Utf8);
    std::string bytes = ReadBytes(dir.path() + "BookMark Files/Mine.html");
    // With frames the output is spread over three files. Joining them lets one search cover the
    // whole run, so an address that turns up in any of the pages is noticed.
    if (settings.Layout == PageLayout::Frames)
        bytes += ReadBytes(dir.path() + "Frame Files/Mine [00].html") +
                 ReadBytes(dir.path() + "Frame Files/Mine [01].html");
    return bytes;
}

// The address the script gives back from a data-m value.
std::string Decoded(const std::string& hex) {
    std::string bytes;
    // Takes the digits in pairs from the end, which undoes the reversal: "624061" gives 61, 40, 62
    // and so "a@b".
    for (std::size_t i = hex.size(); i >= 2; i -= 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i - 2, 2), nullptr, 16));
    return bytes;
}

std::vector<std::string> ScriptValues(const std::string& page) {
    std::string lower = page;
    // Only ASCII letters change and the length stays the same, so a position found in the
    // lower-case copy is valid in the page itself. The search thus ignores the case of the
    // attribute name, while the values are cut from the untouched page.
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    std::vector<std::string> values;
    constexpr std::string_view Attribute = "data-m=\"";
    // Each hit moves past the attribute and its opening quote. The value runs up to the next
    // quote, and the next search starts from the value's first character.
    for (std::size_t at = 0; (at = lower.find(Attribute, at)) != std::string::npos;) {
        at += Attribute.size();
        values.push_back(page.substr(at, page.find('"', at) - at));
    }
    return values;
}

// Runs all six pairs of layout and e-mail choice over one tree. For each it checks that the
// addresses appear in the chosen form and that no trace of the other forms is left.
TEST(EmailDisplay, EachChoiceInEachLayout) {
    LinkTree tree;
    BuildAddressBook(tree);
    for (const PageLayout layout : {PageLayout::Frames, PageLayout::Single}) {
        for (const EmailDisplay email :
             {EmailDisplay::Links, EmailDisplay::Script, EmailDisplay::None}) {
            SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << " email "
                                            << static_cast<int>(email));
            PageSettings settings;
            settings.Layout = layout;
            settings.Email = email;
            const std::string page = GeneratedBytes(tree, settings);
            // Names and descriptions show whatever the choice.
            EXPECT_NE(page.find("Ada Lovelace"), std::string::npos);
            EXPECT_NE(page.find("Writes programs"), std::string::npos);
            for (const std::string& address : Addresses) {
                const bool linked = page.find("mailto:" + address) != std::string::npos;
                EXPECT_EQ(linked, email == EmailDisplay::Links) << address;
                if (email != EmailDisplay::Links) {
                    // Not the address, nor either half of it.
                    EXPECT_EQ(page.find(address), std::string::npos) << address;
                    // For the first address this looks for "ada" and "@lovelace.example". The
                    // shown name "Ada Lovelace" does not match, since the search is
                    // case-sensitive.
                    EXPECT_EQ(page.find(address.substr(0, address.find('@'))), std::string::npos);
                    EXPECT_EQ(page.find(address.substr(address.find('@'))), std::string::npos);
                }
            }
            const std::vector<std::string> values = ScriptValues(page);
            if (email == EmailDisplay::Script) {
                // An assertion rather than an expectation, because the loop below indexes
                // Addresses by the position of each value found.
                ASSERT_EQ(values.size(), Addresses.size());
                for (std::size_t i = 0; i < values.size(); ++i)
                    EXPECT_EQ(Decoded(values[i]), Addresses[i]);
                EXPECT_NE(page.find(HiddenAddressText), std::string::npos);
                EXPECT_NE(page.find(AddressScriptDecoder), std::string::npos);
            } else {
                // Without the script choice the page must hold neither values nor the placeholder
                // text nor the decoder, so the script's parts come and go together.
                EXPECT_TRUE(values.empty());
                EXPECT_EQ(page.find(HiddenAddressText), std::string::npos);
                EXPECT_EQ(page.find(AddressScriptDecoder), std::string::npos);
            }
        }
    }
}

// The order is reversed by bytes, not characters: "a@b" is 61 40 62 and becomes 624061. In the
// last case the two bytes C3 A9 of one character come out as a9c3, and the quote and '<' turn into
// plain lower-case hex digits.
TEST(EmailDisplay, ScriptAddressIsTheBytesBackwardsInHex) {
    EXPECT_EQ(ScriptAddress(""), "");
    EXPECT_EQ(ScriptAddress("a@b"), "624061");
    EXPECT_EQ(ScriptAddress("\"\xC3\xA9<"), "3ca9c322");
}

} // namespace
} // namespace quillory
