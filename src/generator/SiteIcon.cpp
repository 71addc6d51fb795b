#include "generator/SiteIcon.h"

#include "model/Error.h"

#include <cstdint>
#include <initializer_list>

namespace quillory {

namespace icon {
// The program's icon as PNG files, made part of the program at build time.
extern const std::string_view Png16, Png32, Png48;
} // namespace icon

namespace {

constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view IcoSignature("\0\0\1\0", 4);

void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
std::uint32_t Big32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// A PNG's width and height, from its header chunk; nothing for what is not a PNG.
bool PngSize(std::string_view png, std::uint32_t& width, std::uint32_t& height) {
    if (png.size() < 24 || png.substr(0, 8) != PngSignature || png.substr(12, 4) != "IHDR")
        return false;
    width = Big32(png, 16);
    height = Big32(png, 20);
    return width > 0 && height > 0;
}

// An ICO file holding each PNG as one of its images.
std::string IcoOf(std::initializer_list<std::string_view> pngs) {
    std::string ico;
    Put16(ico, 0);
    Put16(ico, 1); // an icon, not a cursor
    Put16(ico, static_cast<std::uint32_t>(pngs.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
    for (const std::string_view png : pngs) {
        std::uint32_t width = 0, height = 0;
        PngSize(png, width, height);
        // 0 stands for 256 and more.
        ico += static_cast<char>(width >= 256 ? 0 : width);
        ico += static_cast<char>(height >= 256 ? 0 : height);
        ico += '\0'; // no palette
        ico += '\0';
        Put16(ico, 1);  // planes
        Put16(ico, 32); // bits per pixel
        Put32(ico, static_cast<std::uint32_t>(png.size()));
        Put32(ico, offset);
        offset += static_cast<std::uint32_t>(png.size());
    }
    for (const std::string_view png : pngs)
        ico += png;
    return ico;
}

} // namespace

std::string ProgramFavicon() {
    return IcoOf({icon::Png16, icon::Png32, icon::Png48});
}

std::string FaviconFrom(std::string_view bytes, const std::string& path) {
    if (bytes.size() >= 6 && bytes.substr(0, 4) == IcoSignature)
        return std::string(bytes);
    std::uint32_t width = 0, height = 0;
    if (PngSize(bytes, width, height))
        return IcoOf({bytes});
    throw Error("The icon " + path + " is neither an ICO nor a PNG file - choose one that is");
}

} // namespace quillory
