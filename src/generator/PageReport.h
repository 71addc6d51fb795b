#pragma once

#include "format/PageSettings.h"
#include "model/LinkTree.h"
#include "model/OffPage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// How the page shows the persons' e-mail addresses, as the report words it: "as links".
std::string_view EmailDisplayText(const PageSettings& settings);

// What the pages of a links file will hold, told before they go out: the entries on the page
// and those kept off, and what on the page is worth a look first.
struct PageReport {
    struct Problem {
        const LinkNode* link;
        std::string result; // "broken", "unreachable", ...
    };
    struct MissingImage {
        std::string field; // "LnkFrame.MainImg"
        std::string image;
    };

    PageEntries entries;
    // The entries marked kept off, in tree order.
    std::vector<const LinkNode*> keptOff;
    std::string_view emailDisplay;
    // The main and minor links on the page whose description is still "No Desc" (or none).
    std::vector<const LinkNode*> noDescription;
    // The links on the page whose last check found a problem.
    std::vector<Problem> problems;
    // The images the page settings name that the program directory's Gfx folder lacks.
    std::vector<MissingImage> missingImages;
    // The links on the page that share an address, a group of them each (as Find Duplicate
    // Addresses groups them).
    std::vector<std::vector<const LinkNode*>> duplicates;

    // Whether something on the page is worth a look before it goes out: a link without a
    // description, one the last check found a problem with, a missing image, a duplicate.
    bool NeedsAttention() const {
        return !noDescription.empty() || !problems.empty() || !missingImages.empty() ||
               !duplicates.empty();
    }
};

// The result of the last check of an address (its text as the links file holds it) when it found
// a problem ("broken"), or nothing.
using ProblemOf = std::function<std::optional<std::string>(std::string_view address)>;

// The report of the tree's pages with these settings, whose images lie in programDir's "Gfx"
// folder. Linear in the tree's size.
PageReport MakePageReport(const LinkTree& tree, const PageSettings& settings,
                          const std::string& programDir, const ProblemOf& problemOf = {});

// The report in lines of text (UTF-8), as quillory-cli prints it and the window shows it: the
// counts, each followed by its entries, one line each, indented, "INDEX<TAB>TEXT".
std::vector<std::string> PageReportLines(const PageReport& report, const LinkTree& tree);

} // namespace quillory
