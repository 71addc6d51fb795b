// import: a new links file made from a browser bookmarks file.

#include "Commands.h"

#include "document/ImportExport.h"
#include "format/FileList.h"
#include "format/PageSettings.h"
#include "format/ProfileFile.h"
#include "qt/FontFaces.h"

namespace quillory::cli {

int Import(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    const std::string file = call.raw.PathBytes(call.arguments[1]);

    ws.files = ReadFileList(ws.programDir);
    // A new links file takes the page settings a settings file without them gives.
    ws.fontFaces = InstalledFontFaces();
    ReadPageSettings(ProfileFile(), ws.document.Settings(), ws.fontFaces);
    CliPrompts prompts;
    prompts.answering = true;
    prompts.overwrite = call.parser.isSet("overwrite") ? Prompts::Answer::Yes : Prompts::Answer::No;
    if (!ImportBookmarks(ws, prompts, name, file)) {
        PrintError(prompts.notices.empty()
                       ? std::string("Name Has Already Been Used - give --overwrite to replace it")
                       : prompts.notices.back());
        return 1;
    }
    PrintLines(prompts.notices);
    return 0;
}

} // namespace quillory::cli
