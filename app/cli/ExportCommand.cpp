// export: a links file written as a bookmarks file (HTML, XBEL or a Markdown list), or its
// address book as vCards.

#include "Commands.h"

#include "document/ImportExport.h"
#include "qt/Charset.h"

namespace quillory::cli {

int Export(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    const std::string file = call.raw.PathBytes(call.arguments[1]);
    std::optional<BookmarksFormat> format;
    if (call.parser.isSet("format")) {
        const std::string named = ToProgramText(call.parser.value("format"));
        format = BookmarksFormatNamed(named);
        if (!format) {
            PrintError("Unknown format " + named +
                       " - use --format html, --format xbel, --format markdown or --format vcard");
            return 2;
        }
    }
    if (!Load(ws, name))
        return 1;
    ExportBookmarks(ws, file, format);
    return 0;
}

} // namespace quillory::cli
