// where: the folder that holds the links files and the pages.

#include "Commands.h"

namespace quillory::cli {

int Where(Invocation& call) {
    const std::string& dataDir = call.ws.programDir;
    Output out;
    // The folder as a path, without the separator every path is built with.
    out.Put(dataDir.size() > 1 ? std::string_view(dataDir).substr(0, dataDir.size() - 1)
                               : std::string_view(dataDir));
    out.Put("\n");
    return 0;
}

} // namespace quillory::cli
