#include "bookmarks/Bookmarks.h"

#include "bookmarks/HtmlScanner.h"
#include "format/Windows1252.h"
#include "model/Entry.h"
#include "model/Error.h"
#include "model/TextRules.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillory {

namespace {

// A bookmarks file's markup as its items: folders at their <H3> heading, bookmarks at their
// <A HREF>, separators at <HR>, each at the depth of the folders open around it.
class HtmlReader {
public:
    explicit HtmlReader(std::string_view text) : scanner_(text) {}

    ImportedBookmarks Run() {
        std::optional<HtmlTag> tag = scanner_.Next();
        while (tag) {
            std::optional<HtmlTag> next = Take(*tag);
            tag = next ? std::move(next) : scanner_.Next();
        }
        if (scanner_.incomplete)
            Problem("The file ends in the middle of its markup: it may have been cut short.");
        else if (!lists_.empty())
            Problem("The file ends before all its folders are closed: it may have been cut short.");
        if (!scanner_.sawHeader)
            Problem("The file does not start as a bookmarks file does "
                    "(<!DOCTYPE NETSCAPE-Bookmark-file-1>).");
        return std::move(read_);
    }

private:
    // Handles one tag; gives the tag that ended the text it read, to be handled next.
    std::optional<HtmlTag> Take(const HtmlTag& tag) {
        if (tag.name == "H3" && !tag.closing)
            return Folder(tag);
        if (tag.name == "A" && !tag.closing)
            return Bookmark(tag);
        if (tag.name == "DD" && !tag.closing)
            return Description();
        if (tag.name == "DL") {
            if (tag.closing)
                CloseList();
            else
                OpenList();
        } else if (tag.name == "HR" && !tag.closing) {
            Add(ImportedItem::Kind::Separator);
            // A list after it is no folder's: the folder would no longer stand right before
            // what it holds.
            pendingFolder_ = false;
            described_.reset();
        }
        return std::nullopt;
    }

    std::optional<HtmlTag> Folder(const HtmlTag& tag) {
        attributes_.Read(tag.attributes);
        ImportedItem& folder = Add(ImportedItem::Kind::Folder);
        folder.toolbar =
            SameName(attributes_.Value("PERSONAL_TOOLBAR_FOLDER").value_or(""), "true");
        Counted(folder);
        std::optional<HtmlTag> next = TextUntil(folder.title, "H3", true);
        folder.title = Decoded(folder.title);
        // The list that follows holds what the folder holds; a description here is its own.
        pendingFolder_ = true;
        described_ = read_.items.size() - 1;
        return next;
    }

    std::optional<HtmlTag> Bookmark(const HtmlTag& tag) {
        // An attribute's value comes with its references decoded: decoded again, an address
        // holding "&amp;amp;" would come back as "&".
        attributes_.Read(tag.attributes);
        std::optional<std::string> href = attributes_.Value("HREF");
        pendingFolder_ = false;
        if (!href) {
            described_.reset(); // an anchor that leads nowhere is no bookmark
            std::string title;
            return TextUntil(title, "A", true);
        }
        ImportedItem& bookmark = Add(ImportedItem::Kind::Bookmark);
        bookmark.address = std::move(*href);
        // Scuttle and its kin write the description as an attribute.
        if (const auto description = attributes_.Value("DESCRIPTION"))
            bookmark.description = DescriptionText(*description);
        Counted(bookmark);
        std::optional<HtmlTag> next = TextUntil(bookmark.title, "A", true);
        bookmark.title = Decoded(bookmark.title);
        described_ = read_.items.size() - 1;
        return next;
    }

    // A <DD>: its whole text up to the next entry, folder or list, markup left out, a link in
    // it no bookmark of its own.
    std::optional<HtmlTag> Description() {
        std::string text;
        std::optional<HtmlTag> next = TextUntil(text, "DD", false);
        std::string description = DescriptionText(Decoded(text));
        if (described_ && !description.empty())
            read_.items[*described_].description = std::move(description);
        described_.reset();
        return next;
    }

    void OpenList() {
        lists_.push_back(pendingFolder_);
        if (pendingFolder_)
            ++depth_;
        // A list without a heading continues the one around it; the outermost one is the
        // file's top level, whatever names it.
        pendingFolder_ = false;
        described_.reset();
    }

    void CloseList() {
        pendingFolder_ = false;
        described_.reset();
        if (lists_.empty()) {
            Problem("The file closes more folders than it opens.");
            return;
        }
        if (lists_.back())
            --depth_;
        lists_.pop_back();
    }

    // The text with its references decoded; the same string when it has none.
    static std::string Decoded(std::string& text) {
        if (text.find('&') == std::string::npos)
            return std::move(text);
        return DecodeEntities(text);
    }

    ImportedItem& Add(ImportedItem::Kind kind) {
        ImportedItem& item = read_.items.emplace_back();
        item.kind = kind;
        item.depth = depth_;
        return item;
    }

    // What a links file cannot hold, counted: tags, an icon, the dates.
    void Counted(ImportedItem& item) const {
        const std::string tags = attributes_.Value("TAGS").value_or("");
        for (std::size_t start = 0; start <= tags.size();) {
            const std::size_t comma = std::min(tags.find(',', start), tags.size());
            if (!TrimView(std::string_view(tags).substr(start, comma - start)).empty())
                ++item.tags;
            start = comma + 1;
        }
        item.icon = attributes_.Has("ICON") || attributes_.Has("ICON_URI");
        item.dated = attributes_.Has("ADD_DATE") || attributes_.Has("LAST_MODIFIED") ||
                     attributes_.Has("LAST_VISIT");
    }

    // A description as one text: the line breaks of the file, with the indentation around
    // them, become one blank; blanks within a line stay.
    static std::string DescriptionText(std::string_view written) {
        const std::string_view text = TrimView(written);
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t lineBreak = text.find_first_of("\r\n", i);
            if (lineBreak == std::string_view::npos) {
                out.append(text.substr(i));
                break;
            }
            // The blanks around the line break, the indentation after it among them, go with
            // it. Trimmed, the text starts and ends with no blank.
            std::size_t start = lineBreak, end = lineBreak;
            while (start > i && IsBlank(text[start - 1]))
                --start;
            while (end < text.size() && IsBlank(text[end]))
                ++end;
            out.append(text.substr(i, start - i));
            out += ' ';
            i = end;
        }
        return out;
    }

    // Reads the text of an element into text, markup inside it left out, up to its closing tag
    // `name` or up to a tag that starts what comes after it (an entry, a folder, a list, a
    // separator), which it gives back; `ends` says whether an anchor starts anew too, as it
    // does in a title (in a description, a link is part of the text).
    std::optional<HtmlTag> TextUntil(std::string& text, std::string_view name, bool ends) {
        for (;;) {
            std::optional<HtmlTag> tag = scanner_.Next(&text);
            if (!tag) {
                if (ends)
                    scanner_.incomplete = true;
                return std::nullopt;
            }
            if (tag->closing && tag->name == name)
                return std::nullopt;
            const bool starts =
                tag->name == "DL" ||
                (!tag->closing && (tag->name == "DT" || tag->name == "DD" || tag->name == "H3" ||
                                   tag->name == "HR" || (ends && tag->name == "A")));
            if (starts)
                return tag;
        }
    }

    void Problem(std::string text) {
        if (!read_.incomplete)
            read_.problem = std::move(text);
        read_.incomplete = true;
    }

    HtmlScanner scanner_;
    HtmlAttributes attributes_; // of the tag being taken
    ImportedBookmarks read_;
    std::vector<bool> lists_; // each open <DL>: whether it is a folder's
    int depth_ = 0;
    bool pendingFolder_ = false; // a heading came, its list may follow
    // The item a <DD> that follows describes.
    std::optional<std::size_t> described_;
};

} // namespace

ImportedBookmarks ReadHtmlBookmarks(std::string_view file) {
    const std::string text = HtmlFileInUtf8(file);
    return HtmlReader(text).Run();
}

} // namespace quillory
