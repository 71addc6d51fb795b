/*
 * Puts the outcome of a link check into names and sentences for the user, and decides whether a
 * redirect changed only the form of an address. OutcomeName and OutcomeNamed translate in both
 * directions through one table, and Label falls back on the same names. Describe builds its line
 * from the outcome and, for a broken link, from Detail, which joins the error with the place where
 * the redirects ended. No state is kept between calls: CheckedAgo is given the current time, and
 * the trivial flag is read as it stands in the result.
 */
#include "linkcheck/CheckResult.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace quillory {

namespace {

// The entries stand in the order of the CheckOutcome enumerators, since both lookups cast between
// position and value. Changing one order without the other would give wrong names.
constexpr std::array<std::string_view, CheckOutcomeCount> Names = {
    "ok", "redirected", "broken", "unreachable", "timeout", "blocked"};

QString WithoutWww(const QString& host) {
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

QString WithoutTrailingSlash(const QString& path) {
    return path.endsWith('/') ? path.chopped(1) : path;
}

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

bool IsTrivialMove(const QString& from, const QString& to) {
    const QUrl a(from, QUrl::TolerantMode);
    const QUrl b(to, QUrl::TolerantMode);
    // Two equal addresses are no move at all, so they are not a trivial one either.
    if (!a.isValid() || !b.isValid() || a == b)
        return false;
    const QString schemeA = a.scheme().toLower(), schemeB = b.scheme().toLower();
    // Only the step up to https is a matter of form; from https down to http is a real move.
    const bool schemeOk = schemeA == schemeB || (schemeA == "http" && schemeB == "https");
    // A port written out as the scheme's own counts as none.
    const int portA = a.port(schemeA == "https" ? 443 : 80);
    const int portB = b.port(schemeB == "https" ? 443 : 80);
    const bool portOk = portA == portB || (schemeA != schemeB && portA == 80 && portB == 443);
    return schemeOk && portOk && a.userInfo() == b.userInfo() &&
           WithoutWww(a.host().toLower()) == WithoutWww(b.host().toLower()) &&
           WithoutTrailingSlash(a.path(QUrl::FullyEncoded)) ==
               WithoutTrailingSlash(b.path(QUrl::FullyEncoded)) &&
           a.query(QUrl::FullyEncoded) == b.query(QUrl::FullyEncoded) &&
           a.fragment(QUrl::FullyEncoded) == b.fragment(QUrl::FullyEncoded);
}

QString CheckedAgo(qint64 checkedAt, qint64 now) {
    if (checkedAt <= 0)
        return {};
    const qint64 seconds = std::max<qint64>(0, now - checkedAt);
    constexpr qint64 Minute = 60, Hour = 60 * Minute, Day = 24 * Hour;
    // The largest unit of which at least one has passed; weeks from two on, months (of 30 days)
    // from two on, years from one.
    const struct {
        qint64 from, unit;
        const char* name;
    } units[] = {{365 * Day, 365 * Day, "year"}, {60 * Day, 30 * Day, "month"},
                 {14 * Day, 7 * Day, "week"},    {Day, Day, "day"},
                 {Hour, Hour, "hour"},           {Minute, Minute, "minute"}};
    // The units run from the largest down, so the first match wins: 13 days stay "13 days ago",
    // while 45 days fall short of 60 and give 45 / 7 = "6 weeks ago".
    for (const auto& [from, unit, name] : units)
        if (seconds >= from) {
            const qint64 n = seconds / unit;
            return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(name), n == 1 ? "" : "s");
        }
    return QStringLiteral("just now");
}

QString CheckResult::Detail() const {
    if (outcome == CheckOutcome::Redirected)
        return finalAddress;
    if (finalAddress.isEmpty())
        return error;
    // Both texts go into a single arg call, so a "%2" inside the error is not taken for a
    // placeholder.
    return QStringLiteral("%1 at %2").arg(error, finalAddress);
}

QString CheckResult::Label() const {
    if (outcome == CheckOutcome::Broken && brokenInARow == 1)
        return QStringLiteral("broken (once)");
    if (outcome == CheckOutcome::Redirected && trivial)
        return QStringLiteral("redirected (trivial)");
    return QString::fromLatin1(OutcomeName(outcome));
}

QString CheckResult::Describe() const {
    switch (outcome) {
    case CheckOutcome::Ok:
        return QStringLiteral("OK (%1)").arg(status);
    case CheckOutcome::Redirected:
        return trivial ? QStringLiteral("Moved (only in form) to %1").arg(finalAddress)
                       : QStringLiteral("Moved to %1").arg(finalAddress);
    case CheckOutcome::Broken:
        // A status of 0 means that no HTTP answer came, so the number is left out.
        return status ? QStringLiteral("Broken: %1 %2").arg(status).arg(Detail())
                      : QStringLiteral("Broken: %1").arg(Detail());
    case CheckOutcome::Unreachable:
        return QStringLiteral("Unreachable: %1").arg(error);
    case CheckOutcome::Timeout:
        return QStringLiteral("Timed out: %1").arg(error);
    case CheckOutcome::Blocked:
        return status ? QStringLiteral("Blocked: %1 %2 (the server turns robots away)")
                            .arg(status)
                            .arg(error)
                      : QStringLiteral("Blocked: %1").arg(error);
    }
    return {};
}

} // namespace quillory
