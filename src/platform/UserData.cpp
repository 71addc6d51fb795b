#include "platform/UserData.h"

#include "model/Error.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillory {

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string HomeOfAccount() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

void MakeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(folder)))
        throw Error("Unable to write to " + folder);
}

// Makes folder and every missing folder above it.
void MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        if (!IsFolder(folder.substr(0, slash)))
            MakeFolder(folder.substr(0, slash));
    if (!IsFolder(folder))
        MakeFolder(folder);
}

// The regular files directly in folder; none when it is missing.
std::vector<std::string> RegularFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsRegularFile(folder + "/" + name))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void Copy(const std::string& from, const std::string& to) {
    CopyFileAtomically(from, to, "Unable to write to " + to);
}

void Put(const std::string& to, std::string_view bytes) {
    AtomicFile out(to, "Unable to write to " + to);
    out.Write(bytes);
    out.Commit();
}

// The record, beside the user's page images, of what the install put there: one line for each
// image copied from it, "FINGERPRINT NAME", so that a later run tells an install's copy from the
// user's own.
constexpr std::string_view InstalledRecord = ".installed";
using Record = std::map<std::string, std::string>; // image name: fingerprint

// A file's fingerprint: the 64-bit FNV-1a hash of its bytes and their count, as text.
std::string Fingerprint(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text) + "-" + std::to_string(bytes.size());
}

// The record as written; a line that is not "FINGERPRINT NAME" is passed over.
Record ReadRecord(const std::string& path) {
    Record record;
    const auto text = ReadWholeFile(path);
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t blank = line.find(' ');
        if (blank != line.npos && blank > 0 && blank + 1 < line.size())
            record[std::string(line.substr(blank + 1))] = std::string(line.substr(0, blank));
    }
    return record;
}

std::string RecordText(const Record& record) {
    std::string text;
    for (const auto& [name, fingerprint] : record)
        text += fingerprint + " " + name + "\n";
    return text;
}

// Copies the installed page images into the user's Gfx folder: an image only where the user has
// none, or where the user's copy is the one an install put there, never over one of the user's
// own (nor one whose origin is unknown). The record is written when it changed, after the
// copies: a run cut short never leaves a copy of the install's that the record takes for the
// user's own.
void FillImages(const std::string& installGfx, const std::string& userGfx) {
    const std::string recordPath = userGfx + std::string(InstalledRecord);
    const Record recorded = ReadRecord(recordPath);
    Record record = recorded;
    for (const std::string& name : RegularFilesIn(installGfx)) {
        if (name == InstalledRecord)
            continue;
        // A name the record could not hold on its line is copied only where it is missing.
        const bool recordable = name.find('\n') == name.npos;
        const std::string to = userGfx + name;
        const auto installed = ReadWholeFile(installGfx + name);
        if (!installed)
            throw Error("Unable to write to " + to);
        const auto own = ReadWholeFile(to);
        if (own != installed) {
            const auto put = recorded.find(name);
            if (own && (!recordable || put == recorded.end() || put->second != Fingerprint(*own)))
                continue; // the user's own
            Put(to, *installed);
        }
        if (recordable)
            record[name] = Fingerprint(*installed);
    }
    if (record != recorded)
        Put(recordPath, RecordText(record));
}

} // namespace

Environment Environment::OfProcess() {
    return {Variable("XDG_DATA_HOME"), Variable("HOME"), Variable("XDG_CACHE_HOME")};
}

std::string HomeFolder(const Environment& env) {
    if (env.home && !env.home->empty())
        return *env.home;
    return HomeOfAccount();
}

namespace {

// The program's folder in the base directory that `variable` names, else in `fallback` under the
// home folder.
std::string BaseFolder(const std::optional<std::string>& base, const Environment& env,
                       std::string_view variable, std::string_view fallback) {
    // Relative values are to be ignored, as the base directory rules say.
    if (base && base->starts_with('/'))
        return WithSlash(*base) + "quillory/";
    const std::string home = HomeFolder(env);
    if (home.empty())
        throw Error("Cannot find your home folder - Set HOME or " + std::string(variable));
    return WithSlash(home) + std::string(fallback) + "quillory/";
}

} // namespace

std::string UserDataFolder(const Environment& env) {
    return BaseFolder(env.xdgDataHome, env, "XDG_DATA_HOME", ".local/share/");
}

std::string UserCacheFolder(const Environment& env) {
    return BaseFolder(env.xdgCacheHome, env, "XDG_CACHE_HOME", ".cache/");
}

bool CanCreateFilesIn(const std::string& folder) {
    // A nameless file vanishes when closed; where the file system cannot make one, a named one
    // is made and removed.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR)
        return false;
    std::string probe = WithSlash(folder) + ".quillory-probe-XXXXXX";
    fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void FillDataFolder(const std::string& installDir, const std::string& data) {
    MakeFolders(data);
    // Under the list's lock: another program starting at the same time reads the list only
    // once the folder is filled.
    const FolderLock lock(data, FolderLock::Mode::Exclusive, std::string(FileListBusyMessage));

    // The pages name the images by a path relative to themselves, so a copy lies beside them.
    MakeFolder(data + "Gfx");
    FillImages(installDir + "Gfx/", data + "Gfx/");

    MakeFolder(DataFolder(data));
    if (!IsRegularFile(ConfigFilePath(data))) {
        // The sample first and the list last, so that a start cut short starts over.
        for (const std::string& name : RegularFilesIn(DataFolder(installDir))) {
            const std::string to = DataFolder(data) + "/" + name;
            if (!IsRegularFile(to))
                Copy(DataFolder(installDir) + "/" + name, to);
        }
        if (IsRegularFile(ConfigFilePath(installDir)))
            Copy(ConfigFilePath(installDir), ConfigFilePath(data));
    }
}

std::string PrepareDataFolder(const std::string& installDir, const Environment& env) {
    if (!IsFolder(installDir) || CanCreateFilesIn(installDir))
        return installDir;
    const std::string data = UserDataFolder(env);
    FillDataFolder(installDir, data);
    return data;
}

} // namespace quillory
