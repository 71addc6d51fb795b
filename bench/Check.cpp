#include "Check.h"

#include "ChildProcess.h"
#include "Measure.h"
#include "TestSupport.h"
#include "WebLinksFile.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace quillory::bench {

namespace {

constexpr const char* LinksFileName = "Check";

// The hosts of bench/check_server.py, started at construction and stopped by Stop, which gives
// back what each port counted.
class HostServer {
public:
    struct Count {
        std::size_t requests = 0, connections = 0;
        int maxOpen = 0;
    };

    HostServer() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]})
                ::close(fd);
            const std::string hosts = std::to_string(CheckHosts);
            const std::string latency = std::to_string(CheckLatencySeconds * 1000);
            ::execlp("python3", "python3", QUILLORY_CHECK_SERVER, "--hosts", hosts.c_str(),
                     "--latency-ms", latency.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toServer_ = in[1];
        fromServer_ = ::fdopen(out[0], "r");
        std::istringstream line(ReadLine());
        std::string word;
        line >> word;
        for (int port; line >> port;)
            ports_.push_back(port);
        if (word != "ports" || ports_.size() != static_cast<std::size_t>(CheckHosts))
            throw std::runtime_error("the link check's server did not start");
    }

    ~HostServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (toServer_ >= 0)
            ::close(toServer_);
        if (fromServer_)
            std::fclose(fromServer_);
    }

    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    const std::vector<int>& Ports() const { return ports_; }

    // Ends the server's input, reads its counts and waits for it to end.
    std::vector<Count> Stop() {
        ::close(toServer_);
        toServer_ = -1;
        std::vector<Count> counts;
        for (std::string text; (text = ReadLine()) != "end";) {
            std::istringstream line(text);
            std::string word;
            int port = 0;
            std::size_t head = 0, get = 0;
            Count count;
            if (!(line >> word >> port >> count.requests >> head >> get >> count.connections >>
                  count.maxOpen) ||
                word != "host")
                throw std::runtime_error("the link check's server printed " + text);
            counts.push_back(count);
        }
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return counts;
    }

private:
    std::string ReadLine() {
        char buffer[512];
        if (!std::fgets(buffer, sizeof buffer, fromServer_))
            throw std::runtime_error("the link check's server ended early");
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }

    pid_t pid_ = -1;
    int toServer_ = -1;
    std::FILE* fromServer_ = nullptr;
    std::vector<int> ports_;
};

struct Address {
    std::string url;
    AddressKind kind;
    std::string target; // where a move leads
};

// Address i lies on host i mod CheckHosts; of each host's addresses, in turn, seven of ten are
// ok, two moved and one gone.
std::vector<Address> Addresses(const std::vector<int>& ports) {
    std::vector<Address> addresses;
    for (int i = 0; i < CheckAddresses; ++i) {
        const std::string base = "http://127.0.0.1:" + std::to_string(ports[i % CheckHosts]);
        const int slot = (i / CheckHosts) % 10;
        const std::string id = std::to_string(i);
        if (slot < 7)
            addresses.push_back({base + "/ok/" + id, AddressKind::Ok, ""});
        else if (slot < 9)
            addresses.push_back({base + "/moved/" + id, AddressKind::Moved, base + "/new/" + id});
        else
            addresses.push_back({base + "/gone/" + id, AddressKind::Gone, ""});
    }
    return addresses;
}

const char* ExpectedVerdict(AddressKind kind) {
    switch (kind) {
    case AddressKind::Ok:
        return "ok";
    case AddressKind::Moved:
        return "redirected";
    case AddressKind::Gone:
        break;
    }
    return "broken";
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

// Tallies each address's verdict (found by its address) by kind.
void Tally(CheckRun& run, const std::vector<Address>& addresses,
           const std::unordered_map<std::string, std::string>& verdicts) {
    for (const Address& address : addresses) {
        const auto found = verdicts.find(address.url);
        const std::string verdict = found == verdicts.end() ? "no answer" : found->second;
        ++run.verdicts[static_cast<std::size_t>(address.kind)][verdict];
        run.expected = run.expected && verdict == ExpectedVerdict(address.kind);
    }
}

void AddCounts(CheckRun& run, const std::vector<HostServer::Count>& counts) {
    for (const HostServer::Count& count : counts) {
        run.requests += count.requests;
        run.connections += count.connections;
        run.maxOpenPerHost = std::max(run.maxOpenPerHost, count.maxOpen);
    }
}

std::unordered_map<std::string, std::string> TargetsOf(const std::vector<Address>& addresses) {
    std::unordered_map<std::string, std::string> targets;
    for (const Address& address : addresses)
        targets[address.url] = address.target;
    return targets;
}

void WriteReadable(const std::string& path, const std::string& bytes) {
    test::WriteBytes(path, bytes);
    // linkchecker run by root reads as nobody.
    std::filesystem::permissions(path, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
}

CheckRun RunQuillory(const std::string& folder, const std::string& cli) {
    HostServer server;
    const std::vector<Address> addresses = Addresses(server.Ports());
    std::vector<std::pair<std::string, std::string>> links;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        links.emplace_back("Link " + std::to_string(i), addresses[i].url);
    test::WriteWebLinksFile(folder, LinksFileName, links);

    CheckRun run;
    test::ProgramResult result;
    test::ChildLimits limits;
    limits.seconds = 600;
    run.seconds = Seconds([&] {
        result = test::RunProgram(
            cli,
            {"--program-dir", folder, "check", LinksFileName, "--jobs", std::to_string(CheckJobs)},
            limits);
    });
    AddCounts(run, server.Stop());
    // 2: some addresses are broken, as the gone ones should be.
    if (result.status != 0 && result.status != 2)
        throw std::runtime_error("quillory-cli check failed: " + result.err);

    const auto targets = TargetsOf(addresses);
    std::unordered_map<std::string, std::string> verdicts;
    std::stringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        // RESULT, STATUS, ADDRESS, DETAIL
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() < 3)
            throw std::runtime_error("quillory-cli check printed " + line);
        std::string verdict = fields[0];
        const auto target = targets.find(fields[2]);
        if (verdict == "redirected" &&
            (fields.size() < 4 || target == targets.end() || fields[3] != target->second))
            verdict = "redirected elsewhere";
        verdicts[fields[2]] = verdict;
    }
    Tally(run, addresses, verdicts);
    return run;
}

std::optional<std::string> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (const std::string& folder : Split(path ? path : "/usr/bin:/bin", ':')) {
        const std::string file = folder + "/" + name;
        if (!folder.empty() && ::access(file.c_str(), X_OK) == 0)
            return file;
    }
    return std::nullopt;
}

// linkchecker at the limits closest to Quillory's that it has. It has no limit of requests at
// once to a host, only one of their rate: 40 a second, the most that two at a time answered in
// 50 ms each make. The server answers with the "LinkChecker" header that lets that rate hold
// above 10. As many threads as Quillory's requests at once in all. Quillory reads no robots.txt,
// and neither does linkchecker here. The list's addresses are external to the list file, so
// external addresses are checked; none of the pages they lead to is followed.
constexpr const char* LinkcheckerConfig = "[checking]\n"
                                          "threads=40\n"
                                          "maxrequestspersecond=40\n"
                                          "robotstxt=0\n"
                                          "timeout=10\n"
                                          "recursionlevel=1\n"
                                          "[filtering]\n"
                                          "checkextern=1\n"
                                          "[output]\n"
                                          "log=csv\n"
                                          "verbose=1\n"
                                          "status=0\n";
static_assert(CheckJobs == 40 && CheckPerHost / CheckLatencySeconds == 40);

CheckRun RunLinkchecker(const std::string& folder, const std::string& program) {
    HostServer server;
    const std::vector<Address> addresses = Addresses(server.Ports());
    std::string list = "# LinkChecker URL list\n";
    for (const Address& address : addresses)
        list += address.url + "\n";
    const std::string listFile = folder + "addresses.txt";
    const std::string configFile = folder + "linkcheckerrc";
    WriteReadable(listFile, list);
    WriteReadable(configFile, LinkcheckerConfig);

    CheckRun run;
    test::ProgramResult result;
    test::ChildLimits limits;
    limits.seconds = 1800;
    run.seconds = Seconds([&] {
        result = test::RunProgram(program, {"-f", configFile, "--no-status", listFile}, limits);
    });
    AddCounts(run, server.Stop());
    // 1: some addresses are invalid, as the gone ones should be.
    if (result.status != 0 && result.status != 1) {
        // Its last line says why, one line for the table.
        std::string why = result.err;
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        throw std::runtime_error("failed, exit code " + std::to_string(result.status) + ": " +
                                 why.substr(why.rfind('\n') + 1));
    }

    // CSV, ';' between fields: urlname;parentname;base;result;warningstring;infostring;valid;url;
    // ... Addresses and the results here hold no ';' or quote.
    const auto targets = TargetsOf(addresses);
    std::unordered_map<std::string, std::string> verdicts;
    std::stringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        const std::vector<std::string> fields = Split(line, ';');
        if (line.starts_with('#') || fields.size() < 8 || !targets.contains(fields[0]))
            continue;
        const std::string& result = fields[3];
        const std::string& finalUrl = fields[7];
        std::string verdict;
        if (fields[6] == "True")
            verdict = finalUrl == fields[0]               ? "ok"
                      : finalUrl == targets.at(fields[0]) ? "redirected"
                                                          : "redirected elsewhere";
        else
            verdict =
                result.size() >= 3 && (result[0] == '4' || result[0] == '5') ? "broken" : "error";
        verdicts[fields[0]] = verdict;
    }
    Tally(run, addresses, verdicts);
    return run;
}

} // namespace

CheckCase RunCheckCase(const std::string& folder, const std::string& cli, int repeats) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(
        folder, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    CheckCase result;
    {
        // The requests Quillory needs: a HEAD an address, one more for where a move leads, and a
        // GET after a HEAD answered with an error (servers answer HEAD with errors that GET
        // does not give).
        std::vector<std::size_t> perHost(CheckHosts, 0);
        std::vector<int> ports(CheckHosts);
        for (int h = 0; h < CheckHosts; ++h)
            ports[h] = h;
        int i = 0;
        for (const Address& address : Addresses(ports)) {
            ++result.addresses[static_cast<std::size_t>(address.kind)];
            perHost[i++ % CheckHosts] += address.kind == AddressKind::Ok ? 1 : 2;
        }
        for (std::size_t n : perHost)
            result.requestsNeeded += n;
        // Each host takes its requests two at a time, all hosts at once; and no more than
        // CheckJobs at once in all.
        const double perHostSeconds = static_cast<double>(*std::ranges::max_element(perHost)) /
                                      CheckPerHost * CheckLatencySeconds;
        const double allSeconds =
            static_cast<double>(result.requestsNeeded) / CheckJobs * CheckLatencySeconds;
        result.politeSeconds = std::max(perHostSeconds, allSeconds);
    }

    std::optional<CheckRun> wrong; // the first run with a verdict not as expected
    int maxOpen = 0;
    for (int r = 0; r < repeats; ++r) {
        CheckRun run = RunQuillory(folder, cli);
        maxOpen = std::max(maxOpen, run.maxOpenPerHost);
        if (!run.expected && !wrong)
            wrong = run;
        if (r == 0 || run.seconds < result.quillory.seconds)
            result.quillory = std::move(run);
    }
    if (wrong) {
        result.quillory.verdicts = wrong->verdicts;
        result.quillory.expected = false;
    }
    result.quillory.maxOpenPerHost = maxOpen;

    if (const std::optional<std::string> linkchecker = FindOnPath("linkchecker")) {
        try {
            result.linkchecker = RunLinkchecker(folder, *linkchecker);
        } catch (const std::exception& e) {
            // The peer failing is told beside Quillory's figures; it does not end the bench.
            result.linkcheckerError = e.what();
        }
    } else {
        result.linkcheckerError = "not installed";
    }
    return result;
}

} // namespace quillory::bench
