#pragma once

#include <QMetaType>
#include <QString>

#include <optional>
#include <string_view>

namespace quillory {

// What a check found at an address.
enum class CheckOutcome {
    Ok,          // answered 2xx where it is
    Redirected,  // answered 2xx at another address
    Broken,      // 4xx or 5xx, a redirect loop, too many redirects, no usable address
    Unreachable, // no answer: name not found, connection refused, TLS failure, ...
    Timeout,     // no complete answer in time
    Blocked,     // the server turns robots away (rate limit, bot wall): whether the page is
                 // there cannot be told from here
};
inline constexpr int CheckOutcomeCount = 6;

// "ok", "redirected", "broken", "unreachable", "timeout", "blocked".
std::string_view OutcomeName(CheckOutcome outcome);
// The outcome of that name, or nothing.
std::optional<CheckOutcome> OutcomeNamed(std::string_view name);
// Whether the link needs the user's attention. A blocked link does not: nothing about it is
// known to be wrong.
constexpr bool IsProblem(CheckOutcome outcome) {
    return outcome == CheckOutcome::Broken || outcome == CheckOutcome::Unreachable ||
           outcome == CheckOutcome::Timeout;
}
// Whether a link is worth asking again when only the problems are checked again: a problem, or
// blocked, which is not known to be fine.
constexpr bool IsUnsettled(CheckOutcome outcome) {
    return IsProblem(outcome) || outcome == CheckOutcome::Blocked;
}

// How long ago a check at `checkedAt` was made, at `now` (both in seconds since 1970), as the
// user reads it: "just now", "1 minute ago", "5 hours ago", "3 days ago", "2 weeks ago",
// "4 months ago", "2 years ago". Empty when the time is not known (0); a time ahead of now (a
// clock set back) counts as just now.
QString CheckedAgo(qint64 checkedAt, qint64 now);

// Whether a move from one address to another is only a matter of form: `http` becoming
// `https`, a `www.` added to or dropped from the host, a trailing slash added or dropped, or any
// of these together. Everything else (the rest of the host, the port, the path, the query, the
// fragment) is the same.
bool IsTrivialMove(const QString& from, const QString& to);

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::Ok;
    int status = 0; // the last HTTP status, 0 when none came
    // Where a redirected address ends; for a broken one reached through redirects, where the
    // chain ended.
    QString finalAddress;
    QString error; // why a check failed, in the words of the system or the server
    // A redirected address whose move IsTrivialMove.
    bool trivial = false;
    // Known from results remembered between runs: how many checks in a row found the address
    // broken, this one included (1: broken once, perhaps a passing failure), and when the check
    // was made, in seconds since 1970 (0 when not known).
    int brokenInARow = 0;
    qint64 checkedAt = 0;

    // The final address when redirected; otherwise the error text, followed by where a chain of
    // redirects ended when it did not end at the address itself.
    QString Detail() const;
    // The outcome as the window shows it: "broken (once)", "redirected (trivial)", or its name.
    QString Label() const;
    // One line for the user: "Broken: 404 Not Found", "Redirected to https://...".
    QString Describe() const;
};

} // namespace quillory

Q_DECLARE_METATYPE(quillory::CheckResult)
