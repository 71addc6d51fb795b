/*
 * Turns the text of a drag or of the clipboard into lists of links, and such lists back into text,
 * with one reader and one writer for each of four formats. The three line-based readers cut their
 * text with ForEachLine; the HTML reader pulls tags from an HtmlScanner instead. The HTML and
 * plain-text readers take a link only when LooksLikeAddress agrees, while the other two formats
 * fix where an address stands, so there a non-blank one is taken as it comes. No state is kept
 * between calls.
 */
#include "bookmarks/DroppedLinks.h"

#include "bookmarks/HtmlScanner.h"
#include "model/TextRules.h"

namespace quillory {

namespace {

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// Calls line(text) for each line, without its line break (LF, or CR LF).
template <class Line> void ForEachLine(std::string_view text, Line&& line) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view one = text.substr(at, end - at);
        if (!one.empty() && one.back() == '\r')
            one.remove_suffix(1);
        line(one);
        // For a last line without a break this is one past the end of the text, which still ends
        // the loop. A break at the very end adds no empty line: "a\n" calls line once.
        at = end + 1;
    }
}

// A word as prose holds an address: without the brackets, quotes and punctuation around it.
std::string_view Unwrapped(std::string_view word) {
    while (!word.empty() &&
           std::string_view("<([{\"'").find(word.front()) != std::string_view::npos)
        word.remove_prefix(1);
    while (!word.empty() &&
           std::string_view(">)]}\"'.,;:!?").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    return word;
}

// Runs of blanks become one blank, as HTML shows them; the ends trimmed.
std::string Collapsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            // A blank is only noted here and written before the next other character, so blanks at
            // either end never reach out: "  a   b " gives "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

bool LooksLikeAddress(std::string_view word) {
    word = TrimView(word);
    const std::size_t colon = word.find(':');
    // Something must stand on both sides of the colon: ":x" and "https:" are no addresses.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= word.size())
        return false;
    // Browsers drop tabs and line breaks inside a scheme: "java<TAB>script:" is still one.
    std::string scheme;
    for (const char c : word.substr(0, colon))
        if (c != '\t' && c != '\n' && c != '\r')
            scheme += c;
    // A scheme starts with a letter, so a time such as "10:30" ends here.
    if (scheme.empty() ||
        !((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z')))
        return false;
    for (const char c : scheme)
        if (!IsSchemeChar(c))
            return false;
    const std::string_view rest = word.substr(colon + 1);
    if (rest.size() > 2 && rest.substr(0, 2) == "//")
        return true;
    for (const char* bare : {"MAILTO", "NEWS", "TEL", "JAVASCRIPT", "VBSCRIPT", "DATA"})
        if (SameName(scheme, bare))
            return true;
    return false;
}

std::vector<CapturedLink> LinksFromMozUrl(std::string_view text) {
    std::vector<CapturedLink> links;
    // True while the next line is an address, false while it is the title of the link added last.
    bool address = true;
    ForEachLine(text, [&](std::string_view line) {
        if (address)
            links.push_back({std::string(line), {}});
        else
            links.back().title = line;
        address = !address;
    });
    // Blank addresses go only after the loop. Skipped while reading, they would leave their title
    // line to the link before or, with none yet, to back() of an empty vector.
    std::erase_if(links, [](const CapturedLink& link) { return TrimView(link.address).empty(); });
    return links;
}

std::vector<CapturedLink> LinksFromUriList(std::string_view text) {
    std::vector<CapturedLink> links;
    ForEachLine(text, [&](std::string_view line) {
        const std::string_view address = TrimView(line);
        if (!address.empty() && address.front() != '#')
            links.push_back({std::string(address), {}});
    });
    return links;
}

std::vector<CapturedLink> LinksFromHtml(std::string_view html) {
    std::vector<CapturedLink> links;
    HtmlScanner scanner(html);
    while (const auto tag = scanner.Next()) {
        if (tag->closing)
            continue;
        // What scripts and style sheets hold is no text of the page.
        if (tag->name == "SCRIPT" || tag->name == "STYLE") {
            scanner.TextUntilClosing(tag->name);
            continue;
        }
        if (tag->name != "A")
            continue;
        // An anchor without HREF, such as a named target within the page, gives no link.
        const auto href = HtmlAttribute(tag->attributes, "HREF");
        if (!href)
            continue;
        const std::string address = Trim(*href);
        // Blanks are collapsed after decoding, so that one written as a character reference is
        // folded like the others.
        const std::string title = Collapsed(DecodeEntities(scanner.TextUntilClosing("A")));
        if (LooksLikeAddress(address))
            links.push_back({address, title});
    }
    return links;
}

std::vector<CapturedLink> LinksFromText(std::string_view text) {
    std::vector<CapturedLink> links;
    ForEachLine(text, [&](std::string_view raw) {
        const std::string_view line = TrimView(raw);
        if (line.empty())
            return;
        // TITLE <ADDRESS>
        if (line.back() == '>') {
            const std::size_t open = line.rfind('<');
            if (open != std::string_view::npos) {
                // The length leaves out everything up to the '<' and the final '>': in "T <x:y>",
                // 7 characters with open at 2, it is 3.
                const std::string_view address =
                    TrimView(line.substr(open + 1, line.size() - open - 2));
                if (LooksLikeAddress(address)) {
                    links.push_back(
                        {std::string(address), std::string(TrimView(line.substr(0, open)))});
                    return;
                }
            }
        }
        // ADDRESS, or ADDRESS TITLE
        std::size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank]))
            ++blank;
        const std::string_view first = line.substr(0, blank);
        if (LooksLikeAddress(first)) {
            links.push_back({std::string(first), std::string(TrimView(line.substr(blank)))});
            return;
        }
        // Prose: every address in it.
        for (std::size_t at = 0; at < line.size();) {
            while (at < line.size() && IsBlank(line[at]))
                ++at;
            std::size_t end = at;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            const std::string_view word = Unwrapped(line.substr(at, end - at));
            if (LooksLikeAddress(word))
                links.push_back({std::string(word), {}});
            at = end;
        }
    });
    return links;
}

std::string UriListOf(const std::vector<CapturedLink>& links) {
    std::string out;
    // Put on one line, since a line break within an address would be read back as a second link.
    for (const CapturedLink& link : links)
        out += OneLine(link.address) + "\r\n";
    return out;
}

std::string MozUrlOf(const std::vector<CapturedLink>& links) {
    std::string out;
    for (const CapturedLink& link : links) {
        if (!out.empty())
            out += '\n';
        // An empty title still takes its line, which keeps the alternation that LinksFromMozUrl
        // counts on.
        out += OneLine(link.address) + '\n' + OneLine(link.title);
    }
    return out;
}

std::string HtmlOf(const std::vector<CapturedLink>& links) {
    std::string out;
    for (const CapturedLink& link : links)
        out +=
            "<a href=\"" + HtmlEscape(link.address) + "\">" + HtmlEscape(link.title) + "</a><br>\n";
    return out;
}

std::string PlainTextOf(const std::vector<CapturedLink>& links) {
    // A lone link loses its title here, so that the text can be pasted where an address is
    // expected.
    if (links.size() == 1)
        return OneLine(links.front().address);
    std::string out;
    for (const CapturedLink& link : links)
        out += OneLine(link.title) + " <" + OneLine(link.address) + ">\n";
    return out;
}

} // namespace quillory
