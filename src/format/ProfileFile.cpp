/*
 * Turns INI-style text into sections of stored lines, answers lookups on them, edits them and
 * writes them back. Parse and Read both feed a Reader, which sorts lines into the preamble, the
 * sections or, for one named section, a visitor that takes them unkept. A stored line holds its
 * text whole, with the position of its first '=', so keys and values are cut out on demand.
 * Lookups give views into those lines, which hold only until the line is changed or removed.
 */
#include "format/ProfileFile.h"

#include "model/Error.h"
#include "model/TextRules.h"
#include "platform/Files.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quillory {

namespace {

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionHeader(std::string_view line) {
    // Most lines are entries: they start with neither a bracket nor a blank.
    if (line.empty() || (line.front() != '[' && line.front() != ' ' && line.front() != '\t'))
        return std::nullopt;
    line = TrimSpaces(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // Text after the ']' is ignored: "[Main] x" has it at 5, so four characters from 1 on give
    // "Main". Without a ']' the line opens nothing and stays an ordinary line of the current
    // section.
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimSpaces(line.substr(1, close - 1));
}

constexpr std::string_view LineEnd = "\r\n";

// The text of a file without the UTF-8 byte order mark an editor may put at its start: the mark
// is read as nothing, and so never written. Marks upon marks go too, so that no line kept can
// start the file written with one.
std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    while (text.starts_with(Mark))
        text.remove_prefix(Mark.size());
    return text;
}

} // namespace

// Only spaces in front are skipped: a tab there, or a space after the digits, makes the whole
// value invalid.
std::optional<std::int32_t> ParseProfileIntegerInFull(std::string_view value) {
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    if (value.empty())
        return std::nullopt;

    bool hex = false;
    // A bare "0x" fails the size test, goes on as a decimal and is refused at its 'x'. A bare "$"
    // is refused below, when nothing is left after the prefix.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        hex = true;
        value.remove_prefix(2);
    } else if (value[0] == '$') {
        hex = true;
        value.remove_prefix(1);
    }
    if (hex) {
        if (value.empty())
            return std::nullopt;
        std::uint64_t result = 0;
        for (char c : value) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            result = result * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so result is below 2^32 before the next multiplication and
            // cannot overflow 64 bits, however many digits follow. Leading zeros do no harm.
            if (result > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // The bits are kept and the sign follows from them: "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
    }

    bool negative = false;
    if (value.front() == '+' || value.front() == '-') {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // INT32_MIN is widened before it is negated, since its negation does not fit 32 bits.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::int64_t result = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        result = result * 10 + (c - '0');
        if (result > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -result : result);
}

std::optional<std::pair<std::string_view, std::string_view>>
ProfileFile::Entry(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    // The first '=' divides the line, so a value may hold more of them. Only the key is trimmed:
    // "a = b=c" gives "a" and " b=c".
    return std::pair(TrimSpaces(line.substr(0, equals)), line.substr(equals + 1));
}

// Key and Value make sense only for a line whose equals is not npos; callers test that first.
std::string_view ProfileFile::Line::Key() const {
    return TrimSpaces(std::string_view(text).substr(0, equals));
}

std::string_view ProfileFile::Line::Value() const {
    return std::string_view(text).substr(equals + 1);
}

// State is kept between calls of Read, so a section may run over several pieces. Both the streamed
// name and the visitor are only referred to, and must outlive the reader.
class ProfileFile::Reader {
public:
    Reader(std::string_view streamed, const LinesVisitor& onStreamed)
        : streamed_(streamed), onStreamed_(onStreamed) {}

    void Read(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            if (!lines_) {
                // Inside a streamed section, only a line that holds a '[' can open the next
                // section: the lines before it go to the visitor as they are, or are passed by
                // when no one reads them.
                std::size_t stop = text.size();
                // With "a=1\nb=2\n[c]\n" and pos 0, the bracket is at 8 and the LF before it at 7,
                // so stop is 8 and the first two lines go out as one run.
                if (const std::size_t bracket = text.find('[', pos);
                    bracket != std::string_view::npos) {
                    const std::size_t lf = text.rfind('\n', bracket);
                    stop = lf == std::string_view::npos ? 0 : lf + 1;
                }
                if (stop > pos && handOver_ && onStreamed_)
                    onStreamed_(text.substr(pos, stop - pos));
                // When the bracket is in the line at pos itself, stop is not beyond pos. Keeping
                // the larger stops the reader from going back, and that line goes to ReadLine,
                // which decides whether it is a header.
                pos = std::max(pos, stop);
                if (pos == text.size())
                    return;
            }
            std::size_t end = text.find('\n', pos);
            const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(pos, next - pos);
            std::string_view raw = text.substr(pos, end - pos);
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            pos = next;
            ReadLine(raw, line);
        }
    }

    ProfileFile Finish() { return std::move(file_); }

private:
    // A line without its end, and the line as it stands in the text.
    void ReadLine(std::string_view raw, std::string_view line) {
        if (const auto name = SectionHeader(raw)) {
            // A streamed section's header is not stored either, so Text does not write that
            // section unless it is added again.
            if (!streamed_.empty() && SameName(*name, streamed_)) {
                // Only the first section of that name is read, as for every section.
                handOver_ = !streamedSeen_;
                streamedSeen_ = true;
                lines_ = nullptr;
            } else {
                handOver_ = false;
                file_.sections_.push_back({std::string(raw), std::string(*name), {}});
                // Taken anew after each push_back, which may move the sections and leave an older
                // pointer dangling.
                lines_ = &file_.sections_.back().lines;
            }
            return;
        }
        if (!lines_) {
            // Reached by a line that holds a '[' but is no header, such as "a=[1]". It is handed
            // over with its line end, like the runs in Read.
            if (handOver_ && onStreamed_)
                onStreamed_(line);
            return;
        }
        lines_->push_back({std::string(raw), raw.find('=')});
    }

    ProfileFile file_;
    std::string_view streamed_;
    const LinesVisitor& onStreamed_;
    // Points into this object's own file_, so a copy of a Reader would add to the lines of the
    // first one.
    std::vector<Line>* lines_ = &file_.preamble_; // where kept lines go; null in a streamed one
    bool handOver_ = false;                       // inside the first streamed section
    bool streamedSeen_ = false;
};

ProfileFile ProfileFile::Parse(std::string_view text, std::string_view streamed,
                               const LinesVisitor& onStreamed) {
    Reader reader(streamed, onStreamed);
    reader.Read(WithoutByteOrderMark(text));
    return reader.Finish();
}

std::optional<ProfileFile> ProfileFile::Read(const std::string& path, std::string_view streamed,
                                             const LinesVisitor& onStreamed) {
    Reader reader(streamed, onStreamed);
    bool first = true; // the pieces are whole lines: the mark is all in the first
    // Lines already given to onStreamed are not taken back when the read fails.
    if (!ReadFileInLines(path, [&](std::string_view lines) {
            reader.Read(first ? WithoutByteOrderMark(lines) : lines);
            first = false;
        }))
        return std::nullopt;
    return reader.Finish();
}

ProfileFile ProfileFile::Load(const std::string& path, std::string_view streamed,
                              const LinesVisitor& onStreamed) {
    return Read(path, streamed, onStreamed).value_or(ProfileFile());
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    for (const Section& section : sections_)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

ProfileFile::Section* ProfileFile::FindSection(std::string_view name) {
    // Casting const away is sound because this overload runs only on a non-const object.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// Only the first section of that name is searched, even when the key stands in a later one. An
// entry with nothing after its '=' gives an empty view, not nothing.
std::optional<std::string_view> ProfileFile::Find(std::string_view section,
                                                  std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s)
        return std::nullopt;
    for (const Line& line : s->lines)
        if (line.equals != std::string::npos && SameName(line.Key(), key))
            return line.Value();
    return std::nullopt;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    return std::string(Find(section, key).value_or(fallback));
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
    // A missing key, an empty value and an invalid one all end in fallback, whereas ReadString
    // falls back only for a missing key.
    return ParseProfileInteger(Find(section, key).value_or("")).value_or(fallback);
}

// A repeated key is listed each time it occurs, while Find gives just its first value.
std::vector<std::pair<std::string_view, std::string_view>>
ProfileFile::Entries(std::string_view section) const {
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    if (const Section* s = FindSection(section))
        for (const Line& line : s->lines)
            if (line.equals != std::string::npos)
                entries.emplace_back(line.Key(), line.Value());
    return entries;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back({"[" + std::string(section) + "]", std::string(section), {}});
        s = &sections_.back();
    }
    std::string text = std::string(key) + "=" + std::string(value);
    for (Line& line : s->lines)
        if (line.equals != std::string::npos && SameName(line.Key(), key)) {
            // The line takes the caller's spelling of the key, and '=' stands right after it: at 4
            // in "Size=3". Moving text inside the loop is fine because the method returns at once.
            line = {std::move(text), key.size()};
            return;
        }
    // A new key goes after the section's last entry, ahead of any blank lines that part it
    // from the next section.
    auto at = s->lines.end();
    // With the lines "a=1", "" and "" the new one goes in at index 1. In a section that is empty
    // or all blank it becomes the first line.
    while (at != s->lines.begin() && Trim((at - 1)->text).empty())
        --at;
    s->lines.insert(at, {std::move(text), key.size()});
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::EraseKey(std::string_view section, std::string_view key) {
    // From every section of that name: a key left in a later one would be read once the first
    // is gone.
    const auto blank = [](const Line& line) { return Trim(line.text).empty(); };
    for (auto s = sections_.begin(); s != sections_.end();) {
        if (SameName(s->name, section)) {
            const auto removed = std::erase_if(s->lines, [&](const Line& line) {
                return line.equals != std::string::npos && SameName(line.Key(), key);
            });
            // A section that never held the key stays, even if it is empty, and so does one with
            // any line left that is not blank, entry or not.
            if (removed > 0 && std::all_of(s->lines.begin(), s->lines.end(), blank)) {
                // erase gives the section after the removed one, so the step at the loop's end
                // must be skipped or that one would be missed.
                s = sections_.erase(s);
                continue;
            }
        }
        ++s;
    }
}

void ProfileFile::EraseSection(std::string_view section) {
    std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); });
}

void ProfileFile::ReplaceSection(std::string_view section,
                                 const std::vector<std::pair<std::string, std::string>>& entries) {
    // The new section goes to the end, wherever the old one stood, and no entries means no
    // section. The name must not be a view into the erased section, as it is used again below.
    EraseSection(section);
    if (entries.empty())
        return;
    Section& s =
        sections_.emplace_back(Section{"[" + std::string(section) + "]", std::string(section), {}});
    s.lines.reserve(entries.size());
    for (const auto& [key, value] : entries)
        s.lines.push_back({key + "=" + value, key.size()});
}

// Lines are stored without their ends, so each gets CR LF here, also one that ended in LF alone or
// was the last without an end.
std::string ProfileFile::Text() const {
    std::string text;
    const auto put = [&](std::string_view line) {
        text += line;
        text += LineEnd;
    };
    for (const Line& line : preamble_)
        put(line.text);
    for (const Section& section : sections_) {
        put(section.header);
        for (const Line& line : section.lines)
            put(line.text);
    }
    return text;
}

void ProfileFile::Save(const std::string& path) const {
    AtomicFile out(path, "Unable to write to " + path);
    out.Write(Text());
    // Comes last, so an exception while the text is built or written leaves before the commit.
    out.Commit();
}

} // namespace quillory
