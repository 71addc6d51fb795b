// The memory of link check results: what is recorded comes back, broken checks in a row are
// counted, two programs use one file at once, and a damaged, foreign or unmakeable file leaves
// the check working without memory; the problems of a tree's addresses come from it.
#include "TestSupport.h"

#include "linkcheck/CheckMemory.h"
#include "linkcheck/CheckResults.h"
#include "model/LinkTree.h"
#include "platform/UserData.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace quillory;
using test::ListFolder;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

namespace {

CheckResult Result(CheckOutcome outcome, int status = 0, QString finalAddress = {},
                   QString error = {}, bool trivial = false) {
    CheckResult result;
    result.outcome = outcome;
    result.status = status;
    result.finalAddress = std::move(finalAddress);
    result.error = std::move(error);
    result.trivial = trivial;
    return result;
}

// Runs SQL on the file with a connection of its own, as another program would.
void Execute(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string JournalMode(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    std::string mode;
    if (sqlite3_step(statement) == SQLITE_ROW)
        mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return mode;
}

} // namespace

TEST(CheckMemory, RemembersEachAddressBetweenRuns) {
    TempDir dir;
    const std::string path = dir.File("cache/quillory/") + std::string(CheckMemory::FileName);
    const std::vector<std::string> addresses = {"https://a.example/", "http://b.example/x",
                                                "https://c.example/é", "https://never.example/"};
    {
        CheckMemory memory(path);
        // Nothing remembered, and nothing made for it, until a result comes.
        const auto none = memory.Recall(addresses);
        EXPECT_EQ(none.size(), 4u);
        EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](auto& r) { return r.has_value(); }));
        EXPECT_FALSE(memory.MayHoldResults());
        EXPECT_TRUE(ListFolder(dir.path()).empty());

        memory.Record(addresses[0], Result(CheckOutcome::Ok, 200), 1000);
        memory.Record(addresses[1],
                      Result(CheckOutcome::Redirected, 200, "https://b.example/x", {}, true), 1001);
        const CheckResult broken =
            memory.Record(addresses[2], Result(CheckOutcome::Broken, 404, {}, "Not Found"), 1002);
        EXPECT_EQ(broken.brokenInARow, 1);
        EXPECT_EQ(broken.checkedAt, 1002);
        EXPECT_EQ(broken.Label(), "broken (once)");
        EXPECT_EQ(memory.TakeTrouble(), "");
    }
    EXPECT_EQ(JournalMode(path), "wal");

    // The next run, asking in another order and for more addresses than are looked up one by
    // one (which are then found in one pass over the table): the same results either way.
    CheckMemory memory(path);
    EXPECT_TRUE(memory.MayHoldResults());
    std::vector<std::string> many = {addresses[3], addresses[2], addresses[1], addresses[0]};
    for (int i = 0; many.size() < 5000; ++i)
        many.push_back("https://filler.example/" + std::to_string(i));
    for (const std::size_t asked : {std::size_t{4}, many.size()}) {
        const auto found = memory.Recall({many.begin(), many.begin() + asked});
        ASSERT_EQ(found.size(), asked);
        EXPECT_FALSE(found[0]);
        ASSERT_TRUE(found[1] && found[2] && found[3]);
        EXPECT_EQ(found[1]->outcome, CheckOutcome::Broken);
        EXPECT_EQ(found[1]->status, 404);
        EXPECT_EQ(found[1]->error, "Not Found");
        EXPECT_EQ(found[1]->brokenInARow, 1);
        EXPECT_EQ(found[1]->checkedAt, 1002);
        EXPECT_EQ(found[2]->outcome, CheckOutcome::Redirected);
        EXPECT_EQ(found[2]->finalAddress, "https://b.example/x");
        EXPECT_TRUE(found[2]->trivial);
        EXPECT_EQ(found[3]->outcome, CheckOutcome::Ok);
        EXPECT_EQ(found[3]->checkedAt, 1000);
        EXPECT_EQ(std::count_if(found.begin(), found.end(), [](auto& r) { return r.has_value(); }),
                  3);
    }
}

TEST(CheckMemory, CountsBrokenChecksInARow) {
    TempDir dir;
    CheckMemory memory(dir.File("memory.sqlite"));
    const struct {
        CheckOutcome outcome;
        int inARow;
    } checks[] = {
        {CheckOutcome::Broken, 1}, {CheckOutcome::Broken, 2},  {CheckOutcome::Broken, 3},
        {CheckOutcome::Ok, 0},     {CheckOutcome::Broken, 1},  {CheckOutcome::Timeout, 0},
        {CheckOutcome::Broken, 1}, {CheckOutcome::Blocked, 0}, {CheckOutcome::Unreachable, 0},
        {CheckOutcome::Broken, 1}, {CheckOutcome::Broken, 2}};
    qint64 at = 5000;
    for (const auto& [outcome, inARow] : checks) {
        EXPECT_EQ(memory.Record("https://a.example/", Result(outcome), ++at).brokenInARow, inARow);
        const auto found = memory.Recall({"https://a.example/"});
        ASSERT_TRUE(found[0]);
        EXPECT_EQ(found[0]->brokenInARow, inARow);
        EXPECT_EQ(found[0]->checkedAt, at);
    }
    // Each address counts its own.
    EXPECT_EQ(memory.Record("https://b.example/", Result(CheckOutcome::Broken), 9000).brokenInARow,
              1);
}

// The window and quillory-cli on one file: each sees what the other recorded, counts on from
// it, and waits for the other's write instead of failing.
TEST(CheckMemory, TwoProgramsShareTheFile) {
    TempDir dir;
    const std::string path = dir.File("memory.sqlite");
    CheckMemory window(path), cli(path);
    EXPECT_EQ(window.Record("https://a.example/", Result(CheckOutcome::Broken), 1).brokenInARow, 1);
    EXPECT_EQ(cli.Record("https://a.example/", Result(CheckOutcome::Broken), 2).brokenInARow, 2);
    EXPECT_EQ(window.Recall({"https://a.example/"})[0]->checkedAt, 2);
    EXPECT_EQ(window.Record("https://a.example/", Result(CheckOutcome::Broken), 3).brokenInARow, 3);
    EXPECT_EQ(cli.Recall({"https://a.example/"})[0]->brokenInARow, 3);

    // A third program holds the file's write lock for a moment, and a reader holds a snapshot
    // all along: the record waits for the writer and the reader keeps its snapshot.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM results", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cli.Record("https://b.example/", Result(CheckOutcome::Ok, 200), 4).checkedAt, 4);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    release.join();
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    sqlite3_close(writer);
    EXPECT_EQ(cli.TakeTrouble(), "");
    EXPECT_TRUE(window.Recall({"https://b.example/"})[0].has_value());
}

// A file that is not a database, or one whose pages do not read, is moved aside with its bytes,
// told once, and the memory begins afresh.
TEST(CheckMemory, MovesADamagedFileAside) {
    for (const bool garbage : {true, false}) {
        SCOPED_TRACE(garbage ? "not a database" : "damaged pages");
        TempDir dir;
        const std::string path = dir.File("memory.sqlite");
        if (garbage) {
            WriteBytes(path, std::string(5000, 'x'));
        } else {
            {
                CheckMemory memory(path);
                for (int i = 0; i < 500; ++i)
                    memory.Record("https://a.example/" + std::to_string(i),
                                  Result(CheckOutcome::Ok, 200), i + 1);
            }
            // Every page after the first, the table's among them, overwritten.
            std::string bytes = ReadBytes(path);
            ASSERT_GT(bytes.size(), 8192u);
            for (std::size_t i = 4096; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(i * 7);
            WriteBytes(path, bytes);
        }
        const std::string before = ReadBytes(path);
        CheckMemory memory(path);
        const auto found = memory.Recall({"https://a.example/1", "https://a.example/2"});
        EXPECT_FALSE(found[0] || found[1]);
        const std::string trouble = memory.TakeTrouble();
        EXPECT_NE(trouble.find("were damaged"), std::string::npos) << trouble;
        EXPECT_NE(trouble.find(path + ".bad"), std::string::npos) << trouble;
        EXPECT_TRUE(ReadBytes(path + ".bad") == before);
        EXPECT_EQ(memory.TakeTrouble(), "");
        // A fresh file takes its place.
        EXPECT_EQ(
            memory.Record("https://a.example/1", Result(CheckOutcome::Broken), 7).brokenInARow, 1);
        EXPECT_TRUE(memory.Recall({"https://a.example/1"})[0].has_value());
        EXPECT_EQ(memory.TakeTrouble(), "");
        EXPECT_TRUE(ReadBytes(path + ".bad") == before);
    }
}

// A sound database of another kind, or of this program's kind in another shape, is left as it
// is: nothing is remembered, and the check goes on.
TEST(CheckMemory, LeavesAForeignDatabaseAlone) {
    const struct {
        const char* sql;
        const char* trouble;
    } cases[] = {
        {"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)", "of another kind"},
        {"CREATE TABLE results (address TEXT PRIMARY KEY, seen INTEGER);"
         "PRAGMA application_id = 1363956313; PRAGMA user_version = 1",
         "of another shape"},
        {"CREATE TABLE results (address TEXT PRIMARY KEY);"
         "PRAGMA application_id = 1363956313; PRAGMA user_version = 7",
         "of another kind or version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TempDir dir;
        const std::string path = dir.File("memory.sqlite");
        Execute(path, c.sql);
        const std::string before = ReadBytes(path);
        CheckMemory memory(path);
        EXPECT_FALSE(memory.Recall({"https://a.example/"})[0]);
        const CheckResult result =
            memory.Record("https://a.example/", Result(CheckOutcome::Broken, 404), 12);
        EXPECT_EQ(result.outcome, CheckOutcome::Broken);
        EXPECT_EQ(result.checkedAt, 12);
        EXPECT_EQ(result.brokenInARow, 0);
        EXPECT_FALSE(memory.Works());
        const std::string trouble = memory.TakeTrouble();
        EXPECT_NE(trouble.find(c.trouble), std::string::npos) << trouble;
        EXPECT_NE(trouble.find("left as it is"), std::string::npos) << trouble;
        memory.Record("https://b.example/", Result(CheckOutcome::Ok), 13);
        EXPECT_EQ(memory.TakeTrouble(), ""); // told once
        EXPECT_TRUE(ReadBytes(path) == before);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"memory.sqlite"});
    }
}

// The cache folder cannot be made (a file stands in its way): nothing is remembered, the result
// comes back as given, and the trouble is told once.
TEST(CheckMemory, WorksWithoutAFolderItCannotMake) {
    TempDir dir;
    WriteBytes(dir.File("cache"), "a file, not a folder");
    CheckMemory memory(Environment{.home = dir.path(), .xdgCacheHome = dir.File("cache")});
    EXPECT_EQ(memory.Path(), dir.File("cache/quillory/") + std::string(CheckMemory::FileName));
    EXPECT_FALSE(memory.Recall({"https://a.example/"})[0]);
    EXPECT_EQ(memory.TakeTrouble(), ""); // nothing was to be read, nothing went wrong yet
    const CheckResult result =
        memory.Record("https://a.example/", Result(CheckOutcome::Broken, 404, {}, "Not Found"), 5);
    EXPECT_EQ(result.error, "Not Found");
    EXPECT_EQ(result.checkedAt, 5);
    EXPECT_EQ(memory.TakeTrouble(), "Link check results are not remembered: unable to make the "
                                    "folder " +
                                        dir.File("cache/quillory"));
    memory.Record("https://a.example/", Result(CheckOutcome::Ok), 6);
    EXPECT_EQ(memory.TakeTrouble(), "");
    EXPECT_EQ(ReadBytes(dir.File("cache")), "a file, not a folder");

    // A folder where the file would be, or a pipe: never opened, and left as they are.
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        CheckMemory other(dir.File(name));
        EXPECT_FALSE(other.Recall({"https://a.example/"})[0]);
        other.Record("https://a.example/", Result(CheckOutcome::Ok), 7);
        EXPECT_EQ(other.TakeTrouble(),
                  "Link check results are not remembered: " + dir.File(name) + " is not a file");
    }
    EXPECT_TRUE(ListFolder(dir.File("folder")).empty());
}

TEST(CheckedAgo, SaysTheAgeInTheLargestUnitPassed) {
    constexpr qint64 Now = 2'000'000'000, Minute = 60, Hour = 3600, Day = 86400;
    const struct {
        qint64 ago;
        const char* shown;
    } cases[] = {{0, "just now"},
                 {59, "just now"},
                 {-500, "just now"}, // a clock set back
                 {Minute, "1 minute ago"},
                 {5 * Minute + 10, "5 minutes ago"},
                 {Hour, "1 hour ago"},
                 {23 * Hour + 59 * Minute, "23 hours ago"},
                 {Day, "1 day ago"},
                 {3 * Day, "3 days ago"},
                 {13 * Day, "13 days ago"},
                 {14 * Day, "2 weeks ago"},
                 {59 * Day, "8 weeks ago"},
                 {60 * Day, "2 months ago"},
                 {364 * Day, "12 months ago"},
                 {365 * Day, "1 year ago"},
                 {800 * Day, "2 years ago"}};
    for (const auto& [ago, shown] : cases)
        EXPECT_EQ(CheckedAgo(Now - ago, Now).toStdString(), shown) << ago;
    EXPECT_EQ(CheckedAgo(0, Now), ""); // not known
}

// Remembered results shown, some asked again: the others stay, and the counts tell which is
// which.
TEST(CheckResults, BeginWithRememberedResultsAndAskSomeAgain) {
    CheckResult ok = Result(CheckOutcome::Ok, 200), broken = Result(CheckOutcome::Broken, 404),
                blocked = Result(CheckOutcome::Blocked, 429);
    ok.checkedAt = 100;
    broken.checkedAt = 300;
    blocked.checkedAt = 200;
    CheckResults results;
    results.Begin({"a", "b", "c", "d"}, {ok, broken, std::nullopt, blocked});
    EXPECT_EQ(results.Answered(), 3);
    EXPECT_EQ(results.Asked(), 0);
    EXPECT_EQ(results.Remembered(), 3);
    EXPECT_EQ(results.RememberedSpan(), (std::pair<qint64, qint64>{100, 300}));
    EXPECT_EQ(results.Unsettled(), (std::vector<int>{1, 3})); // blocked is not known to be fine

    results.AskAgain(results.Unsettled());
    EXPECT_EQ(results.Asked(), 2);
    EXPECT_EQ(results.AnsweredAsked(), 0);
    EXPECT_EQ(results.Answered(), 1);
    EXPECT_EQ(results.Find("b"), nullptr);
    ASSERT_NE(results.Find("a"), nullptr);
    CheckResult now = Result(CheckOutcome::Ok, 200);
    now.checkedAt = 900;
    results.Set(3, now);
    EXPECT_EQ(results.AnsweredAsked(), 1);
    EXPECT_EQ(results.Remembered(), 1);
    EXPECT_EQ(results.RememberedSpan(), (std::pair<qint64, qint64>{100, 100}));
    EXPECT_EQ(results.CountOf(CheckOutcome::Ok), 2);

    // A check of every address shows nothing remembered.
    results.Begin({"a", "b"});
    EXPECT_EQ(results.Asked(), 2);
    EXPECT_EQ(results.Answered(), 0);
    EXPECT_EQ(results.Remembered(), 0);
}

// Rows that follow addresses given their new ones: a row readdressed is found by its new address
// and the old one's result stays found for links that get it back; a readdressed row whose new
// address has a row already leaves that row the address's; appended rows are found however the
// rows grow (short addresses too, which a growing list moves).
TEST(CheckResults, RowsFollowNewAddresses) {
    const CheckResult moved = Result(CheckOutcome::Redirected, 200),
                      ok = Result(CheckOutcome::Ok, 200);
    CheckResults results;
    results.Begin({"a", "b", "c"});
    results.Set(0, moved);
    results.Set(1, ok);
    results.Readdress(0, "z", ok);
    EXPECT_EQ(results.Address(0), "z");
    EXPECT_EQ(results.IndexOf("z"), 0);
    EXPECT_EQ(results.IndexOf("a"), -1);
    ASSERT_NE(results.Find("a"), nullptr);
    EXPECT_EQ(results.Find("a")->outcome, CheckOutcome::Redirected);
    EXPECT_EQ(results.Find("z")->outcome, CheckOutcome::Ok);
    EXPECT_EQ(results.Answered(), 2);

    results.Readdress(2, "b", ok);
    EXPECT_EQ(results.IndexOf("b"), 1);
    EXPECT_EQ(results.IndexOf("c"), -1);
    EXPECT_EQ(results.Answered(), 3);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(results.Append("n" + std::to_string(i), ok), 3 + i);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(results.IndexOf("n" + std::to_string(i)), 3 + i);
    EXPECT_EQ(results.IndexOf("z"), 0);
    EXPECT_EQ(results.Answered(), 103);
    results.Begin({"a"});
    EXPECT_EQ(results.Find("a"), nullptr); // begun afresh: nothing of before
}

// Recording as results come and recalling every address of a large links file stay quick: 10,000
// results recorded one by one as a check brings them, then 100,000 addresses recalled, 90,000 of
// them put in by another program at once.
TEST(CheckMemory, HundredThousandAddresses) {
    TempDir dir;
    const std::string path = dir.File("memory.sqlite");
    std::vector<std::string> addresses;
    for (int i = 0; i < 100000; ++i)
        addresses.push_back("https://host" + std::to_string(i % 997) + ".example/page/" +
                            std::to_string(i));
    CheckMemory memory(path);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < 10000; ++i)
        memory.Record(addresses[i],
                      Result(i % 10 ? CheckOutcome::Ok : CheckOutcome::Broken, i % 10 ? 200 : 404),
                      static_cast<qint64>(i + 1));
    const auto recorded = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO results VALUES (?1, 'ok', 200, '', '', 0, 0, 7)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    for (std::size_t i = 10000; i < addresses.size(); ++i) {
        sqlite3_bind_text(insert, 1, addresses[i].c_str(), -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    const auto before = std::chrono::steady_clock::now();
    const auto found = CheckMemory(path).Recall(addresses);
    const auto recalled = std::chrono::steady_clock::now();
    ASSERT_EQ(found.size(), addresses.size());
    EXPECT_TRUE(std::all_of(found.begin(), found.end(), [](auto& r) { return r.has_value(); }));
    EXPECT_EQ(found[20]->outcome, CheckOutcome::Broken);
    EXPECT_EQ(found[99999]->checkedAt, 7);
    const auto ms = [](auto from, auto to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    std::printf("[figure] check memory: 10000 results recorded one by one in %.0f ms (%.0f us "
                "each); 100000 addresses recalled in %.0f ms\n",
                ms(start, recorded), ms(start, recorded) / 10, ms(before, recalled));
    // Far above what it takes, far below what work per address growing with the list would.
    EXPECT_LT(ms(before, recalled), 3000);
}

// What the report before the pages go out asks: the problems remembered of the tree's own
// addresses, by their text as the links file holds it; the rest, and a memory never made, none.
TEST(CheckMemory, RemembersTheProblemsOfATreesAddresses) {
    TempDir dir;
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* category = tree.InsertBefore(tree.NodeAt(1), "Web");
    const char* addresses[] = {"https://broken.example/", "https://ok.example/",
                               "https://slow.example/",   "https://walled.example/",
                               "https://gone.example/",   "https://new.example/"};
    for (const char* address : addresses) {
        LinkNode* link = tree.AddChild(category, address, NodeKind::LinkTitle);
        tree.AddChild(link, address, NodeKind::LinkAddress);
        tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
    }
    {
        CheckMemory none(dir.File("never/memory.sqlite"));
        const auto problemOf = RememberedProblems(tree, none);
        for (const char* address : addresses)
            EXPECT_FALSE(problemOf(address)) << address;
        EXPECT_TRUE(ListFolder(dir.path()).empty());
    }
    CheckMemory memory(dir.File("memory.sqlite"));
    const std::pair<const char*, CheckOutcome> recorded[] = {
        {"https://broken.example/", CheckOutcome::Broken},
        {"https://ok.example/", CheckOutcome::Ok},
        {"https://slow.example/", CheckOutcome::Timeout},
        {"https://walled.example/", CheckOutcome::Blocked},
        {"https://gone.example/", CheckOutcome::Unreachable},
        {"https://elsewhere.example/", CheckOutcome::Broken},
    };
    for (const auto& [address, outcome] : recorded)
        memory.Record(address, Result(outcome), 1000);
    const auto problemOf = RememberedProblems(tree, memory);
    const std::pair<const char*, std::optional<std::string>> expected[] = {
        {"https://broken.example/", "broken"},        {"https://ok.example/", std::nullopt},
        {"https://slow.example/", "timeout"},         {"https://walled.example/", std::nullopt},
        {"https://gone.example/", "unreachable"},     {"https://new.example/", std::nullopt},
        {"https://elsewhere.example/", std::nullopt},
    };
    for (const auto& [address, problem] : expected)
        EXPECT_EQ(problemOf(address), problem) << address;
}
