// Any bytes as a settings file: parsing with the streamed "Images" section and reading the page
// settings never fail, and what the program writes back reads back as written.
#include "format/PageSettings.h"
#include "format/ProfileFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillory;

const std::vector<std::string> Faces = {"Arial", "Default", "MS Sans Serif", "Times"};

// The 36 fields as the settings file holds them.
std::string Stored(const PageSettings& settings) {
    ProfileFile file;
    WritePageSettings(file, settings);
    return file.Text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProfileFile file = ProfileFile::Parse(text, "Images", [&](std::string_view lines) {
        ProfileFile::ForEachEntry(lines, [](std::string_view key, std::string_view value) {
            // Keys and values are slices of one line of the text.
            if (key.find('\n') != std::string_view::npos ||
                value.find('\n') != std::string_view::npos)
                std::abort();
            (void)ParseProfileInteger(value);
        });
    });
    PageSettings settings;
    ReadPageSettings(file, settings, Faces);

    // Saving writes the settings into the parsed file; reading that text again gives the same
    // settings, and the text is a fixed point of parse and write.
    WritePageSettings(file, settings);
    const std::string written = file.Text();
    const ProfileFile again = ProfileFile::Parse(written, "Images", {});
    PageSettings reread;
    ReadPageSettings(again, reread, Faces);
    if (Stored(reread) != Stored(settings) || again.Text() != written)
        std::abort();
    return 0;
}
