#include "bookmarks/VCard.h"

#include "bookmarks/Utf8Text.h"
#include "format/Windows1252.h"
#include "model/Entry.h"
#include "model/TextRules.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quillory {

namespace {

constexpr std::string_view AddressBookFolder = "Address Book";
constexpr std::string_view Mailto = "mailto:";
// The longest line a card holds, CRLF aside.
constexpr std::size_t FoldAt = 75;
// The rank of an address no preference names; PREF runs from 1 (most preferred) to 100.
constexpr int NoPreference = 101;
// Each address of a card is a person with the card's name and notes: so many at most, so that
// what a file gives stays in proportion to the file.
constexpr std::size_t MaxAddressesOfACard = 10;

std::string_view AfterBom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return bytes;
}

// A content line cut into its parts: the property's name without its group, its parameters
// (a 2.1 card's bare values such as "QUOTED-PRINTABLE" with an empty name) and its value.
struct ContentLine {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string_view value;

    bool Has(std::string_view parameter, std::string_view value) const {
        // "TYPE=INTERNET,PREF", "TYPE=pref;TYPE=work" and a bare "PREF" alike.
        for (const auto& [name, values] : parameters) {
            if (!name.empty() && !SameName(name, parameter))
                continue;
            std::string_view rest = values;
            while (!rest.empty()) {
                const std::size_t comma = std::min(rest.find(','), rest.size());
                if (SameName(Trim(rest.substr(0, comma)), value))
                    return true;
                rest.remove_prefix(std::min(comma + 1, rest.size()));
            }
        }
        return false;
    }
    std::string_view Parameter(std::string_view parameter) const {
        for (const auto& [name, values] : parameters)
            if (SameName(name, parameter))
                return values;
        return {};
    }
};

// Splits at `separator` where it stands outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The colon that ends the name and parameters, outside quoted parameter values.
std::size_t ValueColon(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

std::optional<ContentLine> Parse(std::string_view line) {
    const std::size_t colon = ValueColon(line);
    if (colon == std::string_view::npos)
        return std::nullopt;
    ContentLine parsed;
    parsed.value = line.substr(colon + 1);
    const std::vector<std::string_view> head = SplitOutsideQuotes(line.substr(0, colon), ';');
    std::string_view name = TrimView(head.front());
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    parsed.name = UpperCase(name);
    for (std::size_t i = 1; i < head.size(); ++i) {
        const std::string_view parameter = head[i];
        const std::size_t equals = parameter.find('=');
        std::string value(
            Trim(equals == std::string_view::npos ? parameter : parameter.substr(equals + 1)));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        parsed.parameters.emplace_back(
            equals == std::string_view::npos ? std::string() : Trim(parameter.substr(0, equals)),
            std::move(value));
    }
    return parsed;
}

std::string QuotedPrintable(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && HexDigitValue(value[i + 1]) >= 0 &&
            HexDigitValue(value[i + 2]) >= 0) {
            out +=
                static_cast<char>(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool QuotedPrintableLine(const ContentLine& line) {
    return line.Has("ENCODING", "QUOTED-PRINTABLE");
}

// The value's bytes as UTF-8: quoted-printable decoded, then read in the card's CHARSET, or as
// Windows-1252 where it is no UTF-8.
std::string DecodedValue(const ContentLine& line) {
    std::string bytes =
        QuotedPrintableLine(line) ? QuotedPrintable(line.value) : std::string(line.value);
    const std::string charset = UpperCase(Trim(line.Parameter("CHARSET")));
    const bool latin = charset == "ISO-8859-1" || charset == "WINDOWS-1252" ||
                       charset == "CP1252" || charset == "LATIN1";
    if (latin || !IsValidUtf8(bytes))
        return Windows1252ToUtf8(bytes);
    return bytes;
}

// A text value's escapes undone; a line break becomes a blank. Where `separator` is given, the
// value is a list and the parts (their escapes undone) are given one by one.
std::vector<std::string> TextParts(std::string_view value, char separator = '\0') {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            if (next == 'n' || next == 'N')
                parts.back() += ' ';
            else if (next == '\\' || next == ',' || next == ';' || next == ':')
                parts.back() += next;
            else
                parts.back().append({c, next});
        } else if (separator != '\0' && c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::string Text(std::string_view value) {
    return OneLine(TextParts(value).front());
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        const std::string_view text = TrimView(part);
        if (text.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += text;
    }
    return out;
}

// N is family, given, additional names, prefixes and suffixes: shown as a name is said.
std::string StructuredName(std::string_view value) {
    std::vector<std::string> parts = TextParts(value, ';');
    parts.resize(5);
    for (std::string& part : parts)
        std::replace(part.begin(), part.end(), ',', ' ');
    return OneLine(Joined({parts[3], parts[1], parts[2], parts[0], parts[4]}));
}

struct Card {
    std::string formatted, name, organisation, note;
    struct Address {
        std::string text;
        int rank;
    };
    std::vector<Address> addresses;

    void Take(const ContentLine& line) {
        if (line.Has("ENCODING", "B") || line.Has("ENCODING", "BASE64"))
            return;
        if (line.name == "FN") {
            if (formatted.empty())
                formatted = Trim(Text(DecodedValue(line)));
        } else if (line.name == "N") {
            if (name.empty())
                name = StructuredName(DecodedValue(line));
        } else if (line.name == "ORG") {
            if (organisation.empty())
                organisation = OneLine(Joined(TextParts(DecodedValue(line), ';')));
        } else if (line.name == "NOTE") {
            // Appended where it stands: a card of many notes costs what its notes are long.
            const std::string text = Trim(Text(DecodedValue(line)));
            if (!text.empty() && !note.empty())
                note += ' ';
            note += text;
        } else if (line.name == "EMAIL") {
            std::string address = Trim(Text(DecodedValue(line)));
            // A value written as a URI; as many times as it says so, for the address alone.
            while (StartsWithNoCase(address, Mailto))
                address = Trim(std::string_view(address).substr(Mailto.size()));
            if (address.empty())
                return;
            int rank = NoPreference;
            const std::string_view pref = TrimView(line.Parameter("PREF"));
            if (!pref.empty() && pref.size() <= 3 &&
                pref.find_first_not_of("0123456789") == std::string_view::npos)
                rank = std::clamp(std::stoi(std::string(pref)), 1, 100);
            else if (line.Has("TYPE", "PREF"))
                rank = 1;
            addresses.push_back({std::move(address), rank});
        }
    }

    std::string Title(std::string_view address) const {
        for (const std::string* text : {&formatted, &name, &organisation})
            if (!text->empty())
                return *text;
        return std::string(address);
    }
};

// Reads the cards, content line by content line, each unfolded as it is gathered.
class CardReader {
public:
    explicit CardReader(ImportedBookmarks& out) : out_(out) {}

    void Run(std::string_view bytes) {
        bytes = AfterBom(bytes);
        std::string logical;
        bool have = false;
        while (!bytes.empty()) {
            const std::size_t end = std::min(bytes.find('\n'), bytes.size());
            std::string_view physical = bytes.substr(0, end);
            bytes.remove_prefix(std::min(end + 1, bytes.size()));
            if (physical.ends_with('\r'))
                physical.remove_suffix(1);
            if (have && logical.ends_with('=') && SoftBreaks(logical)) {
                // A quoted-printable value goes on after its soft line break, blanks and all.
                logical.pop_back();
                logical += physical;
                continue;
            }
            if (have && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
                logical += physical.substr(1);
                continue;
            }
            if (have)
                Line(logical);
            logical.assign(physical);
            have = true;
            qpKnown_ = quoted_ = false;
            scanned_ = 0;
        }
        if (have)
            Line(logical);
        if (depth_ > 0) {
            Finish();
            out_.incomplete = true;
            out_.problem = "The last card has no END:VCARD.";
        }
    }

    std::vector<Card>& Cards() { return cards_; }

private:
    // Whether the line being gathered is a quoted-printable one, told once its parameters are
    // all there.
    bool SoftBreaks(std::string_view logical) {
        // The colon is looked for from where the last look ended: a line that grows without one
        // is scanned once.
        for (; !qpKnown_ && scanned_ < logical.size(); ++scanned_) {
            if (logical[scanned_] == '"') {
                quoted_ = !quoted_;
            } else if (logical[scanned_] == ':' && !quoted_) {
                const auto parsed = Parse(logical.substr(0, scanned_ + 1));
                qp_ = parsed && QuotedPrintableLine(*parsed);
                qpKnown_ = true;
            }
        }
        return qpKnown_ && qp_;
    }

    void Line(std::string_view text) {
        const auto line = Parse(text);
        if (!line)
            return;
        if (line->name == "BEGIN" && SameName(Trim(line->value), "VCARD")) {
            if (depth_++ == 0)
                card_ = Card();
            return;
        }
        if (line->name == "END" && SameName(Trim(line->value), "VCARD")) {
            if (depth_ > 0 && --depth_ == 0)
                Finish();
            return;
        }
        if (depth_ == 1)
            card_.Take(*line);
    }

    void Finish() {
        cards_.push_back(std::move(card_));
        card_ = Card();
        depth_ = 0;
    }

    ImportedBookmarks& out_;
    std::vector<Card> cards_;
    Card card_;
    int depth_ = 0;
    // What is known of the line being gathered: whether it is quoted-printable, and how far its
    // colon was looked for (inside quotes or not, there).
    bool qpKnown_ = false, qp_ = false, quoted_ = false;
    std::size_t scanned_ = 0;
};

// A text value with the characters RFC 6350 escapes escaped.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == ',' || c == ';')
            out += '\\';
        out += c;
    }
    return out;
}

// One content line, folded: at most 75 octets to a line, a continuation starting with a blank,
// and a character never cut.
void PutLine(std::string& out, std::string_view name, std::string_view value) {
    std::string line = std::string(name) + ":" + std::string(value);
    std::string_view rest = line;
    std::size_t room = FoldAt;
    while (rest.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(rest.substr(0, cut));
        out += "\r\n ";
        rest.remove_prefix(cut);
        room = FoldAt - 1;
    }
    out.append(rest);
    out += "\r\n";
}

} // namespace

bool StartsWithVCard(std::string_view bytes) {
    bytes = AfterBom(bytes);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && StartsWithNoCase(bytes.substr(first), "BEGIN:VCARD");
}

ImportedBookmarks ReadVCards(std::string_view bytes) {
    ImportedBookmarks read;
    CardReader reader(read);
    reader.Run(bytes);
    for (Card& card : reader.Cards()) {
        ++read.cards;
        if (card.addresses.empty()) {
            ++read.cardsWithoutAddress;
            continue;
        }
        if (read.items.empty()) {
            ImportedItem folder;
            folder.kind = ImportedItem::Kind::Folder;
            folder.title = AddressBookFolder;
            read.items.push_back(std::move(folder));
        }
        std::stable_sort(
            card.addresses.begin(), card.addresses.end(),
            [](const Card::Address& a, const Card::Address& b) { return a.rank < b.rank; });
        if (card.addresses.size() > MaxAddressesOfACard) {
            read.leftOut += static_cast<int>(card.addresses.size() - MaxAddressesOfACard);
            card.addresses.resize(MaxAddressesOfACard);
        }
        for (const Card::Address& address : card.addresses) {
            ImportedItem person;
            person.depth = 1;
            person.title = card.Title(address.text);
            person.address = std::string(Mailto) + address.text;
            person.description = card.note;
            read.items.push_back(std::move(person));
        }
    }
    return read;
}

std::string WriteVCards(const LinkTree& tree) {
    std::string out;
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        const LinkNode* book = tree.TopLevel(row);
        if (book->Kind() != NodeKind::AddressBook)
            continue;
        for (const LinkNode* node = LinkTree::FirstChild(book); node;
             node = tree.NextSibling(node)) {
            const Person person(node);
            out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
            PutLine(out, "FN", Escaped(ValidUtf8(Trim(node->Text()))));
            const std::string email = ValidUtf8(Trim(person.EmailText()));
            if (!email.empty())
                PutLine(out, "EMAIL", Escaped(email));
            const LinkNode* description = person.Description();
            const std::string note = description ? ValidUtf8(Trim(description->Text())) : "";
            if (!note.empty() && !SameName(note, NoDescText))
                PutLine(out, "NOTE", Escaped(note));
            out += "END:VCARD\r\n";
        }
    }
    return out;
}

} // namespace quillory
