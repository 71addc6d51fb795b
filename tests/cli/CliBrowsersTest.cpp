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
    const std::string program = dir.File("program");
    fs::create_directories(program);
    const std::string firefox = home + "/.mozilla/firefox/";
    const std::string chromium = home + "/.config/chromium/";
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
        fs::remove_all(home);
        test::MakeBrowserHome(home);
        c.change();
        const test::FolderSnapshot before = test::Snapshot(home);
        const test::ProgramResult result = test::RunProgram(
            QUILLORY_CLI, {"--program-dir", program, "browsers"}, {}, {"HOME=" + home});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Reading the profiles changes nothing in them.
        EXPECT_EQ(test::Snapshot(home), before);
    }

    // A HOME that is no absolute path would be looked up from wherever the command runs.
    const test::ProgramResult relative =
        test::RunProgram(QUILLORY_CLI, {"--program-dir", program, "browsers"}, {}, {"HOME=home"});
    EXPECT_EQ(relative.status, 1);
    EXPECT_EQ(relative.out, "");
    EXPECT_EQ(relative.err, "Cannot find your home folder - Set HOME\n");
}

} // namespace
} // namespace quillory
