#pragma once

#include "generator/PageOut.h"
#include "model/LinkTree.h"
#include "storage/PageSettings.h"

#include <string>
#include <string_view>

namespace quillory {

// The character set the single page is written in: the name its <meta charset> declares, and
// how a stored text becomes bytes of that set. Every text of the page passes through `encode`
// before it is escaped; escaping touches only ASCII, so the order of the two does not matter.
struct PageCharset {
    std::string_view name;
    std::string (*encode)(std::string_view text);
};

// A text written as the bytes it is held in.
std::string SameBytes(std::string_view text);

// Texts held as Windows-1252 bytes, written as they are.
inline constexpr PageCharset Windows1252Page{"windows-1252", &SameBytes};

// What a screen reader says of a link that opens in the separate window.
inline constexpr std::string_view SeparateWindowHint = "Opens in a separate window";

// The single-page layout: one HTML5 page holding the categories, their links and the address
// book, with its style and script inline and its images from "../Gfx/". With separateWindow
// every link to a main or minor link's address opens in the one shared window. Needs a tree of
// at least two nodes (else Error("Invalid index")), as the frame pages do.
void WriteSinglePage(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view name, bool separateWindow,
                     const PageCharset& charset = Windows1252Page);

// A text as a CSS string, in double quotes: nothing in it can end the string, the rule or the
// style element.
std::string CssString(std::string_view text);

// True for an address a click must not run: a javascript:, vbscript: or data: address.
bool IsScriptAddress(std::string_view address);

} // namespace quillory
