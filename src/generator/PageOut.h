#pragma once

#include "storage/Windows1252.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillory {

// The HEAD's declaration of a UTF-8 page.
inline constexpr std::string_view Utf8Declaration =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";

// Where a page goes, line by line. Each line is built in full, then written with CR LF in the
// page's character set: every text of every page passes here. Texts arrive as UTF-8; a
// Windows-1252 page (the default) gets their Windows-1252 bytes and declares nothing.
class PageOut {
public:
    virtual ~PageOut() = default;

    void SetCharset(TextCharset charset) { charset_ = charset; }
    TextCharset Charset() const { return charset_; }

    void Line(std::initializer_list<std::string_view> parts) {
        line_.clear();
        for (std::string_view part : parts)
            line_ += part;
        line_ += "\r\n";
        if (charset_ == TextCharset::Windows1252 && HasHighByte(line_)) {
            encoded_.clear();
            AppendWindows1252(encoded_, line_, true);
            Write(encoded_);
            return;
        }
        Write(line_);
    }

    // The line inside HEAD that names the page's character set: only a UTF-8 page has one.
    void CharsetDeclaration() {
        if (charset_ == TextCharset::Utf8)
            Line({Utf8Declaration});
    }

protected:
    virtual void Write(std::string_view bytes) = 0;

private:
    TextCharset charset_ = TextCharset::Windows1252;
    std::string line_, encoded_;
};

// A page held in memory.
class StringPageOut : public PageOut {
public:
    std::string text;

protected:
    void Write(std::string_view bytes) override { text += bytes; }
};

} // namespace quillory
