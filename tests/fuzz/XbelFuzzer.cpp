// Any bytes as an XBEL file: the reader gives sound items or says why it stopped, and never
// expands entities the file declares.
#include "ImportedChecks.h"

#include "bookmarks/Xbel.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const ImportedBookmarks read = ReadXbel(file);
    fuzz::CheckImported(read);
    // What an item holds comes from the file's own bytes: no text outgrows the file by more
    // than what decoding a reference or a replacement character adds.
    for (const ImportedItem& item : read.items)
        if (item.title.size() + item.address.size() + item.description.size() > 3 * size + 16)
            std::abort();
    return 0;
}
