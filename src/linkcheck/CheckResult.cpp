#include "linkcheck/CheckResult.h"

#include <QUrl>

#include <array>

namespace quillory {

namespace {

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
    if (!a.isValid() || !b.isValid() || a == b)
        return false;
    const QString schemeA = a.scheme().toLower(), schemeB = b.scheme().toLower();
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

QString CheckResult::Detail() const {
    if (outcome == CheckOutcome::Redirected)
        return finalAddress;
    if (finalAddress.isEmpty())
        return error;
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
