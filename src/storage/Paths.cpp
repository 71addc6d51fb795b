#include "storage/Paths.h"

#include "model/Error.h"
#include "model/TextRules.h"
#include "storage/Files.h"

#include <dirent.h>

namespace quillory {

namespace {

// folder + '/' + fileName, or the existing file in folder whose name is the same as fileName but
// for the case of a to z (the alphabetically first of several, for a stable choice).
std::string ResolveCase(const std::string& folder, const std::string& fileName) {
    const std::string exact = folder + "/" + fileName;
    if (IsRegularFile(exact))
        return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return exact;
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        if (SameName(candidate, fileName) && (best.empty() || candidate < best) &&
            IsRegularFile(folder + "/" + std::string(candidate)))
            best = candidate;
    }
    ::closedir(dir);
    return best.empty() ? exact : folder + "/" + best;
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
    const std::string folder = DataFolder(programDir);
    return {ResolveCase(folder, name + ".Dat"), ResolveCase(folder, name + ".Ini")};
}

} // namespace quillory
