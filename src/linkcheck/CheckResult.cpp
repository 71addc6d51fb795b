#include "linkcheck/CheckResult.h"

#include <array>

namespace quillory {

namespace {

constexpr std::array<std::string_view, CheckOutcomeCount> Names = {"ok", "redirected", "broken",
                                                                   "unreachable", "timeout"};

} // namespace

std::string_view OutcomeName(CheckOutcome outcome) {
    return Names[static_cast<std::size_t>(outcome)];
}

std::optional<CheckOutcome> OutcomeNamed(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == name)
            return static_cast<CheckOutcome>(i);
    return std::nullopt;
}

QString CheckResult::Describe() const {
    switch (outcome) {
    case CheckOutcome::Ok:
        return QStringLiteral("OK (%1)").arg(status);
    case CheckOutcome::Redirected:
        return QStringLiteral("Moved to %1").arg(finalAddress);
    case CheckOutcome::Broken:
        return status ? QStringLiteral("Broken: %1 %2").arg(status).arg(error)
                      : QStringLiteral("Broken: %1").arg(error);
    case CheckOutcome::Unreachable:
        return QStringLiteral("Unreachable: %1").arg(error);
    case CheckOutcome::Timeout:
        return QStringLiteral("Timed out: %1").arg(error);
    }
    return {};
}

} // namespace quillory
