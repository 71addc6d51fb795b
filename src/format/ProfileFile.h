#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

class AtomicFile;

// Reads an integer the way profile values are read: leading spaces skipped; "0x"/"0X" (with
// more than two characters) or "$" introduce hexadecimal digits, read as a 32-bit pattern;
// otherwise a decimal with an optional sign. Nothing for an empty or invalid value, or one
// outside 32 bits. The usual single digit is read at hand: a links file reads a million values.
std::optional<std::int32_t> ParseProfileIntegerInFull(std::string_view value);
inline std::optional<std::int32_t> ParseProfileInteger(std::string_view value) {
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '9')
        return value[0] - '0';
    return ParseProfileIntegerInFull(value);
}

// An INI-style file held in memory: "[section]" lines open sections, "key=value" lines are
// entries, lines end in CR LF. Section and key names match without regard to the case of a to z;
// the first section and the first key of a name count. Values are kept whole, byte for byte. A
// UTF-8 byte order mark at the start of the file is read as nothing, and none is written.
// Every line that is not touched is written back as it was read.
class ProfileFile {
public:
    // Takes the lines of a streamed section as they come, a run of whole lines at a time, each
    // ending in LF but perhaps the file's last. None opens a section; ForEachEntry finds their
    // entries.
    using LinesVisitor = std::function<void(std::string_view lines)>;

    ProfileFile() = default;

    // Parses text. The lines of `streamed` sections are handed to onStreamed (the first section
    // of that name only) instead of being kept: used for the one section that grows with the
    // size of a links file.
    static ProfileFile Parse(std::string_view text, std::string_view streamed = {},
                             const LinesVisitor& onStreamed = {});
    // Reads the file at path as Parse reads a text, a piece at a time, so that a large streamed
    // section is never held whole; nothing when the file is missing or cannot be read.
    static std::optional<ProfileFile> Read(const std::string& path, std::string_view streamed = {},
                                           const LinesVisitor& onStreamed = {});
    // A missing or unreadable file reads as an empty one.
    static ProfileFile Load(const std::string& path, std::string_view streamed = {},
                            const LinesVisitor& onStreamed = {});

    // The entry of one line without its LF (a CR that ended it is dropped): its key, trimmed of
    // blanks, and its value; nothing for a line without '='.
    static std::optional<std::pair<std::string_view, std::string_view>>
    Entry(std::string_view line);
    // Hands the key and value of each entry among lines to visit, in order.
    template <class Visit> static void ForEachEntry(std::string_view lines, Visit&& visit);

    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // Every entry of the first section of that name, in file order.
    std::vector<std::pair<std::string_view, std::string_view>>
    Entries(std::string_view section) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    // Removes the key from every section of that name, and such a section too when nothing else
    // is left in it.
    void EraseKey(std::string_view section, std::string_view key);
    // Removes every section of that name with its entries.
    void EraseSection(std::string_view section);
    // Erases the section, then writes these entries in order as a new section.
    void ReplaceSection(std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& entries);

    std::string Text() const;
    // Replaces the file at path atomically; throws Error("Unable to write to " + path).
    void Save(const std::string& path) const;

private:
    struct Line {
        std::string text;
        std::size_t equals = std::string::npos; // where '=' stands; npos for a non-entry
        std::string_view Key() const;
        std::string_view Value() const;
    };
    struct Section {
        std::string header; // the "[name]" line as read or written
        std::string name;
        std::vector<Line> lines;
    };

    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);

    // Parses a file handed over in pieces of whole lines.
    class Reader;

    std::vector<Line> preamble_; // lines before the first section
    std::vector<Section> sections_;
};

template <class Visit> void ProfileFile::ForEachEntry(std::string_view lines, Visit&& visit) {
    while (!lines.empty()) {
        const std::size_t lf = lines.find('\n');
        if (const auto entry = Entry(lines.substr(0, lf)))
            visit(entry->first, entry->second);
        lines.remove_prefix(lf == std::string_view::npos ? lines.size() : lf + 1);
    }
}

} // namespace quillory
