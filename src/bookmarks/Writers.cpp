#include "bookmarks/Writers.h"

#include "bookmarks/Utf8Text.h"
#include "bookmarks/VCard.h"
#include "model/Entry.h"
#include "model/TextRules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quillory {

namespace {

constexpr std::string_view AddressBookFolder = "Address Book";
constexpr std::string_view FolderSeparator = " / ";
constexpr std::string_view Mailto = "mailto:";

// The names browsers give their bookmarks toolbar folder: Firefox, Chrome, Edge.
constexpr std::array<std::string_view, 3> ToolbarNames = {"Bookmarks Toolbar", "Bookmarks bar",
                                                          "Favorites bar"};

bool IsToolbarName(std::string_view name) {
    return std::any_of(ToolbarNames.begin(), ToolbarNames.end(),
                       [&](std::string_view toolbar) { return SameName(name, toolbar); });
}

// A category's folder path: its name cut at " / ", each part trimmed, empty parts left out; a
// name of nothing but separators is one folder of that name.
std::vector<std::string_view> FolderPath(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = name.find(FolderSeparator, from);
        const std::string_view part =
            TrimView(name.substr(from, at == std::string_view::npos ? at : at - from));
        if (!part.empty())
            parts.push_back(part);
        if (at == std::string_view::npos)
            break;
        from = at + FolderSeparator.size();
    }
    if (parts.empty())
        parts.push_back(name);
    return parts;
}

// The description a bookmark is written with: trimmed, and empty for the placeholder "No Desc".
std::string_view DescriptionOf(const LinkNode* description) {
    if (!description)
        return {};
    const std::string_view trimmed = TrimView(description->Text());
    return UpperCase(trimmed) == UpperCase(NoDescText) ? std::string_view() : trimmed;
}

// What a format does with each thing the walk meets. Depths count from 0 for a top-level folder;
// a folder's contents stand one deeper.
class BookmarksSink {
public:
    virtual ~BookmarksSink() = default;
    virtual void FolderStart(int depth, std::string_view name, bool toolbar) = 0;
    virtual void FolderEnd(int depth) = 0;
    // The description is empty when there is none.
    virtual void Bookmark(int depth, std::string_view title, std::string_view address,
                          std::string_view description) = 0;
    // The minor links of the main link just written, at depth + 1: a folder named after it
    // unless the format nests them otherwise.
    virtual void MinorLinksStart(int depth, std::string_view mainTitle) {
        FolderStart(depth, mainTitle, false);
    }
    virtual void MinorLinksEnd(int depth) { FolderEnd(depth); }
};

void BookmarkOf(BookmarksSink& sink, int depth, Link link) {
    sink.Bookmark(depth, link.Node()->Text(), link.AddressText(),
                  DescriptionOf(link.Description()));
}

// The one walk of every writer. No recursion: a category's folders are a list of names, and the
// folders left open are the start of the last category's path.
void WalkTree(const LinkTree& tree, BookmarksSink& sink) {
    std::vector<std::string_view> open;
    const auto closeTo = [&](std::size_t depth) {
        while (open.size() > depth) {
            open.pop_back();
            sink.FolderEnd(static_cast<int>(open.size()));
        }
    };
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        const LinkNode* top = tree.TopLevel(row);
        if (top->Kind() == NodeKind::AddressBook) {
            if (top->ChildCount() == 0)
                continue;
            closeTo(0);
            sink.FolderStart(0, AddressBookFolder, false);
            for (int p = 0; p < top->ChildCount(); ++p) {
                const Person person(top->Child(p));
                sink.Bookmark(1, person.Node()->Text(),
                              std::string(Mailto) + std::string(person.EmailText()),
                              DescriptionOf(person.Description()));
            }
            sink.FolderEnd(0);
            continue;
        }
        if (tree.AbsoluteIndex(top) == 0)
            continue; // the About node is the program's own
        const std::vector<std::string_view> path = FolderPath(top->Text());
        std::size_t shared = 0;
        while (shared < open.size() && shared < path.size() && open[shared] == path[shared])
            ++shared;
        closeTo(shared);
        for (std::size_t level = shared; level < path.size(); ++level) {
            sink.FolderStart(static_cast<int>(level), path[level],
                             level == 0 && IsToolbarName(path[level]));
            open.push_back(path[level]);
        }
        const int depth = static_cast<int>(open.size());
        for (int m = 0; m < top->ChildCount(); ++m) {
            const Link main = Link::Main(top->Child(m));
            BookmarkOf(sink, depth, main);
            if (!main.HasMinorLinks())
                continue;
            sink.MinorLinksStart(depth, main.Node()->Text());
            for (const Link minor : main.MinorLinks())
                BookmarkOf(sink, depth + 1, minor);
            sink.MinorLinksEnd(depth);
        }
    }
    closeTo(0);
}

// The browsers' HTML bookmarks file.
class HtmlSink : public BookmarksSink {
public:
    explicit HtmlSink(std::string& out) : out_(out) {}

    void FolderStart(int depth, std::string_view name, bool toolbar) override {
        Line(depth + 1, std::string("<DT><H3") +
                            (toolbar ? " PERSONAL_TOOLBAR_FOLDER=\"true\"" : "") + ">" +
                            HtmlEscape(name) + "</H3>");
        Line(depth + 1, "<DL><p>");
    }
    void FolderEnd(int depth) override { Line(depth + 1, "</DL><p>"); }
    void Bookmark(int depth, std::string_view title, std::string_view address,
                  std::string_view description) override {
        Line(depth + 1,
             "<DT><A HREF=\"" + HtmlEscape(address) + "\">" + HtmlEscape(title) + "</A>");
        if (!description.empty())
            Line(depth + 1, "<DD>" + HtmlEscape(description));
    }

private:
    void Line(int indent, std::string_view text) {
        out_.append(static_cast<std::size_t>(indent) * 4, ' ');
        out_ += text;
        out_ += '\n';
    }
    std::string& out_;
};

// Text for XML: well-formed UTF-8 whatever the tree holds, the characters XML 1.0 does not allow
// (control characters, U+FFFE and U+FFFF) as blanks, and the markup characters escaped.
std::string XmlText(std::string_view text) {
    const std::string utf8 = ValidUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (IsControlByte(c)) {
                out += ' ';
            } else if (c == '\xEF' && at + 2 < utf8.size() && utf8[at + 1] == '\xBF' &&
                       (utf8[at + 2] == '\xBE' || utf8[at + 2] == '\xBF')) {
                out += ' ';
                at += 2;
            } else {
                out += c;
            }
        }
    }
    return out;
}

class XbelSink : public BookmarksSink {
public:
    explicit XbelSink(std::string& out) : out_(out) {}

    void FolderStart(int depth, std::string_view name, bool toolbar) override {
        Line(depth + 1, toolbar ? "<folder toolbar=\"yes\">" : "<folder>");
        Line(depth + 2, "<title>" + XmlText(name) + "</title>");
    }
    void FolderEnd(int depth) override { Line(depth + 1, "</folder>"); }
    void Bookmark(int depth, std::string_view title, std::string_view address,
                  std::string_view description) override {
        Line(depth + 1, "<bookmark href=\"" + XmlText(address) + "\">");
        Line(depth + 2, "<title>" + XmlText(title) + "</title>");
        if (!description.empty())
            Line(depth + 2, "<desc>" + XmlText(description) + "</desc>");
        Line(depth + 1, "</bookmark>");
    }

private:
    void Line(int indent, std::string_view text) {
        out_.append(static_cast<std::size_t>(indent) * 2, ' ');
        out_ += text;
        out_ += '\n';
    }
    std::string& out_;
};

// Whether text at `at` could be read as a character reference ("&amp;", "&#38;").
bool StartsReference(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size())
        return false;
    const char next = text[at + 1];
    return next == '#' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
}

// Inline Markdown text that reads back as the same characters: every character that could start
// emphasis, code, a link, raw HTML or a strike-through is escaped with a backslash, and an '&'
// that could start a reference; control characters become blanks. Parentheses and '!' need no
// escape: with every bracket escaped no link or image can form around them.
std::string MarkdownText(std::string_view text) {
    constexpr std::string_view Specials = "\\`*_[]<>~";
    const std::string utf8 = ValidUtf8(text);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        if (Specials.find(c) != std::string_view::npos || (c == '&' && StartsReference(utf8, at)))
            out += '\\';
        out += IsControlByte(c) ? ' ' : c;
    }
    return out;
}

// A link's destination: as it is where it can be, in angle brackets when it is empty or holds
// a blank, the characters that would end or change it escaped.
std::string MarkdownDestination(std::string_view address) {
    // Code spans, autolinks and raw HTML bind before links do: their characters are escaped
    // here too, or a backtick here and one after the link would make a code span of both.
    constexpr std::string_view Specials = "\\<>()`[]";
    const std::string utf8 = ValidUtf8(address);
    const bool bracketed = utf8.empty() || std::any_of(utf8.begin(), utf8.end(), IsBlank);
    std::string out = bracketed ? "<" : "";
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        if (Specials.find(c) != std::string_view::npos || (c == '&' && StartsReference(utf8, at)))
            out += '\\';
        out += IsControlByte(c) ? ' ' : c;
    }
    if (bracketed)
        out += '>';
    return out;
}

// Whether a description ends as a sentence does, with ".", "!", "?" or "…".
bool EndsWithPunctuation(std::string_view text) {
    return text.ends_with('.') || text.ends_with('!') || text.ends_with('?') ||
           text.ends_with("\xE2\x80\xA6");
}

// A description after its " - ": ending with a period, which the reader takes away. One that
// ends with a period of its own has it escaped, which the reader keeps.
std::string MarkdownDescription(std::string_view description) {
    std::string out = MarkdownText(description);
    if (out.ends_with('.'))
        out.insert(out.size() - 1, 1, '\\');
    else if (!EndsWithPunctuation(out))
        out += '.';
    return out;
}

class MarkdownSink : public BookmarksSink {
public:
    // Headings go down to level 6: the title is level 1, so five levels of folders.
    static constexpr std::size_t HeadedLevels = 5;

    explicit MarkdownSink(std::string& out) : out_(out) { out_ += "# Bookmarks\n"; }

    void FolderStart(int, std::string_view name, bool) override {
        folders_.push_back({name, false});
    }
    void FolderEnd(int) override { folders_.pop_back(); }
    void MinorLinksStart(int, std::string_view) override { indent_ = 2; }
    void MinorLinksEnd(int) override { indent_ = 0; }

    void Bookmark(int, std::string_view title, std::string_view address,
                  std::string_view description) override {
        Headings();
        if (!inList_)
            out_ += '\n';
        inList_ = true;
        out_.append(indent_, ' ');
        out_ += "- [" + MarkdownText(title) + "](" + MarkdownDestination(address) + ")";
        if (!description.empty())
            out_ += " - " + MarkdownDescription(description);
        out_ += '\n';
    }

private:
    struct Folder {
        std::string_view name;
        bool headed; // its heading stands above the items written last
    };

    // A heading is written when the first bookmark in its folder comes, with the headings of
    // the folders it lies in that are not written yet. Items of a folder that come after one of
    // its subfolders are headed by its name again: a heading holds all that follows it.
    void Headings() {
        const std::size_t size = folders_.size();
        if (size == 0)
            return;
        // Past the fifth level one heading names the rest of the path.
        const std::size_t direct = size > HeadedLevels ? HeadedLevels - 1 : size;
        if (headedDepth_ > size)
            for (std::size_t level = std::min(direct, size - 1); level < size; ++level)
                folders_[level].headed = false;
        for (std::size_t level = 0; level < direct; ++level) {
            if (!folders_[level].headed)
                Heading(level, folders_[level].name);
            folders_[level].headed = true;
        }
        if (size > direct &&
            !std::all_of(folders_.begin() + static_cast<std::ptrdiff_t>(direct), folders_.end(),
                         [](const Folder& f) { return f.headed; })) {
            std::string rest;
            for (std::size_t level = direct; level < size; ++level) {
                if (!rest.empty())
                    rest += FolderSeparator;
                rest += folders_[level].name;
                folders_[level].headed = true;
            }
            Heading(direct, rest);
        }
        headedDepth_ = size;
    }

    void Heading(std::size_t level, std::string_view name) {
        out_ += '\n';
        out_.append(level + 2, '#');
        out_ += ' ';
        out_ += MarkdownHeadingText(name);
        out_ += '\n';
        inList_ = false;
    }

    // A heading's text is inline text too; a closing run of '#' would be taken for the
    // heading's end, so the last character is escaped when it is one.
    static std::string MarkdownHeadingText(std::string_view name) {
        std::string text = MarkdownText(name);
        if (text.ends_with('#'))
            text.insert(text.size() - 1, 1, '\\');
        return text;
    }

    std::string& out_;
    std::vector<Folder> folders_;
    std::size_t headedDepth_ = 0;
    std::size_t indent_ = 0;
    bool inList_ = false;
};

} // namespace

BookmarksFormat BookmarksFormatOfPath(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return BookmarksFormat::Html;
    const std::string extension = UpperCase(name.substr(dot + 1));
    if (extension == "XBEL")
        return BookmarksFormat::Xbel;
    if (extension == "MD" || extension == "MARKDOWN")
        return BookmarksFormat::Markdown;
    if (extension == "VCF" || extension == "VCARD")
        return BookmarksFormat::VCard;
    return BookmarksFormat::Html;
}

std::optional<BookmarksFormat> BookmarksFormatNamed(std::string_view name) {
    const std::string upper = UpperCase(name);
    if (upper == "HTML")
        return BookmarksFormat::Html;
    if (upper == "XBEL")
        return BookmarksFormat::Xbel;
    if (upper == "MARKDOWN")
        return BookmarksFormat::Markdown;
    if (upper == "VCARD")
        return BookmarksFormat::VCard;
    return std::nullopt;
}

std::string WriteBookmarks(const LinkTree& tree) {
    std::string out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<!-- Written by Quillory. -->\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";
    HtmlSink sink(out);
    WalkTree(tree, sink);
    out += "</DL><p>\n";
    return out;
}

std::string WriteXbel(const LinkTree& tree) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange "
                      "Language 1.0//EN//XML\" \"http://pyxml.sourceforge.net/topics/dtds/"
                      "xbel.dtd\">\n"
                      "<!-- Written by Quillory. -->\n"
                      "<xbel version=\"1.0\">\n";
    XbelSink sink(out);
    WalkTree(tree, sink);
    out += "</xbel>\n";
    return out;
}

std::string WriteMarkdownList(const LinkTree& tree) {
    std::string out;
    MarkdownSink sink(out);
    WalkTree(tree, sink);
    return out;
}

std::string WriteBookmarksAs(const LinkTree& tree, BookmarksFormat format) {
    switch (format) {
    case BookmarksFormat::Xbel:
        return WriteXbel(tree);
    case BookmarksFormat::Markdown:
        return WriteMarkdownList(tree);
    case BookmarksFormat::VCard:
        return WriteVCards(tree);
    case BookmarksFormat::Html:
        break;
    }
    return WriteBookmarks(tree);
}

} // namespace quillory
