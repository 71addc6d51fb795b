// Any bytes as what a drop or the clipboard brings, read in every form the tree takes: the
// program's own entry form, text/x-moz-url, text/uri-list, text/html and plain text. Nothing that
// comes in holds a control byte, a blank at either end or an address that would run a script;
// whatever the own form gives goes into a tree at the place the rules give, and written out
// again it reads back the same.
#include "bookmarks/DroppedLinks.h"
#include "model/Entry.h"
#include "model/PasteRules.h"
#include "model/TextRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace quillory;

void Check(bool holds) {
    if (!holds)
        std::abort();
}

void CheckIncoming(const IncomingEntries& incoming) {
    Check(incoming.untitled.size() == incoming.entries.size());
    for (const Subtree& entry : incoming.entries) {
        Check(!entry.rows.empty() && entry.rows.front().depth == 0);
        for (std::size_t i = 0; i < entry.rows.size(); ++i) {
            const Subtree::Row& row = entry.rows[i];
            Check(row.text == TreeText(row.text));
            if (row.kind == NodeKind::LinkAddress)
                Check(!IsScriptAddress(row.text));
            if (i > 0)
                Check(row.depth >= 1 && row.depth <= entry.rows[i - 1].depth + 1);
        }
    }
}

// The rows of a subtree in the tree, as the form gives them.
std::string Rows(const LinkTree& tree, const LinkNode* node) {
    std::string out;
    tree.ForEachInPreOrder(
        [&](const LinkNode* n, int depth) {
            out += std::to_string(depth) + "/" + std::to_string(KindCode(n->Kind())) + "/";
            out += n->Text();
            out += '\n';
        },
        node);
    return out;
}

std::string Rows(const Subtree& subtree) {
    std::string out;
    for (const Subtree::Row& row : subtree.rows)
        out += std::to_string(row.depth) + "/" + std::to_string(KindCode(row.kind)) + "/" +
               row.text + '\n';
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    for (const auto& links : {LinksFromMozUrl(bytes), LinksFromUriList(bytes), LinksFromHtml(bytes),
                              LinksFromText(bytes)})
        CheckIncoming(EntriesOfLinks(links));

    auto form = ReadEntryForm(bytes);
    if (!form)
        return 0;
    CheckIncoming(*form);
    if (form->empty())
        return 0;

    // About, a category with a main link, the address book with a person: a place for every shape.
    LinkTree tree;
    tree.BuildDefaultTree();
    LinkNode* category = tree.InsertBefore(tree.TopLevel(1), "Category");
    LinkNode* main = tree.AddChild(category, "Main", NodeKind::LinkTitle);
    AddEntryChildren(tree, main, "https://main.example/", NodeKind::LinkAddress, "d",
                     NodeKind::LinkDescription);
    LinkNode* person = tree.AddChild(tree.TopLevel(2), "Person", NodeKind::Person);
    AddEntryChildren(tree, person, "p@example.org", NodeKind::EmailAddress, "d",
                     NodeKind::PersonDescription);
    const IncomingEntries expected = *form;
    const PastedEntries pasted = PasteEntries(tree, main, false, std::move(*form), "Paste");
    Check(pasted.count == static_cast<int>(expected.entries.size()) && pasted.first);

    // Each entry in the tree as it came, and written out and read again, the same.
    NodePath path = PathOf(pasted.first);
    for (const Subtree& entry : expected.entries) {
        const LinkNode* node = NodeAtPath(tree, path);
        Check(node && Rows(tree, node) == Rows(entry));
        const auto again = ReadEntryForm(WriteEntryForm(node));
        Check(again && again->entries.size() == 1 && Rows(again->entries.front()) == Rows(entry));
        ++path.back();
    }
    return 0;
}
