// duplicates: the links whose address appears more than once, a group of the same address after
// another, with an empty line between groups.

#include "Commands.h"

#include "model/Find.h"

#include <utility>

namespace quillory::cli {

int Duplicates(Invocation& call) {
    Workspace& ws = call.ws;
    if (!Load(ws, call.LinksFileName()))
        return 1;
    Output out(ws.document.Charset());
    bool first = true;
    for (const auto& group : DuplicateAddresses(ws.document.Tree())) {
        if (!std::exchange(first, false))
            out.Put("\n");
        for (const ShownNode& link : group)
            PutNodeLine(out, ws.document.Tree().AbsoluteIndex(link.node), link.level, link.node);
    }
    return 0;
}

} // namespace quillory::cli
