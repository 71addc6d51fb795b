#include "storage/TreeFile.h"

#include "model/Error.h"
#include "storage/Files.h"

#include <cstring>

namespace quillory {

void WriteTreeFile(const LinkTree& tree, AtomicFile& out) {
    // Walk in pre-order keeping the depth, rather than asking each node for its Level.
    std::string tabs;
    int depth = 0;
    for (LinkNode* n = tree.NodeCount() > 0 ? tree.NodeAt(0) : nullptr; n;) {
        tabs.resize(static_cast<std::size_t>(depth), '\t');
        out.Write(tabs);
        out.Write(n->Text());
        out.Write("\r\n");
        if (n->ChildCount() > 0) {
            n = n->Child(0);
            ++depth;
            continue;
        }
        while (n && !tree.NextSibling(n)) {
            n = n->Parent();
            --depth;
        }
        if (n)
            n = tree.NextSibling(n);
    }
}

void ReadTreeFile(LinkTree& tree, const std::string& path) {
    tree.Clear();
    const auto text = ReadWholeFile(path);
    if (!text)
        throw Error("Cannot open file " + path);
    ReadTreeText(tree, *text);
}

void ReadTreeText(LinkTree& tree, std::string_view text) {
    // A NUL byte ends the text.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);

    LinkNode* prev = nullptr;
    std::size_t prevLevel = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at CR LF, CR or LF; a last line without an end is still a line.
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

        std::size_t level = 0;
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        std::string nodeText(line.substr(level));

        LinkNode* parent = nullptr;
        if (!prev) {
            level = 0; // the first line is top-level whatever its indent
        } else if (level == prevLevel) {
            parent = prev->Parent();
        } else if (level == prevLevel + 1) {
            parent = prev;
        } else if (level < prevLevel) {
            LinkNode* ancestor = prev;
            for (std::size_t up = prevLevel - level; up > 0; --up)
                ancestor = ancestor->Parent();
            parent = ancestor->Parent();
        } else {
            throw Error("Invalid level (" + std::to_string(level) + ") for item \"" + nodeText +
                        "\"");
        }
        prev = tree.AddChild(parent, std::move(nodeText));
        prevLevel = level;
    }
}

} // namespace quillory
