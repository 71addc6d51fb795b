#pragma once

#include "linkcheck/CheckResult.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillory {

struct Environment;
class LinkTree;

// The results of link checks kept between runs, in an SQLite database in the user's cache
// folder: one row per address (the text of the links file, as CheckResults keys it) with the
// latest result, how many checks in a row found it broken and when it was checked. Nothing of
// it is ever written into a links file.
//
// Several programs may use the file at once (the window and quillory-cli): it is kept in WAL
// mode, and a program waits for another's write rather than failing. Each result is committed
// as it is recorded, so that nothing holds the file between two results.
//
// The memory is a help, never a condition: when the folder cannot be made, the file cannot be
// written or it is no database of this program's, nothing is remembered and every call goes on
// as if nothing had ever been checked; TakeTrouble then says once what went wrong. A file that
// is damaged (not a database at all, or a database whose pages do not read) is moved aside as
// FILE.bad, replacing an older one, and the memory begins afresh. A sound database of another
// kind or of another version of the program is left as it is and not used.
class CheckMemory {
public:
    // The user's memory: FileName in UserCacheFolder. Without a home folder, none (TakeTrouble
    // says so).
    explicit CheckMemory(const Environment& env);
    // The memory in the database file at path. Nothing is made or opened until it is used, and
    // the file and its folder are made only when the first result is recorded.
    explicit CheckMemory(std::string path);
    ~CheckMemory();
    CheckMemory(const CheckMemory&) = delete;
    CheckMemory& operator=(const CheckMemory&) = delete;

    static constexpr std::string_view FileName = "link-checks.sqlite";

    // The remembered results of these addresses, one per address in the same order: nothing for
    // an address never checked. Each carries its brokenInARow and its checkedAt. Linear in the
    // number of addresses (and, for a long list, in the number of addresses remembered).
    std::vector<std::optional<CheckResult>> Recall(const std::vector<std::string>& addresses);
    // Keeps result as the latest of address, checked at `checkedAt` (seconds since 1970), and
    // gives it back as remembered: brokenInARow counted on from the address's previous result
    // (the previous count plus one when both are broken, 1 when only this one is, 0 when this
    // one is not), checkedAt set. Without memory, the result with checkedAt set only.
    CheckResult Record(const std::string& address, const CheckResult& result, qint64 checkedAt);
    // Opens the file, making it and its folder where missing, so that the first Record of a
    // check costs no more than the others. False when the memory does not work.
    bool Prepare() { return Open(true); }

    const std::string& Path() const { return path_; }
    // Whether Recall may find anything: the file is there and the memory works.
    bool MayHoldResults() const;
    // Whether results are being remembered: false once the memory has failed for this run.
    bool Works() const { return state_ != State::Off; }
    // What went wrong with the memory since this was last asked, in the user's words; empty when
    // nothing did. Each trouble is told once.
    std::string TakeTrouble();

private:
    enum class State {
        Closed, // not opened yet, or moved aside: opened (made) when next used
        Open,
        Off, // failed: not used again in this run
    };
    // Opens the file, making it (and its folder) when `make`; false when it is not there to open
    // (and `make` is false) or could not be used.
    bool Open(bool make);
    bool OpenOnce(bool make);
    bool CheckShape();
    void Close();
    // A failure of SQLite with code rc while `doing`: a damaged file is moved aside, anything
    // else turns the memory off.
    void Failed(int rc, std::string_view doing);
    void TurnOff(std::string trouble);
    void MoveAside();
    std::optional<CheckResult> RowResult(sqlite3_stmt* statement) const;

    std::string path_;
    State state_ = State::Closed;
    std::string trouble_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* record_ = nullptr; // the upsert of one address's result
    sqlite3_stmt* lookUp_ = nullptr; // one address's result
    sqlite3_stmt* all_ = nullptr;    // every address's result
};

// For the report before the pages go out: of each web address of the tree (its text as the links
// file holds it), the name of the remembered result ("broken") when it is a problem (IsProblem),
// else nothing. The memory is asked once, here.
std::function<std::optional<std::string>(std::string_view address)>
RememberedProblems(const LinkTree& tree, CheckMemory& memory);

} // namespace quillory
