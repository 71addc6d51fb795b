#include "bookmarks/MarkdownList.h"

#include "bookmarks/HtmlScanner.h"
#include "bookmarks/Utf8Text.h"
#include "format/Windows1252.h"
#include "model/TextRules.h"

#include <md4c.h>

#include <limits>
#include <vector>

namespace quillory {

namespace {

// The file as UTF-8: as it is when it is; taken as Windows-1252 when none of its bytes above
// 127 form a UTF-8 character; else with the stray bytes replaced.
std::string InUtf8(std::string_view file) {
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    if (IsValidUtf8(file))
        return std::string(file);
    const std::string replaced = ValidUtf8(file);
    // Every stray byte became three: a file whose high bytes were all stray holds no other.
    std::size_t high = 0;
    for (const char c : file)
        high += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    if (replaced.size() == file.size() + 2 * high)
        return Windows1252ToUtf8(file);
    return replaced;
}

// What a list item's own text holds, as its chunks come.
struct ListItem {
    enum class Part { BeforeLink, InLink, AfterLink };
    Part part = Part::BeforeLink;
    bool done = false;    // its first paragraph is over: later text is not its own
    bool hasText = false; // it held text, a link or not
    std::string address;  // of its first link
    bool inPage = false;  // the link leads within the page
    std::string title;
    std::string description;
    bool finalPeriod = false; // the description ends with a period that is not escaped
    int bookmark = -1;        // the item made of it
    int depth = 0;            // the item's depth
    int main = -1;            // the list item, among those open, whose minor links it gives
    int minorFolder = -1;     // for a main link: the folder of its minor links, once made
};

class MarkdownReader {
public:
    MarkdownReader(std::string_view text, ImportedBookmarks& read) : text_(text), read_(read) {}

    void Run() {
        if (text_.size() > std::numeric_limits<MD_SIZE>::max()) {
            read_.incomplete = true;
            read_.problem = "The file is too large to be read as a Markdown list.";
            return;
        }
        MD_PARSER parser{};
        parser.abi_version = 0;
        parser.flags = MD_FLAG_NOHTMLSPANS;
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<MarkdownReader*>(self)->EnterBlock(type, detail);
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
            return static_cast<MarkdownReader*>(self)->LeaveBlock(type);
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<MarkdownReader*>(self)->EnterSpan(type, detail);
        };
        parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
            return static_cast<MarkdownReader*>(self)->LeaveSpan(type);
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            return static_cast<MarkdownReader*>(self)->Text(type, std::string_view(text, size));
        };
        if (md_parse(text_.data(), static_cast<MD_SIZE>(text_.size()), &parser, this) != 0) {
            read_.incomplete = true;
            read_.problem = "The file could not be read to its end as a Markdown list: the "
                            "memory ran out. What came before was read.";
        }
        while (!items_.empty())
            CloseItem();
        DropTitle();
        DropEmptyFolders();
    }

private:
    struct Heading {
        unsigned level;
    };

    int EnterBlock(MD_BLOCKTYPE type, void* detail) {
        if (type != MD_BLOCK_P)
            EndItemText();
        if (type == MD_BLOCK_LI) {
            ListItem item;
            if (!items_.empty()) {
                const ListItem& parent = items_.back();
                item.main = parent.main >= 0
                                ? parent.main
                                : (parent.bookmark >= 0 ? static_cast<int>(items_.size()) - 1 : -1);
            }
            items_.push_back(std::move(item));
        } else if (type == MD_BLOCK_H && items_.empty()) {
            const unsigned level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
            while (!headings_.empty() && headings_.back().level >= level)
                headings_.pop_back();
            if (level == 1) {
                ++topHeadings_;
                if (firstHeading_ < 0)
                    titleHeading_ = static_cast<int>(read_.items.size());
            }
            if (firstHeading_ < 0)
                firstHeading_ = static_cast<int>(read_.items.size());
            ImportedItem folder;
            folder.kind = ImportedItem::Kind::Folder;
            folder.depth = static_cast<int>(headings_.size());
            read_.items.push_back(std::move(folder));
            headings_.push_back({level});
            heading_ = true;
            headingText_.clear();
        }
        return 0;
    }

    int LeaveBlock(MD_BLOCKTYPE type) {
        if (type == MD_BLOCK_P) {
            EndItemText();
        } else if (type == MD_BLOCK_LI) {
            CloseItem();
        } else if (type == MD_BLOCK_H && heading_) {
            read_.items.back().title = Trim(headingText_);
            heading_ = false;
        }
        return 0;
    }

    int EnterSpan(MD_SPANTYPE type, void* detail) {
        ListItem* item = Collecting();
        if (type == MD_SPAN_A && item && item->part == ListItem::Part::BeforeLink) {
            item->address = Trim(Attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
            item->inPage = item->address.starts_with('#');
            item->part = ListItem::Part::InLink;
            item->hasText = true;
        }
        return 0;
    }

    int LeaveSpan(MD_SPANTYPE type) {
        ListItem* item = Collecting();
        if (type == MD_SPAN_A && item && item->part == ListItem::Part::InLink)
            item->part = ListItem::Part::AfterLink;
        return 0;
    }

    int Text(MD_TEXTTYPE type, std::string_view text) {
        std::string* into = nullptr;
        ListItem* item = heading_ ? nullptr : Collecting();
        if (heading_)
            into = &headingText_;
        else if (item && item->part == ListItem::Part::InLink)
            into = &item->title;
        else if (item && item->part == ListItem::Part::AfterLink)
            into = &item->description;
        // Text before an item's link is not kept; it only tells that the item held some.
        if (item && type != MD_TEXT_HTML)
            item->hasText = item->hasText || !TrimView(text).empty();
        if (!into)
            return 0;
        switch (type) {
        case MD_TEXT_HTML:
            return 0;
        case MD_TEXT_NULLCHAR:
            *into += "\xEF\xBF\xBD";
            break;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            *into += ' ';
            break;
        case MD_TEXT_ENTITY:
            *into += DecodeEntities(text);
            break;
        default:
            *into += text;
        }
        if (item) {
            if (into == &item->description && type != MD_TEXT_BR && type != MD_TEXT_SOFTBR &&
                !TrimView(text).empty())
                item->finalPeriod = type == MD_TEXT_NORMAL && EndsWithPlainPeriod(text);
        }
        return 0;
    }

    // Whether a chunk of text ends with a period that was not written "\.": the chunks of
    // normal text lie in the file, where the backslashes before the period are counted.
    bool EndsWithPlainPeriod(std::string_view chunk) const {
        const std::string_view trimmed = TrimView(chunk);
        if (!trimmed.ends_with('.'))
            return false;
        const char* period = trimmed.data() + trimmed.size() - 1;
        if (period < text_.data() || period >= text_.data() + text_.size())
            return true;
        std::size_t at = static_cast<std::size_t>(period - text_.data());
        std::size_t backslashes = 0;
        while (at > 0 && text_[at - 1] == '\\') {
            ++backslashes;
            --at;
        }
        return backslashes % 2 == 0;
    }

    // An attribute's text: entities decoded, a NUL as U+FFFD.
    static std::string Attribute(const MD_ATTRIBUTE& attribute) {
        std::string out;
        for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
            const MD_OFFSET from = attribute.substr_offsets[i];
            const std::string_view part(attribute.text + from,
                                        attribute.substr_offsets[i + 1] - from);
            switch (attribute.substr_types[i]) {
            case MD_TEXT_ENTITY:
                out += DecodeEntities(part);
                break;
            case MD_TEXT_NULLCHAR:
                out += "\xEF\xBF\xBD";
                break;
            default:
                out += part;
            }
        }
        return out;
    }

    // The innermost open list item while its own text comes.
    ListItem* Collecting() {
        return !items_.empty() && !items_.back().done ? &items_.back() : nullptr;
    }

    // The innermost item's own text is over: it becomes a bookmark when it held a link.
    void EndItemText() {
        ListItem* item = Collecting();
        if (!item)
            return;
        item->done = true;
        if (item->part == ListItem::Part::BeforeLink || item->inPage) {
            if (item->hasText && !item->inPage)
                ++read_.leftOut;
            return;
        }
        ImportedItem bookmark;
        bookmark.kind = ImportedItem::Kind::Bookmark;
        bookmark.title = Trim(item->title);
        bookmark.address = std::move(item->address);
        bookmark.description = Description(*item);
        if (item->main < 0) {
            bookmark.depth = static_cast<int>(headings_.size());
        } else {
            ListItem& main = items_[static_cast<std::size_t>(item->main)];
            if (main.minorFolder < 0) {
                ImportedItem folder;
                folder.kind = ImportedItem::Kind::Folder;
                folder.depth = main.depth;
                folder.title = read_.items[static_cast<std::size_t>(main.bookmark)].title;
                read_.items.push_back(std::move(folder));
                main.minorFolder = static_cast<int>(read_.items.size()) - 1;
            }
            bookmark.depth = main.depth + 1;
        }
        item->depth = bookmark.depth;
        read_.items.push_back(std::move(bookmark));
        item->bookmark = static_cast<int>(read_.items.size()) - 1;
    }

    void CloseItem() {
        EndItemText();
        items_.pop_back();
    }

    // The text after the link without its separator and the final period lists write.
    static std::string Description(const ListItem& item) {
        std::string_view text = TrimView(item.description);
        for (const std::string_view separator : {"- ", "\xE2\x80\x93 ", "\xE2\x80\x94 ", ":"}) {
            if (text.starts_with(separator) || (text == TrimView(separator) && separator != ":")) {
                text = TrimView(text.substr(std::min(text.size(), separator.size())));
                break;
            }
        }
        if (item.finalPeriod && text.ends_with('.'))
            text = TrimView(text.substr(0, text.size() - 1));
        return std::string(text);
    }

    // The one level-1 heading that stands first is the file's title: what follows it lies in
    // it, one level higher.
    void DropTitle() {
        if (topHeadings_ != 1 || titleHeading_ < 0 || titleHeading_ != firstHeading_)
            return;
        auto& items = read_.items;
        const auto title = items.begin() + titleHeading_;
        items.erase(title);
        for (auto item = items.begin() + titleHeading_; item != items.end(); ++item)
            item->depth = std::max(0, item->depth - 1);
    }

    // Headings under which no bookmark came, a table of contents or a licence, say, give no
    // folders. From the end back, a folder is kept when the next item kept lies in it.
    void DropEmptyFolders() {
        auto& items = read_.items;
        std::size_t kept = items.size();
        for (std::size_t at = items.size(); at-- > 0;) {
            const bool holds = kept < items.size() && items[kept].depth > items[at].depth;
            if (items[at].kind == ImportedItem::Kind::Folder && !holds)
                continue;
            --kept;
            if (kept != at)
                items[kept] = std::move(items[at]);
        }
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(kept));
    }

    std::string_view text_;
    ImportedBookmarks& read_;
    std::vector<ListItem> items_;
    std::vector<Heading> headings_;
    bool heading_ = false;
    std::string headingText_;
    int topHeadings_ = 0;
    int firstHeading_ = -1;
    int titleHeading_ = -1;
};

} // namespace

ImportedBookmarks ReadMarkdownList(std::string_view file) {
    ImportedBookmarks read;
    const std::string text = InUtf8(file);
    MarkdownReader(text, read).Run();
    return read;
}

} // namespace quillory
