/*
 * Holds the editing rules for the tree: which commands the selected node allows, how entered text
 * becomes a node's text, and how each edit becomes a command. The Add functions check the
 * selection, work out a path while the tree is still unchanged, hand an insert command to apply,
 * then look the new node up by that same path. Deleting goes through a question first, and
 * renaming compares texts so that an edit without effect makes no command.
 */
#include "model/EditCommands.h"

#include "model/Entry.h"
#include "model/Error.h"
#include "model/Prompts.h"
#include "model/TextRules.h"
#include "model/TreeEdits.h"

namespace quillory {

namespace {

bool IsDescription(NodeKind kind) {
    return kind == NodeKind::LinkDescription || kind == NodeKind::PersonDescription;
}

// Null gives false, so callers can pass the selection straight in.
bool IsTopLevel(const LinkNode* node, NodeKind kind) {
    return node && node->Kind() == kind && !LinkTree::Parent(node);
}

// A category that may hold links: any top-level category but the first node.
bool IsLinkCategory(const LinkNode* node) {
    // The top-level test must come first: it turns away null before Row is asked, and only among
    // top-level nodes does row 0 mean the first node.
    return IsTopLevel(node, NodeKind::Category) && node->Row() != 0;
}

// A new entry with its address and description, as the last child of the selected node, which
// then opens with everything in it.
LinkNode* AddEntry(LinkTree& tree, const Applier& apply, const char* label, NodeKind kind,
                   std::string_view title, NodeKind addressKind, std::string_view address,
                   NodeKind descriptionKind, const std::vector<std::string>& descriptionLines) {
    // The selection is used without a null check, so callers must have passed CanAddLink or
    // CanAddEmailAddress first.
    const LinkNode* selected = tree.Selected();
    NodePath path = PathOf(selected);
    // The child count is the row just past the last child. A main link with an address, a
    // description and one minor link has three children, so the new link goes to row 3.
    path.push_back(selected->ChildCount());
    ApplyThrough(apply,
                 InsertCommand(tree, label, path,
                               NewEntry(kind, TreeText(title), addressKind, TreeText(address),
                                        descriptionKind, BuildDescription(descriptionLines)),
                               true));
    return NodeAtPath(tree, path);
}

} // namespace

// The flags stand in the order of the struct's fields: category, link, e-mail address, delete. So
// {false, true, false, true} offers Add Link and Delete Item.
std::optional<TreeCommands> UpdateTreeCommands(const LinkTree& tree) {
    const LinkNode* node = tree.Selected();
    if (!node)
        return TreeCommands{};
    switch (node->Kind()) {
    case NodeKind::Category:
        if (tree.AbsoluteIndex(node) == 0)
            return TreeCommands{true, false, false, false};
        return TreeCommands{true, true, false, true};
    case NodeKind::LinkTitle:
        switch (LinkTree::Level(node)) {
        case 1:
            return TreeCommands{false, true, false, true};
        case 2:
            return TreeCommands{false, false, false, true};
        default:
            return std::nullopt;
        }
    case NodeKind::LinkAddress:
    case NodeKind::LinkDescription:
    case NodeKind::EmailAddress:
    case NodeKind::PersonDescription:
        return TreeCommands{};
    case NodeKind::AddressBook:
        return TreeCommands{false, false, true, false};
    case NodeKind::Person:
        return TreeCommands{false, false, false, true};
    }
    return std::nullopt;
}

// Each line brings a leading space, so "one" and "two" join as " one two", and the second TreeText
// trims that to "one two". No lines, or only blank ones, end as NoDescText, which TextMatcher
// skips when searching descriptions.
std::string BuildDescription(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += ' ';
        joined += TreeText(line);
    }
    std::string description = TreeText(joined);
    return description.empty() ? std::string(NoDescText) : description;
}

bool CanAddCategory(const LinkTree& tree) {
    // The new category follows the selected node: at the top level, never after the address book.
    const LinkNode* node = tree.Selected();
    return node && !LinkTree::Parent(node) && node->Kind() != NodeKind::AddressBook;
}

bool CanAddLink(const LinkTree& tree) {
    const LinkNode* node = tree.Selected();
    // Only one step up is taken: from a minor link this reaches a main link, which is no category,
    // so the answer is false.
    if (node && node->Kind() == NodeKind::LinkTitle)
        node = LinkTree::Parent(node); // a main link stands in a category
    return IsLinkCategory(node);
}

bool CanAddEmailAddress(const LinkTree& tree) {
    return IsTopLevel(tree.Selected(), NodeKind::AddressBook);
}

LinkNode* AddCategory(LinkTree& tree, std::string_view name, const Applier& apply) {
    if (!CanAddCategory(tree))
        return nullptr;
    // With row 2 selected the category goes to row 3, and whatever stood there, perhaps the
    // address book, moves down.
    const NodePath path{tree.Selected()->Row() + 1};
    Subtree category;
    category.rows = {{0, NodeKind::Category, false, TreeText(name)}};
    ApplyThrough(apply, InsertCommand(tree, "Add Category", path, std::move(category)));
    return NodeAtPath(tree, path);
}

LinkNode* AddCategoryAtEnd(LinkTree& tree, std::string_view name, const Applier& apply) {
    // With five top-level nodes and the address book last, row drops from 5 to 4: the category
    // takes row 4 and the book moves to 5. In an empty tree the row is 0.
    int row = tree.TopLevelCount();
    if (row > 0 && tree.TopLevel(row - 1)->Kind() == NodeKind::AddressBook)
        --row;
    const NodePath path{row};
    Subtree category;
    category.rows = {{0, NodeKind::Category, false, TreeText(name)}};
    ApplyThrough(apply, InsertCommand(tree, "Add Category", path, std::move(category)));
    return NodeAtPath(tree, path);
}

LinkNode* AddLink(LinkTree& tree, std::string_view title, std::string_view address,
                  const std::vector<std::string>& descriptionLines, const Applier& apply) {
    if (!CanAddLink(tree))
        return nullptr;
    return AddEntry(tree, apply, "Add Link", NodeKind::LinkTitle, title, NodeKind::LinkAddress,
                    address, NodeKind::LinkDescription, descriptionLines);
}

LinkNode* AddEmailAddress(LinkTree& tree, std::string_view name, std::string_view email,
                          const std::vector<std::string>& descriptionLines, const Applier& apply) {
    if (!CanAddEmailAddress(tree))
        return nullptr;
    return AddEntry(tree, apply, "Add Email Address", NodeKind::Person, name,
                    NodeKind::EmailAddress, email, NodeKind::PersonDescription, descriptionLines);
}

std::optional<std::string> DeleteQuestion(const LinkTree& tree) {
    const LinkNode* node = tree.Selected();
    if (!node)
        return std::nullopt;
    const std::string t = QuoteInMessage(UpperCase(Trim(node->Text())));
    switch (node->Kind()) {
    case NodeKind::Category:
        return "Are you Sure you Want to Delete the Category " + t + " And All of its Links";
    case NodeKind::LinkTitle:
        // Only a main link's question mentions further links, as a minor link holds none; at other
        // levels there is no question and so no deletion.
        switch (LinkTree::Level(node)) {
        case 1:
            return "Are you Sure you Want to Delete the Link " + t + " And All of its Links";
        case 2:
            return "Are you Sure you Want to Delete the Link " + t;
        default:
            return std::nullopt;
        }
    case NodeKind::Person:
        return "Are you Sure you Want to Delete the Email Address for " + t;
    default:
        return std::nullopt;
    }
}

bool DeleteItem(LinkTree& tree, Prompts& prompts, const Applier& apply) {
    const auto question = DeleteQuestion(tree);
    // Without a question the user is not asked at all. Past this test the selection is known not
    // to be null, since DeleteQuestion gives nothing for null.
    if (!question || prompts.Confirm(*question) != Prompts::Answer::Yes)
        return false;
    ApplyThrough(apply, DeleteCommand(tree, "Delete Item", tree.Selected()));
    if (tree.TopLevelCount() == 0)
        throw Error("Invalid index"); // the deletion stands: a hand-made tree of one entry
    return true;
}

bool CanRename(const LinkTree& tree, const LinkNode* node) {
    return node && tree.AbsoluteIndex(node) != 0 && node->Kind() != NodeKind::AddressBook;
}

bool Rename(LinkTree& tree, const LinkNode* node, std::string_view entered, const Applier& apply) {
    // Compared before TreeText, so confirming an untouched text changes nothing even where
    // TreeText would alter it. The node must not be null here.
    if (entered == node->Text())
        return false;
    std::string text = TreeText(entered);
    // A blank entry resets a description to NoDescText, while other kinds keep their text and so
    // stop at the next comparison.
    if (text.empty())
        text = IsDescription(node->Kind()) ? std::string(NoDescText) : node->Text();
    if (text == node->Text())
        return false;
    ApplyThrough(apply, TextCommand(tree, "Rename", node, std::move(text)));
    return true;
}

} // namespace quillory
