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
};
inline constexpr int CheckOutcomeCount = 5;

// "ok", "redirected", "broken", "unreachable", "timeout".
std::string_view OutcomeName(CheckOutcome outcome);
// The outcome of that name, or nothing.
std::optional<CheckOutcome> OutcomeNamed(std::string_view name);
// Whether the link needs the user's attention.
constexpr bool IsProblem(CheckOutcome outcome) {
    return outcome != CheckOutcome::Ok && outcome != CheckOutcome::Redirected;
}

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::Ok;
    int status = 0;       // the last HTTP status, 0 when none came
    QString finalAddress; // where a redirected address ends
    QString error;        // why a check failed, in the words of the system or the server

    // The final address when redirected, the error text otherwise.
    const QString& Detail() const {
        return outcome == CheckOutcome::Redirected ? finalAddress : error;
    }
    // One line for the user: "Broken: 404 Not Found", "Redirected to https://...".
    QString Describe() const;
};

} // namespace quillory

Q_DECLARE_METATYPE(quillory::CheckResult)
