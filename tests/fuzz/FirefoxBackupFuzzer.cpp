// Any bytes as a Firefox bookmarks backup, .json or .jsonlz4: the reader gives what it can,
// soundly (CheckImported). The same bytes after the .jsonlz4 magic and a size reach the LZ4
// block decoder, and its JSON the same reader.
#include "BrowserJsonFuzzer.h"

#include "bookmarks/FirefoxBookmarks.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    fuzz::CheckImported(ReadFirefoxBackup(file));

    // The bytes as a block whose size is claimed by its first two bytes, so that claims both
    // too small and too large come up.
    if (size >= 2 && file.substr(0, MozLz4Magic.size()) != MozLz4Magic) {
        const std::size_t claimed = (std::size_t{data[0]} | std::size_t{data[1]} << 8) * 4;
        std::string packed(MozLz4Magic);
        for (int i = 0; i < 4; ++i)
            packed += static_cast<char>((claimed >> (8 * i)) & 0xFF);
        packed += file.substr(2);
        const ImportedBookmarks read = ReadFirefoxBackup(packed);
        fuzz::CheckImported(read);
        std::string problem;
        const auto json = DecompressMozLz4(packed, problem);
        if (json && json->size() > claimed)
            std::abort();
    }
    return 0;
}
