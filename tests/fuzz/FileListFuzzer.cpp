// Any bytes as the config file: the list reads sorted with its first entry selected, and
// written back and read again it gives the same names, trimmed.
#include "format/FileList.h"
#include "model/TextRules.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quillory;

// A program directory of its own for the whole run; tmpfs when there is one, as every input is
// written and saved there. Removed with everything in it when the run ends.
struct ScratchFolder {
    std::string path;

    ScratchFolder() {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "quillory-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& ProgramDir() {
    static const ScratchFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = ProgramDir();
    {
        std::ofstream config(ConfigFilePath(dir), std::ios::binary | std::ios::trunc);
        config.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const FileList list = ReadFileList(dir);
    if (list.Selected() != (list.Count() > 0 ? 0 : -1))
        std::abort();
    for (int i = 1; i < list.Count(); ++i)
        if (CompareNames(list.Names()[static_cast<std::size_t>(i - 1)],
                         list.Names()[static_cast<std::size_t>(i)]) > 0)
            std::abort();

    // Written back, each name is stored trimmed, so it may sort elsewhere when read again; one
    // that trims to the end marker ends the list there.
    std::vector<std::string> expected;
    for (const std::string& name : list.Names()) {
        if (Trim(name) == "!!!")
            break;
        expected.push_back(Trim(name));
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return CompareNames(a, b) < 0; });
    WriteFileList(dir, list);
    const FileList again = ReadFileList(dir);
    if (again.Names() != expected)
        std::abort();
    return 0;
}
