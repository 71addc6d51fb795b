// check: the web addresses of a links file checked as Check Links does, one line per distinct
// address, in the order they first appear, each as soon as it and those before it are known:
// RESULT, STATUS, ADDRESS, DETAIL and, where the result has one, a NOTE, TAB-separated. 0 when
// no address needs attention, 2 when any does. Every result is remembered as it comes
// (CheckMemory), and --problems asks again only the addresses whose remembered result is a
// problem or blocked. With --use-new-addresses, the moved links then take their new addresses
// and the links file is saved as the program saves it.

#include "Commands.h"

#include "linkcheck/CheckMemory.h"
#include "linkcheck/LinkAddresses.h"
#include "linkcheck/LinkChecker.h"
#include "model/TextRules.h"
#include "platform/UserData.h"
#include "qt/Charset.h"

#include <QDateTime>
#include <QEventLoop>

#include <algorithm>

namespace quillory::cli {

namespace {

// --timeout and --jobs, or nothing when either is out of range (the message is printed).
std::optional<CheckOptions> OptionsGiven(const QCommandLineParser& parser) {
    bool timeoutOk = false, jobsOk = false;
    const double seconds = parser.value("timeout").toDouble(&timeoutOk);
    const int jobs = parser.value("jobs").toInt(&jobsOk);
    if (!timeoutOk || !(seconds > 0) || seconds > 86400) {
        PrintError("The timeout must be a number of seconds above 0");
        return std::nullopt;
    }
    if (!jobsOk || jobs < 1 || jobs > 64) {
        PrintError("The number of jobs must be a whole number from 1 to 64");
        return std::nullopt;
    }
    CheckOptions options;
    options.timeoutMs = std::max(1, static_cast<int>(seconds * 1000));
    options.maxInFlight = jobs;
    options.maxPerHost = std::min(options.maxPerHost, jobs);
    return options;
}

// Which moved links --use-new-addresses gives their new address.
enum class Mending { Trivial, All };

// The value of --use-new-addresses: nothing when the option is not given; false when its value
// is not one of the choices (the message is printed).
bool MendingGiven(const QCommandLineParser& parser, std::optional<Mending>& mending) {
    if (!parser.isSet("use-new-addresses"))
        return true;
    const QString value = parser.value("use-new-addresses");
    if (value == "trivial")
        mending = Mending::Trivial;
    else if (value == "all")
        mending = Mending::All;
    else
        PrintError("Unknown choice " + ToProgramText(value) +
                   " - use --use-new-addresses trivial or --use-new-addresses all");
    return mending.has_value();
}

// The last field of a result's line, when the result has more to say than its outcome: "trivial"
// for a move that is only a matter of form, "once" for an address found broken by this check but
// not by the one before it (perhaps a passing failure). Empty for the rest, whose lines have four
// fields.
std::string_view Note(const CheckResult& result) {
    if (result.outcome == CheckOutcome::Redirected && result.trivial)
        return "trivial";
    if (result.outcome == CheckOutcome::Broken && result.brokenInARow == 1)
        return "once";
    return {};
}

// Gives the links of the moves that `mending` takes their new addresses as one change and saves
// links file `name`, unless another program changed its files since they were loaded. Nothing is
// written when no link changes. False when the save was refused (the message is printed).
bool UseNewAddresses(Workspace& ws, const std::string& name, Mending mending,
                     const std::vector<std::string>& addresses,
                     const std::vector<std::optional<CheckResult>>& results) {
    std::vector<std::pair<std::string, std::string>> moves;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::optional<CheckResult>& result = results[i];
        if (result && result->outcome == CheckOutcome::Redirected &&
            (mending == Mending::All || result->trivial))
            moves.emplace_back(addresses[i], ToProgramText(result->finalAddress));
    }
    std::size_t changed = 0;
    CommandPtr command = quillory::UseNewAddresses(ws.document.Tree(), moves, &changed);
    if (!command) {
        PrintError("No Link Needed a New Address - Links File Unchanged");
        return true;
    }
    ws.document.Apply(std::move(command));
    if (!SaveUnlessChanged(ws, name, "During the Check"))
        return false;
    PrintError(changed == 1 ? std::string("Gave 1 link its new address")
                            : "Gave " + std::to_string(changed) + " links their new address");
    return true;
}

// The addresses whose remembered result is a problem or blocked, in their order.
std::vector<std::string> Unsettled(std::vector<std::string> addresses, CheckMemory& memory) {
    const std::vector<std::optional<CheckResult>> remembered = memory.Recall(addresses);
    std::vector<std::string> unsettled;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        if (remembered[i] && IsUnsettled(remembered[i]->outcome))
            unsettled.push_back(std::move(addresses[i]));
    return unsettled;
}

} // namespace

int Check(Invocation& call) {
    Workspace& ws = call.ws;
    const std::optional<std::string> requested = call.LinksFileName();
    const std::optional<CheckOptions> options = OptionsGiven(call.parser);
    if (!options)
        return 1;
    std::optional<Mending> mending;
    if (!MendingGiven(call.parser, mending))
        return 1;
    const std::optional<std::string> name = Load(ws, requested);
    if (!name)
        return 1;
    std::vector<std::string> addresses = CheckableAddresses(ws.document.Tree());
    // What goes wrong with the memory is told once, and never fails the check.
    CheckMemory memory(Environment::OfProcess());
    const auto tellTrouble = [&memory] {
        if (const std::string trouble = memory.TakeTrouble(); !trouble.empty())
            PrintError(trouble);
    };
    if (call.parser.isSet("problems")) {
        addresses = Unsettled(std::move(addresses), memory);
        tellTrouble();
        if (addresses.empty()) {
            PrintError("No problems remembered for links file " + *name);
            return 0;
        }
    }
    // The file is made now rather than when the first answer comes.
    if (!addresses.empty())
        memory.Prepare();
    tellTrouble();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(addresses.size()));
    for (const std::string& address : addresses)
        texts << FromProgramText(address);

    Output out(ws.document.Charset());
    std::vector<std::optional<CheckResult>> results(addresses.size());
    std::size_t printed = 0;
    bool problems = false;
    LinkChecker checker;
    checker.setOptions(*options);
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::checked, [&](int index, const CheckResult& result) {
        const auto at = static_cast<std::size_t>(index);
        results[at] = memory.Record(addresses[at], result, QDateTime::currentSecsSinceEpoch());
        tellTrouble();
        for (; printed < results.size() && results[printed]; ++printed) {
            const CheckResult& r = *results[printed];
            problems = problems || IsProblem(r.outcome);
            out.Put(OutcomeName(r.outcome));
            out.Put("\t" + std::to_string(r.status) + "\t");
            out.PutText(addresses[printed]);
            out.Put("\t");
            out.PutText(ToProgramText(r.Detail()));
            if (const std::string_view note = Note(r); !note.empty())
                out.Put("\t" + std::string(note));
            out.Put("\n");
        }
        out.Flush();
    });
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.Start(texts);
    if (checker.IsRunning())
        loop.exec();
    out.Flush();
    if (mending && !UseNewAddresses(ws, *name, *mending, addresses, results))
        return 1;
    return problems ? 2 : 0;
}

} // namespace quillory::cli
