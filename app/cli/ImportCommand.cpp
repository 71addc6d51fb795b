// import: a new links file made from a browser bookmarks file, or the bookmarks added to a links
// file there is (--into); --dry-run tells what the import would do and changes nothing.

#include "Commands.h"

#include "bookmarks/BrowserProfiles.h"
#include "document/ImportExport.h"
#include "format/FileList.h"
#include "format/PageSettings.h"
#include "format/ProfileFile.h"
#include "model/TextRules.h"
#include "platform/UserData.h"
#include "qt/Charset.h"
#include "qt/FontFaces.h"

#include <filesystem>

namespace quillory::cli {

namespace {

// The value of --duplicates: skip unless given; nothing (after a message) for another value.
std::optional<DuplicateLinks> DuplicatesGiven(const QCommandLineParser& parser) {
    if (!parser.isSet("duplicates"))
        return DuplicateLinks::Skip;
    const QString value = parser.value("duplicates");
    if (value == "skip")
        return DuplicateLinks::Skip;
    if (value == "add")
        return DuplicateLinks::Add;
    PrintError("Cannot import with --duplicates " + value.toStdString() +
               " - use --duplicates skip or --duplicates add");
    return std::nullopt;
}

// The preview of a dry run prints the report and stops the import; otherwise the import goes on
// and its closing message tells the same report.
ImportPreview Preview(bool dryRun) {
    if (!dryRun)
        return {};
    return [](bool, const ImportReportFor& reportFor, DuplicateLinks& duplicates) {
        PrintLines({ImportReportText(reportFor(duplicates))});
        return false;
    };
}

int ImportInto(Invocation& call, const std::string& name, const std::string& file,
               DuplicateLinks duplicates, bool dryRun) {
    Workspace& ws = call.ws;
    if (!Load(ws, name))
        return 1;
    CliPrompts prompts;
    prompts.answering = true;
    const bool changed = ImportBookmarksInto(ws, prompts, file, Preview(dryRun), duplicates);
    if (dryRun && prompts.notices.empty())
        return 0;
    if (!changed && prompts.notices.size() == 1 &&
        (prompts.notices.front() == NoBookmarksToAddMessage(file) ||
         prompts.notices.front() == NoBookmarksToAddMessage(file, true))) {
        PrintError(prompts.notices.front());
        return 1;
    }
    // Saved as Save saves, unless another program changed the files since they were loaded.
    if (changed && !SaveUnlessChanged(ws, name, "During the Import"))
        return 1;
    PrintLines(prompts.notices);
    return 0;
}

// The bookmarks file of the profile --browser names, found under the user's home folder; nothing
// when there is none (the message is printed).
std::optional<std::string> BrowserFile(const QString& given) {
    const std::optional<BrowserChoice> choice = ParseBrowserChoice(ToProgramText(given));
    if (!choice) {
        std::string ids;
        for (const std::string_view id : BrowserIds())
            ids += (ids.empty() ? "" : ", ") + std::string(id);
        PrintError("Unknown browser " + ToProgramText(given) + " - use one of " + ids +
                   ", with :PROFILE after it to choose a profile");
        return std::nullopt;
    }
    const FoundProfiles found = FindBrowserProfiles(HomeFolder(Environment::OfProcess()));
    const BrowserProfile* profile = PickBrowserProfile(found.profiles, *choice);
    if (!profile) {
        PrintError(choice->profile.empty()
                       ? "No Profile of " + std::string(BrowserName(choice->browser)) +
                             " Found - quillory-cli browsers lists the profiles found"
                       : "No Profile " + QuoteInMessage(choice->profile) + " of " +
                             std::string(BrowserName(choice->browser)) +
                             " Found - quillory-cli browsers lists the profiles found");
        return std::nullopt;
    }
    if (!std::filesystem::exists(profile->bookmarks)) {
        PrintError(std::string(BrowserName(profile->browser)) + " Profile " +
                   QuoteInMessage(profile->name) + " Has No Bookmarks Yet - Nothing Imported");
        return std::nullopt;
    }
    return profile->bookmarks;
}

} // namespace

int Import(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    const bool fromBrowser = call.parser.isSet("browser");
    if (fromBrowser == (call.arguments.size() > 1)) {
        PrintError(fromBrowser ? "Cannot import both FILE and --browser - give one of them"
                               : "Nothing to import - give a bookmarks FILE or --browser");
        return 1;
    }
    std::string file;
    if (fromBrowser) {
        const std::optional<std::string> found = BrowserFile(call.parser.value("browser"));
        if (!found)
            return 1;
        file = *found;
    } else {
        file = call.raw.PathBytes(call.arguments[1]);
    }
    const std::optional<DuplicateLinks> duplicates = DuplicatesGiven(call.parser);
    if (!duplicates)
        return 1;
    const bool dryRun = call.parser.isSet("dry-run");
    if (call.parser.isSet("into")) {
        if (call.parser.isSet("overwrite")) {
            PrintError("Cannot import with both --into and --overwrite - --into adds to the links "
                       "file, --overwrite replaces it");
            return 1;
        }
        return ImportInto(call, name, file, *duplicates, dryRun);
    }

    ws.files = ReadFileList(ws.programDir);
    // A new links file takes the page settings a settings file without them gives.
    ws.fontFaces = InstalledFontFaces();
    ReadPageSettings(ProfileFile(), ws.document.Settings(), ws.fontFaces);
    CliPrompts prompts;
    prompts.answering = true;
    prompts.overwrite = call.parser.isSet("overwrite") ? Prompts::Answer::Yes : Prompts::Answer::No;
    if (!ImportBookmarks(ws, prompts, name, file, Preview(dryRun))) {
        if (dryRun && prompts.notices.empty())
            return 0;
        PrintError(prompts.notices.empty()
                       ? std::string("Name Has Already Been Used - give --overwrite to replace it")
                       : prompts.notices.back());
        return 1;
    }
    PrintLines(prompts.notices);
    return 0;
}

} // namespace quillory::cli
