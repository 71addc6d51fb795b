#include "storage/TreeFile.h"

#include "model/Error.h"
#include "storage/Files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    auto text = ReadWholeFile(path);
    if (!text)
        throw Error("Cannot open file " + path);
    // The node texts stay where the file's bytes were read, uncopied.
    ReadTreeText(tree, tree.AdoptText(std::move(*text)));
}

namespace {

// Calls f(line) for each line of text: a line ends at CR LF, CR or LF, and a last line without
// an end is still a line. f returns false to stop.
template <class F> void ForEachLine(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        if (!f(line))
            return;
    }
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

    // First pass: the parent of every line (-1 for the top level) and the number of children
    // of each, so that the second pass sizes every child list once. A level jump ends the
    // lines taken; the nodes before it are still made.
    std::vector<int> parentOf;
    std::vector<int> childCount;
    const auto lineEnds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    parentOf.reserve(lineEnds + 1);
    childCount.reserve(lineEnds + 1);
    int topCount = 0;
    std::vector<int> ancestors; // the last line seen at each level
    std::string badLevelError;
    ForEachLine(text, [&](std::string_view line) {
        std::size_t level = IndentOf(line);
        if (ancestors.empty())
            level = 0; // the first line is top-level whatever its indent
        if (level > ancestors.size()) {
            badLevelError = "Invalid level (" + std::to_string(level) + ") for item \"" +
                            std::string(line.substr(level)) + "\"";
            return false;
        }
        ancestors.resize(level);
        const int parent = level == 0 ? -1 : ancestors.back();
        const int index = static_cast<int>(parentOf.size());
        parentOf.push_back(parent);
        childCount.push_back(0);
        if (parent < 0)
            ++topCount;
        else
            ++childCount[static_cast<std::size_t>(parent)];
        ancestors.push_back(index);
        return true;
    });

    std::vector<LinkNode*> nodes;
    nodes.reserve(parentOf.size());
    tree.ReserveChildren(nullptr, topCount);
    std::size_t i = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (i == parentOf.size())
            return false;
        const int parent = parentOf[i];
        LinkNode* node = tree.AddChildShared(
            parent < 0 ? nullptr : nodes[static_cast<std::size_t>(parent)], line.substr(IndentOf(line)));
        if (childCount[i] > 0)
            tree.ReserveChildren(node, childCount[i]);
        nodes.push_back(node);
        ++i;
        return true;
    });
    if (!badLevelError.empty())
        throw Error(badLevelError);
}

} // namespace quillory
