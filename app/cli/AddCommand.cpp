// add: a main link put at the end of a category, as Add Link puts it there, and the links file
// saved; a category of that name is made first, after the others, when there is none. Prints
// the new link's index as show numbers it.

#include "Commands.h"

#include "linkcheck/PageFetcher.h"

#include "model/EditCommands.h"
#include "model/Entry.h"
#include "model/Find.h"
#include "model/TextRules.h"
#include "model/TreeEdits.h"
#include "qt/Charset.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory::cli {

namespace {

// The texts of the new link, as the Add Link dialog would hold them.
struct NewLink {
    std::string title, address;
    std::vector<std::string> descriptionLines;
};

// The category that takes the link: the first top-level category but About whose name is
// `name`, letter case and composition aside as Find compares them; nullptr when there is none.
LinkNode* CategoryNamed(const LinkTree& tree, std::string_view name) {
    CaseFolder sought, each;
    const std::u16string wanted(sought.Fold(name));
    for (int row = 1; row < tree.TopLevelCount(); ++row) {
        LinkNode* node = tree.TopLevel(row);
        if (node->Kind() == NodeKind::Category && each.Fold(node->Text()) == wanted)
            return node;
    }
    return nullptr;
}

// Where a new category goes: at the end of the categories, before the address book.
int NewCategoryRow(const LinkTree& tree) {
    for (int row = 0; row < tree.TopLevelCount(); ++row)
        if (tree.TopLevel(row)->Kind() == NodeKind::AddressBook)
            return row;
    return tree.TopLevelCount();
}

// Adds the link to category `name`, made first when there is none, and gives the link.
LinkNode* AddToCategory(Workspace& ws, const std::string& name, const NewLink& link) {
    LinkTree& tree = ws.document.Tree();
    if (LinkNode* category = CategoryNamed(tree, name)) {
        tree.SetSelected(category);
        return AddLink(tree, link.title, link.address, link.descriptionLines,
                       ws.document.Applying());
    }
    // The category with the link in it, as one change.
    Subtree made;
    made.rows.push_back({0, NodeKind::Category, false, name});
    const Subtree entry = NewEntry(NodeKind::LinkTitle, TreeText(link.title), NodeKind::LinkAddress,
                                   TreeText(link.address), NodeKind::LinkDescription,
                                   BuildDescription(link.descriptionLines));
    for (Subtree::Row row : entry.rows) {
        row.depth += 1;
        made.rows.push_back(std::move(row));
    }
    const NodePath path{NewCategoryRow(tree)};
    ws.document.Apply(InsertCommand(tree, "Add Link", path, std::move(made)));
    return NodeAtPath(tree, {path.front(), 0});
}

} // namespace

int Add(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    const std::string category = TreeText(ToProgramText(call.arguments[1]));
    const std::string address = TreeText(ToProgramText(call.arguments[2]));
    // The Add Link dialog and Add Category's take no text of blanks alone.
    if (category.empty()) {
        PrintError("The Category Name is Empty - give the name of a category");
        return 1;
    }
    if (address.empty()) {
        PrintError("The Address is Empty - give the link's address");
        return 1;
    }
    if (IsScriptAddress(address)) {
        PrintError("Left Out 1 Address That Would Run a Script - Nothing Added");
        return 1;
    }
    std::optional<std::string> title, description;
    if (call.parser.isSet("title"))
        title = ToProgramText(call.parser.value("title"));
    if (call.parser.isSet("description"))
        description = ToProgramText(call.parser.value("description"));

    // The page fills in what the command line left out, before the links file is read: a slow
    // page does not widen the time in which another program may change the file.
    if (call.parser.isSet("fetch") && (!title || !description)) {
        QString error;
        const std::optional<PageTexts> page =
            FetchPageTexts(FromProgramText(address), 10000, &error);
        if (!page) {
            PrintError("Could Not Read the Page: " + ToProgramText(error) +
                       " - the address is the title");
        } else {
            if (!title && !page->title.empty())
                title = page->title;
            if (!description && !page->description.empty())
                description = page->description;
        }
    }

    NewLink link;
    link.address = address;
    link.title = TreeText(title.value_or(address));
    if (description)
        link.descriptionLines = {*description};
    if (link.title.empty()) {
        PrintError("The Title is Empty - give a title with --title, or leave it out to use the "
                   "address");
        return 1;
    }

    if (!Load(ws, name))
        return 1;
    const LinkNode* added = AddToCategory(ws, category, link);
    if (!SaveUnlessChanged(ws, name))
        return 1;
    PrintLines({std::to_string(ws.document.Tree().AbsoluteIndex(added))});
    return 0;
}

} // namespace quillory::cli
