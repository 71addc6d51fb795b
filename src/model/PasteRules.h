#pragma once

#include "model/History.h"
#include "model/LinkTree.h"
#include "model/TreeEdits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Links and entries coming into the tree from outside it: dropped from a browser, pasted from the
// clipboard, copied out of another links file. What they are, where they go (by the shape rules a
// move keeps) and the one command that puts them there.

// A link as another program hands it over: its address and its title (empty when it came
// without one), in UTF-8, as given.
struct CapturedLink {
    std::string address;
    std::string title;
    bool operator==(const CapturedLink&) const = default;
};

// What the entries to come in are, as the tree's shape sees them.
enum class EntryShape {
    Link,           // links without minor links: main links, or minor links where those go
    LinkWithMinors, // main links holding minor links: only where a main link goes
    Category,
    Person,
};

// Entries ready to go into the tree, all of one shape, each a subtree as NewEntry makes it (a
// category with its main links, a main link with its address, description and minor links, a
// person with an e-mail address and description), every text already through TreeText.
struct IncomingEntries {
    EntryShape shape = EntryShape::Link;
    std::vector<Subtree> entries;
    // For each entry, whether it is a link that came without a title (its title is its address).
    std::vector<bool> untitled;
    // Links left out: their address would run a script.
    int refused = 0;
    bool empty() const { return entries.empty(); }
};

// The links as entries: each text through TreeText, a link without a title titled with its
// address and described "No Desc"; one without an address left out, one whose address would
// run a script (IsScriptAddress) left out and counted.
IncomingEntries EntriesOfLinks(const std::vector<CapturedLink>& links);

// Where entries go: under the node at `parent` (the top level when empty), the first at `row`.
struct EntryPlace {
    NodePath parent;
    int row = 0;
    bool operator==(const EntryPlace&) const = default;
};

// Where entries of this shape go for a drop on target (nullptr: below the last row) or a paste
// at it, by the shape rules of a move:
// - links: on a category, at its end; on a main link, before it, or (minor, as with Shift held)
//   at the end of its minor links; on a minor link, before it, as minor links; on an address or
//   a description, as on its link; on About, at the start of the first category after it;
//   anywhere else (the address book, a person, below the rows), at the end of the last category
//   before it. Main links holding minor links go where a main link goes.
// - categories: after the top-level node the target lies in, or before the address book.
// - persons: before the person the target lies in, else at the end of the address book.
// Nothing when the tree has no such place (no category to hold links, no address book).
std::optional<EntryPlace> PlaceOfEntries(const LinkTree& tree, const LinkNode* target,
                                         EntryShape shape, bool minor);

// What a paste or drop added: the first new entry (selected), how many, and the paths of the new
// links that came without a title, valid until the tree next changes.
struct PastedEntries {
    LinkNode* first = nullptr;
    int count = 0;
    std::vector<NodePath> untitled;
};

// Puts the entries in at the place PlaceOfEntries gives, as one command labelled `label` handed
// to apply, and selects the first. Nothing is added when there is no place or nothing to add.
PastedEntries PasteEntries(LinkTree& tree, const LinkNode* target, bool minor,
                           IncomingEntries incoming, std::string label,
                           const Applier& apply = ApplyUnrecorded);

// The entry a copy or a cut takes for the selected node: a category (not the first node), a
// link or a person; for an address or a description, the link or person it belongs to. Nothing
// for the About node, the address book or nothing selected.
const LinkNode* EntryToCopy(const LinkNode* node);

// The program's own form of an entry, for the clipboard and for drags: a first line naming the
// form, then one line per node in pre-order, "DEPTH<TAB>KIND<TAB>TEXT", the entry in the shape
// NewEntry gives (every link with its address and its description, every person alike).
inline constexpr std::string_view EntryFormHeader = "Quillory entries 1";
std::string WriteEntryForm(const LinkNode* entry);
// Reads the form back, as hostile input: another program may have put anything there. Nothing
// when it is not a form the program wrote (another header, a line out of shape, a kind in the
// wrong place, a depth out of order, more than EntryFormLimit bytes). Texts pass TreeText; links
// whose address would run a script are left out and counted.
inline constexpr std::size_t EntryFormLimit = 64u << 20;
std::optional<IncomingEntries> ReadEntryForm(std::string_view form);

// The links of an entry's subtree, in tree order, as other programs take them: each link's
// address and title, each person's e-mail address as a mailto: address with the name as title.
std::vector<CapturedLink> LinksOfEntry(const LinkNode* entry);

} // namespace quillory
