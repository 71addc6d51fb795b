#pragma once

#include "bookmarks/ImportedBookmarks.h"
#include "model/History.h"
#include "model/LinkTree.h"
#include "model/TreeEdits.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// What becomes of an imported link whose address the links file holds already, by the rule of
// Find Duplicate Addresses (KeyOfAddress: blanks, slashes at the end, http against https and the
// composition of letters do not count).
enum class DuplicateLinks { Skip, Add };

// What an import does, counted before anything changes and told again once it is done.
struct ImportReport {
    // Found in the file.
    int bookmarks = 0;
    int folders = 0;
    // What they become: categories made, categories of the file that take links at their end,
    // and the entries added.
    int newCategories = 0;
    int joinedCategories = 0;
    int mainLinks = 0;
    int minorLinks = 0;
    int persons = 0;
    // Folders below another folder that hold bookmarks: a category each, named by its folder
    // path; the first such name.
    int nestedFolders = 0;
    std::string nestedExample;
    // Links and persons whose address the file holds already, and whether they were added.
    int present = 0;
    DuplicateLinks duplicates = DuplicateLinks::Skip;
    // Bookmarks whose address is neither a web address (http, https, ftp) nor an e-mail address
    // (mailto): a browser's own queries (place:), scripts (javascript:), its own pages (about:,
    // chrome://), local files (file:) and addresses relative to no page. The first one.
    int leftOut = 0;
    std::string leftOutExample;
    // Folders without any bookmark below them, and separators: dropped.
    int emptyFolders = 0;
    int separators = 0;
    // What a links file cannot hold: tags (counted each), icons and dates (counted by the
    // bookmarks and folders that had them).
    int tags = 0;
    int icons = 0;
    int dated = 0;
    // An address book's cards (a vCard file), and those without an e-mail address: left out.
    // Its bookmarks are then e-mail addresses.
    int cards = 0;
    int cardsWithoutAddress = 0;
    // Addresses of cards with more than a card gives: left out.
    int addressesLeftOut = 0;
    // The file could not be read in full.
    bool incomplete = false;
    std::string problem;

    // The entries the import adds.
    int Added() const { return mainLinks + minorLinks + persons; }
};

// The report in the program's words, a sentence a line: what the preview of an import shows, its
// closing message says and quillory-cli import prints.
std::string ImportReportText(const ImportReport& report);

// Whether an imported address is one a link keeps: http, https, ftp or mailto, in any letter case.
bool IsImportableAddress(std::string_view address);

// How the bookmarks of an import go into a links file, worked out against the tree as it is and
// not yet made: what PlacementCommand adds, and the report.
//
// The rules: each folder holding bookmarks becomes a category named by its folder path ("Tools /
// Editors"), in the order of the folders in the file, and each bookmark a main link; bookmarks
// outside any folder go into the category "Other Bookmarks". A folder right after a bookmark of
// the same title holds that bookmark's minor links, and a top-level "Address Book" folder holds
// persons as mailto bookmarks (the forms WriteBookmarks gives them). A toolbar folder is a folder
// like any other, named as the file names it. A category of the same name as one of the tree's
// (letter case aside, as Find ignores it) takes its new links at its end; a link or person whose
// address the tree holds already is skipped or added as `duplicates` says (the minor links of a
// skipped link go to the link already there when that is a main link). Addresses that are no web
// or e-mail address, empty folders and separators are left out, and counted. Every text passes
// TreeText; an empty title becomes the address, an empty description "No Desc".
//
// Linear in the size of the import and of the tree; no recursion along the depth of either.
struct Placement {
    // An entry to add: a link or a person, its minor links when it is a main link.
    struct Entry {
        std::string title, address, description;
        std::vector<Entry> minors;
    };
    struct Category {
        std::string name;
        int existingRow = -1; // the tree's top-level category it joins, or -1 for a new one
        std::vector<Entry> links;
    };
    std::vector<Category> categories; // the tree's joined ones and the new ones, in file order
    // Minor links for main links the tree holds already, by the path of each.
    std::vector<std::pair<NodePath, std::vector<Entry>>> minorsOfExisting;
    std::vector<Entry> persons;
    int addressBookRow = -1; // the tree's address book, or -1 when it has none
    ImportReport report;
};

Placement PlaceBookmarks(const ImportedBookmarks& bookmarks, const LinkTree& tree,
                         DuplicateLinks duplicates = DuplicateLinks::Skip);
// The same, the texts taken out of the bookmarks rather than copied.
Placement PlaceBookmarks(ImportedBookmarks&& bookmarks, const LinkTree& tree,
                         DuplicateLinks duplicates = DuplicateLinks::Skip);

// The placement as one change of the tree it was worked out against, still as it was: new
// categories before the address book, new links at the end of their categories and persons at
// the end of the address book. Undone, it takes every addition back. Nothing when there is
// nothing to add.
// The command takes the placement's texts: pass it a copy to keep them.
CommandPtr PlacementCommand(LinkTree& tree, Placement placement);

// Makes tree the tree of a new links file holding the placement, worked out against the default
// tree (BuildDefaultTree): About, the new categories, and the address book with the persons,
// every node open. The tree as PlacementCommand applied to the default tree leaves it, laid out
// at once as a load lays out a file; what the tree held before goes.
void BuildPlacedTree(LinkTree& tree, Placement placement);

} // namespace quillory
