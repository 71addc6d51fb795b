/*
 * Finds a page's title and description in one walk over its tags, keeping the first usable text of
 * each of four sources. The page is brought to UTF-8 before the scan, so all later steps work on
 * UTF-8. Which source wins is settled after the loop, since the tags may come in any order. The
 * header function gives the character set name that the reading takes.
 */
#include "bookmarks/PageTexts.h"

#include "bookmarks/HtmlScanner.h"
#include "model/TextRules.h"

#include <optional>

namespace quillory {

namespace {

// One line, its blanks (line breaks and tabs included) each run made one space, as a browser
// shows a title.
std::string PageText(std::string_view text) {
    const std::string line = TreeText(text);
    std::string out;
    out.reserve(line.size());
    // A blank is dropped when the output already ends in a space, so "A", two spaces and "B" give
    // "A B".
    for (const char c : line)
        if (!(IsBlank(c) && !out.empty() && out.back() == ' '))
            out += IsBlank(c) ? ' ' : c;
    return out;
}

} // namespace

PageTexts ReadPageTexts(std::string_view page, std::string_view charset) {
    const std::string text = HtmlPageInUtf8(page, charset);
    HtmlScanner scanner(text);
    std::optional<std::string> ogTitle, title, ogDescription, description;
    while (const auto tag = scanner.Next()) {
        if (tag->closing)
            continue;
        if (tag->name == "BODY")
            break;
        if (tag->name == "SCRIPT" || tag->name == "STYLE") {
            scanner.TextUntilClosing(tag->name); // their text is no markup
        } else if (tag->name == "TITLE") {
            // The text is read even when a title is already held, so that the scan goes on behind
            // it; the first TITLE wins.
            std::string written = scanner.TextUntilClosing("TITLE");
            if (!title)
                title = DecodeEntities(written);
        } else if (tag->name == "META") {
            // Open Graph tags are written with property=, though some pages use name=.
            const std::string key =
                UpperCase(Trim(HtmlAttribute(tag->attributes, "PROPERTY")
                                   .value_or(HtmlAttribute(tag->attributes, "NAME").value_or(""))));
            std::optional<std::string>* slot = key == "OG:TITLE"         ? &ogTitle
                                               : key == "OG:DESCRIPTION" ? &ogDescription
                                               : key == "DESCRIPTION"    ? &description
                                                                         : nullptr;
            // A slot takes the first content that is not blank, so an empty og:title leaves room
            // for a later one or for TITLE.
            if (slot && !*slot)
                if (auto content = HtmlAttribute(tag->attributes, "CONTENT");
                    content && !PageText(*content).empty())
                    *slot = std::move(content);
        }
    }
    PageTexts texts;
    texts.title = PageText(ogTitle.value_or(title.value_or("")));
    texts.description = PageText(ogDescription.value_or(description.value_or("")));
    return texts;
}

std::string CharsetOfContentType(std::string_view contentType) {
    const std::string upper = UpperCase(contentType);
    // The position found in the upper-cased copy is used in the original, so UpperCase must keep
    // the length.
    const std::size_t at = upper.find("CHARSET=");
    if (at == std::string::npos)
        return {};
    std::string_view value = contentType.substr(at + 8);
    value = value.substr(0, value.find(';'));
    std::string label = Trim(value);
    if (label.size() >= 2 && (label.front() == '"' || label.front() == '\''))
        label = label.substr(1, label.size() - 2);
    return Trim(label);
}

} // namespace quillory
