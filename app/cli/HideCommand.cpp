// hide and unhide: the entry at an index kept off the pages or put back on them, as Show on Page
// does, and the links file saved when that changed something.

#include "Commands.h"

#include "model/OffPage.h"
#include "model/TextRules.h"

namespace quillory::cli {

namespace {

int SetOffPage(Invocation& call, bool offPage) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    if (!Load(ws, name))
        return 1;
    LinkTree& tree = ws.document.Tree();
    const LinkNode* node = NodeAtIndex(tree, call.arguments[1]);
    if (!node)
        return 1;
    if (!CanKeepOffPage(tree, node)) {
        PrintError(OffPageRefusal);
        return 1;
    }
    if (node->OffPage() == offPage) {
        const LinkNode* keeper = OffPageEntryOf(node->Parent());
        if (!offPage && keeper) {
            PrintError("The Entry Lies in Entry " + std::to_string(tree.AbsoluteIndex(keeper)) +
                       " \"" + QuoteInMessage(TrimView(keeper->Text())) +
                       "\", Which is Kept Off the Page - Links File Unchanged");
            return 1;
        }
        PrintError(offPage ? "The Entry is Kept Off the Page Already - Links File Unchanged"
                           : "The Entry is on the Page Already - Links File Unchanged");
        return 0;
    }
    ws.document.Apply(OffPageCommand(tree, node, offPage));
    return SaveUnlessChanged(ws, name) ? 0 : 1;
}

} // namespace

int Hide(Invocation& call) {
    return SetOffPage(call, true);
}

int Unhide(Invocation& call) {
    return SetOffPage(call, false);
}

} // namespace quillory::cli
