// browsers: the browsers' profiles in the user's home folder, with how many bookmarks each holds.

#include "Commands.h"

#include "bookmarks/BrowserProfiles.h"
#include "platform/UserData.h"

#include <algorithm>

namespace quillory::cli {

// Writes one row per profile as browser, name, bookmark count and path, and returns 0 even when a
// profile could be read only in part.
int Browsers(Invocation&) {
    const std::string home = HomeFolder(Environment::OfProcess());
    // An empty or relative home folder is refused here, before it is searched for profiles.
    if (!home.starts_with('/')) {
        PrintError("Cannot find your home folder - Set HOME");
        return 1;
    }
    const FoundProfiles found = FindBrowserProfiles(home);
    for (const std::string& note : found.notes)
        PrintError(note);
    // Finding no profile is told as a message but does not count as a failure.
    if (found.profiles.empty()) {
        PrintError("No Browser Profiles Found in " + home);
        return 0;
    }
    Output out;
    for (const BrowserProfile& profile : found.profiles) {
        const ImportedBookmarks read = ReadBrowserBookmarks(profile);
        const std::size_t bookmarks = BookmarkCount(read);
        out.PutText(profile.browser);
        out.Put("\t");
        out.PutText(profile.name);
        out.Put("\t");
        out.Put(std::to_string(bookmarks));
        out.Put("\t");
        out.PutText(profile.bookmarks);
        out.Put("\n");
        if (read.incomplete) {
            // The row is flushed first, so that the message about it follows it when both streams
            // show on one terminal.
            out.Flush();
            PrintError(std::string(BrowserName(profile.browser)) + " profile " + profile.name +
                       ": " + read.problem);
        }
    }
    return 0;
}

} // namespace quillory::cli
