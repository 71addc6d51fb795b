#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// Reading the markup of browsers' bookmarks files: tags, attributes, character references and
// the character set a file declares. Tolerant of whatever a file holds; never recursive.

// Replaces character references by the characters they stand for, in UTF-8, as HTML reads them:
// every named reference of HTML5 written with its semicolon, numeric ones with or without it. An
// unknown name, or one without its semicolon, stays as it is written.
std::string DecodeEntities(std::string_view text);
// The same, added to the end of out.
void AppendDecoded(std::string& out, std::string_view text);

// A tag of the file: its upper-cased name, whether it closes, and its attribute text.
struct HtmlTag {
    std::string name;
    bool closing = false;
    std::string_view attributes;
};

// Walks the markup of a bookmarks file, tolerating whatever it finds.
class HtmlScanner {
public:
    explicit HtmlScanner(std::string_view text) : text_(text) {}

    bool incomplete = false; // the file ended inside a comment, a tag or an element's text
    bool sawHeader = false;  // the file declares itself a bookmarks file

    // The next tag; the text before it is added to `before`. Nothing at the end.
    std::optional<HtmlTag> Next(std::string* before = nullptr);
    // The text up to the closing tag `name`, with any markup inside it left out.
    std::string TextUntilClosing(std::string_view name);
    // The text up to the next tag, which is left to be read.
    std::string_view TextUntilTag();

private:
    std::optional<HtmlTag> Stop();

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The value of attribute `name` in a tag's attribute text, entities decoded; nothing when absent.
std::optional<std::string> HtmlAttribute(std::string_view attributes, std::string_view name);

// The attributes of one tag after another, each tag's read once for the values asked of it.
class HtmlAttributes {
public:
    // Takes the attribute text of the next tag, which must outlive the questions.
    void Read(std::string_view attributes);
    // The value of the first attribute of that name (letter case aside), as HtmlAttribute gives
    // it; nothing when absent.
    std::optional<std::string> Value(std::string_view name) const;
    // Whether the tag has such an attribute.
    bool Has(std::string_view name) const { return Written(name).has_value(); }

private:
    std::optional<std::string_view> Written(std::string_view name) const;
    std::vector<std::pair<std::string_view, std::string_view>> list_; // names and values as written
};

// The file in UTF-8, from its byte order mark or else the character set a META tag of its head
// declares (Windows-1252 and its parts, Mac OS Roman under any of its labels, or any other set
// ICU knows); a file that declares none, or one ICU does not know, is taken as UTF-8. Bytes that
// are not valid in that set become U+FFFD: the text given back is valid UTF-8 throughout.
std::string HtmlFileInUtf8(std::string_view file);

// A web page in UTF-8: in the character set its server names (`charset`, from the answer's
// Content-Type) when it names one, else as HtmlFileInUtf8 reads a file, except that a page that
// declares nothing and is not valid UTF-8 is read as Windows-1252, as browsers read it.
std::string HtmlPageInUtf8(std::string_view page, std::string_view charset);

} // namespace quillory
