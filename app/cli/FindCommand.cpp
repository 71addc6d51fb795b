// find: the nodes whose text holds TEXT, letter case ignored, as show prints them, in tree order.

#include "Commands.h"

#include "model/Find.h"

namespace quillory::cli {

int Find(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    // The text is sought as the tree holds its texts: UTF-8.
    const std::string text = call.arguments[1].toUtf8().toStdString();
    if (!Load(ws, name))
        return 1;
    Output out(ws.document.Charset());
    TextMatcher matcher(text);
    int index = 0;
    ws.document.Tree().ForEachInPreOrder([&](const LinkNode* n, int depth) {
        if (matcher.Matches(n))
            PutNodeLine(out, index, depth, n);
        ++index;
    });
    return 0;
}

} // namespace quillory::cli
