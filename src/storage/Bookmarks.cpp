/*
 * Reads bookmarks files in the Netscape HTML format into a LinkTree, and writes a tree out in the
 * same format. On the way in, the bytes are turned into UTF-8 by the character set they declare,
 * Scanner cuts them into tags and text, and Importer places each link by its stack of open lists
 * and the bookmark it read last. On the way out, Exporter writes nested lists in a shape Importer
 * recognises, so the two must change together. ImportBookmarks reads a file twice: into a scratch
 * tree to see whether it holds bookmarks, then into the tree being saved.
 */
#include "storage/Bookmarks.h"

#include "model/Error.h"
#include "model/Prompts.h"
#include "model/TextRules.h"
#include "storage/FileCommands.h"
#include "storage/Files.h"
#include "storage/Windows1252.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillory {

namespace {

// WriteBookmarks writes this heading and OpenFolder compares with it exactly, so after a change
// files exported earlier would come back with their persons in a plain category.
constexpr std::string_view AddressBookFolder = "Address Book";
constexpr std::string_view LooseCategory = "Other Bookmarks";
constexpr std::string_view FolderSeparator = " / ";
// A category named by its folder path keeps the length a typed category name may have: the last
// folder names that fit. Deeply nested folders then cost the same for each level.
constexpr std::size_t MaxCategoryName = 240;

// Joins the folder names and drops leading ones until the rest fits. With a parent of two 100-byte
// names (203 bytes with the separator) and a 50-byte folder, the path has 256 bytes; dropping the
// first name and its separator leaves 153.
std::string CategoryPath(std::string_view parent, std::string_view folder) {
    std::string path(parent);
    if (!path.empty())
        path += FolderSeparator;
    path += folder;
    if (path.size() <= MaxCategoryName)
        return path;
    for (std::size_t at = path.find(FolderSeparator); at != std::string::npos;
         at = path.find(FolderSeparator, at + 1)) {
        const std::size_t rest = at + FolderSeparator.size();
        if (path.size() - rest <= MaxCategoryName)
            return Trim(std::string_view(path).substr(rest));
    }
    // Reached when even the last folder name is over the limit by itself; it is then cut.
    return Trim(CutBeforeCharacter(
        std::string_view(path).substr(path.size() - std::min(path.size(), folder.size())),
        MaxCategoryName));
}
constexpr std::string_view Mailto = "mailto:";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Replaces character references by the characters they stand for, in UTF-8. An unknown or
// unfinished reference stays as it is written.
std::string DecodeEntities(std::string_view text) {
    static const std::unordered_map<std::string_view, char32_t> Named = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // The semicolon may stand at most 10 places after the '&', enough for "&#x10FFFF;" (9
        // places). An '&' in running text is thus not paired with a distant semicolon.
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        std::optional<char32_t> c;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t value = 0;
            // At least one digit must follow "#" or "#x"; "&#x;" stays as written.
            bool digits = name.size() > (hex ? 2u : 1u);
            for (char d : name.substr(hex ? 2 : 1)) {
                const int digit = hex ? HexDigitValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
                // Testing value before it is multiplied keeps it from overflowing, however many
                // digits follow: the largest value let through, 0x10FFFF, times 16 still fits 32
                // bits.
                if (digit < 0 || value > 0x10FFFF) {
                    digits = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            // Zero, the surrogates and values past the end of Unicode are no characters to write
            // in UTF-8, so such references stay as text. "&#x41;" gives 4 * 16 + 1 = 65, an 'A'.
            if (digits && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                c = value;
        } else if (const auto found = Named.find(name); found != Named.end()) {
            c = found->second;
        }
        // Only the '&' is copied and reading goes on right behind it, so a reference further along
        // is still found: "&x&lt;" becomes "&x<".
        if (!c) {
            out += text[i];
            continue;
        }
        AppendUtf8(out, *c);
        // Skipping to the semicolon keeps the decoded character from being read again: "&amp;lt;"
        // becomes "&lt;" in this pass, not "<".
        i = semicolon;
    }
    return out;
}

// A tag of the file: its upper-cased name, whether it closes, and its attribute text.
struct Tag {
    std::string name;
    bool closing = false;
    // A view into the scanner's text, valid only as long as that text is.
    std::string_view attributes;
};

// Walks the markup of a bookmarks file, tolerating whatever it finds.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Set when the text ends inside a comment, declaration or tag, or before a closing tag that
    // was waited for. It is never cleared, so Run can read it after the last tag.
    bool incomplete = false;
    bool sawHeader = false;

    // The next tag; the text before it is added to `before`. Nothing at the end.
    std::optional<Tag> Next(std::string* before = nullptr) {
        for (;;) {
            const std::size_t open = text_.find('<', pos_);
            const std::size_t textEnd = open == std::string_view::npos ? text_.size() : open;
            if (before)
                before->append(text_.substr(pos_, textEnd - pos_));
            if (open == std::string_view::npos) {
                pos_ = text_.size();
                return std::nullopt;
            }
            // Comments are tested before other "<!" markup because they may contain '>' and end
            // only at "-->". The text on both sides of one runs together in `before`.
            if (text_.substr(open, 4) == "<!--") {
                const std::size_t end = text_.find("-->", open + 4);
                if (end == std::string_view::npos)
                    return Stop();
                pos_ = end + 3;
                continue;
            }
            if (text_.substr(open, 2) == "<!" || text_.substr(open, 2) == "<?") {
                const std::size_t end = text_.find('>', open);
                if (end == std::string_view::npos)
                    return Stop();
                if (StartsWithNoCase(text_.substr(open), "<!DOCTYPE NETSCAPE-Bookmark-file-1"))
                    sawHeader = true;
                pos_ = end + 1;
                continue;
            }
            std::size_t at = open + 1;
            Tag tag;
            if (at < text_.size() && text_[at] == '/') {
                tag.closing = true;
                ++at;
            }
            const std::size_t nameStart = at;
            while (at < text_.size() && IsNameChar(text_[at]))
                ++at;
            if (at == nameStart) {
                // A '<' that opens no tag is text.
                if (before)
                    *before += '<';
                // Only the '<' is passed, so what follows is read as ordinary text: "3 < 4" comes
                // out whole.
                pos_ = open + 1;
                continue;
            }
            tag.name = UpperCase(text_.substr(nameStart, at - nameStart));
            // The tag ends at the first '>' outside quotes.
            char quote = 0;
            // In <A TITLE="a>b"> the first '>' stands inside quotes, so the tag ends at the
            // second. A quote ends only at its own kind, so an apostrophe between double quotes is
            // harmless.
            std::size_t end = at;
            for (; end < text_.size(); ++end) {
                const char c = text_[end];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= text_.size())
                return Stop();
            tag.attributes = text_.substr(at, end - at);
            pos_ = end + 1;
            return tag;
        }
    }

    // The text up to the closing tag `name`, with any markup inside it left out.
    std::string TextUntilClosing(std::string_view name) {
        std::string text;
        for (;;) {
            const auto tag = Next(&text);
            if (!tag) {
                incomplete = true;
                return text;
            }
            if (tag->closing && tag->name == name)
                return text;
        }
    }

    // The text up to the next tag, which is left to be read.
    std::string_view TextUntilTag() {
        const std::size_t open = text_.find('<', pos_);
        const std::size_t end = open == std::string_view::npos ? text_.size() : open;
        const std::string_view text = text_.substr(pos_, end - pos_);
        // Stopping on the '<' lets Next return the tag behind a description, such as the </DL>
        // that Run needs to close a folder.
        pos_ = end;
        return text;
    }

private:
    std::optional<Tag> Stop() {
        incomplete = true;
        // At the end of the text later calls of Next also find nothing, so a caller's loop ends.
        pos_ = text_.size();
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The value of attribute `name` in a tag's attribute text, entities decoded; nothing when absent.
std::optional<std::string> Attribute(std::string_view attributes, std::string_view name) {
    std::size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && !IsNameChar(attributes[i]) && attributes[i] != '-' &&
               attributes[i] != '_')
            ++i;
        const std::size_t start = i;
        while (i < attributes.size() &&
               (IsNameChar(attributes[i]) || attributes[i] == '-' || attributes[i] == '_'))
            ++i;
        const std::string_view key = attributes.substr(start, i - start);
        while (i < attributes.size() && IsSpace(attributes[i]))
            ++i;
        std::string_view value;
        if (i < attributes.size() && attributes[i] == '=') {
            ++i;
            while (i < attributes.size() && IsSpace(attributes[i]))
                ++i;
            if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                const std::size_t end = attributes.find(quote, i);
                const std::size_t stop = end == std::string_view::npos ? attributes.size() : end;
                value = attributes.substr(i, stop - i);
                // When the closing quote is missing this lands one past the end; the loops compare
                // with < and so stop there.
                i = stop + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < attributes.size() && !IsSpace(attributes[i]))
                    ++i;
                value = attributes.substr(valueStart, i - valueStart);
            }
        }
        if (!key.empty() && SameName(key, name))
            return DecodeEntities(value);
    }
    return std::nullopt;
}

// The character sets a bookmarks file declares, as browsers read their names.
enum class Charset { Utf8, Windows1252, MacRoman };

// Names are compared trimmed and in upper case. A name found in neither list, "utf-8" included,
// means UTF-8.
Charset CharsetNamed(std::string_view label) {
    const std::string name = UpperCase(Trim(label));
    // Browsers read ISO-8859-1 and ASCII as Windows-1252, of which they are parts.
    for (const char* known : {"WINDOWS-1252", "CP1252", "X-CP1252", "ISO-8859-1", "ISO8859-1",
                              "ISO_8859-1", "LATIN1", "L1", "US-ASCII", "ASCII"})
        if (name == known)
            return Charset::Windows1252;
    for (const char* known : {"X-MAC-ROMAN", "MACINTOSH", "MAC", "CSMACINTOSH"})
        if (name == known)
            return Charset::MacRoman;
    return Charset::Utf8;
}

// The character set a META tag of the file's head declares ("<META CHARSET=...>", or a
// "charset=" in a Content-Type CONTENT); UTF-8 when none does. The head ends where the
// bookmarks begin.
Charset DeclaredCharset(std::string_view file) {
    // This scan runs before any conversion. It can, because tag and attribute names are ASCII,
    // which has the same bytes in all three sets.
    Scanner scanner(file);
    while (const auto tag = scanner.Next()) {
        if (tag->name == "DL" || tag->name == "DT" || tag->name == "A" || tag->name == "H3")
            break;
        if (tag->name != "META" || tag->closing)
            continue;
        // A CHARSET attribute goes before CONTENT in the same tag, and the first META that names a
        // set decides; later ones are not read.
        if (const auto label = Attribute(tag->attributes, "CHARSET"))
            return CharsetNamed(*label);
        const std::string content = Attribute(tag->attributes, "CONTENT").value_or("");
        const std::string upper = UpperCase(content);
        // The place found in the upper-cased copy is used in the original, so both must have the
        // same length.
        const std::size_t at = upper.find("CHARSET=");
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + 8;
        // In "text/html; charset=macintosh" the name starts at 11 + 8 = 19. With nothing after it,
        // end is npos, and substr cuts the oversized length to what is left.
        const std::size_t end = content.find_first_of("; \t\"'", start);
        return CharsetNamed(std::string_view(content).substr(start, end - start));
    }
    return Charset::Utf8;
}

// Mac OS Roman, bytes 0x80 to 0xFF, as browsers read it.
constexpr char16_t MacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The file in UTF-8, the form the reader takes, from the character set it declares.
std::string InUtf8(std::string_view file) {
    switch (DeclaredCharset(file)) {
    case Charset::Windows1252:
        return Windows1252ToUtf8(file);
    case Charset::MacRoman: {
        std::string out;
        out.reserve(file.size());
        for (const char c : file) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // would pass the ASCII test. As unsigned, 0x80 reads entry 0 of the table and 0xFF
            // entry 127.
            const auto byte = static_cast<unsigned char>(c);
            AppendUtf8(out, byte < 0x80 ? byte : MacRomanHigh[byte - 0x80]);
        }
        return out;
    }
    case Charset::Utf8:
        break;
    }
    return std::string(file);
}

// Builds the tree from what the scanner finds.
class Importer {
public:
    // Looks for the address book once, so it must be in the tree before the Importer is made.
    // Without one, mail addresses are filed as ordinary links.
    Importer(LinkTree& tree, BookmarksRead& read) : tree_(tree), read_(read) {
        for (int row = 0; row < tree_.TopLevelCount(); ++row)
            if (tree_.TopLevel(row)->Kind() == NodeKind::AddressBook)
                addressBook_ = tree_.TopLevel(row);
    }

    // Works by what came before each tag: an H3 only notes a name, which the next DL uses for its
    // folder, and a DD describes the bookmark in last_. Other tags, DT among them, are passed
    // over.
    void Run(std::string_view file) {
        Scanner scanner(file);
        while (const auto tag = scanner.Next()) {
            if (tag->name == "H3" && !tag->closing) {
                // last_ is kept here, because OpenFolder still has to compare this heading with
                // the bookmark before it.
                pendingFolder_ = Text(scanner.TextUntilClosing("H3"));
                described_ = true; // a description here is the folder's: categories have none
            } else if (tag->name == "DL") {
                if (tag->closing)
                    CloseFolder();
                else
                    OpenFolder();
            } else if (tag->name == "A" && !tag->closing) {
                const auto href = Attribute(tag->attributes, "HREF");
                const std::string title = Text(scanner.TextUntilClosing("A"));
                // An empty HREF still makes a bookmark; only a missing one does not.
                if (href)
                    AddBookmark(title, Text(*href));
                else
                    last_ = nullptr; // an anchor that leads nowhere is no bookmark
                // A heading followed by a link instead of a list must not name some later list.
                pendingFolder_.reset();
            } else if (tag->name == "DD" && !tag->closing) {
                const std::string description = Text(scanner.TextUntilTag());
                // Only the first DD after a bookmark counts. The last child is the description
                // because Entry adds it last, and minor links, which would come behind it, can
                // only follow a heading or list that ends this state.
                if (last_ && !described_ && !description.empty())
                    tree_.SetText(LinkTree::LastChild(last_), description);
                described_ = true;
            }
        }
        // A file also counts as incomplete without the Netscape DOCTYPE or with a list still open
        // at the end. What was read stays in the tree all the same.
        read_.incomplete =
            read_.incomplete || scanner.incomplete || !scanner.sawHeader || !folders_.empty();
    }

private:
    // One open DL. The innermost, at the back of folders_, decides where a bookmark goes.
    struct Folder {
        std::string path;             // the category it feeds; empty at the top
        LinkNode* minorsOf = nullptr; // set for a folder that holds a bookmark's minor links
        bool addressBook = false;
    };

    // Texts leave the file in UTF-8 with references; nodes hold them as single lines, every
    // character kept.
    std::string Text(std::string_view raw) {
        std::string text = DecodeEntities(raw);
        for (char& c : text)
            if (IsBlank(c))
                c = ' ';
        return Trim(text);
    }

    void OpenFolder() {
        Folder folder;
        // Points into folders_, so it must not be used after the push_back below, which may move
        // the elements.
        const Folder* parent = folders_.empty() ? nullptr : &folders_.back();
        if (!parent) {
            // The outermost list is the file's top level, whatever names it.
        } else if (!pendingFolder_) {
            // The copy takes over minorsOf and addressBook too, so links in the inner list go
            // where the outer list's would.
            folder = *parent; // a list without a heading continues its parent
        } else if (last_ && parent->minorsOf == nullptr && !parent->addressBook &&
                   last_->Text() == *pendingFolder_) {
            folder.path = parent->path;
            folder.minorsOf = last_;
        } else if (parent->path.empty() && folders_.size() == 1 &&
                   *pendingFolder_ == AddressBookFolder) {
            folder.path = *pendingFolder_;
            folder.addressBook = true;
        } else {
            folder.path = CategoryPath(parent->path, *pendingFolder_);
        }
        folders_.push_back(folder);
        pendingFolder_.reset();
        // Descriptions and minor links do not reach across the start or end of a list.
        last_ = nullptr;
    }

    void CloseFolder() {
        // A closing tag too many is noted and passed over; pop_back on an empty vector would be
        // undefined.
        if (folders_.empty()) {
            read_.incomplete = true;
            return;
        }
        folders_.pop_back();
        pendingFolder_.reset();
        last_ = nullptr;
    }

    // Makes a category when its first link arrives, so a folder without links of its own leaves
    // none. Folders with equal paths share one category, and links outside any folder share "Other
    // Bookmarks" with a folder of that name. Only categories made by this import are looked up,
    // not those already in the tree.
    LinkNode* Category(const std::string& path) {
        const std::string name = path.empty() ? std::string(LooseCategory) : path;
        if (const auto found = categories_.find(name); found != categories_.end())
            return found->second;
        LinkNode* category = tree_.InsertBefore(addressBook_, name, NodeKind::Category);
        categories_.emplace(name, category);
        ++read_.categories;
        return category;
    }

    void AddBookmark(std::string title, std::string address) {
        // Stands in for a link outside any list; its empty path leads to the loose category.
        const Folder top;
        const Folder& folder = folders_.empty() ? top : folders_.back();
        if (title.empty())
            title = address;
        // The scheme is cut off here and put back by WriteBookmarks: "mailto:ann" is kept as
        // "ann". Any other address in this folder goes to a category named "Address Book".
        if (folder.addressBook && addressBook_ && StartsWithNoCase(address, Mailto)) {
            described_ = false;
            last_ = Entry(addressBook_, title, NodeKind::Person, address.substr(Mailto.size()),
                          NodeKind::EmailAddress, NodeKind::PersonDescription);
            return;
        }
        LinkNode* parent = folder.minorsOf ? folder.minorsOf : Category(folder.path);
        described_ = false;
        last_ = Entry(parent, title, NodeKind::LinkTitle, address, NodeKind::LinkAddress,
                      NodeKind::LinkDescription);
    }

    // The order of the children is a rule others rely on: the address is child 0 and the
    // description comes next. Run replaces the placeholder description when a DD follows, and
    // HasDescription keeps the placeholder out of exported files.
    LinkNode* Entry(LinkNode* parent, const std::string& title, NodeKind kind,
                    const std::string& address, NodeKind addressKind, NodeKind descriptionKind) {
        LinkNode* entry = tree_.AddChild(parent, title, kind);
        tree_.AddChild(entry, address, addressKind);
        tree_.AddChild(entry, std::string(NoDescText), descriptionKind);
        ++read_.bookmarks;
        return entry;
    }

    LinkTree& tree_;
    BookmarksRead& read_;
    LinkNode* addressBook_ = nullptr;
    std::vector<Folder> folders_;
    std::optional<std::string> pendingFolder_;
    LinkNode* last_ = nullptr; // the bookmark a description or a folder of minor links belongs to
    bool described_ = false;
    std::unordered_map<std::string, LinkNode*> categories_;
};

// Text for the file: the four special characters escaped; texts are UTF-8 already.
std::string FileText(std::string_view text) {
    return HtmlEscape(text);
}

// The placeholder is matched in any case, so a description that says just the same is not exported
// either.
bool HasDescription(std::string_view text) {
    const std::string trimmed = Trim(text);
    return !trimmed.empty() && UpperCase(trimmed) != UpperCase(NoDescText);
}

// Appends to the caller's string, which must outlive it. Each level of depth indents by four
// spaces, so depth 2 gives eight.
class Exporter {
public:
    explicit Exporter(std::string& out) : out_(out) {}

    void Line(int depth, std::string_view text) {
        out_.append(static_cast<std::size_t>(depth) * 4, ' ');
        out_ += text;
        out_ += '\n';
    }
    void FolderStart(int depth, std::string_view name) {
        Line(depth, "<DT><H3>" + FileText(name) + "</H3>");
        Line(depth, "<DL><p>");
    }
    void FolderEnd(int depth) { Line(depth, "</DL><p>"); }
    // An entry: its first child is the address; its description is the child at
    // `description` (a main link's second, a minor link's or a person's last).
    void Bookmark(int depth, const LinkNode* entry, int description, std::string_view scheme) {
        const int count = entry->ChildCount();
        const std::string address =
            count > 0 ? std::string(entry->Child(0)->Text()) : std::string();
        Line(depth, "<DT><A HREF=\"" + FileText(std::string(scheme) + address) + "\">" +
                        FileText(entry->Text()) + "</A>");
        // With a single child, callers that pass ChildCount() - 1 pass 0, which is the address,
        // and with none they pass -1. The count test keeps both from being used.
        if (count >= 2 && HasDescription(entry->Child(description)->Text()))
            Line(depth, "<DD>" + FileText(Trim(entry->Child(description)->Text())));
    }

private:
    std::string& out_;
};

} // namespace

// Adds to the tree and does not clear it, so the caller prepares it first. The counts cover this
// one reading.
BookmarksRead ReadBookmarks(std::string_view file, LinkTree& tree) {
    BookmarksRead read;
    const std::string text = InUtf8(file);
    Importer(tree, read).Run(text);
    return read;
}

std::string WriteBookmarks(const LinkTree& tree) {
    // The META line makes DeclaredCharset choose UTF-8 when the file is read back, and the DOCTYPE
    // keeps it from being reported as incomplete.
    std::string out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<!-- Written by Quillory. -->\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";
    Exporter file(out);
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        const LinkNode* top = tree.TopLevel(row);
        if (top->Kind() == NodeKind::AddressBook) {
            if (top->ChildCount() == 0)
                continue;
            file.FolderStart(1, AddressBookFolder);
            // Each person is written with its last child as the description.
            for (int p = 0; p < top->ChildCount(); ++p)
                file.Bookmark(2, top->Child(p), top->Child(p)->ChildCount() - 1, Mailto);
            file.FolderEnd(1);
            continue;
        }
        if (tree.AbsoluteIndex(top) == 0)
            continue; // the About node is the program's own
        file.FolderStart(1, top->Text());
        for (int m = 0; m < top->ChildCount(); ++m) {
            const LinkNode* main = top->Child(m);
            file.Bookmark(2, main, 1, {});
            // Children 0 and 1 are the address and the description, and minor links start at 2: a
            // main link with five children has three, at 2, 3 and 4.
            if (main->ChildCount() <= 2)
                continue;
            // The main link's title is repeated as the heading right after its entry, which is how
            // OpenFolder knows these links for minor ones.
            file.FolderStart(2, main->Text());
            for (int k = 2; k < main->ChildCount(); ++k)
                file.Bookmark(3, main->Child(k), main->Child(k)->ChildCount() - 1, {});
            file.FolderEnd(2);
        }
        file.FolderEnd(1);
    }
    // Closes the list opened in the header text; without it a later import would find a folder
    // still open.
    out += "</DL><p>\n";
    return out;
}

// One bookmark in two categories reads "Imported 1 bookmark into 2 categories." Persons count as
// bookmarks but add no category, so a file of mail addresses alone can report 0 categories.
std::string ImportReport(const BookmarksRead& read) {
    std::string report = "Imported " + std::to_string(read.bookmarks) + " bookmark" +
                         (read.bookmarks == 1 ? "" : "s") + " into " +
                         std::to_string(read.categories) + " categor" +
                         (read.categories == 1 ? "y" : "ies") + ".";
    if (read.incomplete)
        report += " The file is not a complete bookmarks file: what could be read was imported.";
    return report;
}

std::string NoBookmarksMessage(const std::string& path) {
    return "No Bookmarks Found in " + path + " - File Not Created";
}

bool ImportBookmarks(Workspace& ws, Prompts& prompts, const std::string& path,
                     const std::function<std::optional<std::string>()>& askName,
                     const std::function<void()>& created) {
    // Both readings below use these same bytes, so a change to the file on disk while the name is
    // asked for has no effect.
    const auto file = ReadWholeFile(path);
    if (!file)
        throw Error("Cannot open file " + path);
    // A file without bookmarks (plain text, an empty file, a page without links) is told
    // before anything is asked or made.
    {
        LinkTree scratch;
        scratch.BuildDefaultTree();
        if (ReadBookmarks(*file, scratch).bookmarks == 0) {
            prompts.message(NoBookmarksMessage(path));
            return false;
        }
    }
    const auto name = askName();
    // No name means the user gave up, and nothing has been made by then.
    if (!name)
        return false;
    // Filled inside the callback, so the counts are used only once saving has succeeded.
    BookmarksRead read;
    const bool saved =
        SaveUnderNewName(ws, prompts, *name, NoNameNotCreatedMessage, [&](LinkTree& tree) {
            LinkTree::Rebuild rebuild(tree);
            // The tree is set up as the scratch tree was, before the bookmarks are added to it.
            tree.BuildDefaultTree();
            read = ReadBookmarks(*file, tree);
            tree.ExpandAll();
        });
    if (!saved)
        return false;
    ws.tree.SetSelected(ws.tree.NodeAt(0));
    // The callback may be empty. It runs before the report is shown, so the caller has reacted to
    // the new file by then.
    if (created)
        created();
    prompts.message(ImportReport(read));
    return true;
}

bool ImportBookmarks(Workspace& ws, Prompts& prompts, std::string_view name,
                     const std::string& path) {
    // The lambda keeps only a view of the name; it is called before this function returns, while
    // the caller's text still exists.
    return ImportBookmarks(ws, prompts, path,
                           [name] { return std::optional<std::string>(std::string(name)); });
}

void ExportBookmarks(const Workspace& ws, const std::string& path) {
    // The user's folder: its own files are no business of ours, whatever their names.
    AtomicFile out(path, "Unable to write to " + path, AtomicFile::TempName::Unique);
    // The whole text is built in memory and written in one piece, and Commit comes only after
    // that.
    out.Write(WriteBookmarks(ws.tree));
    out.Commit();
}

} // namespace quillory
