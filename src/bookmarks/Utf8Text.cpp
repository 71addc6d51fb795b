/*
 * Tells well-formed UTF-8 from other bytes, replaces what is malformed and encodes Qt text as
 * UTF-8. The check and the repair both walk from the front, pass ASCII themselves and ask
 * Utf8CharacterLength about the rest. Its 0 ends the check with false, but costs the repair just
 * one byte.
 */
#include "bookmarks/Utf8Text.h"

#include <QStringEncoder>

namespace quillory {

std::size_t Utf8CharacterLength(std::string_view bytes) {
    if (bytes.empty())
        return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    // The lead byte gives the length and the range the second byte must lie in, which rules
    // out overlong forms, surrogates and code points beyond U+10FFFF (RFC 3629's table).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // 0x80 to 0xC1 and 0xF5 to 0xFF start no character.
        return 0;
    }
    // The size is tested first, so at(1) and the loop below stay inside bytes: E2 82 alone needs
    // 3, has 2 and gives 0.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8CharacterLength(text.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, the most of any file, go across whole.
        std::size_t ascii = i;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80)
            ++ascii;
        text.append(bytes.substr(i, ascii - i));
        i = ascii;
        if (i == bytes.size())
            break;
        if (const std::size_t length = Utf8CharacterLength(bytes.substr(i))) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            // Moving on by one byte keeps a good character right behind: E2 82 41 gives two U+FFFD
            // and an A. Each takes three bytes, so text can outgrow its reserve.
            text += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return text;
}

std::string Utf8Of(QStringView text) {
    QStringEncoder utf8(QStringEncoder::Utf8);
    // requiredSpace is an upper bound; the end that appendToBuffer returns gives the real length
    // to cut to.
    std::string out(static_cast<std::size_t>(utf8.requiredSpace(text.size())), '\0');
    char* const end = utf8.appendToBuffer(out.data(), text);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

} // namespace quillory
