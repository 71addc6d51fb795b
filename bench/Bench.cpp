// Measures load, save, generation and the window on synthetic links files of growing size,
// each against the cost of just moving the same bytes, and the link check against local hosts
// beside linkchecker, and the import of each bookmarks format against its parser alone, and the
// single page in Chromium beside a bare list of the same links, and prints the figures as tables.
//
//   quillory_bench [--data DIR] [--sizes N,N,...] [--repeats N] [--window-size N]
//                  [--link-check yes|no|only] [--import yes|no|only] [--page yes|no|only]
//
// Every case runs in a fresh process of its own, so that its peak memory is its own.

#include "Cases.h"
#include "Check.h"
#include "ChildProcess.h"
#include "Corpus.h"
#include "Import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quillory::bench;

namespace {

// Set by main from the command line and read by Parent and the Print functions. When several of
// the three cases are "only", Parent takes the page first, then the import, then the link check,
// and runs just that one.
struct Options {
    std::string data = "bench-data";
    // Growth is measured against the first size and the targets are judged at the last. Nothing
    // sorts the list, so sizes have to be given in ascending order for the figures to mean what
    // the tables say.
    std::vector<std::size_t> sizes = {10'000, 100'000, 1'000'000};
    int repeats = 5;
    // Zero leaves out the window and find bar cases; the edits in the window still run, at the
    // sizes above.
    std::size_t windowSize = 1'000'000;
    std::string linkCheck = "yes"; // "no" leaves the link check out, "only" runs it alone
    std::string import = "yes";    // likewise for the import case
    std::string page = "yes";      // and for the single page in Chromium
};

// Targets at the largest size.
constexpr double MaxFloorRatio = 1.5;
// A case taking 100 ns per node at the smallest size may take up to 120 ns at the largest.
constexpr double MaxGrowth = 1.2; // cost per node against the smallest size
// Counted after the bytes of the node texts are taken off the peak.
constexpr double MaxBytesPerNode = 48.0;
constexpr double MaxWindowRatio = 1.5;
constexpr double MaxKeystrokeSeconds = 0.1; // the find bar, at the window's size
constexpr double MaxEditSeconds = 0.016;    // an edit of the tree in the window: one frame
// An edit with Find Duplicate Addresses open, its list following the edit.
constexpr double MaxDuplicatesEditSeconds = 0.1;
// The link check against the time its requests take at the limits per host.
constexpr double MaxCheckRatio = 1.2;
// An import against its format's parser alone, at the largest of ImportSizes; and its cost per
// bookmark there against the smallest.
constexpr double MaxImportRatio = 1.5;
constexpr double MaxImportGrowth = 1.2;
constexpr std::size_t ImportSizes[] = {10'000, 100'000};
// A factor on --repeats, not a count: with the default 5, the smaller size gets 20 runs and the
// larger one 5.
constexpr int ImportSmallerRepeats = 4;
// The single page in Chromium against a bare HTML list of the same links: its load within a
// ratio of the list's, its slowest search keystroke within a time more than the list's slowest.
struct PageTarget {
    std::size_t links;
    double maxLoadRatio;
    // A difference rather than a ratio, so a page faster than the list gives a negative value and
    // passes.
    double maxExtraKeySeconds;
};
// Both printed texts and verdicts walk this table, so a further row is measured, judged and named
// in the target line without other changes.
constexpr PageTarget PageTargets[] = {{10'000, 1.5, 0.016}, {50'000, 2.0, 0.050}};

// "10000,100000" gives two sizes. An empty text gives none, which main refuses later; an item that
// does not start as a number, such as the empty one in "1,,2", makes stoull throw, and main
// reports it.
std::vector<std::size_t> ParseSizes(const std::string& text) {
    std::vector<std::size_t> sizes;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        sizes.push_back(std::stoull(item));
    return sizes;
}

// Size 10000 with variant "-cyrillic" under bench-data gives the absolute path of
// "bench-data/10000-cyrillic/". The closing slash is part of the result because callers append
// file names directly. The variant keeps two files of the same size from sharing a folder.
std::string ProgramDirFor(const Options& options, std::size_t size, const char* variant = "") {
    return std::filesystem::absolute(options.data).string() + "/" + std::to_string(size) + variant +
           "/";
}

// Runs one case in a child process of this program and gives back what it printed.
std::string RunChildOutput(const std::string& self, const std::string& name, const std::string& dir,
                           int repeats) {
    // Made before the fork so that parent and child hold the same pipe: the child writes its
    // figures into end 1, the parent reads them from end 0.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        // Together with the program's name, "--child", the case and the folder, this makes the
        // five arguments by which main recognises a child. If the exec fails, _exit(127) leaves
        // without flushing the parent's buffered output a second time from the copied process.
        const std::string count = std::to_string(repeats);
        ::execl(self.c_str(), self.c_str(), "--child", name.c_str(), dir.c_str(), count.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Read to the end before waiting: a child that printed more than the pipe holds would block on
    // its write while the parent waited for its exit. The read ends only when no write end is
    // open, which is why the parent closed its own above.
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An end by a signal, a failed exec (127) and an error caught in the child's main (2) are
    // treated alike. The child's stderr is not redirected, so its own message still reaches the
    // terminal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("case " + name + " in " + dir + " failed");
    return output;
}

// Runs one case in a child process of this program and reads its figures back.
CaseResult RunChild(const std::string& self, const std::string& name, const std::string& dir,
                    int repeats) {
    CaseResult result;
    // The order must match what main prints for a child: seconds, floor seconds, peak bytes. A
    // missing or unreadable figure fails the case rather than leaving a zero in the tables.
    std::stringstream in(RunChildOutput(self, name, dir, repeats));
    if (!(in >> result.seconds >> result.floorSeconds >> result.peakBytes))
        throw std::runtime_error("case " + name + " in " + dir + " failed");
    return result;
}

// The edits case in a child process: each edit's name and time, a line each.
std::vector<std::pair<std::string, double>> RunEditsChild(const std::string& self,
                                                          const std::string& name,
                                                          const std::string& dir, int repeats) {
    std::vector<std::pair<std::string, double>> times;
    std::stringstream in(RunChildOutput(self, name, dir, repeats));
    for (std::string line; std::getline(in, line);) {
        // The first TAB ends the name, so names may hold blanks but no TAB. A line "rename\t0.012"
        // becomes the pair of "rename" and 0.012.
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            throw std::runtime_error("case " + name + " in " + dir + " printed " + line);
        times.emplace_back(line.substr(0, tab), std::stod(line.substr(tab + 1)));
    }
    // Callers use the first entry without asking whether there is one; this check is what allows
    // it.
    if (times.empty())
        throw std::runtime_error("case " + name + " in " + dir + " timed nothing");
    return times;
}

std::string Thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    // Going from the right keeps the places further left valid while the text grows: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping above 0 keeps 123 from getting a leading
    // comma.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string Milliseconds(double seconds) {
    char text[32];
    // Two decimals below a tenth of a second, none from there on: 0.016 gives "16.00 ms" and 0.25
    // gives "250 ms".
    std::snprintf(text, sizeof text, seconds < 0.1 ? "%.2f ms" : "%.0f ms", seconds * 1000);
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[32];
    // snprintf cuts a result longer than 31 characters instead of writing past the array.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes the first "model name" line of /proc/cpuinfo, since the file repeats it for its
// processors. Where the file cannot be read or has no such line, the model stays "unknown
// processor". The count is of the processors online now, as sysconf reports them.
std::string Machine() {
    std::ifstream cpu("/proc/cpuinfo");
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpu, line);)
        if (line.rfind("model name", 0) == 0) {
            // Skips the colon and the blank after it.
            model = line.substr(line.find(':') + 2);
            break;
        }
    return model + ", " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    // In local time; a date such as 2001-02-03 takes 10 characters and the closing null, which
    // fit.
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

std::string SecondsText(double seconds) {
    // 9.87 seconds keeps two decimals, 12.34 is shown as "12.3 s".
    return Fixed(seconds, seconds < 10 ? 2 : 1) + " s";
}

// "1,400 ok, 2 timeout": what a tool called the addresses of one kind, most first.
std::string VerdictsText(const std::map<std::string, std::size_t>& verdicts) {
    // A map is ordered by verdict and cannot be sorted by count, hence the copy. The stable sort
    // leaves verdicts of equal count in the map's alphabetical order, so the text is the same from
    // run to run. No verdicts give an empty text.
    std::vector<std::pair<std::string, std::size_t>> sorted(verdicts.begin(), verdicts.end());
    std::ranges::stable_sort(sorted,
                             [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [verdict, count] : sorted)
        text += (text.empty() ? "" : ", ") + Thousands(count) + " " + verdict;
    return text;
}

// The link check of quillory-cli and of linkchecker over the same addresses on local hosts.
// Whether Quillory met its target: every verdict as expected, within MaxCheckRatio times the
// polite minimum, never more than its limit open at once to a host.
bool PrintCheckCase(const Options& options) {
    // At most three runs, whatever --repeats asks for: the default 5 becomes 3, while 2 stays 2.
    const int repeats = std::max(1, std::min(options.repeats, 3));
    const CheckCase check = RunCheckCase(
        std::filesystem::absolute(options.data).string() + "/check/", QUILLORY_CLI, repeats);
    const CheckRun& ours = check.quillory;
    // With a polite minimum of 10 s, a run of 12 s gives 1.2 and still meets the target. A quick
    // run does not make up for a wrong verdict or for too many requests open at once: all three
    // conditions must hold.
    const double ratio = ours.seconds / check.politeSeconds;
    const bool met = ours.expected && ratio <= MaxCheckRatio && ours.maxOpenPerHost <= CheckPerHost;

    std::cout << "\n| Link check, " << Thousands(CheckAddresses) << " addresses on " << CheckHosts
              << " hosts of 127.0.0.1, " << Fixed(CheckLatencySeconds * 1000, 0)
              << " ms an answer | quillory-cli check | linkchecker |\n|---|---:|---:|\n";
    // Prints one table row. When linkchecker has no result, its column shows the reason in place
    // of the figure passed in.
    const auto row = [&](const std::string& label, const std::string& quillory,
                         const std::string& linkchecker) {
        std::cout << "| " << label << " | " << quillory << " | "
                  << (check.linkchecker ? linkchecker : check.linkcheckerError) << " |\n";
    };
    // The arguments of row are worked out before row can discard them, so theirs needs something
    // to refer to even without a linkchecker result. This empty run serves for that, and its
    // figures are not printed.
    const CheckRun none;
    const CheckRun& theirs = check.linkchecker ? *check.linkchecker : none;
    row("wall time", SecondsText(ours.seconds), SecondsText(theirs.seconds));
    row("against the polite minimum, " + SecondsText(check.politeSeconds), Fixed(ratio, 2),
        Fixed(theirs.seconds / check.politeSeconds, 2));
    // Taken by the same index as the addresses and verdicts of a kind, so these labels must stay
    // in the order of the address kinds and match AddressKindCount.
    const char* kinds[] = {"answering 200", "moved by 301 to an address answering 200",
                           "gone, answering 404"};
    for (std::size_t kind = 0; kind < AddressKindCount; ++kind)
        row(Thousands(check.addresses[kind]) + " " + kinds[kind], VerdictsText(ours.verdicts[kind]),
            VerdictsText(theirs.verdicts[kind]));
    row("requests the hosts received (" + Thousands(check.requestsNeeded) + " needed)",
        Thousands(ours.requests), Thousands(theirs.requests));
    row("connections", Thousands(ours.connections), Thousands(theirs.connections));
    row("most requests open at once to one host", std::to_string(ours.maxOpenPerHost),
        std::to_string(theirs.maxOpenPerHost));
    // The requests per second given to linkchecker follow from the same limits: 10 requests at a
    // time with answers of 0.1 s would allow 100 a second. The text is built from the constants,
    // so it changes with them.
    std::cout << "\nThe polite minimum: the requests Quillory needs (a HEAD an address, one more "
                 "for where a move leads, a GET after a HEAD answered 404), "
              << CheckPerHost << " at a time to a host and " << CheckJobs << " in all ("
              << "quillory-cli check --jobs " << CheckJobs << ", linkchecker threads=" << CheckJobs
              << ", maxrequestspersecond=" << Fixed(CheckPerHost / CheckLatencySeconds, 0) << "), "
              << Fixed(CheckLatencySeconds * 1000, 0) << " ms each. quillory-cli: "
              << (repeats == 1 ? "one run" : "best of " + std::to_string(repeats) + " runs")
              << "; linkchecker: one run." << std::endl;
    // Linkchecker's figures are for comparison and have no part in this verdict.
    return met;
}

std::string CheckTargetText() {
    return "the link check every verdict as expected, within " + Fixed(MaxCheckRatio, 1) +
           " x the polite minimum, at most " + std::to_string(CheckPerHost) +
           " requests open at once to a host";
}

// The import of each format at each of ImportSizes beside its parser alone. Whether every
// format met both targets.
bool PrintImportCase(const Options& options, const std::string& self) {
    const std::string root = std::filesystem::absolute(options.data).string() + "/import/";
    // The number of bookmarks WriteImportFiles reports for each size. Costs per bookmark are
    // divided by this and not by the size asked for. All files are written before the first format
    // is timed.
    std::map<std::size_t, std::size_t> counts;
    for (std::size_t size : ImportSizes) {
        const std::string folder = root + std::to_string(size) + "/";
        counts[size] = WriteImportFiles(folder, size);
    }
    bool met = true;
    std::cout << "\n| Import, format | Bookmarks | Import | Parser alone | Ratio | Per bookmark | "
                 "vs "
              << Thousands(ImportSizes[0]) << " |\n|---|---:|---:|---:|---:|---:|---:|\n";
    for (const ImportFormatCase& format : ImportFormats) {
        // Zero marks that no size has been measured yet for this format. It starts again with each
        // format, so a format is compared with its own smallest size and not with another's.
        double smallestPerBookmark = 0;
        for (std::size_t size : ImportSizes) {
            const std::string folder = root + std::to_string(size) + "/";
            // The smaller files take a tenth of the time: more runs of them, so that their best
            // is as steady as the largest's on a machine shared with other work.
            const int repeats = size == ImportSizes[std::size(ImportSizes) - 1]
                                    ? options.repeats
                                    : options.repeats * ImportSmallerRepeats;
            // The child finds the case by this name; its floor time is that of the parser alone.
            const CaseResult r =
                RunChild(self, "import-" + std::string(format.name), folder, repeats);
            // With 10,000 bookmarks in 0.02 s this is 2,000 ns; 100,000 in 0.22 s is 2,200 ns, a
            // growth of 1.1, within the target.
            const double perBookmark = r.seconds / static_cast<double>(counts[size]);
            if (smallestPerBookmark == 0)
                smallestPerBookmark = perBookmark;
            const double ratio = r.seconds / r.floorSeconds;
            const double growth = perBookmark / smallestPerBookmark;
            // The smaller size supplies the base for growth and its own table row, but cannot fail
            // the target. One format over a limit is enough to fail the whole case, and the
            // remaining ones are still measured.
            if (size == ImportSizes[std::size(ImportSizes) - 1] &&
                (ratio > MaxImportRatio || growth > MaxImportGrowth))
                met = false;
            std::cout << "| " << format.label << " | " << Thousands(counts[size]) << " | "
                      << Milliseconds(r.seconds) << " | " << Milliseconds(r.floorSeconds) << " | "
                      << Fixed(ratio, 2) << " | " << Fixed(perBookmark * 1e9, 0) << " ns | "
                      << (size == ImportSizes[0] ? std::string() : Fixed(growth, 2)) << " |"
                      << std::endl;
        }
    }
    std::cout
        << "\nThe import: the file's format told from its bytes, read, placed and the "
           "new links file's tree laid out from the placement, as Import Bookmarks does between "
           "its file dialog and its save. The parsers alone:";
    // Comparing addresses tells the first format from the rest: it follows the colon after a
    // blank, the others after a semicolon.
    for (const ImportFormatCase& format : ImportFormats)
        std::cout << (&format == ImportFormats ? " " : "; ") << format.label << ", "
                  << format.parser;
    std::cout << ". Best of " << options.repeats << " runs, "
              << options.repeats * ImportSmallerRepeats << " at the smaller size." << std::endl;
    return met;
}

std::string ImportTargetText() {
    return "an import <= " + Fixed(MaxImportRatio, 1) + " x its parser alone at " +
           Thousands(ImportSizes[std::size(ImportSizes) - 1]) +
           " bookmarks, per bookmark <= " + Fixed(MaxImportGrowth, 1) + " x that at " +
           Thousands(ImportSizes[0]);
}

// What the page case measured of one page: its best load, and each keystroke's best.
struct PageRuns {
    // Zero stands for not measured yet, here and for a key just added to the map.
    double load = 0;
    std::map<std::string, double> keys;
    // The largest of the keystrokes' best times, so one slow run of a key does not count if
    // another run of it was faster. Without keys it is 0, which PrintPageCase rules out before
    // using it.
    double Slowest() const {
        double slowest = 0;
        for (const auto& [key, seconds] : keys)
            slowest = std::max(slowest, seconds);
        return slowest;
    }
};

// The single page and the bare list at each of PageTargets, side by side in one browser.
// Whether the page met every target.
bool PrintPageCase(const Options& options) {
    const int repeats = std::max(1, std::min(options.repeats, 3));
    // Kept over all targets: a miss at the first size is not undone by the second.
    bool met = true;
    std::cout
        << "\n| Single page in Chromium | Links | Size, page / list | Single page | Bare list "
           "| Ratio or more | Target |\n|---|---:|---:|---:|---:|---:|---:|\n";
    for (const PageTarget& target : PageTargets) {
        const std::string dir = std::filesystem::absolute(options.data).string() + "/page/" +
                                std::to_string(target.links) + "/";
        // Only whether this throws matters here. A folder that can be read is used again;
        // otherwise the links file is written once and stays for later runs.
        try {
            ReadCorpusInfo(dir);
        } catch (const std::exception&) {
            std::cerr << "Writing a links file of " << target.links << " links in " << dir << "\n";
            WriteLinksCorpus(dir, target.links);
        }
        // A folder kept from an earlier run already has these files, and without
        // overwrite_existing the copy would fail on them.
        std::filesystem::copy(QUILLORY_GFX, dir + "Gfx",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // Generated anew in each run, so the page measured comes from the current quillory-cli
        // even when the links file is an old one. The layout is given on the command line because
        // it then does not depend on the setting stored in the file.
        const quillory::test::ProgramResult generated = quillory::test::RunProgram(
            QUILLORY_CLI, {"--program-dir", dir, "generate", "--layout", "single"});
        if (generated.status != 0)
            throw std::runtime_error("quillory-cli generate failed: " + generated.err);
        const std::string page = dir + "BookMark Files/" + CorpusName + ".html";
        const std::string bare = dir + BareListName;
        const quillory::test::ProgramResult ran = quillory::test::RunProgram(
            QUILLORY_NODE, {QUILLORY_PAGE_SCRIPT, QUILLORY_BROWSER_MODULES, QUILLORY_CHROMIUM, page,
                            bare, std::to_string(repeats)});
        if (ran.status != 0)
            throw std::runtime_error("the page case failed in Chromium: " + ran.err);
        std::map<std::string, PageRuns> runs;
        std::stringstream in(ran.out);
        // The script's output is read as words: "load page 0.5" has a kind and a time, "key page k
        // 0.01" also names the key between them. Another first word, or a time that is no number,
        // stops the case with the whole output in the message.
        for (std::string what, kind; in >> what >> kind;) {
            std::string key;
            if (what == "key")
                in >> key;
            double seconds = 0;
            if (!(in >> seconds) || (what != "load" && what != "key"))
                throw std::runtime_error("the page case printed " + ran.out);
            PageRuns& r = runs[kind];
            double& best = what == "load" ? r.load : r.keys[key];
            // The first time replaces the zero; after that the smaller one stays. Times of 0.030
            // and then 0.025 leave 0.025.
            best = best == 0 ? seconds : std::min(best, seconds);
        }
        const PageRuns& ours = runs["page"];
        const PageRuns& list = runs["bare"];
        // Looking up a kind the script did not print adds it with zeros, so a missing page or list
        // shows up here. The check also keeps the ratio below from dividing by zero.
        if (ours.load == 0 || list.load == 0 || ours.keys.empty() || list.keys.empty())
            throw std::runtime_error("the page case printed " + ran.out);
        const double ratio = ours.load / list.load;
        // Slowest keystrokes of 0.030 s and 0.020 s give 0.010 s, within the 0.016 s allowed at
        // 10,000 links. The table prints the sign apart from the amount, as Milliseconds adds no
        // plus.
        const double extra = ours.Slowest() - list.Slowest();
        const bool loadMet = ratio <= target.maxLoadRatio;
        const bool keyMet = extra <= target.maxExtraKeySeconds;
        met = met && loadMet && keyMet;
        const auto megabytes = [](const std::string& file) {
            // Megabytes of a million bytes: 2,500,000 bytes are shown as "2.5 MB".
            return Fixed(static_cast<double>(std::filesystem::file_size(file)) / 1e6, 1) + " MB";
        };
        const std::string size = megabytes(page) + " / " + megabytes(bare);
        std::cout << "| load, to the first frame after it | " << Thousands(target.links) << " | "
                  << size << " | " << Milliseconds(ours.load) << " | " << Milliseconds(list.load)
                  << " | " << Fixed(ratio, 2) << " x | <= " << Fixed(target.maxLoadRatio, 1) << " x"
                  << (loadMet ? "" : ", NOT met") << " |\n"
                  << "| slowest keystroke, \"kitchen\" typed and taken back | "
                  << Thousands(target.links) << " | " << size << " | "
                  << Milliseconds(ours.Slowest()) << " | " << Milliseconds(list.Slowest()) << " | "
                  << (extra < 0 ? "-" : "+") << Milliseconds(std::abs(extra)) << " | <= +"
                  << Milliseconds(target.maxExtraKeySeconds) << (keyMet ? "" : ", NOT met") << " |"
                  << std::endl;
    }
    std::cout << "\nThe single page as quillory-cli generates it and a bare HTML list of the same "
                 "links (headings, lists, each link's title, address and description; no style, no "
                 "script, a text field to type into), each from file:// in headless Chromium at "
                 "1280 x 800, alternately, best of "
              << repeats << " runs of each; a keystroke from its event to the end of its frame."
              << std::endl;
    return met;
}

// Names every row of PageTargets in one sentence part, divided by commas; the first row is told by
// its address and gets a blank instead.
std::string PageTargetText() {
    std::string text = "the single page";
    for (const PageTarget& target : PageTargets)
        text += std::string(&target == PageTargets ? " " : ", ") + "at " + Thousands(target.links) +
                " links loading <= " + Fixed(target.maxLoadRatio, 1) +
                " x the bare list and its slowest keystroke <= " +
                Milliseconds(target.maxExtraKeySeconds) + " more";
    return text;
}

// Runs the chosen cases one after another and prints their tables to stdout. A missed target does
// not stop the later cases, and the result is 0 either way: whether the targets were met is told
// in the last printed line. A case that fails to run throws, which ends the run in main.
int Parent(const Options& options, const std::string& self) {
    // The three "only" branches return before a links file of --sizes is written or read, so those
    // sizes play no part in them.
    if (options.page == "only") {
        std::cout << "Machine: " << Machine() << "; " << Today() << ".\n";
        const bool met = PrintPageCase(options);
        std::cout << "\nTarget: " << PageTargetText() << ": " << (met ? "met" : "NOT met") << ".\n";
        return 0;
    }
    if (options.import == "only") {
        std::cout << "Machine: " << Machine() << "; " << Today() << ".\n";
        const bool met = PrintImportCase(options, self);
        std::cout << "\nTarget: " << ImportTargetText() << ": " << (met ? "met" : "NOT met")
                  << ".\n";
        return 0;
    }
    if (options.linkCheck == "only") {
        std::cout << "Machine: " << Machine() << "; " << Today() << ".\n";
        const bool met = PrintCheckCase(options);
        std::cout << "\nTarget: " << CheckTargetText() << ": " << (met ? "met" : "NOT met")
                  << ".\n";
        return 0;
    }

    // Found by the size asked for, while the node count inside is the one costs are divided by: a
    // file written for 10,000 nodes has about that many.
    std::map<std::size_t, CorpusInfo> corpora;
    for (std::size_t size : options.sizes) {
        const std::string dir = ProgramDirFor(options, size);
        try {
            corpora[size] = ReadCorpusInfo(dir);
        } catch (const std::exception&) {
            // Progress goes to stderr, so that stdout can be redirected and holds just the tables.
            std::cerr << "Writing a links file of about " << size << " nodes in " << dir << "\n";
            corpora[size] = WriteCorpus(dir, size);
        }
    }

    std::cout << "Machine: " << Machine() << "; " << Today() << "; best of " << options.repeats
              << " runs, each case in a fresh process.\n\n";
    std::cout << "| Case | Nodes | Time | Floor | Ratio | Per node | vs smallest | Peak/node |\n"
              << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
    // Starts as met and is only ever set to false from here on, so one miss anywhere decides the
    // last line.
    bool met = true;
    for (const char* name : {"load", "save", "generate"}) {
        // Each case has its own base, set by the first size; at that size the growth is therefore
        // 1.00.
        double smallestPerNode = 0;
        for (std::size_t size : options.sizes) {
            const CorpusInfo& info = corpora[size];
            const CaseResult r =
                RunChild(self, name, ProgramDirFor(options, size), options.repeats);
            const double perNode = r.seconds / static_cast<double>(info.nodes);
            if (smallestPerNode == 0)
                smallestPerNode = perNode;
            const double ratio = r.seconds / r.floorSeconds;
            const double growth = perNode / smallestPerNode;
            // Both numbers become double before the subtraction, so a peak below the size of the
            // texts gives a negative figure instead of wrapping around. A peak of 148 MB with 100
            // MB of texts and 1,000,000 nodes leaves 48 bytes a node.
            const double bytes =
                (static_cast<double>(r.peakBytes) - static_cast<double>(info.textBytes)) /
                static_cast<double>(info.nodes);
            // Earlier sizes are printed but not judged. At the last one, time against the floor,
            // growth and memory must all be within their limits.
            if (size == options.sizes.back() &&
                (ratio > MaxFloorRatio || growth > MaxGrowth || bytes > MaxBytesPerNode))
                met = false;
            std::cout << "| " << name << " | " << Thousands(info.nodes) << " | "
                      << Milliseconds(r.seconds) << " | " << Milliseconds(r.floorSeconds) << " | "
                      << Fixed(ratio, 2) << " | " << Fixed(perNode * 1e9, 0) << " ns | "
                      << Fixed(growth, 2) << " | " << Fixed(bytes, 0) << " B |" << std::endl;
        }
    }

    {
        // Not a target: how the load compares where first touches of memory cost nothing.
        const CaseResult touched = RunChild(
            self, "load-touched", ProgramDirFor(options, options.sizes.back()), options.repeats);
        std::cout << "\nWith memory touched beforehand, at " << Thousands(options.sizes.back())
                  << " nodes: the load into the workspace that held the file "
                  << Milliseconds(touched.seconds) << ", its floor "
                  << Milliseconds(touched.floorSeconds) << ", "
                  << Fixed(touched.seconds / touched.floorSeconds, 2) << " times that."
                  << std::endl;
    }

    {
        const std::size_t size = options.sizes.back();
        const CorpusInfo& info = corpora[size];
        const CaseResult undo =
            RunChild(self, "undo", ProgramDirFor(options, size), options.repeats);
        // This case uses the floor field for something else: it holds the bytes of the history,
        // which the table prints as kB beside the peak. It is run once, whatever --repeats says,
        // and neither undo row has a target.
        const CaseResult history = RunChild(self, "history", ProgramDirFor(options, size), 1);
        std::cout << "\n| Undo | Nodes | Time | Floor | Ratio | Peak |\n"
                  << "|---|---:|---:|---:|---:|---:|\n"
                  << "| delete and undo of the largest category | " << Thousands(info.nodes)
                  << " | " << Milliseconds(undo.seconds) << " | " << Milliseconds(undo.floorSeconds)
                  << " | " << Fixed(undo.seconds / undo.floorSeconds, 2) << " | "
                  << Fixed(static_cast<double>(undo.peakBytes) / 1e6, 1) << " MB |\n"
                  << "| 1,000 edits (rename, add, delete) | " << Thousands(info.nodes) << " | "
                  << Milliseconds(history.seconds) << " | | | "
                  << Fixed(static_cast<double>(history.peakBytes) / 1e3, 0) << " kB (history "
                  << Fixed(history.floorSeconds / 1e3, 0) << " kB) |" << std::endl;
    }

    if (options.windowSize > 0) {
        // A window size that is also among --sizes uses the file prepared above and its figures.
        // Another size gets its file here, before the child processes that open it are started.
        if (!corpora.contains(options.windowSize))
            corpora[options.windowSize] =
                WriteCorpus(ProgramDirFor(options, options.windowSize), options.windowSize);
        const CorpusInfo& info = corpora[options.windowSize];
        const std::string dir = ProgramDirFor(options, options.windowSize);
        const int repeats = std::max(1, std::min(options.repeats, 3));
        // The window and the bare view run in separate processes, so the peak of one does not
        // include the memory of the other. Both open the same file, which makes their ratio a
        // comparison of the views.
        const CaseResult window = RunChild(self, "window", dir, repeats);
        const CaseResult bare = RunChild(self, "bare", dir, repeats);
        const double ratio = window.seconds / bare.seconds;
        if (ratio > MaxWindowRatio)
            met = false;
        // The same reckoning as in the first table: peak less the node texts, divided by the
        // nodes. It is printed here but has no target.
        const auto perNode = [&](const CaseResult& r) {
            return Fixed((static_cast<double>(r.peakBytes) - static_cast<double>(info.textBytes)) /
                             static_cast<double>(info.nodes),
                         0) +
                   " B";
        };
        std::cout << "\n| Window, to first paint | Nodes | frmMain | Bare QTreeView | Ratio | "
                     "Peak/node, frmMain | Peak/node, bare |\n"
                  << "|---|---:|---:|---:|---:|---:|---:|\n"
                  << "| start-up load, expanded | " << Thousands(info.nodes) << " | "
                  << Milliseconds(window.seconds) << " | " << Milliseconds(bare.seconds) << " | "
                  << Fixed(ratio, 2) << " | " << perNode(window) << " | " << perNode(bare)
                  << " |\n";

        // Judged by the time itself and not by its ratio to the floor, which is printed for
        // comparison.
        const CaseResult find = RunChild(self, "find", dir, repeats);
        if (find.seconds > MaxKeystrokeSeconds)
            met = false;
        std::cout << "\n| Find bar, slowest keystroke | Nodes | Time | Floor | Ratio |\n"
                  << "|---|---:|---:|---:|---:|\n"
                  << "| \"Kitchen\" typed, show only matches | " << Thousands(info.nodes) << " | "
                  << Milliseconds(find.seconds) << " | " << Milliseconds(find.floorSeconds) << " | "
                  << Fixed(find.seconds / find.floorSeconds, 2) << " |" << std::endl;
        // The same file with its texts in Cyrillic, marked UTF-8: every text is folded.
        const std::string cyrillic = ProgramDirFor(options, options.windowSize, "-cyrillic");
        // The figures read are not needed, only whether the folder can be read; if not, the
        // Cyrillic file is written and kept for later runs.
        try {
            ReadCorpusInfo(cyrillic);
        } catch (const std::exception&) {
            WriteCorpus(cyrillic, options.windowSize, Script::Cyrillic);
        }
        // Held to the same keystroke limit as the search in the other file.
        const CaseResult findCyrillic = RunChild(self, "find-cyrillic", cyrillic, repeats);
        if (findCyrillic.seconds > MaxKeystrokeSeconds)
            met = false;
        std::cout << "| \"Кухня\" typed in Cyrillic texts, show only matches | "
                  << Thousands(info.nodes) << " | " << Milliseconds(findCyrillic.seconds) << " | "
                  << Milliseconds(findCyrillic.floorSeconds) << " | "
                  << Fixed(findCyrillic.seconds / findCyrillic.floorSeconds, 2) << " |\n";
    }

    {
        // Each edit of the tree in the window, fully expanded, from its call to the next paint.
        const int repeats = std::max(1, std::min(options.repeats, 3));
        // Two columns for each size, frmMain before the bare view. With three sizes that makes
        // columns 0 to 5, of which 4 is frmMain at the largest.
        std::vector<std::vector<std::pair<std::string, double>>> columns;
        std::cout << "\n| Edit, to the next paint |";
        // Collected while the cases run and printed afterwards: the heading grows on one line as
        // each size finishes, and the table needs its rule on the line below.
        std::string rule = "|---|";
        for (std::size_t size : options.sizes) {
            const std::string dir = ProgramDirFor(options, size);
            columns.push_back(RunEditsChild(self, "edits", dir, repeats));
            columns.push_back(RunEditsChild(self, "edits-bare", dir, repeats));
            std::cout << " " << Thousands(corpora[size].nodes) << ", frmMain | "
                      << Thousands(corpora[size].nodes) << ", bare |";
            rule += "---:|---:|";
        }
        std::cout << "\n" << rule << "\n";
        // Rows are matched by position and named after the first column, so every child must
        // report the same edits in the same order.
        for (std::size_t edit = 0; edit < columns.front().size(); ++edit) {
            std::cout << "| " << columns.front()[edit].first << " |";
            for (std::size_t c = 0; c < columns.size(); ++c) {
                // The bare view at the largest size is the last column and has no limit, nor do
                // the columns of smaller sizes.
                const double seconds = columns[c][edit].second;
                std::cout << " " << Milliseconds(seconds) << " |";
                // Ours, at the largest size: within a frame.
                if (c + 2 == columns.size() && seconds > MaxEditSeconds)
                    met = false;
            }
            std::cout << "\n";
        }
        std::cout << std::flush;
    }

    {
        // Edits with Find Duplicate Addresses open on the largest file, its addresses made into
        // groups: the list follows each edit, group by group.
        const std::size_t size = options.sizes.back();
        const int repeats = std::max(1, std::min(options.repeats, 3));
        // The first entry is no time: its number is the count of groups, which the heading prints.
        // The edits start at the second entry.
        const auto times =
            RunEditsChild(self, "edits-duplicates", ProgramDirFor(options, size), repeats);
        std::cout << "\n| Edit, Find Duplicate Addresses open, to the list's next paint | "
                  << Thousands(corpora[size].nodes) << " nodes, "
                  << Thousands(static_cast<std::size_t>(times.front().second))
                  << " groups of 6 |\n|---|---:|\n";
        for (std::size_t edit = 1; edit < times.size(); ++edit) {
            std::cout << "| " << times[edit].first << " | " << Milliseconds(times[edit].second)
                      << " |\n";
            if (times[edit].second > MaxDuplicatesEditSeconds)
                met = false;
        }
        std::cout << std::flush;
    }

    // The option is tested first, so "no" skips the case altogether. With "yes" it runs even when
    // an earlier target was missed, as met is not part of the condition. The two cases below work
    // the same way.
    if (options.import == "yes" && !PrintImportCase(options, self))
        met = false;

    if (options.linkCheck == "yes" && !PrintCheckCase(options))
        met = false;

    if (options.page == "yes" && !PrintPageCase(options))
        met = false;

    // The verdict covers the cases that ran, and the target texts of the three optional ones are
    // added only when they did.
    std::cout << "\nTargets at " << Thousands(options.sizes.back())
              << " nodes: ratio to floor <= " << Fixed(MaxFloorRatio, 1)
              << ", per node <= " << Fixed(MaxGrowth, 1)
              << " x the smallest size, peak <= " << Fixed(MaxBytesPerNode, 0)
              << " B/node beyond the node texts, window <= " << Fixed(MaxWindowRatio, 1)
              << " x the bare view, a find keystroke <= " << Milliseconds(MaxKeystrokeSeconds)
              << ", an edit to its paint <= " << Milliseconds(MaxEditSeconds)
              << ", with Find Duplicate Addresses open to the list's paint <= "
              << Milliseconds(MaxDuplicatesEditSeconds)
              << (options.import == "yes" ? ", " + ImportTargetText() : std::string())
              << (options.linkCheck == "yes" ? ", " + CheckTargetText() : std::string())
              << (options.page == "yes" ? ", " + PageTargetText() : std::string()) << ": "
              << (met ? "met" : "NOT met") << ".\n";
    return 0;
}

} // namespace

// The program plays two parts: started by a user it is the parent that prints the tables, started
// with --child it runs one case and prints raw figures for RunChild or RunEditsChild to read.
int main(int argc, char** argv) {
    try {
        // Tested before the general child case, which would otherwise take these names too. The
        // prefix covers "edits", "edits-bare" and "edits-duplicates", which print a list of lines
        // instead of three figures.
        if (argc == 5 && std::strcmp(argv[1], "--child") == 0 &&
            std::string_view(argv[2]).starts_with("edits")) {
            for (const auto& [edit, seconds] :
                 RunEditsCase(argv[2], argv[3], std::stoi(argv[4]), argc, argv))
                std::printf("%s\t%.9f\n", edit.c_str(), seconds);
            return 0;
        }
        if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
            const CaseResult r = RunCase(argv[2], argv[3], std::stoi(argv[4]), argc, argv);
            // Nine decimals keep the times to the nanosecond. Order and blanks are what RunChild
            // reads back.
            std::printf("%.9f %.9f %zu\n", r.seconds, r.floorSeconds, r.peakBytes);
            return 0;
        }
        Options options;
        // Options come in pairs of name and value. The loop stops before a last name without a
        // value, which the check on argc below then refuses. An option given twice keeps its later
        // value.
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string option = argv[i];
            const std::string value = argv[i + 1];
            // For the three yes, no or only options, a wrong value fails the first test and falls
            // to the next branch of the same name, which throws with the values allowed. Without
            // that branch it would be reported as an unknown option.
            if (option == "--data")
                options.data = value;
            else if (option == "--sizes")
                options.sizes = ParseSizes(value);
            else if (option == "--repeats")
                options.repeats = std::stoi(value);
            else if (option == "--window-size")
                options.windowSize = std::stoull(value);
            else if (option == "--link-check" &&
                     (value == "yes" || value == "no" || value == "only"))
                options.linkCheck = value;
            else if (option == "--link-check")
                throw std::runtime_error("--link-check takes yes, no or only");
            else if (option == "--import" && (value == "yes" || value == "no" || value == "only"))
                options.import = value;
            else if (option == "--import")
                throw std::runtime_error("--import takes yes, no or only");
            else if (option == "--page" && (value == "yes" || value == "no" || value == "only"))
                options.page = value;
            else if (option == "--page")
                throw std::runtime_error("--page takes yes, no or only");
            else
                throw std::runtime_error("unknown option " + option);
        }
        // An even count means a name is left without its value: "--data d --sizes" makes argc 4. A
        // wrong option in a complete pair is reported before this.
        if (argc % 2 == 0)
            throw std::runtime_error("usage: quillory_bench [--data DIR] [--sizes N,N,...] "
                                     "[--repeats N] [--window-size N] "
                                     "[--link-check yes|no|only] [--import yes|no|only] "
                                     "[--page yes|no|only]");
        // Parent takes the first and last size without checking, so an empty list must stop here.
        if (options.sizes.empty() || options.repeats < 1)
            throw std::runtime_error("no sizes or repeats");
        // The path of the running program from the system, not argv[0]: execl does not search
        // PATH, so a bare name would not start the children.
        return Parent(options, std::filesystem::read_symlink("/proc/self/exe").string());
    } catch (const std::exception& e) {
        // In a child, this message goes to the shared stderr and the 2 makes the parent's
        // RunChildOutput throw in turn, so a failed case ends the whole benchmark.
        std::cerr << "quillory_bench: " << e.what() << "\n";
        return 2;
    }
}
