/*
 * Keeps the results of link checks in an SQLite file between runs, one row for each address, and
 * gives back what was last found for a list of addresses. The file is opened on first use: Recall
 * leaves a missing file missing, while Record makes the folders, the file and its table. Database
 * trouble is not thrown at the caller. Failed either moves a damaged file aside, so that a later
 * Record can start a new one, or turns the memory off, after which OpenOnce refuses to try again;
 * TakeTrouble hands over the message. RememberedProblems turns one Recall into a look-up of the
 * addresses last found to be a problem.
 */
#include "linkcheck/CheckMemory.h"
#include "linkcheck/LinkAddresses.h"

#include "model/Error.h"
#include "platform/Files.h"
#include "platform/UserData.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace quillory {

namespace {

// Marks the file as this program's ("QLRY"), and the shape of its table; the statements that
// write them below spell them out.
constexpr int ApplicationId = 0x514C5259;
// CheckShape turns the memory off for a file with another version, so raising this number needs a
// way to bring older files along, or their results are no longer used.
constexpr int ShapeVersion = 1;
constexpr const char* WriteApplicationId = "PRAGMA application_id = 1363956313";
constexpr const char* WriteShapeVersion = "PRAGMA user_version = 1";
// Changing one of the constants alone stops the build here, as a reminder that the statement
// spelling out the number has to change with it.
static_assert(ApplicationId == 1363956313 && ShapeVersion == 1);
// How long a program waits for another one's write to the file.
constexpr int BusyTimeoutMs = 5000;
// Up to this many addresses are looked up one by one; more are found in one pass over the
// table, whose cost no longer depends on how many are asked for.
constexpr std::size_t LookUpsAtMost = 2000;

// WITHOUT ROWID keeps the rows in the order of their primary key, so one search by address arrives
// at the row itself. CheckShape goes by the numbers in the header and not by the columns, so a
// change to the columns needs a new ShapeVersion.
constexpr const char* CreateTable = "CREATE TABLE results ("
                                    " address TEXT PRIMARY KEY NOT NULL,"
                                    " outcome TEXT NOT NULL,"
                                    " status INTEGER NOT NULL,"
                                    " final_address TEXT NOT NULL,"
                                    " error TEXT NOT NULL,"
                                    " trivial INTEGER NOT NULL,"
                                    " broken_in_a_row INTEGER NOT NULL,"
                                    " checked_at INTEGER NOT NULL"
                                    ") WITHOUT ROWID";
// The count of broken checks in a row is counted on in the database, against the row as it
// stands there: another program's record in between counts too.
constexpr const char* Upsert =
    "INSERT INTO results (address, outcome, status, final_address, error, trivial,"
    " broken_in_a_row, checked_at)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, CASE WHEN ?2 = 'broken' THEN 1 ELSE 0 END, ?7)"
    " ON CONFLICT (address) DO UPDATE SET outcome = excluded.outcome,"
    " status = excluded.status, final_address = excluded.final_address,"
    " error = excluded.error, trivial = excluded.trivial,"
    " broken_in_a_row = CASE WHEN excluded.outcome <> 'broken' THEN 0"
    " WHEN results.outcome = 'broken' THEN results.broken_in_a_row + 1 ELSE 1 END,"
    " checked_at = excluded.checked_at"
    " RETURNING broken_in_a_row";
// RowResult reads these columns by index, 1 to 7, and Recall reads the address at 0. A change of
// order has to be made here, in LookUp and in both readers together.
constexpr const char* Columns = "SELECT address, outcome, status, final_address, error, trivial,"
                                " broken_in_a_row, checked_at FROM results";
constexpr const char* LookUp = "SELECT address, outcome, status, final_address, error, trivial,"
                               " broken_in_a_row, checked_at FROM results WHERE address = ?1";

bool Damaged(int rc) {
    // The low byte is the primary code. OpenOnce turns extended codes on, so damage can arrive as
    // 267, for instance, which is 11 (SQLITE_CORRUPT) with a detail in the higher bits.
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Makes folder and every missing folder above it, as the base directory rules ask: readable by
// the user only.
bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // At npos substr takes the whole text, so a folder written without a slash at its end is
        // made in the last round.
        const std::string part = folder.substr(0, slash);
        struct stat st {};
        // EEXIST is accepted because another program may make the folder between the stat and the
        // mkdir. Whether it really is a folder is settled by the stat after the loop.
        if (!part.empty() && ::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0 &&
            errno != EEXIST)
            return false;
        if (slash == std::string::npos || slash + 1 == folder.size())
            break;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A file right below the root keeps the slash: "/a.db" gives "/". Without any slash, npos + 1
    // wraps round to 0 and the result is empty.
    return slash == std::string::npos || slash == 0 ? path.substr(0, slash + 1)
                                                    : path.substr(0, slash);
}

QString ColumnText(sqlite3_stmt* statement, int column) {
    // The text is asked for before its length, since sqlite3_column_text may convert the value and
    // sqlite3_column_bytes then counts the bytes of the converted text. A NULL column gives a null
    // QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Gives a view into SQLite's own buffer, good until the statement is stepped, reset or finalized.
// ColumnText makes a copy instead.
std::string_view ColumnBytes(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

} // namespace

CheckMemory::CheckMemory(const Environment& env) {
    try {
        // Without a cache folder the object still works, turned off: Recall finds nothing and
        // Record hands its result back unsaved.
        path_ = UserCacheFolder(env) + std::string(FileName);
    } catch (const Error& e) {
        TurnOff(std::string("Link check results are not remembered: ") + e.what());
    }
}

CheckMemory::CheckMemory(std::string path) : path_(std::move(path)) {}

CheckMemory::~CheckMemory() {
    Close();
}

bool CheckMemory::MayHoldResults() const {
    // Does not open the database, so a yes is no promise: the file may turn out to be empty,
    // damaged or of another kind.
    return state_ == State::Open || (state_ == State::Closed && IsRegularFile(path_));
}

std::string CheckMemory::TakeTrouble() {
    // Leaves an empty message behind, so that one trouble is reported once.
    return std::exchange(trouble_, std::string());
}

void CheckMemory::TurnOff(std::string trouble) {
    // Close goes first because it sets an open memory to Closed, which the next line replaces with
    // Off.
    Close();
    state_ = State::Off;
    trouble_ = std::move(trouble);
}

void CheckMemory::Close() {
    // The statements go before their connection. SQLite does nothing when asked to finalize or
    // close a null pointer, so this also serves a memory opened in part or not at all.
    for (sqlite3_stmt** statement : {&record_, &lookUp_, &all_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Off has to outlast this call, so Open is the one state changed here.
    if (state_ == State::Open)
        state_ = State::Closed;
}

bool CheckMemory::Open(bool make) {
    if (state_ == State::Open)
        return true;
    // A damaged file found on opening is moved aside; a new one may then take its place.
    return OpenOnce(make) || (state_ == State::Closed && make && OpenOnce(make));
}

// Makes one attempt. After a false, state_ tells Open whether another is worth while: Off is a
// lasting refusal, Closed means that there was no file or that a damaged one was moved aside.
bool CheckMemory::OpenOnce(bool make) {
    if (state_ == State::Off)
        return false;
    struct stat st {};
    const bool there = ::stat(path_.c_str(), &st) == 0;
    if (!make && !there)
        return false; // nothing remembered yet, and nothing made for it
    // Only a regular file is opened, never a pipe or a device in its place.
    if (there && !S_ISREG(st.st_mode)) {
        TurnOff("Link check results are not remembered: " + path_ + " is not a file");
        return false;
    }
    if (make && !MakeFolders(FolderOf(path_))) {
        TurnOff("Link check results are not remembered: unable to make the folder " +
                FolderOf(path_));
        return false;
    }
    // One thread uses the connection: SQLite's own locks between threads are not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (make ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually sets db_ even when opening fails; Failed takes the message from it and
        // then has it closed.
        Failed(rc, "unable to open");
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    state_ = State::Open;
    // sqlite3_open_v2 does not read the file yet, so one that is no database shows itself at the
    // first statement, in CheckShape. This also has to precede the preparing below, for which a
    // new file would have no table.
    if (!CheckShape())
        return false;
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {Upsert, &record_}, {LookUp, &lookUp_}, {Columns, &all_}};
    for (const auto& [sql, statement] : statements) {
        // Preparing checks the names of table and columns against the file, so a table with the
        // right numbers in its header but other columns is caught before a row is read.
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) {
            if (Damaged(rc))
                Failed(rc, "unable to read");
            else
                TurnOff("Link check results are not remembered: " + path_ +
                        " holds a table of another shape; it is left as it is");
            return false;
        }
    }
    // Readers and one writer at once, and a commit that waits for no disk: what a crash can lose
    // is the last few results, never the file. Set only on a file found to be this program's.
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
        rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            Failed(rc, "unable to read");
            return false;
        }
    }
    return true;
}

bool CheckMemory::CheckShape() {
    // One number of the header each, and whether anything is in the file at all.
    const auto number = [this](const char* sql, int& value) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            // A row turns the code into SQLITE_OK. Without one it stays SQLITE_DONE, which the
            // callers treat as a failure, since value was not set.
            if (rc == SQLITE_ROW) {
                value = sqlite3_column_int(statement, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return rc;
    };
    int id = 0, version = 0, objects = 0;
    for (const auto& [sql, value] : {std::pair<const char*, int*>{"PRAGMA application_id", &id},
                                     {"PRAGMA user_version", &version},
                                     {"SELECT count(*) FROM sqlite_schema", &objects}}) {
        if (const int rc = number(sql, *value); rc != SQLITE_OK) {
            Failed(rc, "unable to read");
            return false;
        }
    }
    if (id == ApplicationId && version == ShapeVersion)
        return true;
    // Two zeros do not prove a file new, as another program's database may have left both numbers
    // unset. One that already holds a table is therefore refused.
    if (id != 0 || version != 0 || objects != 0) {
        TurnOff("Link check results are not remembered: " + path_ +
                " is a database of another kind or version; it is left as it is");
        return false;
    }
    // A new file. Made in one transaction, which another program making it at the same time
    // waits for; whoever comes second finds it made.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The id is read again under the write lock. If another program made the table since the first
    // look, id is no longer 0, the making is skipped and COMMIT ends a transaction that changed
    // nothing.
    if (rc == SQLITE_OK && (rc = number("PRAGMA application_id", id)) == SQLITE_OK && id == 0) {
        // Table and numbers are committed together, so no program can see the id without the
        // table. After a failure the remaining statements are passed over and the rollback below
        // undoes the earlier ones.
        for (const char* sql : {CreateTable, WriteApplicationId, WriteShapeVersion})
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Failed(rc, "unable to write to");
        return false;
    }
    return true;
}

void CheckMemory::Failed(int rc, std::string_view doing) {
    // Copied into a string at once, because the message belongs to the connection that is about to
    // be closed. Without a connection, SQLite's general text for the code has to do.
    const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (Damaged(rc)) {
        Close();
        MoveAside();
        return;
    }
    TurnOff("Link check results are not remembered: " + std::string(doing) + " " + path_ + " (" +
            reason + ")");
}

void CheckMemory::MoveAside() {
    const std::string bad = path_ + ".bad";
    // Its write-ahead log goes with it: left behind, it would be read into the next file.
    const std::string wal = path_ + "-wal";
    // The database is moved before its log: if that fails, the two stay together under their old
    // names and the memory is turned off.
    if (std::rename(path_.c_str(), bad.c_str()) != 0) {
        TurnOff("Link check results are not remembered: " + path_ +
                " is damaged and could not be moved aside");
        return;
    }
    // Often there is no log to move. One left from an earlier damaged file is then deleted, so
    // that it is not taken for the log of the file just moved.
    if (std::rename(wal.c_str(), (bad + "-wal").c_str()) != 0)
        ::unlink((bad + "-wal").c_str());
    ::unlink((path_ + "-shm").c_str());
    // Closed and not Off, so that Open may try again at once when it is allowed to make a file.
    state_ = State::Closed;
    trouble_ = "The remembered link check results in " + path_ +
               " were damaged: the file was moved to " + bad +
               " and the results are remembered "
               "afresh";
}

std::optional<CheckResult> CheckMemory::RowResult(sqlite3_stmt* statement) const {
    const std::optional<CheckOutcome> outcome = OutcomeNamed(ColumnBytes(statement, 1));
    if (!outcome)
        return std::nullopt; // a row this program did not write: passed over
    CheckResult result;
    result.outcome = *outcome;
    result.status = sqlite3_column_int(statement, 2);
    result.finalAddress = ColumnText(statement, 3);
    result.error = ColumnText(statement, 4);
    result.trivial = sqlite3_column_int(statement, 5) != 0;
    // A negative count or time found in the file becomes 0, so callers can rely on values from 0
    // up.
    result.brokenInARow = std::max(0, sqlite3_column_int(statement, 6));
    result.checkedAt = std::max<qint64>(0, sqlite3_column_int64(statement, 7));
    return result;
}

std::vector<std::optional<CheckResult>>
CheckMemory::Recall(const std::vector<std::string>& addresses) {
    // One place for each address, in the order given, which lets RememberedProblems pair the two
    // lists by index.
    std::vector<std::optional<CheckResult>> found(addresses.size());
    if (addresses.empty() || !Open(false))
        return found;
    int rc = SQLITE_DONE;
    if (addresses.size() <= LookUpsAtMost) {
        // SQLITE_DONE means go on: a look-up without a row gives it at the first step, one with a
        // row at the second. Another code ends the loop and reaches Failed below.
        for (std::size_t i = 0; i < addresses.size() && rc == SQLITE_DONE; ++i) {
            sqlite3_bind_text(lookUp_, 1, addresses[i].data(),
                              static_cast<int>(addresses[i].size()), SQLITE_STATIC);
            rc = sqlite3_step(lookUp_);
            if (rc == SQLITE_ROW) {
                // The row is copied out before the next step, which makes SQLite's column buffers
                // invalid.
                found[i] = RowResult(lookUp_);
                rc = sqlite3_step(lookUp_);
            }
            sqlite3_reset(lookUp_);
            sqlite3_clear_bindings(lookUp_);
        }
    } else {
        // The keys are views into addresses, which stays unchanged during the pass, and the
        // address of a row can be looked up without building a string for it.
        std::unordered_map<std::string_view, std::size_t> wanted;
        wanted.reserve(addresses.size());
        for (std::size_t i = 0; i < addresses.size(); ++i)
            wanted.emplace(addresses[i], i);
        while ((rc = sqlite3_step(all_)) == SQLITE_ROW)
            if (const auto at = wanted.find(ColumnBytes(all_, 0)); at != wanted.end())
                found[at->second] = RowResult(all_);
        sqlite3_reset(all_);
    }
    if (rc != SQLITE_DONE) {
        Failed(rc, "unable to read");
        // A read that breaks off half-way gives up the rows already found as well, and the caller
        // gets the answer of an empty memory.
        return std::vector<std::optional<CheckResult>>(addresses.size());
    }
    return found;
}

CheckResult CheckMemory::Record(const std::string& address, const CheckResult& result,
                                qint64 checkedAt) {
    CheckResult remembered = result;
    remembered.checkedAt = checkedAt;
    if (!Open(true))
        return remembered;
    const std::string_view outcome = OutcomeName(result.outcome);
    // Held in variables because SQLITE_STATIC makes no copy: the bytes have to live until the
    // bindings are cleared.
    const QByteArray finalAddress = result.finalAddress.toUtf8();
    const QByteArray error = result.error.toUtf8();
    sqlite3_bind_text(record_, 1, address.data(), static_cast<int>(address.size()), SQLITE_STATIC);
    sqlite3_bind_text(record_, 2, outcome.data(), static_cast<int>(outcome.size()), SQLITE_STATIC);
    sqlite3_bind_int(record_, 3, result.status);
    sqlite3_bind_text(record_, 4, finalAddress.constData(), static_cast<int>(finalAddress.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(record_, 5, error.constData(), static_cast<int>(error.size()), SQLITE_STATIC);
    sqlite3_bind_int(record_, 6, result.trivial ? 1 : 0);
    sqlite3_bind_int64(record_, 7, checkedAt);
    int rc = sqlite3_step(record_);
    if (rc == SQLITE_ROW) {
        // The count is the one now in the row, not one worked out from the caller's. An address
        // found broken, broken, in order and broken again gives 1, 2, 0 and 1.
        remembered.brokenInARow = sqlite3_column_int(record_, 0);
        // Runs the statement to its end. No transaction is open here, so each record is a commit
        // of its own, and a failure to commit can still show at this step.
        rc = sqlite3_step(record_);
    }
    sqlite3_reset(record_);
    sqlite3_clear_bindings(record_);
    if (rc != SQLITE_DONE) {
        // The count read above may belong to a write that was not kept, so the caller's own is put
        // back.
        remembered.brokenInARow = result.brokenInARow;
        Failed(rc, "unable to write to");
    }
    return remembered;
}

std::function<std::optional<std::string>(std::string_view address)>
RememberedProblems(const LinkTree& tree, CheckMemory& memory) {
    std::unordered_map<std::string, std::string> problems;
    // Spares the gathering of addresses from the tree when there is nothing to look them up in.
    if (memory.MayHoldResults()) {
        const std::vector<std::string> addresses = CheckableAddresses(tree);
        const std::vector<std::optional<CheckResult>> remembered = memory.Recall(addresses);
        for (std::size_t i = 0; i < addresses.size(); ++i)
            if (remembered[i] && IsProblem(remembered[i]->outcome))
                problems.emplace(addresses[i], OutcomeName(remembered[i]->outcome));
    }
    // The function owns its map, so it needs neither the tree nor the memory afterwards, and a
    // result recorded later does not change its answers.
    return
        [problems = std::move(problems)](std::string_view address) -> std::optional<std::string> {
            const auto found = problems.find(std::string(address));
            return found == problems.end() ? std::nullopt : std::optional(found->second);
        };
}

} // namespace quillory
