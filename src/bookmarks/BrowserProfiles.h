#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The browsers' profiles in a user's home folder, and their bookmarks.

// One profile of one browser.
struct BrowserProfile {
    std::string browser; // its id: one of BrowserIds()
    std::string name;    // as the browser names it: "default-release", "Person 1"
    std::string folder;  // the profile's folder
    // The file its bookmarks are read from: places.sqlite for Firefox, Bookmarks for the
    // Chromium family. It may be missing: a profile without bookmarks yet.
    std::string bookmarks;
    bool isDefault = false; // the profile the browser starts with
};

// What FindBrowserProfiles found.
struct FoundProfiles {
    // Browser by browser in the order of BrowserIds(), each browser's profiles in the order it
    // lists them.
    std::vector<BrowserProfile> profiles;
    // A line for each profile passed over and why: its folder missing or unreadable, or a
    // symbolic link leading out of the home folder.
    std::vector<std::string> notes;
};

// The browsers whose profiles are found: firefox, chromium, chrome, brave, vivaldi, edge.
const std::vector<std::string_view>& BrowserIds();
// A browser's name as its maker writes it ("Google Chrome"); the id itself for one unknown.
std::string_view BrowserName(std::string_view id);

// Finds the profiles under home (the user's home folder): Firefox's from its profiles.ini, in
// ~/.mozilla/firefox, ~/.config/mozilla/firefox (where newer versions keep it) and the Snap and
// Flatpak places; the Chromium family's in their folders
// under ~/.config (and the Snap and Flatpak places of those that have them): "Default" and
// "Profile N", named as their "Local State" names them. Nothing found by way of a symbolic link
// that leads out of home is taken; a Firefox profile whose profiles.ini gives an absolute path
// is taken where it says. A home that is not an absolute path finds nothing.
FoundProfiles FindBrowserProfiles(const std::string& home);

// What a user names to import from: a browser id, and after a ':' a profile (by its name or
// its folder's name); "firefox", "chrome:Profile 2", "firefox:default-release".
struct BrowserChoice {
    std::string browser;
    std::string profile; // empty: the browser's default profile
};
// Nothing when the text names no browser of BrowserIds().
std::optional<BrowserChoice> ParseBrowserChoice(std::string_view text);

// The profile chosen among those found: with no profile named, the browser's default (or its
// first); else the one whose name or folder's name is `profile`, letter case of a to z aside,
// a name that matches exactly going first. Nothing when there is no such profile.
const BrowserProfile* PickBrowserProfile(const std::vector<BrowserProfile>& profiles,
                                         const BrowserChoice& choice);

// Reads a profile's bookmarks with the reader of its browser. A profile without a bookmarks
// file has none, and that is no problem.
ImportedBookmarks ReadBrowserBookmarks(const BrowserProfile& profile);

} // namespace quillory
