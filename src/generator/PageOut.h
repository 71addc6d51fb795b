#pragma once

#include "format/Windows1252.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillory {

// The HEAD's declaration of a UTF-8 page.
inline constexpr std::string_view Utf8Declaration =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";

// Where a page goes, line by line. Each line is built in full in the page's buffer, its texts
// escaped on the way in, and ends with CR LF in the page's character set: every text of every
// page passes here. Texts arrive as UTF-8; a Windows-1252 page (the default) gets their
// Windows-1252 bytes and declares nothing. The buffer goes to Write in large pieces; Flush hands
// over the rest, and every page writer ends with it.
class PageOut {
public:
    // A piece of a line: bytes that go in as they stand, or a text that is escaped on its way in.
    struct Part {
        enum class Escape { None, Html, Attribute };
        Part(std::string_view bytes) : text(bytes) {}
        Part(const char* bytes) : text(bytes) {}
        Part(const std::string& bytes) : text(bytes) {}
        Part(std::string_view text, Escape escape) : text(text), escape(escape) {}

        std::string_view text;
        Escape escape = Escape::None;
    };
    // Text inside HTML (HtmlEscape) and an attribute value's text (AttributeValue).
    static Part Html(std::string_view text) { return {text, Part::Escape::Html}; }
    static Part Attribute(std::string_view text) { return {text, Part::Escape::Attribute}; }

    PageOut() = default;
    virtual ~PageOut() = default;

    void SetCharset(TextCharset charset) { charset_ = charset; }
    TextCharset Charset() const { return charset_; }

    void Line(std::initializer_list<Part> parts);

    // The line inside HEAD that names the page's character set: only a UTF-8 page has one.
    void CharsetDeclaration() {
        if (charset_ == TextCharset::Utf8)
            Line({Utf8Declaration});
    }

    void Flush();

protected:
    virtual void Write(std::string_view bytes) = 0;

private:
    // Pieces this large go past a file's own buffer straight to the system, in few calls: each
    // call costs as much as copying tens of kilobytes. A line seldom takes the buffer past its
    // first size.
    static constexpr std::size_t FlushSize = std::size_t(1) << 18;
    // The buffer starts this small, so that a small page costs little, and grows to capacity_.
    static constexpr std::size_t FirstSize = std::size_t(1) << 12;

    TextCharset charset_ = TextCharset::Windows1252;
    // The lines not yet written: the first used_ bytes of page_. Where a piece ends depends on
    // capacity_ alone, not on how far page_ has grown: the lines go before one that would take
    // the buffer past it, and a line longer than that raises it.
    std::string page_;
    std::size_t used_ = 0;
    std::size_t capacity_ = FlushSize + FlushSize / 8;
    std::string encoded_;
};

// A page held in memory.
class StringPageOut : public PageOut {
public:
    std::string text;

protected:
    void Write(std::string_view bytes) override { text += bytes; }
};

} // namespace quillory
