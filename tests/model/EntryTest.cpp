/*
 * Checks how the address, description and minor links of a link or person are read from a node's
 * children by their position, and how new entries get those children. The table tests build a tree
 * from rows of level, text and kind, look a node up by its text, wrap it in a view and compare
 * what the view answers as plain strings. The views hold only a pointer into the tree, plus a role
 * for links, so each tree has to live as long as the views made over it. The last two tests cover
 * the other directions: telling a link's role from its place in the tree, and adding children in
 * the order the views rely on.
 */
#include "model/Entry.h"

#include "TreeHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace quillory {
namespace {

using test::Find;
using test::Row;

constexpr NodeKind Cat = NodeKind::Category;
constexpr NodeKind Title = NodeKind::LinkTitle;
constexpr NodeKind Addr = NodeKind::LinkAddress;
constexpr NodeKind Desc = NodeKind::LinkDescription;
constexpr NodeKind Book = NodeKind::AddressBook;
constexpr NodeKind Pers = NodeKind::Person;
constexpr NodeKind Email = NodeKind::EmailAddress;
constexpr NodeKind PDesc = NodeKind::PersonDescription;

// What a question answered: the text of the node it gave, or "-" for none.
std::string TextOf(const LinkNode* node) {
    // A node whose text is "-" would look like no node, so no row may use that text. The explicit
    // string gives both branches one type.
    return node ? std::string(node->Text()) : "-";
}

// The blank goes in front of each text but the first: "m1" and "m2" give "m1 m2", and an empty
// list gives "".
std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : " ") + text;
    return out;
}

// A tree whose About node and category come first, the rows of a case under the category.
void BuildUnderCategory(LinkTree& tree, const std::vector<Row>& rows) {
    // "C" is the last row at level 0 before the case's own, so rows starting at level 1 become its
    // children.
    std::vector<Row> all = {{0, "About", Cat}, {0, "C", Cat}};
    all.insert(all.end(), rows.begin(), rows.end());
    // This has to come after the case's rows; placed before them, it would take them as its
    // children instead of "C".
    all.push_back({0, "Address Book", Book});
    test::Build(tree, all);
}

// The checks are made at compile time, so a view that grows or gains a non-trivial copy stops the
// build. A link has room for a flag beside its pointer, while a person must be the pointer alone.
TEST(Entry, ViewsAreAPointerAndAFlag) {
    static_assert(std::is_trivially_copyable_v<Link>);
    static_assert(std::is_trivially_copyable_v<Person>);
    static_assert(std::is_trivially_copyable_v<MinorLinkList>);
    static_assert(sizeof(Link) <= 2 * sizeof(void*));
    static_assert(sizeof(Person) == sizeof(void*));
}

TEST(Entry, LinksAnswerFromTheirChildren) {
    struct Case {
        const char* name;
        std::vector<Row> rows; // under the category "C" at level 0
        const char* link;      // the link asked
        // This picks the factory only and need not agree with where the node stands: the last case
        // asks "M" as a minor link.
        bool main;             // asked as a main link, else as a minor link
        const char* address;   // "-" for none
        const char* description;
        const char* minors; // their titles, separated by blanks
    };
    // The role changes the answers for the same children. With M.a, M.d and m below it, a main
    // link gives M.d as its description and m as a minor link; asked as a minor link, it gives m,
    // the last child, as its description and has no minor links.
    const Case cases[] = {
        {"main link",
         {{1, "M", Title}, {2, "M.a", Addr}, {2, "M.d", Desc}},
         "M",
         true,
         "M.a",
         "M.d",
         ""},
        {"main link with minor links",
         {{1, "M", Title},
          {2, "M.a", Addr},
          {2, "M.d", Desc},
          {2, "m1", Title},
          {3, "m1.a", Addr},
          {3, "m1.d", Desc},
          {2, "m2", Title},
          {3, "m2.a", Addr},
          {3, "m2.d", Desc}},
         "M",
         true,
         "M.a",
         "M.d",
         "m1 m2"},
        {"minor link",
         {{1, "M", Title},
          {2, "M.a", Addr},
          {2, "M.d", Desc},
          {2, "m", Title},
          {3, "m.a", Addr},
          {3, "m.d", Desc}},
         "m",
         false,
         "m.a",
         "m.d",
         ""},
        {"main link without description",
         {{1, "M", Title}, {2, "M.a", Addr}},
         "M",
         true,
         "M.a",
         "-",
         ""},
        {"minor link without description",
         {{1, "M", Title}, {2, "M.a", Addr}, {2, "M.d", Desc}, {2, "m", Title}, {3, "m.a", Addr}},
         "m",
         false,
         "m.a",
         "-",
         ""},
        // The address is the first child whatever its kind: a lone description stands in for it.
        {"main link without address",
         {{1, "M", Title}, {2, "M.d", Desc}},
         "M",
         true,
         "M.d",
         "-",
         ""},
        {"minor link without address",
         {{1, "M", Title}, {2, "M.a", Addr}, {2, "M.d", Desc}, {2, "m", Title}, {3, "m.d", Desc}},
         "m",
         false,
         "m.d",
         "-",
         ""},
        {"main link without children", {{1, "M", Title}}, "M", true, "-", "-", ""},
        {"minor link without children",
         {{1, "M", Title}, {2, "M.a", Addr}, {2, "M.d", Desc}, {2, "m", Title}},
         "m",
         false,
         "-",
         "-",
         ""},
        // A main link's description is its second child, a minor link's its last one; only a
        // main link has minor links, whatever their kinds.
        {"main link with children of other kinds",
         {{1, "M", Title}, {2, "x", Cat}, {2, "y", Cat}, {2, "z", Cat}},
         "M",
         true,
         "x",
         "y",
         "z"},
        {"minor link with three children",
         {{1, "M", Title},
          {2, "M.a", Addr},
          {2, "M.d", Desc},
          {2, "m", Title},
          {3, "m.a", Addr},
          {3, "m.x", Desc},
          {3, "m.d", Desc}},
         "m",
         false,
         "m.a",
         "m.d",
         ""},
        {"main link asked as a minor link",
         {{1, "M", Title}, {2, "M.a", Addr}, {2, "M.d", Desc}, {2, "m", Title}},
         "M",
         false,
         "M.a",
         "m",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkTree tree;
        BuildUnderCategory(tree, c.rows);
        // The texts within a case differ, at times only in letter case, so the lookup must tell
        // "M" from "m".
        const LinkNode* node = Find(tree, c.link);
        const Link link = c.main ? Link::Main(node) : Link::Minor(node);
        EXPECT_EQ(link.Node(), node);
        EXPECT_EQ(link.IsMain(), c.main);
        EXPECT_EQ(link.IsMinor(), !c.main);
        EXPECT_EQ(TextOf(link.Address()), c.address);
        // The static form needs no role, since the address is the first child for main and minor
        // links alike.
        EXPECT_EQ(link.Address(), Link::AddressOf(node));
        // The text form answers "" where the node form answers null, so the table's "-" is turned
        // into "". Wrapping it in a string compares characters, not pointers.
        EXPECT_EQ(link.AddressText(), std::string(c.address) == "-" ? "" : c.address);
        EXPECT_EQ(TextOf(link.Description()), c.description);

        // The list is read both by iteration and by index, and the two must agree. Index 0 is the
        // link's third child: for M.a, M.d, m1, m2 both ways give m1, then m2.
        const MinorLinkList minors = link.MinorLinks();
        std::vector<std::string> walked, indexed;
        for (const Link minor : minors) {
            EXPECT_TRUE(minor.IsMinor());
            walked.emplace_back(minor.Node()->Text());
        }
        for (int k = 0; k < minors.size(); ++k)
            indexed.emplace_back(minors[k].Node()->Text());
        EXPECT_EQ(Joined(walked), c.minors);
        EXPECT_EQ(indexed, walked);
        EXPECT_EQ(minors.empty(), walked.empty());
        EXPECT_EQ(link.HasMinorLinks(), !walked.empty());
        // The front is read only when the list is not empty; otherwise "-" stands for the null
        // node expected.
        EXPECT_EQ(TextOf(link.FirstMinorLink()), walked.empty() ? "-" : walked.front());
    }
}

TEST(Entry, MinorLinksAreViewsOfTheirMainLinksChildren) {
    LinkTree tree;
    BuildUnderCategory(tree, {{1, "M", Title},
                              {2, "M.a", Addr},
                              {2, "M.d", Desc},
                              {2, "m", Title},
                              {3, "m.a", Addr},
                              {3, "m.d", Desc}});
    // The link and the list are temporaries, but the copied view points at a node owned by the
    // tree, so it stays usable after them.
    const Link minor = Link::Main(Find(tree, "M")).MinorLinks()[0];
    EXPECT_EQ(minor.Node(), Find(tree, "m"));
    EXPECT_EQ(TextOf(minor.Address()), "m.a");
    EXPECT_EQ(TextOf(minor.Description()), "m.d");
    EXPECT_TRUE(minor.MinorLinks().empty());
}

// A person is read as a minor link is: the first child is the e-mail address and the last of two
// or more is the description. A lone child counts only as the address, so "P.d" alone leaves the
// description empty.
TEST(Entry, PersonsAnswerFromTheirChildren) {
    struct Case {
        const char* name;
        std::vector<Row> rows; // under the address book at level 0
        const char* email;     // "-" for none
        const char* description;
    };
    const Case cases[] = {
        {"person", {{1, "P", Pers}, {2, "p@x", Email}, {2, "P.d", PDesc}}, "p@x", "P.d"},
        {"person without description", {{1, "P", Pers}, {2, "p@x", Email}}, "p@x", "-"},
        // The e-mail address is the first child whatever its kind.
        {"person without e-mail", {{1, "P", Pers}, {2, "P.d", PDesc}}, "P.d", "-"},
        {"person without children", {{1, "P", Pers}}, "-", "-"},
        {"person with three children",
         {{1, "P", Pers}, {2, "p@x", Email}, {2, "P.x", PDesc}, {2, "P.d", PDesc}},
         "p@x",
         "P.d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkTree tree;
        // No category is needed here: the address book is the last row at level 0, so the person's
        // row at level 1 falls under it.
        std::vector<Row> rows = {{0, "About", Cat}, {0, "Address Book", Book}};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        test::Build(tree, rows);
        const LinkNode* node = Find(tree, "P");
        const Person person(node);
        EXPECT_EQ(person.Node(), node);
        EXPECT_EQ(TextOf(person.Email()), c.email);
        EXPECT_EQ(person.EmailText(), std::string(c.email) == "-" ? "" : c.email);
        EXPECT_EQ(TextOf(person.Description()), c.description);
    }
}

// Both the kind and the place decide. A title directly under a category is a main link and a title
// under that one a minor link; a title deeper still or at the top level is neither, nor is a
// category inside a category.
TEST(Entry, MainAndMinorLinksByTheirPlace) {
    LinkTree tree;
    BuildUnderCategory(tree, {{1, "M", Title},
                              {2, "M.a", Addr},
                              {2, "M.d", Desc},
                              {2, "m", Title},
                              {3, "m.a", Addr},
                              {3, "deep", Title},
                              {1, "not a link", Cat}});
    // The cases still look up "M" afterwards, so this call must add to the tree, not start it
    // anew. Level 0 leaves the title without a parent.
    test::Build(tree, {{0, "top link", Title}});
    struct Case {
        const char* node;
        bool main, minor;
    };
    const Case cases[] = {
        {"M", true, false},         {"m", false, true},           {"deep", false, false},
        {"top link", false, false}, {"not a link", false, false}, {"C", false, false},
        {"M.a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(IsMainLink(Find(tree, c.node)), c.main);
        EXPECT_EQ(IsMinorLink(Find(tree, c.node)), c.minor);
    }
}

// The order matters because the views go by position, not by kind: with the two children swapped,
// the description would be read as the address.
TEST(Entry, NewEntriesGetTheirAddressThenTheirDescription) {
    LinkTree tree;
    BuildUnderCategory(tree, {});
    LinkNode* link = tree.AddChild(Find(tree, "C"), "L", Title);
    const EntryChildren made = AddEntryChildren(tree, link, "L.a", Addr, "L.d", Desc);
    // An assertion that ends the test, because the lines below read children 0 and 1.
    ASSERT_EQ(link->ChildCount(), 2);
    EXPECT_EQ(made.address, link->Child(0));
    EXPECT_EQ(made.description, link->Child(1));
    EXPECT_EQ(made.address->Kind(), Addr);
    EXPECT_EQ(made.description->Kind(), Desc);
    EXPECT_EQ(Link::Main(link).Address(), made.address);
    EXPECT_EQ(Link::Main(link).Description(), made.description);
    // With exactly two children the second is also the last, so both roles find the same
    // description.
    EXPECT_EQ(Link::Minor(link).Description(), made.description);

    // The same helper serves persons; the caller passes the kinds, and the order of the children
    // stays the same.
    LinkNode* person = tree.AddChild(Find(tree, "Address Book"), "P", Pers);
    const EntryChildren personMade = AddEntryChildren(tree, person, "p@x", Email, "P.d", PDesc);
    EXPECT_EQ(Person(person).Email(), personMade.address);
    EXPECT_EQ(Person(person).Description(), personMade.description);
    EXPECT_EQ(personMade.address->Kind(), Email);
    EXPECT_EQ(personMade.description->Kind(), PDesc);
}

} // namespace
} // namespace quillory
