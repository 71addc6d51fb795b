#include "format/TreeFile.h"

#include "format/TreeLoader.h"
#include "model/Error.h"
#include "model/TextRules.h"
#include "platform/Files.h"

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

namespace {

// The first CR, LF or NUL from p on, or end: where a line ends. Every byte before it, and
// maybe some after, is also looked over for a byte above 127, which sets high.
#ifdef __SSE2__
const char* LineEnd(const char* p, const char* end, __m128i& high) {
    // Sixteen bytes at a time: a line is some tens of bytes long.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        high = _mm_or_si128(high, bytes);
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_cmpeq_epi8(bytes, nul)));
        if (found != 0)
            return p + std::countr_zero(static_cast<unsigned>(found));
    }
    unsigned char last = 0;
    for (; p != end && *p != '\r' && *p != '\n' && *p != '\0'; ++p)
        last |= static_cast<unsigned char>(*p);
    high = _mm_or_si128(high, _mm_cvtsi32_si128(last));
    return p;
}
#else
const char* LineEnd(const char* p, const char* end, unsigned char& high) {
    for (; p != end && *p != '\r' && *p != '\n' && *p != '\0'; ++p)
        high |= static_cast<unsigned char>(*p);
    return p;
}
#endif

// Makes the nodes of a tree file's lines as its text comes in. A line ends at CR LF, CR or LF,
// and a last line without an end is still a line. A NUL byte ends the text. A level jump ends
// the lines taken; the nodes before it are still made.
class TreeTextReader {
public:
    TreeTextReader(LinkTree& tree, bool expanded) : loader_(tree, expanded) {}

    // Takes the lines of text (in the tree's own memory) that follow those taken before: all of
    // them when the text is whole, else those that are known to be complete.
    void Take(std::string_view text, bool whole) {
        const char* const data = text.data();
        const char* const end = data + text.size();
        const char* p = data + pos_;
        while (!ended_ && p != end) {
            if (*p == '\0') {
                ended_ = true;
                break;
            }
            const char* lineEnd = LineEnd(data + std::max(pos_, scanned_), end, high_);
            // Whether CR LF or a CR alone ends a line is known from the byte after the CR.
            if (!whole && (lineEnd == end || (*lineEnd == '\r' && lineEnd + 1 == end))) {
                scanned_ = static_cast<std::size_t>(lineEnd - data);
                break;
            }
            const char* next = lineEnd;
            if (lineEnd != end && *lineEnd != '\0')
                next += *lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n' ? 2 : 1;
            AddLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
            p = next;
            pos_ = static_cast<std::size_t>(p - data);
        }
    }

    void Finish(LoadKinds* kinds) { loader_.Finish(kinds); }

    // Whether a NUL byte ended the text.
    bool EndedAtNul() const { return ended_; }

    // Whether a byte above 127 was among the lines.
    bool HighBytes() const {
#ifdef __SSE2__
        return _mm_movemask_epi8(high_) != 0;
#else
        return high_ >= 0x80;
#endif
    }

private:
    void AddLine(std::string_view line) {
        std::size_t level = 0;
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        if (level > depth_ && depth_ > 0) {
            loader_.Finish();
            throw Error("Invalid level (" + std::to_string(level) + ") for item \"" +
                        QuoteInMessage(line.substr(level)) + "\"");
        }
        line.remove_prefix(level);
        if (depth_ == 0)
            level = 0; // the first line is top-level whatever its indent
        loader_.Add(level, line);
        depth_ = level + 1;
    }

    TreeLoader loader_;
    std::size_t pos_ = 0;     // where the next line starts
    std::size_t scanned_ = 0; // how far the line from pos_ is known to run on without an end
    std::size_t depth_ = 0;   // the levels open: one more than the last line's
    bool ended_ = false;      // a NUL was met
#ifdef __SSE2__
    __m128i high_ = _mm_setzero_si128();
#else
    unsigned char high_ = 0;
#endif
};

} // namespace

TreeFileRead ReadTreeFile(LinkTree& tree, IncomingFile& file, const std::string& path,
                          bool expanded, const KindsWhenRead& kinds) {
    tree.Clear();
    IncomingFile::Arrival in = file.Arrived(0);
    if (in.ended && !file.Found())
        throw Error("Cannot open file " + path);
    // The node texts stay where the file's bytes are read, uncopied.
    if (file.Bytes())
        tree.AdoptText(file.Bytes(), file.Capacity());
    TreeTextReader reader(tree, expanded);
    for (;;) {
        reader.Take(in.bytes, in.ended);
        if (in.ended)
            break;
        in = file.Arrived(in.bytes.size());
    }
    if (!file.Found()) {
        // A read that failed part-way is no read at all.
        reader.Finish(nullptr);
        tree.Clear();
        throw Error("Cannot open file " + path);
    }
    reader.Finish(kinds ? kinds() : nullptr);
    return {reader.HighBytes(), reader.EndedAtNul()};
}

TreeFileRead ReadTreeFile(LinkTree& tree, const std::string& path, bool expanded) {
    IncomingFile file;
    file.Read(path);
    return ReadTreeFile(tree, file, path, expanded);
}

void ReadTreeText(LinkTree& tree, std::string_view text, bool expanded) {
    if (!tree.OwnsText(text))
        text = tree.AdoptText(std::string(text));
    TreeTextReader reader(tree, expanded);
    reader.Take(text, true);
    reader.Finish(nullptr);
}

} // namespace quillory
