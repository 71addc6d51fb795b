#pragma once

#include "format/PageSettings.h"
#include "format/Windows1252.h"
#include "generator/SiteFolder.h"
#include "model/LinkTree.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The names inside a published site. The frame pages keep the names Generate Page gives them.
inline constexpr std::string_view IndexPageName = "index.html";
inline constexpr std::string_view SiteImagesFolder = "images/";
inline constexpr std::string_view FaviconName = "favicon.ico";

struct PublishOptions {
    bool separateWindow = false;
    // An .ico or .png file of the user's for the site's icon; empty: the program's icon.
    std::string iconFile;
};

// A site made in memory, ready to be compared with a folder.
struct SiteDraft {
    std::vector<SiteFile> files;
    // Images the pages name that the Gfx folder does not have: the pages still name them.
    std::vector<std::string> missingImages;
};

// The image names, trimmed and each once, that the pages of this tree and these settings show:
// the backgrounds and headings always, the click image of a kind of entry when there is one.
std::vector<std::string> PageImages(const LinkTree& tree, const PageSettings& settings);

// The site of links file `name`: index.html (the single page, or the frameset page with the two
// frame pages beside it), the images the pages show under images/ from the program directory's
// Gfx folder, and favicon.ico. Every reference inside is relative and stays inside the site. The
// frame pages are those Generate Page writes in `charset`, their images found in images/; the
// single page is UTF-8 and names the icon. Throws Error for an image name that leaves the Gfx
// folder, and for an icon file that cannot be read or is no icon.
SiteDraft MakeSite(const std::string& programDir, const LinkTree& tree,
                   const PageSettings& settings, const std::string& name,
                   const PublishOptions& options, TextCharset charset);

struct PublishResult {
    bool published = false; // false when the review stopped it
    SiteReport report;
    std::vector<std::string> missingImages;
    std::string indexPage; // the path of the site's index.html
};

// Publish: makes the site and brings `folder` up to it (PlanSite, then WriteSite). Once the
// site is planned and before anything is written, `review` (when given) is asked whether to go
// on: the window shows the page report there. Throws Error when the folder cannot hold the site
// or a write fails; the folder's files are then as they were.
PublishResult PublishSite(const std::string& programDir, const LinkTree& tree,
                          const PageSettings& settings, const std::string& name,
                          const std::string& folder, const PublishOptions& options,
                          TextCharset charset = TextCharset::Windows1252,
                          const std::function<bool()>& review = {});

// What Publish tells the user: the report, and the images it could not find.
std::string PublishedMessage(const PublishResult& result);

// The page View Page shows for links file `name`: the published site's index.html when
// publishedFolder (empty for none) holds one, else the page Generate Page wrote, else nothing
// (empty).
std::string PageToView(const std::string& programDir, const std::string& name,
                       const std::string& publishedFolder);
inline constexpr std::string_view NoPageToView =
    "There is no page of this links file yet - Generate Page or Publish it first";

} // namespace quillory
