// Any bytes as a tree file: the reader loads them or stops with its message, and what it loaded
// is a sound tree that reads back the same from the format the program writes.
#include "format/TreeFile.h"
#include "model/Error.h"
#include "model/LinkTree.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillory;

// Level and text of every node, in pre-order, walking with the tree's own numbering.
std::vector<std::pair<int, std::string>> Shape(const LinkTree& tree) {
    std::vector<std::pair<int, std::string>> rows;
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const LinkNode* node = tree.NodeAt(i);
        if (tree.AbsoluteIndex(node) != i)
            std::abort();
        if (i > 0 && tree.NextInOrder(tree.NodeAt(i - 1)) != node)
            std::abort();
        rows.emplace_back(LinkTree::Level(node), node->Text());
    }
    if (tree.NodeCount() > 0 && tree.NextInOrder(tree.NodeAt(tree.NodeCount() - 1)))
        std::abort();
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LinkTree tree;
    try {
        ReadTreeText(tree, text);
    } catch (const Error& e) {
        // Only a level jump stops a load; the lines before it stay.
        if (std::string_view(e.what()).substr(0, 14) != "Invalid level ")
            std::abort();
    }
    const auto rows = Shape(tree);

    // A text never holds a line end or a NUL, and never starts with what counts as a level.
    std::string written;
    for (const auto& [level, nodeText] : rows) {
        if (nodeText.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
            (!nodeText.empty() && (nodeText[0] == '\t' || nodeText[0] == ' ')))
            std::abort();
        written.append(static_cast<std::size_t>(level), '\t').append(nodeText).append("\r\n");
    }

    // Written the program's way (Level TABs, the text, CR LF), the tree reads back the same.
    LinkTree again;
    ReadTreeText(again, written);
    if (Shape(again) != rows)
        std::abort();
    return 0;
}
