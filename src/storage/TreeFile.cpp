#include "storage/TreeFile.h"

#include "model/Error.h"
#include "model/TextRules.h"
#include "storage/Files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quillory {

bool WriteTreeFile(const LinkTree& tree, AtomicFile& out, TextCharset charset) {
    std::string tabs, encoded;
    bool fits = true;
    tree.ForEachInPreOrder([&](const LinkNode* n, int depth) {
        if (!fits)
            return;
        tabs.resize(static_cast<std::size_t>(depth), '\t');
        out.Write(tabs);
        if (charset == TextCharset::Windows1252 && HasHighByte(n->Text())) {
            encoded.clear();
            fits = AppendWindows1252(encoded, n->Text());
            out.Write(encoded);
        } else {
            out.Write(n->Text());
        }
        out.Write("\r\n");
    });
    return fits;
}

void ReadTreeFile(LinkTree& tree, const std::string& path) {
    tree.Clear();
    auto text = ReadWholeFile(path);
    if (!text)
        throw Error("Cannot open file " + path);
    // The node texts stay where the file's bytes were read, uncopied.
    ReadTreeText(tree, tree.AdoptText(std::move(*text)));
}

namespace {

// How many bytes of text are c; counted in blocks small enough for a one-byte count, which
// compilers turn into vector code.
std::size_t CountByte(std::string_view text, char c) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t block = std::min<std::size_t>(text.size() - i, 255);
        unsigned char n = 0;
        for (std::size_t j = 0; j < block; ++j)
            n = static_cast<unsigned char>(n + (text[i + j] == c));
        total += n;
        i += block;
    }
    return total;
}

// Splits text into lines: a line ends at CR LF, CR or LF, and a last line without an end is still
// a line. Most files end their lines with LF or CR LF alone; they are split at the LFs, and only a
// file with a CR elsewhere is split again byte by byte.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(CountByte(text, '\n') + 1);
    std::size_t crEnds = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto* lf =
            static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
        std::size_t lineEnd = end;
        if (lineEnd > pos && text[lineEnd - 1] == '\r') {
            --lineEnd;
            ++crEnds;
        }
        lines.push_back(text.substr(pos, lineEnd - pos));
        pos = end + 1;
    }
    if (CountByte(text, '\r') == crEnds)
        return lines;

    lines.clear();
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    }
    return lines;
}

std::size_t IndentOf(std::string_view line) {
    std::size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
        ++level;
    return level;
}

} // namespace

void ReadTreeText(LinkTree& tree, std::string_view text) {
    if (!tree.OwnsText(text))
        text = tree.AdoptText(std::string(text));
    // A NUL byte ends the text.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string_view> lines = SplitLines(text);

    // First the parent of every line (-1 for the top level) and the number of children of each,
    // so that every child list is sized once. A level jump ends the lines taken; the nodes
    // before it are still made.
    std::vector<int> parentOf(lines.size());
    std::vector<int> childCount(lines.size());
    int topCount = 0;
    std::vector<int> ancestors; // the last line seen at each level
    std::string badLevelError;
    std::size_t taken = 0;
    for (; taken < lines.size(); ++taken) {
        std::string_view& line = lines[taken];
        std::size_t level = IndentOf(line);
        if (level > ancestors.size() && !ancestors.empty()) {
            badLevelError = "Invalid level (" + std::to_string(level) + ") for item \"" +
                            QuoteInMessage(line.substr(level)) + "\"";
            break;
        }
        line.remove_prefix(level);
        if (ancestors.empty())
            level = 0; // the first line is top-level whatever its indent
        ancestors.resize(level);
        const int parent = level == 0 ? -1 : ancestors.back();
        parentOf[taken] = parent;
        if (parent < 0)
            ++topCount;
        else
            ++childCount[static_cast<std::size_t>(parent)];
        ancestors.push_back(static_cast<int>(taken));
    }

    std::vector<LinkNode*> nodes(taken);
    tree.ReserveChildren(nullptr, topCount);
    for (std::size_t i = 0; i < taken; ++i) {
        const int parent = parentOf[i];
        nodes[i] = tree.AddChildShared(
            parent < 0 ? nullptr : nodes[static_cast<std::size_t>(parent)], lines[i]);
        if (childCount[i] > 0)
            tree.ReserveChildren(nodes[i], childCount[i]);
    }
    if (!badLevelError.empty())
        throw Error(badLevelError);
}

} // namespace quillory
