#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

// Entries kept off the generated pages. A category, a main link, a minor link or a person may
// be kept off; what lies under it goes with it. The links file, its exports and Find keep it.

// Whether node is an entry that may be kept off the pages: a category (not the About node, not
// the address book), a main link, a minor link or a person of the address book.
bool CanKeepOffPage(const LinkTree& tree, const LinkNode* node);

// The entry that keeps node off the pages: node itself when it is marked, else the nearest
// ancestor that is; nullptr when node goes onto the pages. Climbs to the top.
const LinkNode* OffPageEntryOf(const LinkNode* node);

// Why Show on Page is grey while the selection is no entry CanKeepOffPage allows.
inline constexpr std::string_view ShowOnPageHint =
    "Select a category, a link or a person to choose whether the pages show it";

// What is said of a node that is no entry CanKeepOffPage allows.
inline constexpr std::string_view OffPageRefusal =
    "Only a Category, a Link or a Person can be Kept Off the Page";

// Why node is not on the pages, in the user's words, or an empty text when it is: "Kept Off the
// Page (Show on Page is Off)", or "Kept Off the Page with "Secret"" for what lies under an entry
// kept off.
std::string OffPageReason(const LinkNode* node);

// For the walks of the page writers, which pass over what is kept off: the first child of parent
// (none when null) that is not marked, and the first sibling after node that is not.
const LinkNode* FirstOnPage(const LinkNode* parent);
const LinkNode* NextOnPage(const LinkTree& tree, const LinkNode* node);

// The entries of the tree kept off the pages, and those that go onto them: categories, main
// links, minor links and persons, each once; an entry under one kept off counts as kept off.
struct PageEntryCounts {
    int categories = 0, mainLinks = 0, minorLinks = 0, persons = 0;
    int Total() const { return categories + mainLinks + minorLinks + persons; }
    bool operator==(const PageEntryCounts&) const = default;
};
struct PageEntries {
    PageEntryCounts shown, keptOff;
};
// One pre-order pass.
PageEntries CountPageEntries(const LinkTree& tree);

// Marks node kept off the pages (offPage) or takes the mark away, as one change for Undo,
// labelled "Keep Off Page" or "Show on Page"; undone or redone, it selects the node. The node
// is one CanKeepOffPage allows.
CommandPtr OffPageCommand(LinkTree& tree, const LinkNode* node, bool offPage);

} // namespace quillory
