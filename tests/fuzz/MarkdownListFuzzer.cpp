// Any bytes as a Markdown list: the reader gives sound items. And the same bytes as the texts of
// links: a Markdown list of them reads back as the XBEL file of them does, whatever Markdown's
// special characters the texts hold.
#include "ImportedChecks.h"

#include "bookmarks/MarkdownList.h"
#include "bookmarks/Writers.h"
#include "bookmarks/Xbel.h"
#include "model/Entry.h"
#include "model/TextRules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillory;

// A tree of one category whose links take their title, address and description from the lines
// of the input, three at a time, each line a text as the tree holds texts; a line starting with
// a blank makes its link a minor link of the one before.
void Build(LinkTree& tree, std::string_view input) {
    tree.BuildDefaultTree();
    LinkNode* category = tree.InsertBefore(tree.TopLevel(tree.TopLevelCount() - 1), "Links");
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from <= input.size() && lines.size() < 60;) {
        const std::size_t end = std::min(input.find('\n', from), input.size());
        lines.push_back(input.substr(from, end - from));
        from = end + 1;
    }
    lines.resize(std::max<std::size_t>(lines.size(), 3)); // a category without links has no heading
    LinkNode* main = nullptr;
    for (std::size_t at = 0; at + 2 < lines.size(); at += 3) {
        const bool minor = main && lines[at].starts_with(' ');
        LinkNode* link =
            tree.AddChild(minor ? main : category, TreeText(lines[at]), NodeKind::LinkTitle);
        // An address starting with '#' leads within the list's own page: no bookmark there.
        std::string address = TreeText(lines[at + 1]);
        if (address.starts_with('#'))
            address.insert(0, "x");
        AddEntryChildren(tree, link, address, NodeKind::LinkAddress, TreeText(lines[at + 2]),
                         NodeKind::LinkDescription);
        if (!minor)
            main = link;
    }
}

// What a reader's items come to, texts as the tree would hold them.
std::vector<std::string> Rows(const ImportedBookmarks& read) {
    std::vector<std::string> rows;
    for (const ImportedItem& item : read.items)
        rows.push_back(std::to_string(item.depth) + '/' +
                       std::to_string(static_cast<int>(item.kind)) + '/' + TreeText(item.title) +
                       '\n' + TreeText(item.address) + '\n' + TreeText(item.description));
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::CheckImported(ReadMarkdownList(input));

    LinkTree tree;
    Build(tree, input);
    const std::string markdown = WriteMarkdownList(tree);
    const ImportedBookmarks fromMarkdown = ReadMarkdownList(markdown);
    fuzz::CheckImported(fromMarkdown);
    const std::vector<std::string> fromXbel = Rows(ReadXbel(WriteXbel(tree)));
    if (fromMarkdown.incomplete || fromMarkdown.leftOut != 0 || Rows(fromMarkdown) != fromXbel) {
        // The list and what came back of it, for the one who looks into the failure.
        std::fprintf(stderr, "%s\n--- read back:\n", markdown.c_str());
        for (const std::string& row : Rows(fromMarkdown))
            std::fprintf(stderr, "%s\n", row.c_str());
        std::fprintf(stderr, "--- XBEL:\n");
        for (const std::string& row : fromXbel)
            std::fprintf(stderr, "%s\n", row.c_str());
        std::abort();
    }
    return 0;
}
