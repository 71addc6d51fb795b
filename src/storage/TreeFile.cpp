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
    // The lines are gathered into large chunks of whole lines. A Windows-1252 file encodes a
    // chunk that holds a high byte as a whole: tabs and line ends are ASCII and a text's last
    // character cannot run on into the CR after it, so that is the same as encoding each text,
    // at the cost of one look over the chunk instead of one per text.
    constexpr std::size_t ChunkSize = 1 << 16;
    std::string chunk, encoded;
    chunk.reserve(ChunkSize + 512);
    const auto writeChunk = [&] {
        const auto bytes = BytesInCharset(chunk, charset, encoded);
        if (!bytes)
            return false;
        out.Write(*bytes);
        chunk.clear();
        return true;
    };
    bool fits = true;
    tree.ForEachInPreOrder([&](const LinkNode* n, int depth) {
        if (!fits)
            return;
        chunk.append(static_cast<std::size_t>(depth), '\t');
        chunk.append(n->Text());
        chunk.append("\r\n", 2);
        if (chunk.size() >= ChunkSize)
            fits = writeChunk();
    });
    return fits && writeChunk();
}

bool ReadTreeFile(LinkTree& tree, const std::string& path, bool expanded) {
    tree.Clear();
    auto file = ReadFileBytes(path);
    if (!file)
        throw Error("Cannot open file " + path);
    // The node texts stay where the file's bytes were read, uncopied.
    ReadTreeText(tree, tree.AdoptText(std::move(file->bytes), file->size), expanded);
    return file->highBytes;
}

namespace {

std::size_t IndentOf(std::string_view line) {
    std::size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
        ++level;
    return level;
}

} // namespace

void ReadTreeText(LinkTree& tree, std::string_view text, bool expanded) {
    if (!tree.OwnsText(text))
        text = tree.AdoptText(std::string(text));
    // A NUL byte ends the text.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);

    // A line ends at CR LF, CR or LF, and a last line without an end is still a line. A level
    // jump ends the lines taken; the nodes before it are still made.
    LinkTree::Loader loader(tree, expanded);
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t depth = 0; // the levels open: one more than the last line's
    for (std::size_t pos = 0; pos < size;) {
        const auto* lf = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        const std::size_t lineEnd = lf ? static_cast<std::size_t>(lf - data) : size;
        std::size_t end = lineEnd, next = lineEnd + 1;
        if (const auto* cr =
                static_cast<const char*>(std::memchr(data + pos, '\r', lineEnd - pos))) {
            end = static_cast<std::size_t>(cr - data);
            next = end + 1 == lineEnd ? lineEnd + 1 : end + 1;
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = next;

        std::size_t level = IndentOf(line);
        if (level > depth && depth > 0) {
            loader.Finish();
            throw Error("Invalid level (" + std::to_string(level) + ") for item \"" +
                        QuoteInMessage(line.substr(level)) + "\"");
        }
        line.remove_prefix(level);
        if (depth == 0)
            level = 0; // the first line is top-level whatever its indent
        loader.Add(level, line);
        depth = level + 1;
    }
    loader.Finish();
}

} // namespace quillory
