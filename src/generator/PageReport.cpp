/*
 * Works out what a page made from the tree would show, leave out or lack, and puts that into lines
 * of text. MakePageReport walks the tree once for the entries kept off and the links, then looks
 * at the image files and the shared addresses. PageReportLines only formats the result. The report
 * points at nodes rather than copying them, so the tree must outlive it unchanged, and the same
 * tree must be given to both functions.
 */
#include "generator/PageReport.h"

#include "model/Entry.h"
#include "model/Find.h"
#include "model/TextRules.h"
#include "platform/Files.h"

#include <string>
#include <utility>

namespace quillory {

// Links shares the final return with a value that matches no case.
std::string_view EmailDisplayText(const PageSettings& settings) {
    switch (settings.Email) {
    case EmailDisplay::Script:
        return "as links the page's script puts together (none in its source)";
    case EmailDisplay::None:
        return "nowhere (names and descriptions only)";
    case EmailDisplay::Links:
        break;
    }
    return "as links";
}

namespace {

// The description as the page reads it: absent when missing, empty or "No Desc" in any case.
bool HasNoDescription(Link link) {
    // A link can lack the description node altogether; that is treated as an empty text. Trimming
    // comes before both tests, so blanks alone count as no description.
    const LinkNode* description = link.Description();
    const std::string_view text = description ? TrimView(description->Text()) : std::string_view();
    return text.empty() || SameName(text, NoDescText);
}

// Only 1 takes the singular, so none reads "0 persons".
std::string Counted(int count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string CountsText(const PageEntryCounts& counts) {
    return Counted(counts.categories, "category", "categories") + ", " +
           Counted(counts.mainLinks, "main link", "main links") + ", " +
           Counted(counts.minorLinks, "minor link", "minor links") + ", " +
           Counted(counts.persons, "person", "persons");
}

} // namespace

PageReport MakePageReport(const LinkTree& tree, const PageSettings& settings,
                          const std::string& programDir, const ProblemOf& problemOf) {
    PageReport report;
    report.entries = CountPageEntries(tree);
    report.emailDisplay = EmailDisplayText(settings);

    // One walk: the entries kept off, and the links on the page. What lies under an entry kept
    // off is passed over whole.
    for (const LinkNode* n = tree.TopLevelCount() > 0 ? tree.TopLevel(0) : nullptr; n;) {
        if (n->OffPage()) {
            report.keptOff.push_back(n);
            // Marks inside it count too, though the page has none of them anyway.
            for (const LinkNode* in = LinkTree::NextInSubtree(n, n); in;
                 in = LinkTree::NextInSubtree(in, n))
                if (in->OffPage())
                    report.keptOff.push_back(in);
            // Climbs until a node has a next sibling, without going down into the children of n.
            // When the last link of a category is kept off, the walk goes on with the category's
            // next sibling; when no ancestor has one, n becomes null and the walk ends.
            while (n && !tree.NextSibling(n))
                n = n->Parent();
            n = n ? tree.NextSibling(n) : nullptr;
            continue;
        }
        const LinkNode* parent = n->Parent();
        // A link title counts when its parent is at the top level (a main link) or one below it (a
        // minor link). Titles deeper down or directly in an address book are left out of the
        // description and problem lists.
        const bool link = n->Kind() == NodeKind::LinkTitle && parent &&
                          parent->Kind() != NodeKind::AddressBook &&
                          (!parent->Parent() || !parent->Parent()->Parent());
        if (link) {
            const Link entry = parent->Parent() ? Link::Minor(n) : Link::Main(n);
            if (HasNoDescription(entry))
                report.noDescription.push_back(n);
            // Without a problemOf no link is asked about, and the list of problems stays empty.
            if (problemOf)
                if (std::optional<std::string> problem = problemOf(entry.AddressText()))
                    report.problems.push_back({n, std::move(*problem)});
        }
        n = tree.NextInOrder(n);
    }

    const auto& cat = settings.CatFrame;
    const auto& lnk = settings.LnkFrame;
    // Pairs each setting's name, as the report shows it, with a pointer to its value, so that one
    // loop serves both frames.
    const std::pair<const char*, const std::string*> images[] = {
        {"CatFrame.BGImg", &cat.BGImg},     {"CatFrame.ABImg", &cat.ABImg},
        {"CatFrame.LnkImg", &cat.LnkImg},   {"LnkFrame.BGImg", &lnk.BGImg},
        {"LnkFrame.MainImg", &lnk.MainImg}, {"LnkFrame.MinImg", &lnk.MinImg},
        {"LnkFrame.AdImg", &lnk.AdImg},
    };
    for (const auto& [field, image] : images) {
        // A blank name means that no image is set and is not reported as missing. The path is
        // joined without a separator before "Gfx/", so programDir must end with one.
        const std::string name = Trim(*image);
        if (!name.empty() && !IsRegularFile(programDir + "Gfx/" + name))
            report.missingImages.push_back({field, name});
    }

    // Links for which OffPageEntryOf finds an entry are dropped from their group first. Of three
    // links sharing an address, two of them kept off, one remains, and that is no longer a
    // duplicate.
    for (const std::vector<ShownNode>& group : DuplicateAddresses(tree)) {
        std::vector<const LinkNode*> shown;
        for (const ShownNode& link : group)
            if (!OffPageEntryOf(link.node))
                shown.push_back(link.node);
        if (shown.size() > 1)
            report.duplicates.push_back(std::move(shown));
    }
    return report;
}

std::vector<std::string> PageReportLines(const PageReport& report, const LinkTree& tree) {
    std::vector<std::string> lines;
    // Makes one line of fields parted by tabs: the node's absolute index, its text on one line
    // and, when not empty, the remark in after.
    const auto entry = [&](const LinkNode* node, std::string_view after = {}) {
        std::string line = "  " + std::to_string(tree.AbsoluteIndex(node)) + "\t";
        line += OneLine(node->Text());
        if (!after.empty())
            line.append("\t").append(after);
        lines.push_back(std::move(line));
    };
    lines.push_back("On the page: " + CountsText(report.entries.shown));
    lines.push_back("Kept off the page: " + CountsText(report.entries.keptOff));
    // Lists the nodes that are marked themselves; an unmarked node inside an entry kept off gets
    // no line of its own.
    for (const LinkNode* node : report.keptOff)
        entry(node);
    lines.push_back("Address book: " + Counted(report.entries.shown.persons, "person", "persons") +
                    ", e-mail addresses shown " + std::string(report.emailDisplay));
    lines.push_back("Links without a description (\"No Desc\"): " +
                    std::to_string(report.noDescription.size()));
    for (const LinkNode* node : report.noDescription)
        entry(node);
    lines.push_back("Links the last check found a problem with: " +
                    std::to_string(report.problems.size()));
    for (const PageReport::Problem& problem : report.problems)
        entry(problem.link, problem.result);
    lines.push_back("Images the page settings name that are missing: " +
                    std::to_string(report.missingImages.size()));
    for (const PageReport::MissingImage& image : report.missingImages)
        lines.push_back("  " + image.field + "\t" + OneLine(image.image));
    lines.push_back("Addresses used by more than one link: " +
                    std::to_string(report.duplicates.size()));
    for (const std::vector<const LinkNode*>& group : report.duplicates) {
        // front() needs a group that is not empty, which holds because MakePageReport stores only
        // groups of two or more.
        const LinkNode* first = group.front();
        // The group's heading is the address of its first node. A link title has its address in a
        // separate node, while a node of another kind is taken to hold the address as its own
        // text. Where no address node is found, the heading is left blank.
        const LinkNode* address =
            first->Kind() == NodeKind::LinkTitle ? Link::AddressOf(first) : first;
        lines.push_back("  " + OneLine(TrimView(address ? address->Text() : std::string_view())));
        for (const LinkNode* node : group) {
            // Indented two spaces deeper than the address, so that the links stand under the
            // heading they share.
            std::string line = "    " + std::to_string(tree.AbsoluteIndex(node)) + "\t";
            lines.push_back(line + OneLine(node->Text()));
        }
    }
    return lines;
}

} // namespace quillory
