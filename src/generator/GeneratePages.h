#pragma once

#include "format/PageSettings.h"
#include "format/Windows1252.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

class Prompts;

inline constexpr std::string_view SeparateWindowQuestion =
    "Do You Want the Links to be Opened in a Seperate Browser Window?";
inline constexpr int SeparateWindowHelpContext = 180;

// Writes the site of links file `name` from the tree and settings as they are in memory: asks
// whether links open in a separate window, makes the "BookMark Files" and "Frame Files" folders
// when missing, writes the frameset page, the categories frame and the links frame in that
// order (each replaced whole), and ends with the closing message. In the single-page layout the
// one page takes the frameset page's place and no frame page is written. The first failure throws
// Error with the system's text for it; pages written before it stay, the page being written
// keeps its earlier content, and no closing message is shown. The frames pages are written in
// `charset` (that of the links file's texts, CharsetForTexts); the single page is always UTF-8.
void GeneratePages(const std::string& programDir, const LinkTree& tree,
                   const PageSettings& settings, const std::string& name, Prompts& prompts,
                   TextCharset charset = TextCharset::Windows1252);

// The closing message of a run for links file `name`.
std::string FinishedMessage(std::string_view name);

} // namespace quillory
