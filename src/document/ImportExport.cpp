#include "document/ImportExport.h"

#include "document/FileCommands.h"
#include "model/Error.h"
#include "model/Prompts.h"
#include "platform/Files.h"

namespace quillory {

std::string ImportReport(const BookmarksRead& read) {
    std::string report = "Imported " + std::to_string(read.bookmarks) + " bookmark" +
                         (read.bookmarks == 1 ? "" : "s") + " into " +
                         std::to_string(read.categories) + " categor" +
                         (read.categories == 1 ? "y" : "ies") + ".";
    if (read.incomplete)
        report += " The file is not a complete bookmarks file: what could be read was imported.";
    return report;
}

std::string NoBookmarksMessage(const std::string& path) {
    return "No Bookmarks Found in " + path + " - File Not Created";
}

bool ImportBookmarks(Workspace& ws, Prompts& prompts, const std::string& path,
                     const std::function<std::optional<std::string>()>& askName,
                     const std::function<void()>& created) {
    const auto file = ReadWholeFile(path);
    if (!file)
        throw Error("Cannot open file " + path);
    // A file without bookmarks (plain text, an empty file, a page without links) is told
    // before anything is asked or made.
    {
        LinkTree scratch;
        scratch.BuildDefaultTree();
        if (ReadBookmarks(*file, scratch).bookmarks == 0) {
            prompts.Message(NoBookmarksMessage(path));
            return false;
        }
    }
    const auto name = askName();
    if (!name)
        return false;
    BookmarksRead read;
    const bool saved =
        SaveUnderNewName(ws, prompts, *name, NoNameNotCreatedMessage, [&](LinkTree& tree) {
            LinkTree::Rebuild rebuild(tree);
            tree.BuildDefaultTree();
            read = ReadBookmarks(*file, tree);
            tree.ExpandAll();
        });
    if (!saved)
        return false;
    ws.document.Tree().SetSelected(ws.document.Tree().NodeAt(0));
    if (created)
        created();
    prompts.Message(ImportReport(read));
    return true;
}

bool ImportBookmarks(Workspace& ws, Prompts& prompts, std::string_view name,
                     const std::string& path) {
    return ImportBookmarks(ws, prompts, path,
                           [name] { return std::optional<std::string>(std::string(name)); });
}

void ExportBookmarks(const Workspace& ws, const std::string& path,
                     std::optional<BookmarksFormat> format) {
    const std::string file =
        WriteBookmarksAs(ws.document.Tree(), format.value_or(BookmarksFormatOfPath(path)));
    // The user's folder: its own files are no business of ours, whatever their names, and
    // what stands at path (a link, a FIFO, a device) is written into, never replaced.
    WriteUserFile(path, file, "Unable to write to " + path);
}

} // namespace quillory
