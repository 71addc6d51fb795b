#pragma once

#include "format/PageSettings.h"
#include "generator/PageOut.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

// What a screen reader says of a link that opens in the separate window.
inline constexpr std::string_view SeparateWindowHint = "Opens in a separate window";

// The single-page layout: one HTML5 page holding the categories, their links and the address
// book, with its style and script inline and its images from "../Gfx/", in the character set of
// `out`, which its <meta charset> names. With separateWindow
// every link to a main or minor link's address opens in the one shared window. Needs a tree of
// at least two nodes (else Error("Invalid index")), as the frame pages do.
void WriteSinglePage(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view name, bool separateWindow);

// A text as a CSS string, in double quotes: nothing in it can end the string, the rule or the
// style element.
std::string CssString(std::string_view text);

} // namespace quillory
