#include "document/ImportExport.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/Formats.h"
#include "document/FileCommands.h"
#include "model/Error.h"
#include "model/Prompts.h"
#include "model/TextRules.h"
#include "platform/Files.h"

namespace quillory {

std::string NoBookmarksMessage(const std::string& path, bool addressBook) {
    return (addressBook ? "No E-mail Addresses Found in " : "No Bookmarks Found in ") + path +
           " - File Not Created";
}

std::string NoBookmarksToAddMessage(const std::string& path, bool addressBook) {
    return (addressBook ? "No E-mail Addresses Found in " : "No Bookmarks Found in ") + path +
           " - Nothing Imported";
}

namespace {

ImportedBookmarks ReadImport(const std::string& path) {
    const auto file = ReadWholeFile(path);
    if (!file)
        throw Error("Cannot open file " + path);
    return ReadBookmarksFile(*file, path);
}

} // namespace

bool ImportBookmarks(Workspace& ws, Prompts& prompts, const std::string& path,
                     const std::function<std::optional<std::string>()>& askName,
                     const std::function<void()>& created, const ImportPreview& preview,
                     const AskNameAgainFor& askAgain) {
    ImportedBookmarks bookmarks = ReadImport(path);
    // A file without bookmarks (plain text, an empty file, a page without links) is told
    // before anything is asked or made.
    {
        LinkTree fresh;
        fresh.BuildDefaultTree();
        if (PlaceBookmarks(bookmarks, fresh).report.Added() == 0) {
            prompts.Message(NoBookmarksMessage(path, bookmarks.cards > 0));
            return false;
        }
        DuplicateLinks duplicates = DuplicateLinks::Skip;
        const ImportReportFor reportFor = [&](DuplicateLinks choice) {
            return PlaceBookmarks(bookmarks, fresh, choice).report;
        };
        if (preview && !preview(false, reportFor, duplicates))
            return false;
    }
    const auto name = askName();
    if (!name)
        return false;
    ImportReport report;
    // Called once, when the name is taken and the links file is made: the bookmarks' texts go
    // into the tree as they are.
    const auto fill = [&](LinkTree& tree) {
        LinkTree::Rebuild rebuild(tree);
        tree.BuildDefaultTree();
        Placement placement = PlaceBookmarks(std::move(bookmarks), tree);
        report = placement.report;
        BuildPlacedTree(tree, std::move(placement));
    };
    // A cancelled name dialog gives an empty name, told as New tells it; later refusals are
    // asked again with their reason.
    std::string answer = *name;
    const bool askingAgain = askAgain && !Trim(answer).empty();
    bool saved = false;
    for (;;) {
        std::string refusal;
        saved = SaveUnderNewName(ws, prompts, answer, NoNameNotCreatedMessage, fill,
                                 askingAgain ? &refusal : nullptr);
        if (saved || refusal.empty())
            break;
        const std::string refused = Trim(answer);
        const auto again = askAgain(refusal, refused);
        // The same name that cannot be taken, unchanged: the user gave up.
        if (!again || (refusal != NameUsedReason && Trim(*again) == refused))
            break;
        answer = *again;
    }
    if (!saved)
        return false;
    ws.document.Tree().SetSelected(ws.document.Tree().NodeAt(0));
    if (created)
        created();
    prompts.Message(ImportReportText(report));
    return true;
}

bool ImportBookmarks(Workspace& ws, Prompts& prompts, std::string_view name,
                     const std::string& path, const ImportPreview& preview) {
    return ImportBookmarks(
        ws, prompts, path, [name] { return std::optional<std::string>(std::string(name)); }, {},
        preview);
}

bool ImportBookmarksInto(Workspace& ws, Prompts& prompts, const std::string& path,
                         const ImportPreview& preview, DuplicateLinks duplicates) {
    const ImportedBookmarks bookmarks = ReadImport(path);
    LinkTree& tree = ws.document.Tree();
    Placement placement = PlaceBookmarks(bookmarks, tree, duplicates);
    if (placement.report.bookmarks == 0) {
        prompts.Message(NoBookmarksToAddMessage(path, bookmarks.cards > 0));
        return false;
    }
    if (preview) {
        const ImportReportFor reportFor = [&](DuplicateLinks choice) {
            return PlaceBookmarks(bookmarks, tree, choice).report;
        };
        const DuplicateLinks asked = duplicates;
        if (!preview(true, reportFor, duplicates))
            return false;
        if (duplicates != asked)
            placement = PlaceBookmarks(bookmarks, tree, duplicates);
    }
    const ImportReport report = placement.report;
    CommandPtr command = PlacementCommand(tree, std::move(placement));
    const bool changes = command != nullptr;
    if (changes)
        ws.document.Apply(std::move(command));
    prompts.Message(ImportReportText(report));
    return changes;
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
