/*
 * Converts between UTF-8 and Windows-1252 a character at a time, with the code point as the step
 * between. Towards Windows-1252, ReadUtf8 decodes and checks a sequence and CodePointToWindows1252
 * finds its byte; towards UTF-8, ToCodePoint maps the byte and AppendUtf8 encodes the result. Both
 * ways read the same High table, so a byte that went out comes back as itself. BytesInCharset and
 * InCharset sit on top and skip the conversion when the bytes would not change.
 */
#include "format/Windows1252.h"

namespace quillory {

namespace {

// Bytes 0x80 to 0x9F; the rest of the set is Latin-1. The five unused bytes stand for the
// control characters of their own codes.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Byte 0x80 becomes High[0], which is 0x20AC, while 0xE9 lies outside the table and is its own
// code point.
char32_t ToCodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? High[byte - 0x80] : byte;
}

// Reads one UTF-8 character at text[i]; gives its length, or 0 for a malformed sequence
// (overlong forms and surrogates included).
std::size_t ReadUtf8(std::string_view text, std::size_t i, char32_t& c) {
    // Needs i below text.size(). The top bits of the lead byte give the length, its low bits the
    // start of the character: for 0xC3 0xA9 that is length 2 and 3, and (3 << 6) | 0x29 makes
    // 0xE9.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a character.
        return 0;
    }
    // Checked before the loop, so that a sequence cut off by the end of the text is not read past
    // it.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. 0xC0 0xAF decodes to
    // 0x2F, which is below 0x80 and so is refused as overlong.
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Leaves byte untouched when it gives false. 0x81 is found in High as its own code, but code point
// 0x80 is not there and has no byte, since byte 0x80 means 0x20AC.
bool CodePointToWindows1252(char32_t c, char& byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<char>(c);
        return true;
    }
    // The place in the table gives the byte: 0x2122 stands at index 25, so it becomes 0x80 + 25 =
    // 0x99.
    for (int i = 0; i < 32; ++i)
        if (High[i] == c) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

void AppendWindows1252AsUtf8(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, ToCodePoint(byte));
    }
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    AppendWindows1252AsUtf8(out, text);
    return out;
}

bool AppendWindows1252(std::string& out, std::string_view utf8, bool lenient) {
    bool fits = true;
    // The loop header does not advance i; each branch moves it past exactly what it consumed.
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        char32_t c = 0;
        const std::size_t length = ReadUtf8(utf8, i, c);
        char byte = 0;
        // The length is tested first because ReadUtf8 can leave a half-decoded value in c when it
        // gives 0.
        if (length > 0 && CodePointToWindows1252(c, byte)) {
            out += byte;
            i += length;
            continue;
        }
        if (!lenient)
            return false;
        fits = false;
        // Only one byte is passed over, so that decoding starts afresh at the next one and a valid
        // character after a stray byte is still converted.
        if (length == 0) {
            out += utf8[i++]; // a byte that is not UTF-8 goes as it is
        } else {
            out += '?';
            i += length;
        }
    }
    return fits;
}

bool FitsWindows1252(std::string_view utf8) {
    if (!HasHighByte(utf8))
        return true;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        char byte = 0;
        const std::size_t length = ReadUtf8(utf8, i, c);
        if (length == 0 || !CodePointToWindows1252(c, byte))
            return false;
        i += length;
    }
    return true;
}

std::optional<std::string_view> BytesInCharset(std::string_view utf8, TextCharset charset,
                                               std::string& spare, bool lenient) {
    if (charset == TextCharset::Utf8 || !HasHighByte(utf8))
        return utf8;
    spare.clear();
    spare.reserve(utf8.size());
    // Lenient, the encoding always has its bytes, whether every character fitted or not.
    if (!AppendWindows1252(spare, utf8, lenient) && !lenient)
        return std::nullopt;
    // The view points into spare, so it holds only while the caller keeps spare alive and
    // unchanged.
    return spare;
}

std::string InCharset(std::string_view utf8, TextCharset charset) {
    std::string encoded;
    // A lenient call never gives nothing, so the result can be dereferenced unchecked.
    const std::string_view bytes = *BytesInCharset(utf8, charset, encoded, true);
    // Equal pointers mean the bytes were made in encoded, which can be returned itself; otherwise
    // they are still the caller's and need a copy.
    if (bytes.data() == encoded.data())
        return encoded;
    return std::string(bytes);
}

} // namespace quillory
