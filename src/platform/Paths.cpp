#include "platform/Paths.h"

#include "model/Error.h"
#include "model/TextRules.h"
#include "platform/Files.h"

#include <dirent.h>
#include <map>
#include <unistd.h>

namespace quillory {

namespace {

constexpr std::string_view TreeExtension = ".Dat";
constexpr std::string_view SettingsExtension = ".Ini";

// The two files of one stem found in the folder, each under the spelling it has there.
struct Pair {
    std::string tree, settings;
    bool Complete() const { return !tree.empty() && !settings.empty(); }
};

void TakeFirst(std::string& held, std::string_view candidate) {
    if (held.empty() || candidate < held)
        held = candidate;
}

// The pair a name reaches. Both files are resolved together, so that they never come from two
// stems that differ in letter case: the exact name when both its files are there, else a stem
// with both files (the name's own spelling first, then the alphabetically first), else a stem
// with one file, whose partner takes that stem; else the name as given.
LinksFilePaths ResolvePair(const std::string& folder, const std::string& name) {
    const std::string treeName = name + std::string(TreeExtension);
    const std::string settingsName = name + std::string(SettingsExtension);
    const LinksFilePaths exact{folder + "/" + treeName, folder + "/" + settingsName};
    if (IsRegularFile(exact.treeFile) && IsRegularFile(exact.settingsFile))
        return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return exact;
    std::map<std::string, Pair> stems;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        const bool tree = SameName(candidate, treeName);
        if ((!tree && !SameName(candidate, settingsName)) ||
            !IsRegularFile(folder + "/" + std::string(candidate)))
            continue;
        Pair& pair = stems[std::string(candidate.substr(0, name.size()))];
        TakeFirst(tree ? pair.tree : pair.settings, candidate);
    }
    ::closedir(dir);

    const std::map<std::string, Pair>::value_type* chosen = nullptr;
    for (const bool complete : {true, false}) {
        for (const auto& stem : stems) {
            if (complete && !stem.second.Complete())
                continue;
            if (!chosen || stem.first == name)
                chosen = &stem;
        }
        if (chosen)
            break;
    }
    if (!chosen)
        return exact;
    const auto& [stem, pair] = *chosen;
    return {folder + "/" + (pair.tree.empty() ? stem + std::string(TreeExtension) : pair.tree),
            folder + "/" +
                (pair.settings.empty() ? stem + std::string(SettingsExtension) : pair.settings)};
}

} // namespace

std::string DataFolder(const std::string& programDir) {
    return programDir + "Data Files";
}

std::string ConfigFilePath(const std::string& programDir) {
    return programDir + "Quillory.Cfg";
}

void CheckNameStaysInFolder(const std::string& name) {
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        throw Error(std::string(InvalidNameMessage));
}

LinksFilePaths PathsOf(const std::string& programDir, const std::string& name) {
    CheckNameStaysInFolder(name);
    return ResolvePair(DataFolder(programDir), name);
}

std::string ExecutableFolder() {
    // The link names the executable in the bytes the system has for it, whatever they are.
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw Error("Cannot find the folder of the program");
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.rfind('/') + 1);
    return path;
}

} // namespace quillory
