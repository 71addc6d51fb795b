#include "document/PageImages.h"

#include "model/Error.h"
#include "platform/Files.h"

#include <filesystem>
#include <system_error>

namespace quillory {

namespace {

// Gives up on a name after this many files of the same name and other bytes.
constexpr int MostNamesTried = 1000;

std::string NameWithNumber(const std::string& name, int number) {
    const std::size_t dot = name.rfind('.');
    // A name that starts with its only dot (".png") has no extension to keep.
    if (dot == std::string::npos || dot == 0)
        return name + "-" + std::to_string(number);
    return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}

} // namespace

std::string ImagesFolder(const std::string& programDir) {
    return programDir + "Gfx/";
}

std::string TakeIntoImagesFolder(const std::string& programDir, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path chosen(path);
    const std::string name = chosen.filename().string();
    const std::string folder = ImagesFolder(programDir);
    std::error_code error;
    if (!name.empty() && fs::equivalent(chosen.parent_path(), folder, error))
        return name;
    const auto bytes = ReadWholeFile(path);
    if (!bytes || name.empty())
        throw Error("Cannot open file " + path);
    fs::create_directories(folder, error);
    for (int number = 1; number <= MostNamesTried; ++number) {
        const std::string candidate = number == 1 ? name : NameWithNumber(name, number);
        const std::string target = folder + candidate;
        if (WriteNewFile(target, *bytes, "Unable to write to " + target))
            return candidate;
        // Taken already: the same image again is welcome, any other file stays as it is.
        if (IsRegularFile(target)) {
            try {
                if (ReadWholeFile(target) == bytes)
                    return candidate;
            } catch (const Error&) {
                // a file there that cannot be read is not this image
            }
        }
    }
    throw Error("Unable to write to " + folder + name);
}

} // namespace quillory
