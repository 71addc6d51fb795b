#include "platform/UserData.h"

#include "model/Error.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

} // namespace

Environment Environment::OfProcess() {
    return {Variable("XDG_DATA_HOME"), Variable("HOME")};
}

std::string UserDataFolder(const Environment& env) {
    // Relative values are to be ignored, as the base directory rules say.
    if (env.xdgDataHome && env.xdgDataHome->starts_with('/'))
        return WithSlash(*env.xdgDataHome) + "quillory/";
    std::string home = env.home.value_or(std::string());
    if (home.empty())
        home = HomeOfAccount();
    if (home.empty())
        throw Error("Cannot find your home folder - Set HOME or XDG_DATA_HOME");
    return WithSlash(home) + ".local/share/quillory/";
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
    for (const std::string& name : RegularFilesIn(installDir + "Gfx")) {
        const std::string from = installDir + "Gfx/" + name;
        const std::string to = data + "Gfx/" + name;
        if (ReadWholeFile(from) != ReadWholeFile(to))
            Copy(from, to);
    }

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
