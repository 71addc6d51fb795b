// show: a links file's nodes, one line each, then its page settings.

#include "Commands.h"

#include "format/PageSettings.h"

#include <type_traits>

namespace quillory::cli {

int Show(Invocation& call) {
    Workspace& ws = call.ws;
    if (!Load(ws, call.LinksFileName()))
        return 1;

    // Texts in the links file's own bytes.
    Output out(ws.document.Charset());
    int index = 0;
    ws.document.Tree().ForEachInPreOrder(
        [&](const LinkNode* n, int depth) { PutNodeLine(out, index++, depth, n, n->OffPage()); });
    out.Put("\n");
    ForEachField(ws.document.Settings(), [&](const FieldInfo& info, const auto& field) {
        out.Put(info.section);
        out.Put(".");
        out.Put(info.key);
        out.Put("=");
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            out.PutText(field);
        else
            out.Put(std::to_string(field));
        out.Put("\n");
    });
    // A setting newer than the fields is printed only when it is not its default: what show
    // prints of a file without it stays as it was.
    if (const EmailDisplay email = ws.document.Settings().Email; email != EmailDisplay::Links) {
        out.Put(EmailFieldKey);
        out.Put("=");
        out.Put(EmailValues[static_cast<std::size_t>(email)]);
        out.Put("\n");
    }
    return 0;
}

} // namespace quillory::cli
