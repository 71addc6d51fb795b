// list: the links-file names, one per line, in the program's order.

#include "Commands.h"

#include "format/FileList.h"

namespace quillory::cli {

int List(Invocation& call) {
    Output out;
    const FileList list = ReadFileList(call.ws.programDir);
    for (const std::string& name : list.Names()) {
        out.Put(name);
        out.Put("\n");
    }
    return 0;
}

} // namespace quillory::cli
