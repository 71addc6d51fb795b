/*
 * Turns a tree entry into clipboard and drag data, and such data back into entries.
 * PutEntryForms() writes the program's own form plus link forms that other programs read.
 * EntriesFromMimeData() tries the forms from richest to plainest and stops at the first that
 * brings entries or refusals. CaptureMessage() then words the outcome from the counts of entries
 * offered, added and refused.
 */
#include "ui/tree/TreeClipboard.h"

#include "bookmarks/DroppedLinks.h"
#include "qt/Charset.h"

#include <QMimeData>
#include <QStringList>

namespace quillory {

namespace {

constexpr auto MozUrlType = "text/x-moz-url";
constexpr auto UriListType = "text/uri-list";
// An address and its title on two lines, in UTF-8, as browsers offer it on X11. Qt's X11 drops
// show text/x-moz-url only as text/uri-list, its title left out, so this is where an X11 drop
// from a browser finds the title when no HTML comes with it.
constexpr auto NetscapeUrlType = "_NETSCAPE_URL";

// text/x-moz-url as browsers write it: UTF-16 in the machine's order, with or without a byte
// order mark; some programs write UTF-8 instead, which holds no zero byte.
std::string MozUrlText(const QByteArray& bytes) {
    // The bytes are read as unsigned because char may be signed: 0xFF would then not equal its
    // byte in the order-mark tests, and bytes from 0x80 up would spread sign bits over the joined
    // unit.
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 2 || !bytes.contains('\0'))
        return bytes.toStdString();
    qsizetype start = 0;
    // Guesses the order from the first character: 68 00 is "h" with the low byte first, 00 68 is
    // "h" with the high byte first, and two non-zero bytes count as low byte first. A byte order
    // mark overrides the guess.
    bool little = byte(1) == 0 || byte(0) != 0;
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
        little = true;
        start = 2;
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        little = false;
        start = 2;
    }
    QString text;
    text.reserve((bytes.size() - start) / 2);
    // The i + 1 bound drops an odd last byte: five bytes without a mark give two units.
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = little ? static_cast<char16_t>(byte(i) | byte(i + 1) << 8)
                                     : static_cast<char16_t>(byte(i) << 8 | byte(i + 1));
        if (unit == 0)
            break; // the terminating zero some programs add
        text += QChar(unit);
    }
    return ToProgramText(text);
}

QByteArray MozUrlBytes(const std::string& text) {
    const QString utf16 = FromProgramText(text);
    // The length is given in bytes because UTF-16 text holds zero bytes that would end a plain C
    // string. The array copies the data, so it outlives utf16.
    return QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
}

QString Counted(int count, const char* one, const char* many) {
    return QString("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace

void PutEntryForms(QMimeData& data, const LinkNode* entry) {
    const std::string form = WriteEntryForm(entry);
    data.setData(EntryMimeType, QByteArray(form.data(), static_cast<qsizetype>(form.size())));
    const std::vector<CapturedLink> links = LinksOfEntry(entry);
    // An entry without links leaves as its own form and its text alone; a null entry gives empty
    // text.
    if (links.empty()) {
        data.setText(FromProgramText(entry ? entry->Text() : std::string_view()));
        return;
    }
    data.setData(UriListType, QByteArray::fromStdString(UriListOf(links)));
    data.setData(MozUrlType, MozUrlBytes(MozUrlOf(links)));
    data.setHtml(FromProgramText(HtmlOf(links)));
    data.setText(FromProgramText(PlainTextOf(links)));
}

// Looks at which formats are present, not at their contents, so EntriesFromMimeData() may still
// come back empty after a true here.
bool HoldsEntryForms(const QMimeData* data) {
    return data && (data->hasFormat(EntryMimeType) || data->hasFormat(MozUrlType) ||
                    data->hasFormat(NetscapeUrlType) || data->hasFormat(UriListType) ||
                    data->hasHtml() || data->hasText());
}

IncomingEntries EntriesFromMimeData(const QMimeData* data) {
    if (!data)
        return {};
    if (data->hasFormat(EntryMimeType)) {
        const QByteArray form = data->data(EntryMimeType);
        if (auto incoming = ReadEntryForm(std::string_view(form.constData(), form.size())))
            if (!incoming->empty() || incoming->refused > 0)
                return std::move(*incoming);
    }
    // Refused links count as an answer: a form whose links were all refused ends the search, so
    // the refusals get reported instead of a plainer form being tried.
    const auto taken = [](const IncomingEntries& incoming) {
        return !incoming.empty() || incoming.refused > 0;
    };
    if (data->hasFormat(MozUrlType))
        if (auto incoming = EntriesOfLinks(LinksFromMozUrl(MozUrlText(data->data(MozUrlType))));
            taken(incoming))
            return incoming;
    // This form has the same address and title lines as text/x-moz-url, so the same reader serves,
    // but its bytes are already UTF-8 and skip MozUrlText().
    if (data->hasFormat(NetscapeUrlType))
        if (auto incoming =
                EntriesOfLinks(LinksFromMozUrl(data->data(NetscapeUrlType).toStdString()));
            taken(incoming))
            return incoming;
    if (data->hasHtml())
        if (auto incoming = EntriesOfLinks(LinksFromHtml(ToProgramText(data->html())));
            taken(incoming))
            return incoming;
    if (data->hasFormat(UriListType))
        if (auto incoming = EntriesOfLinks(LinksFromUriList(data->data(UriListType).toStdString()));
            taken(incoming))
            return incoming;
    if (data->hasText())
        return EntriesOfLinks(LinksFromText(ToProgramText(data->text())));
    return {};
}

// Joins up to two parts. For links with 3 offered, 2 added and 1 refused it gives "Added 2 Links;
// Left Out 1 Address That Would Run a Script". With nothing offered or added and 1 refused, only
// the second part appears.
QString CaptureMessage(EntryShape shape, int offered, int added, int refused) {
    QStringList parts;
    if (added > 0) {
        switch (shape) {
        case EntryShape::Link:
        case EntryShape::LinkWithMinors:
            parts << "Added " + Counted(added, "Link", "Links");
            break;
        case EntryShape::Category:
            parts << "Added " + Counted(added, "Category", "Categories");
            break;
        case EntryShape::Person:
            parts << "Added " + Counted(added, "Email Address", "Email Addresses");
            break;
        }
    } else if (offered > 0) {
        parts << (shape == EntryShape::Person
                      ? QString("There is No Address Book to Hold the Email Addresses")
                      : QString("There is No Category to Hold the Links: Add a Category First"));
    } else if (refused == 0) {
        parts << "No Links Found to Add";
    }
    if (refused > 0)
        parts << "Left Out " + Counted(refused, "Address", "Addresses") +
                     " That Would Run a Script";
    return parts.join("; ");
}

} // namespace quillory
