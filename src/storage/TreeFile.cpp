#include "storage/TreeFile.h"

#include "model/Error.h"
#include "model/TextRules.h"
#include "storage/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
        if (charset == TextCharset::Windows1252 && HasHighByte(chunk)) {
            encoded.clear();
            if (!AppendWindows1252(encoded, chunk))
                return false;
            out.Write(encoded);
        } else {
            out.Write(chunk);
        }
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

bool ReadTreeFile(LinkTree& tree, const std::string& path, bool expanded,
                  const KindsWhenRead& kinds) {
    tree.Clear();
    auto file = ReadFileBytes(path);
    if (!file)
        throw Error("Cannot open file " + path);
    // The node texts stay where the file's bytes were read, uncopied.
    ReadTreeText(tree, tree.AdoptText(std::move(file->bytes), file->size), expanded, kinds);
    return file->highBytes;
}

namespace {

std::size_t IndentOf(std::string_view line) {
    std::size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
        ++level;
    return level;
}

// The first CR, LF or NUL from p on, or end: where a line ends.
const char* LineEnd(const char* p, const char* end) {
#ifdef __SSE2__
    // Sixteen bytes at a time: a line is some tens of bytes long.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_cmpeq_epi8(bytes, nul)));
        if (found != 0)
            return p + std::countr_zero(static_cast<unsigned>(found));
    }
#endif
    while (p != end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

} // namespace

void ReadTreeText(LinkTree& tree, std::string_view text, bool expanded,
                  const KindsWhenRead& kinds) {
    if (!tree.OwnsText(text))
        text = tree.AdoptText(std::string(text));

    // A line ends at CR LF, CR or LF, and a last line without an end is still a line. A NUL byte
    // ends the text. A level jump ends the lines taken; the nodes before it are still made.
    LinkTree::Loader loader(tree, expanded);
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t depth = 0; // the levels open: one more than the last line's
    while (p != end && *p != '\0') {
        const char* lineEnd = LineEnd(p, end);
        std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        p = lineEnd;
        if (p != end && *p != '\0')
            p += *p == '\r' && p + 1 != end && p[1] == '\n' ? 2 : 1;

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
    loader.Finish(kinds ? kinds() : nullptr);
}

} // namespace quillory
