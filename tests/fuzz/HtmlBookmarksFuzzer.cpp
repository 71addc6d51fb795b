// Any bytes as a browser bookmarks file: the reader gives items in pre-order whose texts are valid
// UTF-8, says why when it could not read the file in full, and their placement into a links file
// is one change that undoes to the tree as it was.
#include "bookmarks/Bookmarks.h"
#include "bookmarks/Formats.h"
#include "bookmarks/Placement.h"
#include "model/LinkTree.h"
#include "model/TreeEdits.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace quillory;

void RequireUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto size = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < size;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, size, c);
        if (c < 0)
            std::abort();
    }
}

// Every node's level and text, in pre-order.
std::string Shape(const LinkTree& tree) {
    std::string out;
    tree.ForEachInPreOrder([&](const LinkNode* node, int depth) {
        out += std::to_string(depth) + ":" + std::to_string(static_cast<int>(node->Kind())) + ":";
        out += node->Text();
        out += '\n';
    });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const ImportedBookmarks read = ReadBookmarksFile(file);
    if (read.incomplete == read.problem.empty())
        std::abort();
    int depth = -1;
    for (const ImportedItem& item : read.items) {
        // Pre-order: an item stands at most one level below the one before it.
        if (item.depth < 0 || item.depth > depth + 1)
            std::abort();
        depth = item.kind == ImportedItem::Kind::Folder ? item.depth : item.depth - 1;
        RequireUtf8(item.title);
        RequireUtf8(item.address);
        RequireUtf8(item.description);
    }

    LinkTree tree;
    tree.BuildDefaultTree();
    const std::string before = Shape(tree);
    const Placement placement = PlaceBookmarks(read, tree, DuplicateLinks::Skip);
    CommandPtr command = PlacementCommand(tree, placement);
    if (!command) {
        if (placement.report.Added() != 0)
            std::abort();
        return 0;
    }
    command->Redo();
    // Every text of the tree is one line.
    tree.ForEachInPreOrder([](const LinkNode* node, int) {
        if (node->Text().find_first_of("\r\n\t") != std::string_view::npos)
            std::abort();
    });
    if (tree.NodeCount() != 2 + 1 * placement.report.newCategories + 3 * placement.report.Added())
        std::abort();
    command->Undo();
    if (Shape(tree) != before)
        std::abort();
    return 0;
}
