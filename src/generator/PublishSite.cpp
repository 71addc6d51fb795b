/*
 * Builds a site entirely in memory, then hands it to the folder code to be written. PublishSite
 * calls MakeSite, which renders the pages through PageText, asks PageImages which image files to
 * load, and adds the icon. The resulting draft goes through PlanSite and, if the review agrees,
 * WriteSite, so an error in making or planning the site comes before any writing. PublishedMessage
 * words the outcome, and PageToView later picks the page to open from what lies on disk.
 */
#include "generator/PublishSite.h"

#include "generator/Pages.h"
#include "generator/SinglePage.h"
#include "generator/SiteIcon.h"
#include "model/Entry.h"
#include "model/Error.h"
#include "model/TextRules.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <set>

namespace quillory {

namespace {

// The largest icon taken in: a favicon is a few kilobytes.
constexpr std::uint64_t LargestIcon = std::uint64_t(1) << 20;

std::string PageText(TextCharset charset, const std::function<void(PageOut&)>& write) {
    StringPageOut out;
    out.SetCharset(charset);
    write(out);
    out.Flush();
    // The text is a member of a local object, so without the move it would be copied, and a page
    // can be long.
    return std::move(out.text);
}

} // namespace

// Walks the categories once to learn which kinds of entry exist, then filters the seven image
// settings by that, keeping their order.
std::vector<std::string> PageImages(const LinkTree& tree, const PageSettings& settings) {
    bool mains = false, minors = false, persons = false;
    const LinkNode* node = tree.NodeCount() < 2 ? nullptr : tree.NextSibling(tree.NodeAt(0));
    // The inner loop stops once both main and minor links are known, but this one runs on
    // regardless, because the persons test below needs the node it stops at.
    for (; node && node->Kind() != NodeKind::AddressBook; node = tree.NextSibling(node))
        for (const LinkNode* main = LinkTree::FirstChild(node); main && !(mains && minors);
             main = tree.NextSibling(main)) {
            mains = true;
            minors = minors || Link::Main(main).HasMinorLinks();
        }
    // Here node is the address book, or null when the tree has none or has fewer than two nodes;
    // the null test must come first.
    persons = node && LinkTree::FirstChild(node);

    const auto& cat = settings.CatFrame;
    const auto& lnk = settings.LnkFrame;
    std::vector<std::string> images;
    std::set<std::string, std::less<>> seen;
    for (const auto& [image, shown] : {std::pair<const std::string&, bool>{cat.BGImg, true},
                                       {cat.ABImg, true},
                                       {cat.LnkImg, true},
                                       {lnk.BGImg, true},
                                       {lnk.MainImg, mains},
                                       {lnk.MinImg, minors},
                                       {lnk.AdImg, persons}}) {
        const std::string name = Trim(image);
        // The order of the tests matters: an image that is not shown must not enter the seen set.
        // With "a.gif" as both MainImg and AdImg, in a tree with persons but no main links, the
        // first is skipped and the second still gets listed.
        if (shown && !name.empty() && seen.insert(name).second)
            images.push_back(name);
    }
    return images;
}

SiteDraft MakeSite(const std::string& programDir, const LinkTree& tree,
                   const PageSettings& settings, const std::string& name,
                   const PublishOptions& options, TextCharset charset) {
    CheckNameStaysInFolder(name);
    SiteDraft draft;
    const std::string images(SiteImagesFolder);
    if (settings.Layout == PageLayout::Single) {
        const SinglePagePaths paths{images, FaviconName};
        draft.files.push_back(
            {std::string(IndexPageName), PageText(TextCharset::Utf8, [&](PageOut& out) {
                 WriteSinglePage(out, tree, settings, name, options.separateWindow, paths);
             })});
    } else {
        // The frame pages beside the frameset page, under their own names.
        const PagePaths paths{images, ""};
        const std::string_view target =
            options.separateWindow ? SeparateWindowTarget : std::string_view();
        draft.files.push_back({std::string(IndexPageName), PageText(charset, [&](PageOut& out) {
                                   WriteFramesetPage(out, settings, name, paths);
                               })});
        // This name and the [01] one below must match the FRAME SRC values WriteFramesetPage
        // writes, or the frameset would open on missing frames. For the name "Home" they are "Home
        // [00].html" and "Home [01].html".
        draft.files.push_back({name + " [00].html", PageText(charset, [&](PageOut& out) {
                                   WriteCategoriesFrame(out, tree, settings, name, paths);
                               })});
        draft.files.push_back({name + " [01].html", PageText(charset, [&](PageOut& out) {
                                   WriteLinksFrame(out, tree, settings, target, paths);
                               })});
    }

    // The folder name is appended directly, so programDir has to end in a slash.
    const std::string gfx = programDir + "Gfx/";
    for (const std::string& image : PageImages(tree, settings)) {
        // Must precede the read: the same name is used to read below Gfx and to place the copy
        // below images/, so a name like "../a.gif" would leave both folders.
        if (!PathStaysInside(image))
            throw Error("The image " + image +
                        " of the page settings lies outside the Gfx folder - choose one inside it");
        // An image that cannot be read does not stop the publishing; its name is kept for the
        // message to the user.
        if (std::optional<std::string> bytes = ReadWholeFile(gfx + image))
            draft.files.push_back({images + image, std::move(*bytes)});
        else
            draft.missingImages.push_back(image);
    }

    if (options.iconFile.empty()) {
        draft.files.push_back({std::string(FaviconName), ProgramFavicon()});
    } else {
        // The size is looked at before the read so that a huge file is not loaded just to be
        // refused. A file of exactly 1048576 bytes still passes.
        const std::optional<std::uint64_t> size = RegularFileSize(options.iconFile);
        if (size && *size > LargestIcon)
            throw Error("The icon " + options.iconFile + " is too large for an icon");
        const std::optional<std::string> bytes = ReadWholeFile(options.iconFile);
        if (!bytes)
            throw Error("Unable to read the icon " + options.iconFile);
        draft.files.push_back({std::string(FaviconName), FaviconFrom(*bytes, options.iconFile)});
    }
    return draft;
}

PublishResult PublishSite(const std::string& programDir, const LinkTree& tree,
                          const PageSettings& settings, const std::string& name,
                          const std::string& folder, const PublishOptions& options,
                          TextCharset charset, const std::function<bool()>& review) {
    if (folder.empty())
        throw Error("Choose the folder to Publish to");
    const SiteDraft draft = MakeSite(programDir, tree, settings, name, options, charset);
    const SitePlan plan = PlanSite(folder, draft.files);
    PublishResult result;
    result.missingImages = draft.missingImages;
    result.indexPage = plan.folder + std::string(IndexPageName);
    // A refusal returns with published false and an empty report, but with missingImages and
    // indexPage already filled in.
    if (review && !review())
        return result;
    result.report = WriteSite(plan);
    // Set only once WriteSite has returned; if it throws, the caller gets no result at all.
    result.published = true;
    return result;
}

std::string PublishedMessage(const PublishResult& result) {
    std::string text = "Published: " + ReportText(result.report);
    if (!result.missingImages.empty()) {
        text += ". Not found in the Gfx folder, so missing from the site: ";
        // The separator goes before each name but the first, giving "a.gif, b.gif".
        for (std::size_t i = 0; i < result.missingImages.size(); ++i)
            text += (i ? ", " : "") + result.missingImages[i];
    }
    return text;
}

std::string PageToView(const std::string& programDir, const std::string& name,
                       const std::string& publishedFolder) {
    CheckNameStaysInFolder(name);
    // Besides meaning that there is no published site, an empty folder must not reach back()
    // below, which needs at least one character. Both "/srv/site" and "/srv/site/" give
    // "/srv/site/index.html".
    if (!publishedFolder.empty()) {
        const std::string index = publishedFolder + (publishedFolder.back() == '/' ? "" : "/") +
                                  std::string(IndexPageName);
        if (IsRegularFile(index))
            return index;
    }
    const std::string generated = programDir + "BookMark Files/" + name + ".html";
    return IsRegularFile(generated) ? generated : std::string();
}

} // namespace quillory
