// The readers of the browsers' own bookmark stores: Chromium's Bookmarks file, Firefox's
// places.sqlite and its JSON and .jsonlz4 backups, on stores made as the browsers make them and
// on damaged and hostile ones.
#include "BrowserFixtures.h"
#include "ChildProcess.h"
#include "TestSupport.h"

#include "bookmarks/ChromiumBookmarks.h"
#include "bookmarks/FirefoxBookmarks.h"
#include "bookmarks/Utf8Text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sys/stat.h>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::TempDir;
using test::WriteDatabase;

// The sample's backup gives what its database gives, and the icon that only a backup records.
std::vector<std::string> FirefoxBackupLines() {
    // Starts from the database's expected lines so the two lists cannot drift apart. Only the
    // bookmark titled Getting Started changes: its " dated" (6 characters with the space) becomes
    // " icon dated", because the icon stands before the date in a line. That line must carry a
    // date; without one find gives npos and replace throws std::out_of_range.
    std::vector<std::string> lines = test::FirefoxSampleLines();
    for (std::string& line : lines)
        if (line.starts_with("1 B Getting Started"))
            line.replace(line.find(" dated"), 6, " icon dated");
    return lines;
}

// Makes the current-schema sample in the caller's folder and gives its path. The name is fixed, so
// a second call with the same folder writes to the same places.sqlite.
std::string PlacesSample(const TempDir& dir) {
    const std::string path = dir.File("places.sqlite");
    WriteDatabase(path, std::string(test::FirefoxSchema) + test::FirefoxSampleRows);
    return path;
}

// Tells whether a read stopped short for the expected reason. Both parts count: a problem text on
// a read marked complete does not pass. The words may stand anywhere in the problem, so tests name
// only the telling part of a message.
bool Ends(const ImportedBookmarks& read, std::string_view words) {
    return read.incomplete && read.problem.find(words) != std::string::npos;
}

TEST(ChromiumBookmarks, ReadsTheRootsInTheBrowsersOrderWithTheBarAsToolbar) {
    const ImportedBookmarks read = ReadChromiumBookmarks(test::ChromiumSampleBookmarks());
    EXPECT_FALSE(read.incomplete) << read.problem;
    // Items are compared as text lines made of depth, kind (F or B), title and then the details,
    // so one comparison covers order, nesting and fields, and a failure shows readable
    // differences.
    EXPECT_EQ(Lines(read), test::ChromiumSampleLines());
}

TEST(FirefoxPlaces, ReadsTheTreeByParentAndPositionWithTagsCountedAndNoTagFolders) {
    const TempDir dir;
    const std::string path = PlacesSample(dir);
    // Taken before the read, so that the comparison below would show even a changed header byte.
    const std::string before = test::ReadBytes(path);
    const ImportedBookmarks read = ReadFirefoxPlaces(path);
    EXPECT_FALSE(read.incomplete) << read.problem;
    EXPECT_EQ(Lines(read), test::FirefoxSampleLines());
    // Nothing is written beside the database: no journal, no shared-memory file.
    EXPECT_EQ(test::ReadBytes(path), before);
    // The folder must list exactly one name, so a -wal, -shm or journal file left by the read
    // fails here even when the database's own bytes are unchanged.
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"places.sqlite"});
}

TEST(FirefoxPlaces, ReadsAnOlderVersionsDescriptionsIconsAndRoots) {
    const TempDir dir;
    const std::string path = dir.File("places.sqlite");
    // In this schema the roots are found through moz_bookmarks_roots rather than by guid,
    // descriptions are item annotations, and icons hang on the place by favicon_id. Bookmark 12
    // lies in the tag folder 'news' (6, under the tags root 4) and points at the same place 1 as
    // bookmark 10: that is how the older store says that 10 has one tag.
    WriteDatabase(path, std::string(test::OldFirefoxSchema) + R"(
        INSERT INTO moz_favicons (id, url) VALUES (1, 'https://example.org/favicon.ico');
        INSERT INTO moz_places (id, url, favicon_id) VALUES (1, 'https://example.org/', 1),
                                                            (2, 'https://example.net/', NULL);
        INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded) VALUES
            (1, 2, NULL, 0, 0, '', 1), (2, 2, NULL, 1, 0, 'Bookmarks Menu', 1),
            (3, 2, NULL, 1, 1, 'Bookmarks Toolbar', 1), (4, 2, NULL, 1, 2, 'Tags', 1),
            (5, 2, NULL, 1, 3, 'Unsorted Bookmarks', 1), (6, 2, NULL, 4, 0, 'news', 1),
            (10, 1, 1, 2, 0, 'Example', 1), (11, 1, 2, 3, 0, 'Net', NULL),
            (12, 1, 1, 6, 0, NULL, 1);
        INSERT INTO moz_bookmarks_roots VALUES ('places', 1), ('menu', 2), ('toolbar', 3),
                                               ('tags', 4), ('unfiled', 5);
        INSERT INTO moz_anno_attributes VALUES (1, 'bookmarkProperties/description'),
                                               (2, 'bookmarkProperties/loadInSidebar');
        INSERT INTO moz_items_annos (item_id, anno_attribute_id, content) VALUES
            (10, 1, 'An example'), (11, 2, '1');
    )");
    const ImportedBookmarks read = ReadFirefoxPlaces(path);
    EXPECT_FALSE(read.incomplete) << read.problem;
    // Bookmark 10 gets its description from attribute 1 and tags=1 from row 12, which is no item
    // itself. Bookmark 11 shows neither date nor icon, since both columns are NULL, and its
    // loadInSidebar annotation must not pass for a description. The tags root and its folder are
    // left out, and the unfiled root is called Other Bookmarks whatever title is stored.
    EXPECT_EQ(Lines(read),
              (std::vector<std::string>{
                  "0 F Bookmarks Menu dated",
                  "1 B Example <https://example.org/> \"An example\" tags=1 icon dated",
                  "0 F Bookmarks Toolbar toolbar dated",
                  "1 B Net <https://example.net/>",
                  "0 F Other Bookmarks dated",
              }));
}

// Firefox holds its database with an exclusive lock and keeps the latest changes in the
// write-ahead log until a checkpoint: a copy of both is read, and the profile stays untouched.
TEST(FirefoxPlaces, ReadsWhatARunningFirefoxHasOnlyInItsLog) {
    const TempDir dir;
    const std::string path = PlacesSample(dir);
    sqlite3* firefox = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &firefox), SQLITE_OK);
    // With automatic checkpoints off, the two inserted rows stay in the -wal file, so a reader
    // that looked only at places.sqlite would miss them. The exclusive lock stays with this
    // connection until it is closed, so the read below runs against a locked database.
    ASSERT_EQ(sqlite3_exec(firefox,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "PRAGMA locking_mode = EXCLUSIVE;"
                           "INSERT INTO moz_places (id, url) VALUES (8, 'https://new.example/');"
                           "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title,"
                           " guid) VALUES (80, 1, 8, 6, 0, 'Added just now', 'b80_________');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Without a log on disk the rest would prove nothing about reading one.
    ASSERT_TRUE(fs::exists(path + "-wal"));
    // Taken while the connection is open, so the snapshot includes the log and whatever else
    // SQLite has put beside the database.
    const test::FolderSnapshot before = test::Snapshot(dir.path());

    const ImportedBookmarks read = ReadFirefoxPlaces(path);
    EXPECT_FALSE(read.incomplete) << read.problem;
    std::vector<std::string> expected = test::FirefoxSampleLines();
    // The new row has no dateAdded, so its line ends without "dated". It goes into folder 6, the
    // last one of the tree, and so comes at the end of the list.
    expected.push_back("1 B Added just now <https://new.example/>");
    EXPECT_EQ(Lines(read), expected);
    EXPECT_EQ(test::Snapshot(dir.path()), before);
    // Closed only after the second snapshot: when the last connection to a WAL database closes,
    // SQLite checkpoints the log and deletes it, which would change the folder and look like the
    // reader's doing.
    sqlite3_close(firefox);
}

// A database that cannot be copied is read in place as immutable: what its file holds, with no
// lock taken.
TEST(FirefoxPlaces, ReadsInPlaceWhenTheLogCannotBeCopied) {
    const TempDir dir;
    const std::string path = PlacesSample(dir);
    // A FIFO under the log's name exists but has no contents to copy, and a plain open for reading
    // would wait for a writer that never comes. The read must therefore notice the kind of file
    // and still give the sample, whose rows are all in the main file.
    ASSERT_EQ(mkfifo((path + "-wal").c_str(), 0600), 0);
    const ImportedBookmarks read = ReadFirefoxPlaces(path);
    EXPECT_FALSE(read.incomplete) << read.problem;
    EXPECT_EQ(Lines(read), test::FirefoxSampleLines());
}

TEST(FirefoxPlaces, TellsWhatIsWrongWithAFileThatIsNoFirefoxDatabase) {
    const TempDir dir;
    // One broken store: the name also becomes the file's name, make puts the file at the given
    // path, and problem is a part of the message expected for it.
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::string problem;
    };
    // Each case should fail with its own message. The views carry the right names but are no
    // tables; the single row of "no root" names a parent 9 that does not exist; "cut short" keeps
    // the first 4096 bytes, SQLite's file header among them, so it is told from plain text and
    // reported as damaged. "missing" makes no file, and the FIFO has to be refused rather than
    // waited on.
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, "is not there"},
        {"text", [](const std::string& p) { test::WriteBytes(p, "not a database at all\n"); },
         "it is no SQLite database"},
        {"empty tables",
         [](const std::string& p) { WriteDatabase(p, "CREATE TABLE notes (text TEXT);"); },
         "it has no bookmarks tables"},
        {"views",
         [](const std::string& p) {
             WriteDatabase(p, "CREATE VIEW moz_bookmarks AS SELECT 1 AS id;"
                              "CREATE VIEW moz_places AS SELECT 1 AS id;");
         },
         "it has no bookmarks tables"},
        {"no root",
         [](const std::string& p) {
             WriteDatabase(p, std::string(test::FirefoxSchema) +
                                  "INSERT INTO moz_bookmarks (id, type, parent, position)"
                                  " VALUES (5, 1, 9, 0);");
         },
         "has no root folder"},
        {"cut short",
         [&](const std::string& p) {
             test::WriteBytes(p, test::ReadBytes(PlacesSample(dir)).substr(0, 4096));
         },
         "The bookmarks database is damaged"},
        {"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
         "is not a file that can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case, so that none reads what an earlier one left. None is
        // called places.sqlite, the name that "cut short" uses for the whole sample it cuts.
        const std::string path = dir.File(c.name + ".sqlite");
        c.make(path);
        const ImportedBookmarks read = ReadFirefoxPlaces(path);
        EXPECT_TRUE(read.items.empty());
        EXPECT_TRUE(Ends(read, c.problem)) << read.problem;
    }
}

// Parents that go round, a folder holding itself, and folders nested 100,000 deep: each entry
// is read once at most and nothing recurses along the nesting.
TEST(FirefoxPlaces, SurvivesParentsThatGoRoundAndDeepNesting) {
    const TempDir dir;
    const std::string path = dir.File("places.sqlite");
    constexpr int deep = 100000;
    // Root 1 names folder 7 as its parent while 7 lies in 1, which makes the loop; folder 8 is its
    // own parent and cannot be reached from the root. The recursive query counts from 100 to 100 +
    // deep with both ends included, so it adds deep + 1 folders: 100 lies in 7 and each later one
    // in the one before it.
    std::string sql = std::string(test::FirefoxSchema) +
                      "INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES"
                      " (1, 2, 7, 0, 'root', 'root________'), (7, 2, 1, 0, 'loop', 'x'),"
                      " (8, 2, 8, 0, 'itself', 'y');"
                      "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n"
                      " WHERE i < 100 + " +
                      std::to_string(deep) +
                      ") INSERT INTO moz_bookmarks (id, type, parent, position, title)"
                      " SELECT i, 2, CASE WHEN i = 100 THEN 7 ELSE i - 1 END, 0, 'f' FROM n;";
    WriteDatabase(path, sql);
    // The lambda gives one string, the number of items and the depth of the last, which is the
    // innermost folder because the chain has no branches. With deep = 100000 that is "100002
    // 100001": "loop" at depth 0, folder 100 at depth 1, folder 100100 at depth 100001.
    const std::string lines = test::RunInChild({.seconds = 60}, [&] {
        const ImportedBookmarks read = ReadFirefoxPlaces(path);
        return std::to_string(read.items.size()) + " " + std::to_string(read.items.back().depth);
    });
    // The root's child "loop" and the chain below it, the root not again.
    EXPECT_EQ(lines, std::to_string(deep + 2) + " " + std::to_string(deep + 1));
}

TEST(FirefoxBackup, JsonAndJsonlz4GiveTheDatabasesTreeWithIcons) {
    const std::string json = test::FirefoxSampleBackup();
    // The same function takes both forms and gets no file name, so it has to tell the compressed
    // one by its contents.
    for (const std::string& file : {json, test::MozLz4(json)}) {
        const ImportedBookmarks read = ReadFirefoxBackup(file);
        EXPECT_FALSE(read.incomplete) << read.problem;
        EXPECT_EQ(Lines(read), FirefoxBackupLines());
    }
}

TEST(FirefoxBackup, RefusesOrCutsADamagedCompressedBackup) {
    const std::string json = test::FirefoxSampleBackup();
    const std::string packed = test::MozLz4(json);
    // Gives the packed backup a false unpacked size. The header is 8 bytes of magic and then the
    // size in bytes 8 to 11, lowest byte first: 300 (0x12C) is written as 2C 01 00 00. The
    // compressed block from byte 12 on stays as it was.
    const auto withSize = [&](std::uint32_t size) {
        std::string file = packed;
        for (int i = 0; i < 4; ++i)
            file[8 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return file;
    };
    struct Case {
        std::string name, file, problem;
        bool someItems;
    };
    // The claimed size is judged before any unpacking, so the first two cases give no items: a
    // limit holds for the size itself and another for its ratio to the block, which 200 times the
    // packed length exceeds. The last two cases do unpack a part, one because the block ends early
    // and one because the claimed size is used up halfway through the JSON, and the items in that
    // part are kept.
    const std::vector<Case> cases = {
        {"size beyond the limit", withSize(0xFFFFFFFF), "more than it can", false},
        {"size beyond 100 times the block",
         withSize(static_cast<std::uint32_t>(packed.size() * 200)), "more than it can", false},
        {"header only", packed.substr(0, 12), "damaged or cut short", false},
        {"magic only", packed.substr(0, 8), "not a compressed Firefox bookmarks backup", false},
        {"block cut short", packed.substr(0, packed.size() * 2 / 3), "damaged or cut short", true},
        {"size too small", withSize(static_cast<std::uint32_t>(json.size() / 2)),
         "damaged or cut short", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedBookmarks read = ReadFirefoxBackup(c.file);
        EXPECT_TRUE(Ends(read, c.problem)) << read.problem;
        EXPECT_EQ(!read.items.empty(), c.someItems) << read.items.size();
        // What was read is the start of the backup's tree.
        const std::vector<std::string> lines = Lines(read), all = FirefoxBackupLines();
        // The last line is left out because the cut may have fallen inside that item and cost it
        // some fields. Writing i + 1 < size() rather than i < size() - 1 matters for an empty
        // list, where the unsigned subtraction would wrap round.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i], all[i]);
    }
}

// Lines without their counts of tags, which a backup may give only from its tags folder.
std::vector<std::string> WithoutTags(std::vector<std::string> lines) {
    // Erases 7 characters, " tags=" and one digit, so "tags=1 icon dated" leaves "icon dated".
    // This holds for counts up to 9; a sample with ten tags on one bookmark would leave a digit
    // behind.
    for (std::string& line : lines)
        if (const std::size_t at = line.find(" tags="); at != std::string::npos)
            line.erase(at, 7);
    return lines;
}

// Every cut of a file gives the items before the cut (the last perhaps without all its
// fields, bookmarks perhaps without the tags counted in the tags folder after them), says the
// file is incomplete, and never fails.
TEST(JsonReaders, AFileCutAnywhereGivesWhatCameBefore) {
    const std::string backup = test::FirefoxSampleBackup();
    const std::vector<std::string> all = WithoutTags(FirefoxBackupLines());
    std::size_t longest = 0;
    // Runs from the empty file to the one lacking only its last byte. Every such cut must count as
    // incomplete, so the sample has to end with its closing brace: with a line break after it, the
    // longest cut would be a whole file.
    for (std::size_t size = 0; size < backup.size(); ++size) {
        const ImportedBookmarks read = ReadFirefoxBackup(backup.substr(0, size));
        ASSERT_TRUE(read.incomplete && !read.problem.empty()) << size;
        const std::vector<std::string> lines = WithoutTags(Lines(read));
        // Also keeps all[i] below within its bounds.
        ASSERT_LE(lines.size(), all.size());
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            ASSERT_EQ(lines[i], all[i]) << "cut at " << size;
        longest = std::max(longest, lines.size());
    }
    // The loop above would also pass for a reader that never gave an item; this asks that at least
    // one cut gives them all.
    EXPECT_EQ(longest, all.size());

    // Chromium's roots come in the browser's order, so only the count is told here.
    const std::string bookmarks = test::ChromiumSampleBookmarks();
    // Stops earlier than the loop above: the longest cut lacks three bytes, so cuts that lose only
    // the last one or two are not tried.
    for (std::size_t size = 0; size + 2 < bookmarks.size(); ++size) {
        const ImportedBookmarks read = ReadChromiumBookmarks(bookmarks.substr(0, size));
        ASSERT_TRUE(read.incomplete && !read.problem.empty()) << size;
        ASSERT_LE(read.items.size(), test::ChromiumSampleLines().size());
    }
}

TEST(JsonReaders, HostileFilesGiveWhatTheyCanWithTheirProblem) {
    // 100,000 folders, each inside the one before, with nearly all of them left open at the end.
    // The expected problem is the nesting and not the missing brackets, so the reader has to stop
    // at its depth limit before it comes to the end.
    const std::string deepChromium = [] {
        std::string file = R"({"roots":{"other":{"type":"folder","name":"top","children":[)";
        for (int i = 0; i < 100000; ++i)
            file += R"({"type":"folder","name":"f","children":[)";
        return file + "]}}}";
    }();
    const std::string deepBackup = [] {
        std::string file = R"({"type":"text/x-moz-place-container","children":[)";
        for (int i = 0; i < 100000; ++i)
            file += R"({"type":"text/x-moz-place-container","title":"f","children":[)";
        return file;
    }();
    // The same 4096 bytes on every run. As 7919 is odd, each run of 256 steps goes through every
    // byte value once, so control bytes, quotes and bytes above 0x7F all occur.
    const std::string binary = [] {
        std::string bytes;
        for (int i = 0; i < 4096; ++i)
            bytes += static_cast<char>((i * 7919) & 0xFF);
        return bytes;
    }();
    struct Case {
        std::string name;
        ImportedBookmarks (*reader)(std::string_view);
        std::string file, problem;
        std::size_t leastItems;
    };
    // The 450 items show that what was read above the depth limit is kept: each folder costs two
    // levels of JSON, its object and its children array, so 450 folders are about 900 levels. The
    // files "of another shape" are valid JSON and must be refused for what they hold, not as
    // damaged. In the last case the folder Other is complete before the stray text and so must
    // still be given.
    const std::vector<Case> cases = {
        {"chromium nested deep", ReadChromiumBookmarks, deepChromium, "nested too deeply", 450},
        {"backup nested deep", ReadFirefoxBackup, deepBackup, "nested too deeply", 450},
        {"chromium binary", ReadChromiumBookmarks, binary, "damaged at byte", 0},
        {"backup binary", ReadFirefoxBackup, binary, "damaged at byte", 0},
        {"chromium of another shape", ReadChromiumBookmarks, "[1, 2, 3]",
         "not a Chromium bookmarks file", 0},
        {"backup of another shape", ReadFirefoxBackup, R"({"roots": {}})",
         "not a Firefox bookmarks backup", 0},
        {"empty", ReadChromiumBookmarks, "", "cut short", 0},
        {"garbage after the end", ReadChromiumBookmarks,
         R"({"roots":{"other":{"type":"folder","name":"Other","children":[]}}} trailing)",
         "damaged at byte", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda answers "ok" or says what differed, so the comparison below prints the
        // reader's own problem text. All its returns have to be std::string, since a lambda's
        // return type is deduced from them and they must agree.
        const std::string outcome = test::RunInChild({.seconds = 60}, [&] {
            const ImportedBookmarks read = c.reader(c.file);
            if (!Ends(read, c.problem))
                return "problem: " + read.problem;
            if (read.items.size() < c.leastItems)
                return "items: " + std::to_string(read.items.size());
            return std::string("ok");
        });
        EXPECT_EQ(outcome, "ok");
    }
}

TEST(BrowserReaders, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The bad bytes stand in a folder's name, a bookmark's name and an address. \xE9 and \xC3
    // would begin longer sequences but the closing quote follows, and \xFF occurs nowhere in
    // UTF-8. Each becomes one U+FFFD, the quote after it still ends the string, and the file does
    // not count as incomplete.
    const ImportedBookmarks chromium = ReadChromiumBookmarks(
        "{\"roots\":{\"other\":{\"type\":\"folder\",\"name\":\"Caf\xE9\",\"children\":[{\"type\":"
        "\"url\",\"name\":\"\xC3\",\"url\":\"https://a.example/\xFF\"}]}}}");
    EXPECT_FALSE(chromium.incomplete) << chromium.problem;
    EXPECT_EQ(Lines(chromium),
              (std::vector<std::string>{"0 F Caf\uFFFD", "1 B \uFFFD <https://a.example/\uFFFD>"}));
    // A lone surrogate written as an escape is no character either.
    const ImportedBookmarks backup = ReadFirefoxBackup(
        R"({"children":[{"type":"text/x-moz-place","title":"a\ud800b","uri":"x:"}]})");
    ASSERT_EQ(backup.items.size(), 1u);
    // ValidUtf8 leaves well-formed text as it is, so a title equal to its own result is well
    // formed. The test does not settle what stands in the surrogate's place.
    EXPECT_EQ(ValidUtf8(backup.items[0].title), backup.items[0].title);

    // SQLite hands a text's bytes over as they were stored.
    const TempDir dir;
    const std::string path = dir.File("places.sqlite");
    // CAST of a blob to TEXT stores the bytes unchecked, which is how an address ending in FF and
    // a title ending in E9 get into text columns. The folder titled 'menu' comes out as Bookmarks
    // Menu because it is known by its guid.
    WriteDatabase(path, std::string(test::FirefoxSchema) +
                            "INSERT INTO moz_places (id, url) VALUES"
                            " (1, CAST(X'68747470733A2F2F612E6578616D706C652FFF' AS TEXT));"
                            "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title,"
                            " guid) VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
                            " (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
                            " (3, 1, 1, 2, 0, CAST(X'436166E9' AS TEXT), 'b3__________');");
    const ImportedBookmarks places = ReadFirefoxPlaces(path);
    EXPECT_FALSE(places.incomplete) << places.problem;
    EXPECT_EQ(Lines(places),
              (std::vector<std::string>{"0 F Bookmarks Menu",
                                        "1 B Caf\uFFFD <https://a.example/\uFFFD>"}));
}

TEST(Utf8Text, ReplacesEachByteOutsideWellFormedUtf8) {
    // The rule is one U+FFFD for each bad byte, not one for each broken sequence: the three bytes
    // of a surrogate give three, and a euro sign cut after two bytes gives two. The second case
    // holds whole sequences of two, three and four bytes, which must pass unchanged. "a\x80" and
    // "b" are separate literals because a hex escape would take the b as another digit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\x80"
         "b",
         "a\uFFFD"
         "b"},                                            // a stray continuation byte
        {"\xC0\xAF", "\uFFFD\uFFFD"},                     // an overlong '/'
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"end\xE2\x82", "end\uFFFD\uFFFD"},               // cut short
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ValidUtf8(bytes), text) << bytes;
}

// 100,000 bookmarks in 1,000 folders, in each store, read whole. How fast is for the benchmark to
// say, beside each format's parser alone (make bench): a time limit here would fail on a busy
// machine and pass on a slow program.
TEST(BrowserReaders, ReadOneHundredThousandBookmarksWhole) {
    // 1,000 times 100 makes the 100,000 bookmarks. The SQL below has the 100 written out in i /
    // 100 and i % 100, so a change of each must be made there too.
    constexpr int folders = 1000, each = 100;
    std::string chromium = R"({"roots":{"other":{"type":"folder","name":"Other","children":[)";
    std::string backup = R"({"type":"text/x-moz-place-container","children":[)";
    std::string sql = std::string(test::FirefoxSchema) +
                      "INSERT INTO moz_bookmarks (id, type, parent, position, guid) VALUES"
                      " (1, 2, 0, 0, 'root________');";
    // Three counting queries fill the places, the folders and the bookmarks. Bookmark i points at
    // place 1000 + i and lies in folder 10 + i / 100 at position i % 100: number 250 is in folder
    // 12 at position 50. Folder ids end at 1009 and bookmark ids begin at 100000, so they do not
    // meet in the table they share.
    sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(folders * each - 1) +
           ") INSERT INTO moz_places (id, url) SELECT 1000 + i, 'https://example.org/page/' || i"
           " FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(folders - 1) +
           ") INSERT INTO moz_bookmarks (id, type, parent, position, title) SELECT 10 + i, 2, 1,"
           " i, 'Folder ' || i FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(folders * each - 1) +
           ") INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) SELECT 100000 +"
           " i, 1, 1000 + i, 10 + i / 100, i % 100, 'Page ' || i FROM n;";
    for (int f = 0; f < folders; ++f) {
        chromium +=
            (f ? "," : "") + std::string(R"({"type":"folder","name":"Folder","children":[)");
        backup +=
            (f ? "," : "") +
            std::string(R"({"type":"text/x-moz-place-container","title":"Folder","children":[)");
        for (int b = 0; b < each; ++b) {
            // Numbers the pages as the SQL does: folder 2, bookmark 50 is page 250, so every store
            // holds the same addresses.
            const std::string url = "https://example.org/page/" + std::to_string(f * each + b);
            chromium += std::string(b ? "," : "") +
                        R"({"type":"url","name":"Page","date_added":"13345000000000000","url":")" +
                        url + "\"}";
            backup +=
                std::string(b ? "," : "") +
                R"({"type":"text/x-moz-place","title":"Page","dateAdded":1700000000000000,"uri":")" +
                url + "\"}";
        }
        chromium += "]}";
        backup += "]}";
    }
    // Closes the children of Other, Other itself, "roots" and the file; the backup has only its
    // top folder to close.
    chromium += "]}}}";
    backup += "]}";
    const TempDir dir;
    WriteDatabase(dir.File("places.sqlite"), sql);
    const std::string packed = test::MozLz4(backup);

    // The lambdas hold references to the texts and the folder above, so nothing is copied within
    // the measured time. The database's path is put together inside its lambda, a cost too small
    // to matter.
    const std::vector<std::pair<std::string, std::function<ImportedBookmarks()>>> readers = {
        {"Bookmarks", [&] { return ReadChromiumBookmarks(chromium); }},
        {"places.sqlite", [&] { return ReadFirefoxPlaces(dir.File("places.sqlite")); }},
        {"bookmarks.json", [&] { return ReadFirefoxBackup(backup); }},
        {"bookmarks.jsonlz4", [&] { return ReadFirefoxBackup(packed); }},
    };
    for (const auto& [name, reader] : readers) {
        const auto start = std::chrono::steady_clock::now();
        const ImportedBookmarks read = reader();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(read.incomplete) << name << ": " << read.problem;
        // Chromium's root folder is an item; Firefox's top is the root every folder is in.
        EXPECT_EQ(read.items.size(), std::size_t{folders * (each + 1)} + (name == "Bookmarks"))
            << name;
        std::cout << "[figure] " << name << ": 100,000 bookmarks read in " << took.count() * 1000
                  << " ms\n";
    }
}

} // namespace
} // namespace quillory
