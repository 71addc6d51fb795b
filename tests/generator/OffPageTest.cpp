// Entries kept off the page leave no trace in any generated page: each page of a tree with such
// entries is the page of the same tree without them (anchors aside, which number the categories
// by their place in the whole tree), and none of their texts is in it.

#include "TreeHelpers.h"

#include "generator/Pages.h"
#include "generator/SinglePage.h"
#include "model/OffPage.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace quillory {
namespace {

using K = NodeKind;
using test::Row;

// Every text that could show names what it belongs to, so that a trace is easy to find.
const std::vector<Row> Sample = {
    {0, "About", K::Category},
    {0, "Tools", K::Category},
    {1, "Editor", K::LinkTitle},
    {2, "https://editor.example/", K::LinkAddress},
    {2, "Edits texts", K::LinkDescription},
    {2, "Plugins", K::LinkTitle},
    {3, "https://plugins.example/", K::LinkAddress},
    {3, "No Desc", K::LinkDescription},
    {2, "Themes", K::LinkTitle},
    {3, "https://themes.example/", K::LinkAddress},
    {3, "Colours of themes", K::LinkDescription},
    {2, "Fonts", K::LinkTitle},
    {3, "https://fonts.example/", K::LinkAddress},
    {3, "Faces of fonts", K::LinkDescription},
    {1, "Shell", K::LinkTitle},
    {2, "https://shell.example/", K::LinkAddress},
    {2, "Runs commands", K::LinkDescription},
    {0, "Secret", K::Category},
    {1, "Hideout", K::LinkTitle},
    {2, "https://hideout.example/", K::LinkAddress},
    {2,
     "Stra\xC3\x9F"
     "e of the hideout",
     K::LinkDescription},
    {1, "Vault", K::LinkTitle},
    {2, "https://vault.example/", K::LinkAddress},
    {2, "No Desc", K::LinkDescription},
    {0, "Games", K::Category},
    {1, "Chess", K::LinkTitle},
    {2, "https://chess.example/", K::LinkAddress},
    {2, "Plays chess", K::LinkDescription},
    {0, "Address Book", K::AddressBook},
    {1, "Ada", K::Person},
    {2, "ada@example.org", K::EmailAddress},
    {2, "Ada's desk", K::PersonDescription},
    {1, "Bob", K::Person},
    {2, "bob@example.org", K::EmailAddress},
    {2, "Bob's desk", K::PersonDescription},
    {1, "Cyd", K::Person},
    {2, "cyd@example.org", K::EmailAddress},
    {2, "Cyd's desk", K::PersonDescription},
};

struct Pages {
    std::string categories, links, linksInWindow, single;
};

// Category anchors number the categories by their pre-order index, which the entries before them
// count towards whether shown or not.
std::string WithoutAnchorNumbers(const std::string& page) {
    static const std::regex anchor(R"((#c?|NAME="|id="c|labelledby="c)[0-9]+)");
    return std::regex_replace(page, anchor, "$1N");
}

Pages Generate(const LinkTree& tree) {
    PageSettings settings;
    settings.CatFrame.Width = "30";
    settings.CatFrame.WType = 0;
    Pages pages;
    StringPageOut categories, links, linksInWindow, single;
    WriteCategoriesFrame(categories, tree, settings, "Mine");
    WriteLinksFrame(links, tree, settings, {});
    WriteLinksFrame(linksInWindow, tree, settings, SeparateWindowTarget);
    WriteSinglePage(single, tree, settings, "Mine", true);
    return {WithoutAnchorNumbers(categories.text), WithoutAnchorNumbers(links.text),
            WithoutAnchorNumbers(linksInWindow.text), WithoutAnchorNumbers(single.text)};
}

TEST(OffPageTest, EntriesKeptOffLeaveNoTraceInAnyPage) {
    const std::vector<std::vector<std::string>> cases = {
        {"Secret"},                     // a category with its links
        {"Editor"},                     // a main link with its minor links
        {"Plugins"},                    // the first of three minor links: the table places move up
        {"Fonts"},                      // the last minor link
        {"Plugins", "Themes", "Fonts"}, // every minor link: no table of them
        {"Hideout", "Vault"},           // every link of a category
        {"Bob"},                        // a person between two
        {"Cyd"},                        // the last person: the one before takes the full row
        {"Ada", "Bob", "Cyd"},          // the whole address book
        {"Tools", "Games", "Secret"},   // every category
        {"Secret", "Vault"},            // an entry under one kept off
    };
    for (const std::vector<std::string>& offPage : cases) {
        SCOPED_TRACE(offPage.front() + " and " + std::to_string(offPage.size() - 1) + " more");
        LinkTree marked, without;
        test::Build(marked, Sample);
        test::Build(without, Sample);
        std::vector<std::string> hiddenTexts;
        for (const std::string& title : offPage) {
            LinkNode* entry = test::Find(marked, title);
            ASSERT_TRUE(CanKeepOffPage(marked, entry));
            marked.SetOffPage(entry, true);
            marked.ForEachInPreOrder(
                [&](const LinkNode* n, int) {
                    if (n->Text() != "No Desc")
                        hiddenTexts.emplace_back(n->Text());
                },
                entry);
        }
        // The same tree with those entries deleted (one under another goes with it).
        for (const std::string& title : offPage)
            if (!OffPageEntryOf(test::Find(marked, title)->Parent()))
                without.DeleteNode(test::Find(without, title));

        const Pages got = Generate(marked), expected = Generate(without);
        EXPECT_EQ(got.categories, expected.categories);
        EXPECT_EQ(got.links, expected.links);
        EXPECT_EQ(got.linksInWindow, expected.linksInWindow);
        EXPECT_EQ(got.single, expected.single);
        for (const std::string* page : {&got.categories, &got.links, &got.single})
            for (const std::string& text : hiddenTexts)
                EXPECT_EQ(page->find(text), std::string::npos) << text;
    }
}

} // namespace
} // namespace quillory
