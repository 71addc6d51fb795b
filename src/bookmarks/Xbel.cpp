#include "bookmarks/Xbel.h"

#include "bookmarks/Utf8Text.h"
#include "model/TextRules.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <vector>

namespace quillory {

namespace {

// Whether the file is in UTF-8 by its own word: no declaration of another character set, and no
// byte order mark or zero bytes of UTF-16 or UTF-32 at its start.
bool DeclaresUtf8(std::string_view file) {
    if (file.size() >= 2 && (file[0] == '\0' || file[1] == '\0' || file.starts_with("\xFE\xFF") ||
                             file.starts_with("\xFF\xFE")))
        return false;
    std::string_view head = file.substr(file.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (!head.starts_with("<?xml"))
        return true;
    head = head.substr(0, head.find("?>"));
    const std::size_t at = head.find("encoding");
    if (at == std::string_view::npos)
        return true;
    std::size_t from = head.find_first_of("\"'", at);
    if (from == std::string_view::npos)
        return true;
    const std::size_t to = head.find(head[from], from + 1);
    const std::string name = UpperCase(head.substr(
        from + 1, to == std::string_view::npos ? std::string_view::npos : to - from - 1));
    return name == "UTF-8" || name == "UTF8";
}

// The text in UTF-8 with the blanks at either end left out.
std::string TrimmedUtf8(QStringView text) {
    std::string out = Utf8Of(text);
    TrimInPlace(out);
    return out;
}

// The text of the element just started, its children's markup skipped, trimmed.
std::string ElementText(QXmlStreamReader& xml) {
    return TrimmedUtf8(xml.readElementText(QXmlStreamReader::SkipChildElements));
}

class XbelReader {
public:
    explicit XbelReader(ImportedBookmarks& read) : read_(read) {}

    void Run(std::string_view file) {
        // The reader stops at the first byte that is not UTF-8: a UTF-8 file has them replaced.
        std::string cleaned;
        if (DeclaresUtf8(file) && !IsValidUtf8(file)) {
            cleaned = ValidUtf8(file);
            file = cleaned;
        }
        const QByteArray bytes =
            QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));
        QXmlStreamReader xml(bytes);
        // Without namespace processing an undeclared prefix is no fault, and reading is faster.
        xml.setNamespaceProcessing(false);
        bool sawRoot = false;
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                if (!xml.entityDeclarations().isEmpty() || xml.text().contains(u"<!ENTITY")) {
                    Refuse("The file declares entities of its own, which can make a small file "
                           "grow without bound when read: it was not read.");
                    return;
                }
                break;
            case QXmlStreamReader::StartElement:
                if (!sawRoot) {
                    sawRoot = true;
                    if (xml.name() != u"xbel") {
                        Refuse("The file is XML but not an XBEL bookmarks file: its outermost "
                               "element is <" +
                               QuoteInMessage(Utf8Of(xml.qualifiedName())) + ">, not <xbel>.");
                        return;
                    }
                    frames_.push_back({Frame::Container, -1});
                } else {
                    Start(xml);
                }
                break;
            case QXmlStreamReader::EndElement:
                if (!frames_.empty()) {
                    folders_ -= frames_.back().folder ? 1 : 0;
                    frames_.pop_back();
                }
                break;
            default:
                break;
            }
        }
        if (xml.hasError()) {
            read_.incomplete = true;
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                read_.problem = "The file ends before its bookmarks do: it may have been cut "
                                "short. What came before was read.";
            else
                read_.problem = "The file is not well-formed XML at line " +
                                std::to_string(xml.lineNumber()) + " (" +
                                QuoteInMessage(Utf8Of(xml.errorString())) +
                                "). What came before was read.";
        } else if (!sawRoot) {
            Refuse("The file holds no XML elements: it is not an XBEL bookmarks file.");
        }
    }

private:
    struct Frame {
        // Container: the root or a folder, which hold folders and bookmarks. Metadata: an info
        // or metadata element, whose children may tell of icons and groups. Other: anything else.
        enum Kind { Container, Item, Metadata, Other } kind;
        int item; // the folder or bookmark the element belongs to; -1 for the root
        bool folder = false;
    };

    void Refuse(std::string problem) {
        read_.incomplete = true;
        read_.problem = std::move(problem);
    }

    ImportedItem* Owner() {
        const int item = frames_.empty() ? -1 : frames_.back().item;
        return item < 0 ? nullptr : &read_.items[static_cast<std::size_t>(item)];
    }

    static bool Dated(const QXmlStreamAttributes& attributes) {
        return attributes.hasAttribute(QLatin1StringView("added")) ||
               attributes.hasAttribute(QLatin1StringView("modified")) ||
               attributes.hasAttribute(QLatin1StringView("visited"));
    }

    void Start(QXmlStreamReader& xml) {
        const Frame parent = frames_.empty() ? Frame{Frame::Other, -1} : frames_.back();
        // Names as written: XBEL's own have no prefix; the desktops' metadata elements have
        // theirs ("bookmark:icon"), looked at by the name after it.
        const QStringView qualified = xml.name();
        const qsizetype colon = qualified.indexOf(u':');
        const bool xbel = colon < 0;
        const QStringView name = qualified.sliced(colon + 1);
        if (parent.kind == Frame::Container && xbel && (name == u"folder" || name == u"bookmark")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            ImportedItem item;
            const bool folder = name == u"folder";
            item.kind = folder ? ImportedItem::Kind::Folder : ImportedItem::Kind::Bookmark;
            item.depth = folders_;
            if (folder)
                item.toolbar = attributes.value(QLatin1StringView("toolbar")) == u"yes";
            else
                item.address = TrimmedUtf8(attributes.value(QLatin1StringView("href")));
            item.icon = attributes.hasAttribute(QLatin1StringView("icon"));
            item.dated = Dated(attributes);
            read_.items.push_back(std::move(item));
            const int index = static_cast<int>(read_.items.size()) - 1;
            folders_ += folder ? 1 : 0;
            frames_.push_back({folder ? Frame::Container : Frame::Item, index, folder});
            return;
        }
        if (parent.kind == Frame::Container && xbel && name == u"separator") {
            ImportedItem item;
            item.kind = ImportedItem::Kind::Separator;
            item.depth = folders_;
            read_.items.push_back(std::move(item));
            frames_.push_back({Frame::Other, parent.item});
            return;
        }
        if (parent.kind == Frame::Container && xbel && name == u"alias") {
            ++read_.leftOut;
            frames_.push_back({Frame::Other, parent.item});
            return;
        }
        ImportedItem* owner = Owner();
        if ((parent.kind == Frame::Container || parent.kind == Frame::Item) && xbel && owner &&
            (name == u"title" || name == u"desc")) {
            // readElementText reads up to the element's end, which the frames never see.
            std::string text = ElementText(xml);
            (name == u"title" ? owner->title : owner->description) = std::move(text);
            return;
        }
        if ((parent.kind == Frame::Container || parent.kind == Frame::Item) && xbel &&
            name == u"info") {
            frames_.push_back({Frame::Metadata, parent.item});
            return;
        }
        if (parent.kind == Frame::Metadata && owner) {
            // What the desktops keep in a bookmark's metadata: its icon, the groups it is
            // filed in (GNOME), and the times it was added and visited (KDE).
            if (name == u"icon")
                owner->icon = true;
            else if (name == u"group")
                ++owner->tags;
            else if (name.startsWith(u"time_"))
                owner->dated = true;
            frames_.push_back({Frame::Metadata, parent.item});
            return;
        }
        frames_.push_back({Frame::Other, parent.item});
    }

    ImportedBookmarks& read_;
    std::vector<Frame> frames_;
    int folders_ = 0;
};

} // namespace

ImportedBookmarks ReadXbel(std::string_view file) {
    ImportedBookmarks read;
    XbelReader(read).Run(file);
    return read;
}

} // namespace quillory
