// The report of what the pages will hold: the entries kept off are counted apart and left out of
// every list of what needs a look.

#include "TestSupport.h"
#include "TreeHelpers.h"

#include "generator/PageReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillory {
namespace {

using K = NodeKind;

// The three hammer addresses differ in scheme, trailing slashes and surrounding spaces, and still
// count as one address. Claw and Bank share an address across two categories, so keeping Private
// off the page breaks up that pair. Descriptions that are blank or say "no desc" in any case are
// the missing ones.
const std::vector<test::Row> Sample = {
    {0, "About", K::Category},
    {0, "Tools", K::Category},
    {1, "Hammer", K::LinkTitle},
    {2, "https://hammer.example/", K::LinkAddress},
    {2, "no desc", K::LinkDescription},
    {2, "Claw", K::LinkTitle},
    {3, "https://claw.example/", K::LinkAddress},
    {3, "Pulls nails", K::LinkDescription},
    {1, "Saw", K::LinkTitle},
    {2, "https://hammer.example", K::LinkAddress},
    {2, "Cuts", K::LinkDescription},
    {1, "Drill", K::LinkTitle},
    {2, " http://hammer.example// ", K::LinkAddress},
    {2, " ", K::LinkDescription},
    {0, "Private", K::Category},
    {1, "Diary", K::LinkTitle},
    {2, "https://diary.example/", K::LinkAddress},
    {2, "No Desc", K::LinkDescription},
    {1, "Bank", K::LinkTitle},
    {2, "https://claw.example/", K::LinkAddress},
    {2, "Money", K::LinkDescription},
    {0, "Address Book", K::AddressBook},
    {1, "Ada", K::Person},
    {2, "ada@example.org", K::EmailAddress},
    {2, "No Desc", K::PersonDescription},
    {1, "Bob", K::Person},
    {2, "bob@example.org", K::EmailAddress},
    {2, "Desk", K::PersonDescription},
};

std::vector<std::string> Texts(const std::vector<const LinkNode*>& nodes) {
    std::vector<std::string> texts;
    for (const LinkNode* n : nodes)
        texts.emplace_back(n->Text());
    return texts;
}

// Runs the report three times on one tree: with everything shown, with some entries kept off, and
// with the remaining problems removed. The later steps build on the marks and image files left by
// the earlier ones, so their order matters.
TEST(PageReport, WhatIsKeptOffIsCountedApartAndNeedsNoLook) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() + "Gfx");
    for (const char* image : {"back.jpg", "cat.gif"})
        test::WriteBytes(dir.path() + "Gfx/" + image, "GIF89a");
    PageSettings settings;
    settings.CatFrame.BGImg = " back.jpg ";
    settings.CatFrame.ABImg = "addr.gif";
    settings.CatFrame.LnkImg = "cat.gif";
    settings.LnkFrame.BGImg = "";
    settings.LnkFrame.MainImg = "gotomain.gif";
    LinkTree tree;
    test::Build(tree, Sample);
    // Stands in for the results of an address check; nullopt means there is no problem to report
    // for that address.
    const auto problemOf = [](std::string_view address) -> std::optional<std::string> {
        if (address == "https://claw.example/")
            return "broken";
        if (address == "https://diary.example/")
            return "timeout";
        return std::nullopt;
    };

    PageReport report = MakePageReport(tree, settings, dir.path(), problemOf);
    // The counts are categories, main links, minor links and persons. About and the address book
    // are not counted as categories, which leaves Tools and Private.
    EXPECT_EQ(report.entries.shown, (PageEntryCounts{2, 5, 1, 2}));
    EXPECT_EQ(report.entries.keptOff, PageEntryCounts{});
    EXPECT_EQ(report.emailDisplay, "as links");
    for (const auto& [email, shown] :
         {std::pair{EmailDisplay::Script,
                    "as links the page's script puts together (none in its source)"},
          std::pair{EmailDisplay::None, "nowhere (names and descriptions only)"}}) {
        PageSettings other = settings;
        other.Email = email;
        EXPECT_EQ(MakePageReport(tree, other, dir.path(), problemOf).emailDisplay, shown);
    }
    // Ada has no description either but is not listed, as the list covers links only.
    EXPECT_EQ(Texts(report.noDescription), (std::vector<std::string>{"Hammer", "Drill", "Diary"}));
    ASSERT_EQ(report.problems.size(), 3u);
    EXPECT_EQ(report.problems[0].link->Text(), "Claw");
    EXPECT_EQ(report.problems[1].result, "timeout");
    EXPECT_EQ(report.problems[2].link->Text(), "Bank");
    // The padded back.jpg is found under its trimmed name, and image fields left empty are not
    // reported as missing.
    ASSERT_EQ(report.missingImages.size(), 2u);
    EXPECT_EQ(report.missingImages[0].field, "CatFrame.ABImg");
    EXPECT_EQ(report.missingImages[1].image, "gotomain.gif");
    ASSERT_EQ(report.duplicates.size(), 2u);
    EXPECT_EQ(Texts(report.duplicates[0]), (std::vector<std::string>{"Hammer", "Saw", "Drill"}));
    EXPECT_EQ(Texts(report.duplicates[1]), (std::vector<std::string>{"Claw", "Bank"}));
    EXPECT_TRUE(report.NeedsAttention());

    // Off the page, the private category and one of the hammer's twins: the claw's address is
    // on the page once, the hammer's twice.
    for (const char* text : {"Private", "Saw", "Bob"})
        tree.SetOffPage(test::Find(tree, text), true);
    report = MakePageReport(tree, settings, dir.path(), problemOf);
    EXPECT_EQ(report.entries.shown, (PageEntryCounts{1, 2, 1, 1}));
    // Entries below one kept off count as kept off too: the three main links are Saw, Diary and
    // Bank, the last two through Private.
    EXPECT_EQ(report.entries.keptOff, (PageEntryCounts{1, 3, 0, 1}));
    // Only the marked entries themselves are listed, in tree order and not in the order they were
    // marked, so Diary and Bank do not appear.
    EXPECT_EQ(Texts(report.keptOff), (std::vector<std::string>{"Saw", "Private", "Bob"}));
    EXPECT_EQ(Texts(report.noDescription), (std::vector<std::string>{"Hammer", "Drill"}));
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].link->Text(), "Claw");
    ASSERT_EQ(report.duplicates.size(), 1u);
    EXPECT_EQ(Texts(report.duplicates[0]), (std::vector<std::string>{"Hammer", "Drill"}));

    // Once the rest is mended, nothing needs a look.
    for (const char* text : {"Hammer", "Drill", "Claw"})
        tree.SetOffPage(test::Find(tree, text), true);
    for (const char* image : {"addr.gif", "gotomain.gif"})
        test::WriteBytes(dir.path() + "Gfx/" + image, "GIF89a");
    report = MakePageReport(tree, settings, dir.path(), problemOf);
    // Having entries kept off does not by itself call for attention, and neither does Ada's
    // missing description.
    EXPECT_FALSE(report.NeedsAttention());
    EXPECT_EQ(PageReportLines(report, tree).front(),
              "On the page: 1 category, 0 main links, 0 minor links, 1 person");
}

} // namespace
} // namespace quillory
