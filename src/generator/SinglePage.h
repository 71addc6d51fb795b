#pragma once

#include "format/PageSettings.h"
#include "generator/PageOut.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

// What a screen reader says of a link that opens in the separate window.
inline constexpr std::string_view SeparateWindowHint = "Opens in a separate window";

// Where the single page finds its images, and the icon it names: the generated page's images
// lie in "../Gfx/" and it names no icon; a published page has both beside it.
struct SinglePagePaths {
    std::string_view images = "../Gfx/";
    std::string_view icon = {};
};

// The single-page layout: one HTML5 page holding the categories, their links and the address
// book, with its style and script inline. The page is ours, not the links file's: it is always
// UTF-8, whatever the character set of the links file (out is set to it). With separateWindow
// every link to a main or minor link's address opens in the one shared window. Needs a tree of
// at least two nodes (else Error("Invalid index")), as the frame pages do.
void WriteSinglePage(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view name, bool separateWindow, const SinglePagePaths& paths = {});

// The page's <meta name="description">: the categories it holds, as many as a search result
// shows.
std::string PageDescription(const LinkTree& tree);

// A text as a CSS string, in double quotes: nothing in it can end the string, the rule or the
// style element.
std::string CssString(std::string_view text);

} // namespace quillory
