// Any bytes as a Chromium Bookmarks file: the reader gives what it can, soundly (CheckImported).
#include "BrowserJsonFuzzer.h"

#include "bookmarks/ChromiumBookmarks.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    fuzz::CheckImported(ReadChromiumBookmarks(file));
    return 0;
}
