// rename: the node at an index given a new text by the rules of a rename in the tree, and the
// links file saved when the text changed.

#include "Commands.h"

#include "model/EditCommands.h"
#include "qt/Charset.h"

namespace quillory::cli {

int Rename(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    if (!Load(ws, name))
        return 1;
    LinkTree& tree = ws.document.Tree();
    const LinkNode* node = NodeAtIndex(tree, call.arguments[1]);
    if (!node)
        return 1;
    if (!CanRename(tree, node)) {
        PrintError(node->Kind() == NodeKind::AddressBook ? "The Address Book Cannot be Renamed"
                                                         : "The About Entry Cannot be Renamed");
        return 1;
    }
    // As the tree's editor hands its text over: what reads as the stored text is the stored text.
    const std::string entered = EditedProgramText(call.arguments[2], node->Text());
    if (!quillory::Rename(tree, node, entered, ws.document.Applying())) {
        PrintError("The Text is Unchanged - Links File Unchanged");
        return 0;
    }
    return SaveUnlessChanged(ws, name) ? 0 : 1;
}

} // namespace quillory::cli
