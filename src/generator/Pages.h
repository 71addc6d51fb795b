#pragma once

#include "format/PageSettings.h"
#include "generator/PageOut.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The word naming this edition, in the frameset page's title and in every page's credit.
inline constexpr std::string_view EditionLabel = "Personal";

// Makes every link to a main or minor link's address open in one shared browser window.
inline constexpr std::string_view SeparateWindowTarget = " TARGET=\"QUILLORYOW\"";

// Where the pages find their images and the frame pages, relative to the page: the generated
// site's folders by default; a published site holds them all in one folder.
struct PagePaths {
    std::string_view images = "../Gfx/";
    std::string_view frames = "../Frame Files/";
};

// The three pages of a links file's site. `name` is the links file's current name; the frame
// pages need a tree of at least two nodes (else Error("Invalid index")). linkTarget is empty or
// SeparateWindowTarget. Texts are UTF-8; each page is written in the character set of `out`,
// which a UTF-8 page declares in its HEAD.
void WriteFramesetPage(PageOut& out, const PageSettings& settings, std::string_view name,
                       const PagePaths& paths = {});
void WriteCategoriesFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                          std::string_view name, const PagePaths& paths = {});
void WriteLinksFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view linkTarget, const PagePaths& paths = {});

// Where the links frame puts an entry in its table: a row of its own, or the left or right half of
// a shared row.
enum class Cell { Full, Left, Right };
// The places of a main link's minor links, one after the other; `last` tells the last one.
class MinorLinkPlaces {
public:
    Cell Next(bool last);

private:
    bool oddPlace_ = false, afterPair_ = false;
};
// The place of a person: every second one (`right`) ends a shared row.
Cell PersonPlace(bool right, bool last);
// The places of a main link's minor links, and of the address book's persons, in order.
std::vector<Cell> MinorLinkCells(int count);
std::vector<Cell> PersonCells(int count);

} // namespace quillory
