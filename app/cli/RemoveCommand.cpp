// remove: the node at an index deleted with everything beneath it, as Delete Item deletes it, and
// the links file saved.

#include "Commands.h"

#include "model/EditCommands.h"

namespace quillory::cli {

namespace {

// Answers Yes to Delete Item's question: the command line has asked already.
class DeleteConfirmed : public CliPrompts {
public:
    Answer Confirm(const std::string&) override { return Answer::Yes; }
};

// Why Delete Item is not available for the selected node; empty when it is.
std::string RefusalToDelete(const LinkTree& tree) {
    const LinkNode* node = tree.Selected();
    if (tree.AbsoluteIndex(node) == 0)
        return "The About Entry Cannot be Deleted";
    switch (node->Kind()) {
    case NodeKind::AddressBook:
        return "The Address Book Cannot be Deleted";
    case NodeKind::LinkAddress:
    case NodeKind::EmailAddress:
        return "An Address is Not Deleted on its Own - Rename it Instead";
    case NodeKind::LinkDescription:
    case NodeKind::PersonDescription:
        return "A Description is Not Deleted on its Own - Rename it Instead";
    default:
        break;
    }
    // The window's commands as they stand for the node, and the question Delete Item asks: a
    // node of a shape the program does not make (a link deeper down, a kind of its own) has none.
    const std::optional<TreeCommands> commands = UpdateTreeCommands(tree);
    if (!commands || !commands->deleteItem || !DeleteQuestion(tree))
        return "This Entry Cannot be Deleted";
    return {};
}

} // namespace

int Remove(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    if (!Load(ws, name))
        return 1;
    LinkTree& tree = ws.document.Tree();
    LinkNode* node = NodeAtIndex(tree, call.arguments[1]);
    if (!node)
        return 1;
    tree.SetSelected(node);
    if (const std::string refusal = RefusalToDelete(tree); !refusal.empty()) {
        PrintError(refusal);
        return 1;
    }
    DeleteConfirmed prompts;
    if (!DeleteItem(tree, prompts, ws.document.Applying()))
        return 1;
    return SaveUnlessChanged(ws, name) ? 0 : 1;
}

} // namespace quillory::cli
