/*
 * Finds the browser profiles under a home folder and reads the bookmarks of a chosen one.
 * FindBrowserProfiles walks a fixed table of browsers and their folders, hands each folder that
 * exists to the Firefox or the Chromium finder, and gathers profiles and notes on what was skipped
 * in one FoundProfiles. ParseBrowserChoice and PickBrowserProfile turn a text such as
 * "firefox:work" into one of those profiles, and ReadBrowserBookmarks reads the file that profile
 * names. HomeFolder is shared by both finders, so the rule on symbolic links is the same for every
 * browser. Failures to read end up as notes or as an incomplete result with its problem.
 */
#include "bookmarks/BrowserProfiles.h"

#include "bookmarks/ChromiumBookmarks.h"
#include "bookmarks/FirefoxBookmarks.h"
#include "bookmarks/JsonFile.h"
#include "bookmarks/Utf8Text.h"
#include "model/Error.h"
#include "model/TextRules.h"
#include "platform/Files.h"

#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace quillory {

namespace {

namespace fs = std::filesystem;

// One row of the table below. The id is what a BrowserChoice is matched against and what a found
// profile carries; the name appears in notes. Both are views, so they must point at text that
// lives as long as the program, as the literals below do.
struct BrowserPlaces {
    std::string_view id, name;
    bool firefox = false;
    // The folders under home that hold its profiles (for Firefox, the folder of profiles.ini).
    std::vector<std::string_view> folders;
};

// The order of the rows is the order of BrowserIds and of the profiles found, and when two places
// lead to the same profile the earlier one is kept. The id "firefox" is also written out in
// FindFirefoxProfiles and ReadBrowserBookmarks, so it has to change in all three together.
const std::vector<BrowserPlaces>& Browsers() {
    static const std::vector<BrowserPlaces> browsers = {
        {"firefox",
         "Firefox",
         true,
         // Newer versions keep it in the XDG config folder (~/.config/mozilla/firefox).
         {".mozilla/firefox", ".config/mozilla/firefox", "snap/firefox/common/.mozilla/firefox",
          ".var/app/org.mozilla.firefox/.mozilla/firefox",
          ".var/app/org.mozilla.firefox/config/mozilla/firefox"}},
        {"chromium",
         "Chromium",
         false,
         {".config/chromium", "snap/chromium/common/chromium",
          ".var/app/org.chromium.Chromium/config/chromium"}},
        {"chrome",
         "Google Chrome",
         false,
         {".config/google-chrome", ".var/app/com.google.Chrome/config/google-chrome"}},
        {"brave",
         "Brave",
         false,
         {".config/BraveSoftware/Brave-Browser",
          ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"}},
        {"vivaldi", "Vivaldi", false, {".config/vivaldi"}},
        {"edge",
         "Microsoft Edge",
         false,
         {".config/microsoft-edge", ".var/app/com.microsoft.Edge/config/microsoft-edge"}},
    };
    return browsers;
}

// Paths are held as the bytes the system gives; shown to the user, in UTF-8.
std::string Shown(const fs::path& path) {
    return ValidUtf8(path.native());
}

// Where a path under home really leads, for the rule that nothing found by way of a symbolic
// link leaves home.
class HomeFolder {
public:
    explicit HomeFolder(const std::string& home) : home_(fs::path(home).lexically_normal()) {
        std::error_code error;
        // Home may itself lie behind a link: with /home/ann leading to /data/ann, a file's
        // canonical path starts with /data/ann and would seem to be outside unless home is
        // resolved as well. home_ keeps the path as given, for building and showing paths.
        real_ = fs::canonical(home_, error);
        if (error)
            real_ = home_;
    }

    const fs::path& Path() const { return home_; }

    // Whether path, named inside home, is still inside home once its links are followed and
    // its ".." taken; a path that does not exist counts as inside. A note says what was passed
    // over (`what`) and where it leads.
    bool StaysInside(const fs::path& path, const std::string& what,
                     std::vector<std::string>& notes) const {
        std::error_code error;
        const fs::path real = fs::canonical(path, error);
        if (error || Within(real, real_))
            return true;
        // The note is written here, so callers only have to pass the item over. They join their
        // checks with a short-circuiting "or", which leaves one note for each profile even when
        // both its folder and its file lead out.
        notes.push_back("Skipped " + what + ": " + Shown(path) +
                        " leads out of the home folder, to " + Shown(real));
        return false;
    }

    static bool Within(const fs::path& path, const fs::path& folder) {
        // Compares whole path components, not characters, so "/home/anna" is not within
        // "/home/ann".
        const auto [end, rest] =
            std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
        // A folder written with a slash at its end has an empty last component: "/home/ann/"
        // against "/home/ann/x" first differs at "" and "x". That one empty component left over
        // still counts as a full match.
        return end == folder.end() || (std::next(end) == folder.end() && end->empty());
    }

private:
    fs::path home_, real_;
};

bool IsFolder(const fs::path& path) {
    std::error_code error;
    // With an error code, a path that cannot be examined is simply no folder and nothing is
    // thrown. A link to a folder counts as one.
    return fs::is_directory(path, error);
}

// ---- Firefox ----

using IniSections = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;

// The sections of an INI file in their order, each with its keys; lines that are neither a
// section nor a key are passed over, as Firefox passes them over.
IniSections ReadIni(std::string_view text) {
    // A vector and not a map, so sections keep their order and two with the same name stay apart.
    IniSections sections;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = TrimView(text.substr(0, end));
        // The last line may have no newline; end is then the size of the text, and end + 1 would
        // reach past it.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The size is tested first because front() and back() need a line that is not empty.
        // "[Profile0]" gives the section "Profile0".
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.emplace_back(std::string(line.substr(1, line.size() - 2)),
                                  std::map<std::string, std::string>{});
        } else if (const std::size_t equals = line.find('=');
                   equals != std::string_view::npos && !sections.empty()) {
            // The split is at the first "=", so a value may hold more of them. Of a key given
            // twice in one section the first value stays, since emplace does not overwrite.
            sections.back().second.emplace(std::string(TrimView(line.substr(0, equals))),
                                           std::string(TrimView(line.substr(equals + 1))));
        }
    }
    return sections;
}

void FindFirefoxProfiles(const HomeFolder& home, const fs::path& folder, FoundProfiles& found) {
    std::optional<std::string> ini;
    try {
        ini = ReadWholeFile((folder / "profiles.ini").string());
    } catch (const Error& e) {
        found.notes.push_back(std::string("Skipped Firefox's profiles: ") + e.what());
        return;
    }
    // No text at all means there is nothing to list here and no note is due, unlike the Error
    // above, which is reported.
    if (!ini)
        return;
    const IniSections sections = ReadIni(*ini);
    // Newer versions keep each installation's default profile in an [Install...] section,
    // older ones mark it Default=1 in its own section.
    std::set<std::string> installDefaults;
    // A pass of its own, because an Install section may come after the Profile sections that its
    // default refers to.
    for (const auto& [section, keys] : sections)
        if (section.starts_with("Install"))
            if (const auto path = keys.find("Default"); path != keys.end())
                installDefaults.insert(path->second);
    for (const auto& [section, keys] : sections) {
        if (!section.starts_with("Profile"))
            continue;
        const auto path = keys.find("Path");
        if (path == keys.end() || path->second.empty())
            continue;
        const auto relative = keys.find("IsRelative");
        // Only an explicit "0" makes the path absolute; without the key it is taken as relative to
        // the folder of profiles.ini.
        const bool isRelative = relative == keys.end() || relative->second != "0";
        BrowserProfile profile;
        profile.browser = "firefox";
        const auto name = keys.find("Name");
        profile.name = ValidUtf8(name != keys.end() ? name->second : path->second);
        const fs::path profileFolder =
            isRelative ? (folder / path->second).lexically_normal() : fs::path(path->second);
        const auto marked = keys.find("Default");
        // Once any installation names a default, the Default=1 marks are ignored. The two paths
        // are compared as written: Default=Profiles/a.main marks the section with
        // Path=Profiles/a.main. Several installations can give several defaults.
        profile.isDefault = installDefaults.empty() ? marked != keys.end() && marked->second == "1"
                                                    : installDefaults.contains(path->second);
        if (!IsFolder(profileFolder) || access(profileFolder.c_str(), R_OK | X_OK) != 0) {
            found.notes.push_back("Skipped Firefox profile " + profile.name + ": its folder " +
                                  Shown(profileFolder) + " is missing or cannot be read");
            continue;
        }
        // A relative path stays where it is named; an absolute one is the user's own choice.
        const fs::path places = profileFolder / "places.sqlite";
        // The file is checked as well as its folder, since places.sqlite can be a link of its own.
        // An absolute path that lies under home is held to the same rule as a relative one.
        if ((isRelative || HomeFolder::Within(profileFolder, home.Path())) &&
            (!home.StaysInside(profileFolder, "Firefox profile " + profile.name, found.notes) ||
             !home.StaysInside(places, "Firefox profile " + profile.name, found.notes)))
            continue;
        profile.folder = profileFolder.string();
        profile.bookmarks = places.string();
        found.profiles.push_back(std::move(profile));
    }
}

// ---- the Chromium family ----

// "Default" first, then "Profile N" by their numbers, then any other the browser names.
std::pair<int, long> ChromiumOrder(const std::string& folder) {
    if (folder == "Default")
        return {0, 0};
    // "Profile " has 8 characters, so these sizes allow 1 to 7 digits, which std::stol can always
    // hold. "Profile 2" gives {1, 2} and comes before "Profile 10" with {1, 10}, where plain text
    // order would swap them. A longer number falls through to {2, 0}.
    if (folder.starts_with("Profile ") && folder.size() > 8 && folder.size() < 16 &&
        std::all_of(folder.begin() + 8, folder.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {1, std::stol(folder.substr(8))};
    return {2, 0};
}

void FindChromiumProfiles(const HomeFolder& home, const BrowserPlaces& browser,
                          const fs::path& folder, FoundProfiles& found) {
    // "Local State" names the profiles ("profile" > "info_cache" > folder > "name") and the
    // one last used.
    QJsonObject names;
    std::string lastUsed;
    try {
        if (const auto state = ReadWholeFile((folder / "Local State").string())) {
            // A missing key or a value of another type gives an empty object at each step of this
            // chain, so an unexpected layout ends in no names and not in a failure.
            const QJsonObject profile =
                ParseJsonFile(*state).document.object().value("profile").toObject();
            names = profile.value("info_cache").toObject();
            lastUsed = JsonText(profile.value("last_used"));
        }
    } catch (const Error&) {
        // Without it the profiles are named by their folders.
    }
    std::vector<std::string> folders;
    std::error_code error;
    // An error while opening or advancing ends the loop, and the folders gathered up to then are
    // still listed.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The browser's folder holds much besides profiles. A name outside the "Default" and
        // "Profile N" patterns counts only when "Local State" lists it.
        if ((ChromiumOrder(name).first < 2 || names.contains(QString::fromStdString(name))) &&
            IsFolder(it->path()))
            folders.push_back(name);
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        // The directory gives its entries in no set order. The name itself breaks ties, as between
        // "Profile 1" and "Profile 01", or among the other names, which all get {2, 0}.
        return std::make_pair(ChromiumOrder(a), a) < std::make_pair(ChromiumOrder(b), b);
    });
    for (const std::string& name : folders) {
        const fs::path profileFolder = folder / name;
        BrowserProfile profile;
        profile.browser = std::string(browser.id);
        const QString shown =
            names.value(QString::fromStdString(name)).toObject().value("name").toString();
        profile.name = shown.isEmpty() ? ValidUtf8(name) : JsonText(shown);
        // last_used holds a folder name, not the name shown to the user, so it is compared with
        // the folder.
        profile.isDefault = lastUsed.empty() ? name == "Default" : name == lastUsed;
        if (access(profileFolder.c_str(), R_OK | X_OK) != 0) {
            found.notes.push_back("Skipped " + std::string(browser.name) + " profile " +
                                  profile.name + ": its folder " + Shown(profileFolder) +
                                  " cannot be read");
            continue;
        }
        const fs::path bookmarks = profileFolder / "Bookmarks";
        const std::string what = std::string(browser.name) + " profile " + profile.name;
        if (!home.StaysInside(profileFolder, what, found.notes) ||
            !home.StaysInside(bookmarks, what, found.notes))
            continue;
        profile.folder = profileFolder.string();
        profile.bookmarks = bookmarks.string();
        found.profiles.push_back(std::move(profile));
    }
}

} // namespace

const std::vector<std::string_view>& BrowserIds() {
    // Built once, on the first call. The views stay valid because they refer to the literals in
    // the table.
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> all;
        for (const BrowserPlaces& browser : Browsers())
            all.push_back(browser.id);
        return all;
    }();
    return ids;
}

std::string_view BrowserName(std::string_view id) {
    for (const BrowserPlaces& browser : Browsers())
        if (browser.id == id)
            return browser.name;
    // An unknown id comes back as its own name; that view lasts only as long as the caller's text.
    return id;
}

FoundProfiles FindBrowserProfiles(const std::string& home) {
    FoundProfiles found;
    // A relative path would be looked up from wherever the program runs.
    if (!home.starts_with('/'))
        return found;
    const HomeFolder homeFolder(home);
    // A profile reached from two places (one folder a link to the other) is listed once.
    std::set<fs::path> seen;
    for (const BrowserPlaces& browser : Browsers()) {
        for (const std::string_view place : browser.folders) {
            const fs::path folder = homeFolder.Path() / place;
            if (!IsFolder(folder) ||
                !homeFolder.StaysInside(folder, std::string(browser.name) + "'s profiles",
                                        found.notes))
                continue;
            // A position and not an iterator, because adding profiles may move the vector's
            // storage.
            const std::size_t before = found.profiles.size();
            if (browser.firefox)
                FindFirefoxProfiles(homeFolder, folder, found);
            else
                FindChromiumProfiles(homeFolder, browser, folder, found);
            // Only the profiles this place added are tested, as the earlier ones are already in
            // seen. The predicate records each profile while testing it: insert reports false for
            // a folder met before, and that profile is dropped.
            const auto kept = std::remove_if(
                found.profiles.begin() + static_cast<std::ptrdiff_t>(before), found.profiles.end(),
                [&](const BrowserProfile& profile) {
                    std::error_code error;
                    const fs::path real = fs::canonical(profile.folder, error);
                    // A folder that cannot be resolved is compared by its path as found.
                    return !seen.insert(error ? fs::path(profile.folder) : real).second;
                });
            found.profiles.erase(kept, found.profiles.end());
        }
    }
    return found;
}

std::optional<BrowserChoice> ParseBrowserChoice(std::string_view text) {
    const std::size_t colon = text.find(':');
    // "firefox:work" gives the browser "firefox" and the profile "work"; "firefox:a:b" gives the
    // profile "a:b". Without a colon, substr takes the whole text and the profile stays empty,
    // which "firefox:" gives too.
    BrowserChoice choice{std::string(text.substr(0, colon)), {}};
    if (colon != std::string_view::npos)
        choice.profile = std::string(text.substr(colon + 1));
    // The id must match exactly, capitals included: "Firefox" is refused.
    if (std::find(BrowserIds().begin(), BrowserIds().end(), choice.browser) == BrowserIds().end())
        return std::nullopt;
    return choice;
}

// Gives a pointer into profiles, so that vector must outlive it unchanged; null when nothing fits.
// With no profile named, the browser's first default wins, or else its first profile.
const BrowserProfile* PickBrowserProfile(const std::vector<BrowserProfile>& profiles,
                                         const BrowserChoice& choice) {
    const BrowserProfile* first = nullptr;
    const BrowserProfile* sameName = nullptr;
    for (const BrowserProfile& profile : profiles) {
        if (profile.browser != choice.browser)
            continue;
        if (choice.profile.empty()) {
            if (profile.isDefault)
                return &profile;
            if (!first)
                first = &profile;
            continue;
        }
        const std::string folderName = fs::path(profile.folder).filename().string();
        if (profile.name == choice.profile || folderName == choice.profile)
            return &profile;
        // A match by SameName is only remembered, since a later profile may still match exactly.
        // The first such match is used if none does.
        if (!sameName &&
            (SameName(profile.name, choice.profile) || SameName(folderName, choice.profile)))
            sameName = &profile;
    }
    return choice.profile.empty() ? first : sameName;
}

ImportedBookmarks ReadBrowserBookmarks(const BrowserProfile& profile) {
    // symlink_status looks at the link itself, so a link whose target is gone does not pass for
    // "no bookmarks yet" and goes on to be read.
    if (!IsRegularFile(profile.bookmarks) && !fs::exists(fs::symlink_status(profile.bookmarks)))
        return {}; // no bookmarks yet
    if (profile.browser == "firefox")
        return ReadFirefoxPlaces(profile.bookmarks);
    ImportedBookmarks read;
    try {
        // A successful read returns from here. Whether the file gives no text or throws, control
        // reaches the end with a problem set and the result marked incomplete.
        if (const auto file = ReadWholeFile(profile.bookmarks))
            return ReadChromiumBookmarks(*file);
        read.problem = "The bookmarks file " + Shown(profile.bookmarks) + " cannot be read";
    } catch (const Error& e) {
        read.problem = e.what();
    }
    read.incomplete = true;
    return read;
}

} // namespace quillory
