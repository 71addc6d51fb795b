/*
 * Checks how web addresses are gathered from a tree of links, how links are given new ones, and
 * which moves count as a mere change of form. The fixture builds a small tree afresh for each of
 * its tests, so a change made in one never reaches another. The functions that change addresses
 * hand back a command, or null when there is nothing to do; the tests run it with Redo and Undo
 * and read the links' texts after each step. The check of trivial moves needs no tree and works on
 * pairs of addresses alone.
 */
#include "linkcheck/LinkAddresses.h"
#include "linkcheck/CheckResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

// About, a category of links with every kind of address, and an address book whose e-mail
// address looks like a web address.
struct LinkAddresses : ::testing::Test {
    LinkTree tree;
    LinkNode *a, *b, *d;

    // The address goes in first because AddressOf reads it as child 0. A link nested under this
    // one is added later and so comes after its address and description.
    LinkNode* Link(LinkNode* parent, const char* title, const char* address) {
        LinkNode* link = tree.AddChild(parent, title, NodeKind::LinkTitle);
        tree.AddChild(link, address, NodeKind::LinkAddress);
        tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
        return link;
    }

    // B hangs under A, so tree order is A, B, D. D repeats A's address, which lets the tests tell
    // one link from every link of an address.
    LinkAddresses() {
        tree.AddChild(nullptr, "About");
        LinkNode* category = tree.AddChild(nullptr, "Links");
        a = Link(category, "A", "http://a.example/");
        b = Link(a, "B", "HTTPS://b.example/x");
        Link(category, "Mail", "mailto:someone@example.org");
        d = Link(category, "D", "http://a.example/");
        Link(category, "Files", "ftp://files.example/");
        Link(category, "Bare", "www.example.org");
        LinkNode* book = tree.AddChild(nullptr, "Address Book", NodeKind::AddressBook);
        LinkNode* person = tree.AddChild(book, "P", NodeKind::Person);
        tree.AddChild(person, "http://p.example/", NodeKind::EmailAddress);
    }

    // The link must have its address as first child, so this is for link titles only, not for
    // their address nodes.
    std::string AddressOf(const LinkNode* link) { return std::string(link->Child(0)->Text()); }
};

TEST_F(LinkAddresses, CheckableAddressesAreTheDistinctWebAddressesOfLinksInTreeOrder) {
    // D's address is a repeat and appears once. The mailto, ftp and scheme-less addresses are left
    // out, while the upper-case HTTPS counts and keeps its spelling.
    EXPECT_EQ(CheckableAddresses(tree),
              (std::vector<std::string>{"http://a.example/", "HTTPS://b.example/x"}));
    EXPECT_EQ(FirstLinkWithAddress(tree, "http://a.example/"), a);
    // This text looks like a web address but sits in an e-mail node of a person, so no link has
    // it.
    EXPECT_EQ(FirstLinkWithAddress(tree, "http://p.example/"), nullptr);
    EXPECT_EQ(AddressOfLink(b), b->Child(0));
    EXPECT_EQ(AddressOfLink(b->Child(0)), nullptr);
}

TEST_F(LinkAddresses, UseNewAddressesChangesEveryLinkOfAnAddressAsOneCommand) {
    std::size_t changed = 0;
    auto command = UseNewAddresses(tree,
                                   {{"http://a.example/", "https://a.example/\tnew"},
                                    {"HTTPS://b.example/x", "https://b.example/y"}},
                                   &changed);
    ASSERT_TRUE(command);
    EXPECT_EQ(changed, 3u); // a, d and b
    command->Redo();
    EXPECT_EQ(command->Label(), "Use New Address");
    EXPECT_EQ(AddressOf(a), "https://a.example/ new"); // one line, as every text
    EXPECT_EQ(AddressOf(d), "https://a.example/ new");
    EXPECT_EQ(AddressOf(b), "https://b.example/y");

    command->Undo();
    EXPECT_EQ(AddressOf(a), "http://a.example/");
    EXPECT_EQ(AddressOf(d), "http://a.example/");
    EXPECT_EQ(AddressOf(b), "HTTPS://b.example/x");
    command->Redo();
    EXPECT_EQ(AddressOf(d), "https://a.example/ new");
    EXPECT_EQ(AddressOf(b), "https://b.example/y");

    // Nothing to change: no command, and no link counted.
    EXPECT_FALSE(UseNewAddresses(tree, {{"http://gone.example/", "https://x/"}}, &changed));
    // The count still held 3 from the first call, so 0 shows that it is written even when no
    // command comes back.
    EXPECT_EQ(changed, 0u);
}

TEST_F(LinkAddresses, UseNewAddressChangesOneLinkOnly) {
    auto command = UseNewAddress(tree, d, "https://a.example/");
    ASSERT_TRUE(command);
    command->Redo();
    EXPECT_EQ(AddressOf(d), "https://a.example/");
    EXPECT_EQ(AddressOf(a), "http://a.example/");
    command->Undo();
    EXPECT_EQ(AddressOf(d), "http://a.example/");
    // After the Undo, D has this very address again, so there is nothing to change.
    EXPECT_FALSE(UseNewAddress(tree, d, "http://a.example/"));
    // The node given must be the link itself; its address node is refused.
    EXPECT_FALSE(UseNewAddress(tree, d->Child(0), "https://x/"));
}

// A new address passes the one rule of texts: a DEL or a blank at either end is trimmed, so that
// the address keeps its level in the tree file; one that leaves nothing changes nothing.
TEST_F(LinkAddresses, NewAddressesAreBlankedThenTrimmed) {
    // The hex escape ends at the h, which is no hex digit. An address starting with a digit or a
    // letter from a to f would need the literal split after the escape.
    auto one = UseNewAddress(tree, d, "\x7fhttps://d.example/\x7f");
    ASSERT_TRUE(one);
    one->Redo();
    EXPECT_EQ(AddressOf(d), "https://d.example/");
    EXPECT_FALSE(UseNewAddress(tree, d, "\x7f \t"));

    // D was readdressed above, so only A still matches the first pair. The second pair trims to
    // nothing and leaves B alone without stopping the first.
    auto every = UseNewAddresses(
        tree, {{"http://a.example/", "\x7f https://a.example/"}, {"HTTPS://b.example/x", "\x7f"}});
    ASSERT_TRUE(every);
    every->Redo();
    EXPECT_EQ(AddressOf(a), "https://a.example/");
    EXPECT_EQ(AddressOf(b), "HTTPS://b.example/x");
    EXPECT_FALSE(UseNewAddresses(tree, {{"HTTPS://b.example/x", "\x7f\x7f"}}));
}

// Moves that change only the form of an address, and ones that go elsewhere.
TEST(TrivialMove, OnlyTheFormChanges) {
    // Several changes of form may come together: in the row with port 80, the scheme, the default
    // port, the www and the end slash all differ, yet the path, query and fragment agree, so it is
    // trivial.
    const struct {
        const char* from;
        const char* to;
        bool trivial;
    } cases[] = {
        {"http://example.org/a", "https://example.org/a", true},
        {"http://example.org/a", "http://www.example.org/a", true},
        {"https://www.example.org/a", "https://example.org/a", true},
        {"http://example.org/a", "http://example.org/a/", true},
        {"http://example.org/a/", "http://example.org/a", true},
        {"http://example.org", "https://www.example.org/", true},
        {"http://example.org:80/a?q=1#f", "https://www.example.org/a/?q=1#f", true},
        {"https://example.org/a", "http://example.org/a", false}, // to less safe
        {"http://example.org/a", "http://example.org/b", false},
        {"http://example.org/a", "http://example.org/a?lang=en", false},
        {"http://example.org/a", "http://example.net/a", false},
        {"http://example.org/a", "http://www2.example.org/a", false},
        {"http://example.org/a", "http://example.org:8080/a", false},
        {"http://example.org/a", "http://example.org/a//", false},
        {"http://example.org/a", "http://example.org/a", false}, // no move at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTrivialMove(QString::fromLatin1(c.from), QString::fromLatin1(c.to)), c.trivial)
            << c.from << " -> " << c.to;
}

} // namespace
} // namespace quillory
