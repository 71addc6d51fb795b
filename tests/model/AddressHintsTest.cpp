/*
 * Checks with a table and single calls how a typed address is judged and mended: LinkAddressHint
 * looks for a scheme, EmailAddressHint for an @, AddressHintText gives the words for a hint, and
 * WithWebScheme builds the address that carries https. The last test joins the two halves by
 * passing a mended address back to LinkAddressHint, which must then have nothing to hint.
 */
#include "model/AddressHints.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

TEST(AddressHintsTest, ALinkAddressWithoutASchemeIsHinted) {
    const struct {
        const char* address;
        AddressHint hint;
    } cases[] = {
        {"example.org/page", AddressHint::NoScheme},
        {"  www.example.org  ", AddressHint::NoScheme},
        {"localhost:8080/admin", AddressHint::NoScheme},
        {"example.org:443", AddressHint::NoScheme},
        {"bob at library", AddressHint::NoScheme},
        {"//cdn.example.org/x", AddressHint::None}, // starts with '/': within the site
        {"https://example.org/", AddressHint::None},
        {"HTTP://EXAMPLE.ORG", AddressHint::None},
        {"ftp://files.example.org/", AddressHint::None},
        {"mailto:bob@example.org", AddressHint::None},
        {"svn+ssh://host/repo", AddressHint::None},
        {"about:blank", AddressHint::None},
        {"/docs/index.html", AddressHint::None},
        {"./notes.html", AddressHint::None},
        {"../up.html", AddressHint::None},
        {"#top", AddressHint::None},
        {"?q=1", AddressHint::None},
        {"", AddressHint::None},
        {"   ", AddressHint::None},
        {"1http://x", AddressHint::NoScheme},
        {"ex ample:x", AddressHint::NoScheme},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkAddressHint(c.address), c.hint) << c.address;
}

TEST(AddressHintsTest, AnEmailAddressWithoutAnAtIsHinted) {
    EXPECT_EQ(EmailAddressHint("bob at library"), AddressHint::NoAt);
    EXPECT_EQ(EmailAddressHint("bob.example.org"), AddressHint::NoAt);
    EXPECT_EQ(EmailAddressHint("bob@library"), AddressHint::None);
    EXPECT_EQ(EmailAddressHint(" \t "), AddressHint::None);
    EXPECT_FALSE(AddressHintText(AddressHint::NoAt).empty());
    EXPECT_FALSE(AddressHintText(AddressHint::NoScheme).empty());
    EXPECT_TRUE(AddressHintText(AddressHint::None).empty());
}

TEST(AddressHintsTest, TheFixPutsHttpsInFrontOfTheTrimmedAddress) {
    EXPECT_EQ(WithWebScheme("example.org/page"), "https://example.org/page");
    EXPECT_EQ(WithWebScheme("  www.example.org "), "https://www.example.org");
    // An address that already starts with // gets only https: in front, not a second pair of
    // slashes.
    EXPECT_EQ(WithWebScheme("//cdn.example.org"), "https://cdn.example.org");
    // What the fix makes is never hinted again.
    EXPECT_EQ(LinkAddressHint(WithWebScheme("localhost:8080")), AddressHint::None);
}

} // namespace
} // namespace quillory
