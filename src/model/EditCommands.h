#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class Prompts;

// Whether each of the four tree commands is available.
struct TreeCommands {
    bool addCategory = false;
    bool addLink = false;
    bool addEmailAddress = false;
    bool deleteItem = false;
    bool operator==(const TreeCommands&) const = default;
};

// The commands' states for the selected node, or nothing when they keep the states they have
// (a link title at a level other than 1 or 2, kinds outside the known ones). With no node
// selected every command is off.
std::optional<TreeCommands> UpdateTreeCommands(const LinkTree& tree);

// Why each tree command is greyed: what to select for it.
inline constexpr std::string_view AddCategoryHint = "Select a category to add a category after it";
inline constexpr std::string_view AddLinkHint =
    "Select a category or a main link to add a link to it (the first entry takes no links)";
inline constexpr std::string_view AddEmailAddressHint =
    "Select the Address Book to add an e-mail address to it";
inline constexpr std::string_view DeleteItemHint =
    "Select a category, a link or a person to delete it (the first entry and the Address Book "
    "stay)";

// A description from the lines of a memo: each line as TreeText gives it, appended after one
// space, the whole trimmed; "No Desc" when that leaves nothing.
std::string BuildDescription(const std::vector<std::string>& lines);

// Whether the tree's shape lets each Add command add at the selected node: Add Category after a
// top-level node other than the address book, Add Link under a top-level category other than
// the first node or under a main link of one, Add Email Address under the top-level address
// book. The commands' states may say
// otherwise (they lag behind a move, and keep their states for odd kinds); these decide.
bool CanAddCategory(const LinkTree& tree);
bool CanAddLink(const LinkTree& tree);
bool CanAddEmailAddress(const LinkTree& tree);

// The Add commands, on the selected node: each makes its command and hands it to apply, then
// returns the node it added, or nullptr when the selected node is no place for it (see
// CanAdd...). Texts pass TreeText here; the selection stays where it is.
LinkNode* AddCategory(LinkTree& tree, std::string_view name,
                      const Applier& apply = ApplyUnrecorded);
// Add Category in the empty space below the rows: the new category goes after the last one,
// before the address book, whatever is selected.
LinkNode* AddCategoryAtEnd(LinkTree& tree, std::string_view name,
                           const Applier& apply = ApplyUnrecorded);
LinkNode* AddLink(LinkTree& tree, std::string_view title, std::string_view address,
                  const std::vector<std::string>& descriptionLines,
                  const Applier& apply = ApplyUnrecorded);
LinkNode* AddEmailAddress(LinkTree& tree, std::string_view name, std::string_view email,
                          const std::vector<std::string>& descriptionLines,
                          const Applier& apply = ApplyUnrecorded);

// The question Delete Item asks about the selected node, or nothing when it cannot be deleted.
std::optional<std::string> DeleteQuestion(const LinkTree& tree);
// Asks, and on Yes deletes the selected node with its subtree as one command handed to apply,
// and selects the first node, which fails with "Invalid index" when the deletion left the tree
// empty (the deletion stands). True when something was deleted.
bool DeleteItem(LinkTree& tree, Prompts& prompts, const Applier& apply = ApplyUnrecorded);

// Whether a node's text may be edited in place: not the first node, not the address book.
bool CanRename(const LinkTree& tree, const LinkNode* node);
// Gives the node the text entered in place, by the rename rules, as a command handed to apply.
// True when its text changed.
bool Rename(LinkTree& tree, const LinkNode* node, std::string_view entered,
            const Applier& apply = ApplyUnrecorded);

} // namespace quillory
