// Finding the browsers' profiles in a home folder, choosing one, and reading its bookmarks.
#include "BrowserFixtures.h"
#include "TestSupport.h"

#include "bookmarks/BrowserProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// "browser|name|folder relative to home|bookmarks file's name|default".
std::vector<std::string> Shown(const FoundProfiles& found, const std::string& home) {
    // A profile outside the home folder shows with leading dots: lexically_relative turns the
    // sibling folder elsewhere/profile into ../elsewhere/profile. It works on the text of the
    // paths alone, so a link is shown where it stands and not where it leads.
    std::vector<std::string> lines;
    for (const BrowserProfile& profile : found.profiles)
        lines.push_back(profile.browser + "|" + profile.name + "|" +
                        fs::path(profile.folder).lexically_relative(home).string() + "|" +
                        fs::path(profile.bookmarks).filename().string() +
                        (profile.isDefault ? "|default" : ""));
    return lines;
}

// The sample home, and around it what a real one may hold besides: the Snap Firefox, a Brave
// whose Local State is missing, profiles.ini naming a missing folder and one out of home, a
// Vivaldi folder and an Edge bookmarks file that are links out of home.
struct BrowserHome : ::testing::Test {
    // Declared before home and outside, because members are initialised in order and both of those
    // ask it for their paths.
    TempDir dir;
    const std::string home = dir.File("home");
    const std::string outside = dir.File("elsewhere");

    // GoogleTest builds the fixture anew for each test, so every test starts from this same tree
    // and may change it freely.
    BrowserHome() {
        test::MakeBrowserHome(home);
        fs::create_directories(outside + "/vivaldi/Default");
        // Real sample bookmarks lie behind both links, so it is the link, and not a missing file,
        // that keeps Vivaldi and Edge out of the results.
        test::WriteBytes(outside + "/vivaldi/Default/Bookmarks", test::ChromiumSampleBookmarks());
        test::WriteBytes(outside + "/Bookmarks", test::ChromiumSampleBookmarks());
        fs::create_directories(outside + "/profile");

        // Five steps up from this folder reach home, and the sixth reaches its parent. The Path
        // with six of them therefore lands in elsewhere/profile, the same folder that Profile3
        // names by its absolute path. Only the relative spelling is expected to be refused.
        const std::string snap = home + "/snap/firefox/common/.mozilla/firefox/";
        // Of the folders that profiles.ini names under the Snap tree, only this one is made;
        // missing.default stays absent so that its note can be checked.
        fs::create_directories(snap + "s1.default");
        test::WriteBytes(snap + "profiles.ini",
                         "[Profile0]\r\nName=snap profile\r\nIsRelative=1\r\nPath=s1.default\r\n"
                         "[Profile1]\r\nName=gone\r\nIsRelative=1\r\nPath=missing.default\r\n"
                         "[Profile2]\r\nName=climbs out\r\nIsRelative=1\r\n"
                         "Path=../../../../../../elsewhere/profile\r\n"
                         "[Profile3]\r\nName=on another disk\r\nIsRelative=0\r\nPath=" +
                             outside + "/profile\r\n");
        // Profile 10 is made before Profile 9, and sorts before it as text, so the expected order
        // of 9 and then 10 shows that the numbers are compared as numbers.
        fs::create_directories(home + "/.config/BraveSoftware/Brave-Browser/Profile 10");
        fs::create_directories(home + "/.config/BraveSoftware/Brave-Browser/Profile 9");
        // Here the browser's whole folder is the link, which gives one note for the browser. For
        // Edge below, the folders are real and only the bookmarks file is a link, so the note
        // names the profile.
        fs::create_directory_symlink(outside + "/vivaldi", home + "/.config/vivaldi");
        fs::create_directories(home + "/.config/microsoft-edge/Default");
        fs::create_symlink(outside + "/Bookmarks",
                           home + "/.config/microsoft-edge/Default/Bookmarks");
    }
};

TEST_F(BrowserHome, FindsEachBrowsersProfilesInItsOwnOrderAndNothingOutOfHome) {
    const FoundProfiles found = FindBrowserProfiles(home);
    // Being the default does not move a profile to the front: Chromium's is second. The snap and
    // Brave folders hold no bookmarks file, yet they are listed with the name such a file would
    // have.
    EXPECT_EQ(Shown(found, home),
              (std::vector<std::string>{
                  "firefox|default-release|.mozilla/firefox/abcd1234.default-release|"
                  "places.sqlite|default",
                  "firefox|default|.mozilla/firefox/xyz98765.default|places.sqlite",
                  "firefox|snap profile|snap/firefox/common/.mozilla/firefox/s1.default|"
                  "places.sqlite",
                  "firefox|on another disk|../elsewhere/profile|places.sqlite",
                  "chromium|Person 1|.config/chromium/Default|Bookmarks",
                  "chromium|Работа|.config/chromium/Profile 2|Bookmarks|default",
                  "brave|Profile 9|.config/BraveSoftware/Brave-Browser/Profile 9|Bookmarks",
                  "brave|Profile 10|.config/BraveSoftware/Brave-Browser/Profile 10|Bookmarks",
              }));
    // The path that climbs out is reported with its dots already resolved, so both halves of that
    // note name the same folder. For the two links the halves differ: the link, then its target.
    EXPECT_EQ(found.notes,
              (std::vector<std::string>{
                  "Skipped Firefox profile gone: its folder " + home +
                      "/snap/firefox/common/.mozilla/firefox/missing.default is missing or "
                      "cannot be read",
                  "Skipped Firefox profile climbs out: " + outside +
                      "/profile leads out of the home folder, to " + outside + "/profile",
                  "Skipped Vivaldi's profiles: " + home +
                      "/.config/vivaldi leads out of the home "
                      "folder, to " +
                      outside + "/vivaldi",
                  "Skipped Microsoft Edge profile Default: " + home +
                      "/.config/microsoft-edge/Default/Bookmarks leads out of the home folder, "
                      "to " +
                      outside + "/Bookmarks",
              }));
}

TEST_F(BrowserHome, FindsNothingInAnEmptyHomeOneThatIsMissingOrARelativePath) {
    fs::create_directories(dir.File("empty"));
    // A relative path would be looked up from the working folder, here the sample's parent.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process. From here the relative name "home" does
    // lead to the sample, so an empty result means that the relative path itself was turned down.
    fs::current_path(dir.path());
    for (const std::string& empty : {dir.File("empty"), dir.File("missing"), std::string("home")}) {
        const FoundProfiles found = FindBrowserProfiles(empty);
        EXPECT_TRUE(found.profiles.empty()) << empty;
        // A home without browsers is an ordinary case, so it must not produce a note either.
        EXPECT_TRUE(found.notes.empty()) << empty;
    }
    // The checks in the loop are EXPECT, so one that fails still lets the test get here and put
    // the working folder back for the tests that follow.
    fs::current_path(before);
}

TEST_F(BrowserHome, PicksTheDefaultOrTheProfileNamed) {
    const FoundProfiles found = FindBrowserProfiles(home);
    // Each text is paired with the last part of the folder it should pick, and an empty folder
    // means that no profile matches. "chrome" is a browser the parser accepts but this home lacks,
    // so it parses and then picks nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"firefox", "abcd1234.default-release"},
        {"firefox:default", "xyz98765.default"},                 // by name, exactly
        {"firefox:DEFAULT-release", "abcd1234.default-release"}, // letter case aside
        {"firefox:xyz98765.default", "xyz98765.default"},        // by folder
        {"chromium", "Profile 2"},                               // the one last used
        {"chromium:Person 1", "Default"},
        {"chromium:Default", "Default"},
        {"brave", "Profile 9"}, // none marked: the first
        {"firefox:nobody", ""},
        {"chrome", ""},
    };
    for (const auto& [text, folder] : cases) {
        const auto choice = ParseBrowserChoice(text);
        // This has to stop the test, since the next line dereferences the choice.
        ASSERT_TRUE(choice) << text;
        const BrowserProfile* picked = PickBrowserProfile(found.profiles, *choice);
        EXPECT_EQ(picked ? fs::path(picked->folder).filename().string() : "", folder) << text;
    }
    // The browser's part is matched with its letter case, unlike the profile's: "Firefox" is
    // refused here, while "DEFAULT-release" is found above.
    for (const char* unknown : {"", "netscape", "Firefox", ":default"})
        EXPECT_FALSE(ParseBrowserChoice(unknown)) << unknown;
}

TEST_F(BrowserHome, ReadsAProfilesBookmarksWithItsBrowsersReader) {
    const FoundProfiles found = FindBrowserProfiles(home);
    // Neither the choice nor the picked profile is checked before it is dereferenced, so pass only
    // texts that the test above shows to parse and to match.
    const auto read = [&](const char* text) {
        return ReadBrowserBookmarks(*PickBrowserProfile(found.profiles, *ParseBrowserChoice(text)));
    };
    const ImportedBookmarks firefox = read("firefox");
    EXPECT_FALSE(firefox.incomplete) << firefox.problem;
    EXPECT_EQ(test::Lines(firefox), test::FirefoxSampleLines());
    // The profile is named because plain "chromium" picks Profile 2, the default, which has no
    // bookmarks and serves as an empty case below.
    const ImportedBookmarks chromium = read("chromium:Person 1");
    EXPECT_FALSE(chromium.incomplete) << chromium.problem;
    EXPECT_EQ(test::Lines(chromium), test::ChromiumSampleLines());
    // A profile without bookmarks yet has none, and that is no problem.
    for (const char* empty : {"firefox:default", "chromium"}) {
        const ImportedBookmarks none = read(empty);
        EXPECT_TRUE(none.items.empty() && !none.incomplete) << empty << ": " << none.problem;
    }
}

} // namespace
} // namespace quillory
