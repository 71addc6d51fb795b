// quillory-cli browsers, run as a process with HOME set to a home folder the test makes.
#include "BrowserFixtures.h"
#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(CliBrowsers, ListsEachProfileWithItsCountOfBookmarksAndTellsWhatIsAmiss) {
    const TempDir dir;
    const std::string home = dir.File("home");
    // Lies beside the home folder, not in it, so nothing the command puts there can show up in the
    // snapshots of the home.
    const std::string program = dir.File("program");
    fs::create_directories(program);
    const std::string firefox = home + "/.mozilla/firefox/";
    const std::string chromium = home + "/.config/chromium/";
    // Columns are browser, profile, number of bookmarks and the path of the bookmarks file, parted
    // by tabs. A profile with no bookmarks keeps its line, with a count of 0.
    const std::string listed =
        "firefox\tdefault-release\t7\t" + firefox + "abcd1234.default-release/places.sqlite\n" +
        "firefox\tdefault\t0\t" + firefox + "xyz98765.default/places.sqlite\n" +
        "chromium\tPerson 1\t6\t" + chromium + "Default/Bookmarks\n" + "chromium\tРабота\t0\t" +
        chromium + "Profile 2/Bookmarks\n";
    struct Case {
        std::string name;
        std::function<void()> change; // to the sample home
        std::string out, err;
    };
    // The lambdas only run in the loop below, once the sample home exists. Cutting the Chromium
    // file before "other" leaves 2 of its 6 bookmarks: they are still counted on stdout while
    // stderr tells of the cut. The Firefox profile whose folder is gone loses its line altogether.
    const std::vector<Case> cases = {
        {"sample", [] {}, listed, ""},
        {"nothing found",
         [&] {
             fs::remove_all(home + "/.mozilla");
             fs::remove_all(chromium);
         },
         "", "No Browser Profiles Found in " + home + "\n"},
        {"damaged and missing",
         [&] {
             const std::string bookmarks = test::ChromiumSampleBookmarks();
             test::WriteBytes(chromium + "Default/Bookmarks",
                              bookmarks.substr(0, bookmarks.find("\"other\"")));
             fs::remove_all(firefox + "xyz98765.default");
         },
         "firefox\tdefault-release\t7\t" + firefox + "abcd1234.default-release/places.sqlite\n" +
             "chromium\tPerson 1\t2\t" + chromium + "Default/Bookmarks\n" +
             "chromium\tРабота\t0\t" + chromium + "Profile 2/Bookmarks\n",
         "Skipped Firefox profile default: its folder " + firefox +
             "xyz98765.default is missing or cannot be read\n"
             "Chromium profile Person 1: The file ends part-way through: it is cut short\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh home; otherwise the browsers removed for "nothing found"
        // would be missing from the case after it.
        fs::remove_all(home);
        test::MakeBrowserHome(home);
        c.change();
        // Has to come after the change and before the run, so that any difference later is the
        // command's own doing.
        const test::FolderSnapshot before = test::Snapshot(home);
        const test::ProgramResult result = test::RunProgram(
            QUILLORY_CLI, {"--program-dir", program, "browsers"}, {}, {"HOME=" + home});
        // Zero in every case: finding no browser, or a damaged profile, is told on stderr but does
        // not make the command fail.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Reading the profiles changes nothing in them.
        EXPECT_EQ(test::Snapshot(home), before);
    }

    // A HOME that is no absolute path would be looked up from wherever the command runs.
    const test::ProgramResult relative =
        test::RunProgram(QUILLORY_CLI, {"--program-dir", program, "browsers"}, {}, {"HOME=home"});
    // Unlike a home without browsers, a home that cannot be determined is a failure, and nothing
    // is listed.
    EXPECT_EQ(relative.status, 1);
    EXPECT_EQ(relative.out, "");
    EXPECT_EQ(relative.err, "Cannot find your home folder - Set HOME\n");
}

// import --browser reads a profile's bookmarks where the browser keeps them: the default one, or
// the one named after the ':'; a browser or profile not found is told, and nothing is made.
TEST(CliBrowsers, ImportFromABrowsersProfile) {
    const TempDir dir;
    const std::string home = dir.File("home");
    // Made once for all cases, as each import writes to a program folder of its own.
    test::MakeBrowserHome(home);
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        int status;
        // out is only the start of what is printed, while err is the whole text.
        std::string out, err;
    };
    // Plain "firefox" takes default-release with its 7 bookmarks, not the profile that is called
    // default, which is empty and has to be named to be reached.
    const std::vector<Case> cases = {
        {"Firefox's default profile", {"--browser", "firefox"}, 0, "Found 7 bookmarks", ""},
        {"a Chromium profile by its name",
         {"--browser", "chromium:Person 1"},
         0,
         "Found 6 bookmarks",
         ""},
        {"a profile without bookmarks yet",
         {"--browser", "firefox:default"},
         1,
         "",
         "Firefox Profile default Has No Bookmarks Yet - Nothing Imported\n"},
        {"a browser not found",
         {"--browser", "brave"},
         1,
         "",
         "No Profile of Brave Found - quillory-cli browsers lists the profiles found\n"},
        {"both a file and a browser",
         {"bookmarks.html", "--browser", "firefox"},
         1,
         "",
         "Cannot import both FILE and --browser - give one of them\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance of c from the first element is its index, which holds only while c is a
        // reference into the vector. Separate folders, program-0 to program-4, keep the Web.Dat of
        // one successful import from being found by a later case.
        const std::string program = dir.File("program-" + std::to_string(&c - cases.data()));
        fs::create_directories(program + "/Data Files");
        std::vector<std::string> arguments = {"--program-dir", program, "import", "Web"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const test::ProgramResult result =
            test::RunProgram(QUILLORY_CLI, arguments, {}, {"HOME=" + home});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
        // Checks both ways: a successful import leaves the links file, and a refused one must not
        // leave even an empty one.
        EXPECT_EQ(fs::exists(program + "/Data Files/Web.Dat"), c.status == 0);
    }
}

} // namespace
} // namespace quillory
