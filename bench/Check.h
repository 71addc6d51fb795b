#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace quillory::bench {

// The link check's case: addresses spread evenly over hosts on ports of 127.0.0.1, each host
// answering every request after the same latency, checked by quillory-cli and by linkchecker.
inline constexpr int CheckHosts = 20;
inline constexpr int CheckAddresses = 2000;
inline constexpr double CheckLatencySeconds = 0.05;
// The most requests at once to one host, Quillory's politeness; and in all, enough for every
// host to have its two, so that the limit per host is what the time is bound by.
inline constexpr int CheckPerHost = 2;
inline constexpr int CheckJobs = CheckHosts * CheckPerHost;

// What the server does at an address: answers 200, moves it once by 301 to an address that
// answers 200, or answers 404. Of every ten addresses on a host, seven, two and one.
enum class AddressKind { Ok, Moved, Gone };
inline constexpr std::size_t AddressKindCount = 3;

// One tool's run over the addresses, as it told and as the server saw.
struct CheckRun {
    double seconds = 0;
    // For each kind of address, how many the tool called what ("ok", "redirected", "broken",
    // ...; "redirected elsewhere" for a move to another address than the server's, "no
    // answer" for an address the tool printed nothing for).
    std::array<std::map<std::string, std::size_t>, AddressKindCount> verdicts;
    bool expected = true; // every address got ok, redirected to its new address, or broken
    std::size_t requests = 0;
    std::size_t connections = 0;
    int maxOpenPerHost = 0; // the most requests one host held open at once, over all hosts
};

struct CheckCase {
    std::array<std::size_t, AddressKindCount> addresses{}; // of each kind
    std::size_t requestsNeeded = 0; // a HEAD an address and the next hop of each move
    double politeSeconds = 0;       // the least time those take at the limits
    // The fastest of the repeats; the verdicts of one that went wrong, should one have, and the
    // most open to a host over all.
    CheckRun quillory;
    std::optional<CheckRun> linkchecker; // once; nothing when it is not installed or failed
    std::string linkcheckerError;        // why there is nothing
};

// Runs the case in folder (a program directory, made when missing): quillory-cli check, its
// path cli, best of `repeats` runs, then linkchecker once. Each run has a server of its own.
CheckCase RunCheckCase(const std::string& folder, const std::string& cli, int repeats);

} // namespace quillory::bench
