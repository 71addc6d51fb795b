// export: a links file written as a browser bookmarks file.

#include "Commands.h"

#include "document/ImportExport.h"

namespace quillory::cli {

int Export(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    const std::string file = call.raw.PathBytes(call.arguments[1]);
    if (!Load(ws, name))
        return 1;
    ExportBookmarks(ws, file);
    return 0;
}

} // namespace quillory::cli
