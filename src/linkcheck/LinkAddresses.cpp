/*
 * Finds link addresses in the tree and builds the commands that replace them. The tree walks share
 * one test, that a node is the one AddressOfLink gives for its parent, so address nodes standing
 * elsewhere are passed over. Texts are matched exactly as stored, and the replacing functions
 * return a command, or nullptr when no text would change.
 */
#include "linkcheck/LinkAddresses.h"

#include "model/Entry.h"
#include "model/TextRules.h"
#include "model/TreeEdits.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

// Whether node is the address of the link title it stands in (AddressOfLink of its parent).
bool IsLinkAddress(const LinkNode* node) {
    return node->Kind() == NodeKind::LinkAddress && node->Parent() &&
           AddressOfLink(node->Parent()) == node;
}

} // namespace

bool IsWebAddress(std::string_view address) {
    return StartsWithNoCase(address, "HTTP://") || StartsWithNoCase(address, "HTTPS://");
}

std::vector<std::string> CheckableAddresses(const LinkTree& tree) {
    std::vector<std::string> addresses;
    // Views of the nodes' texts, not of the strings in addresses, which may move when that vector
    // grows.
    std::unordered_set<std::string_view> seen;
    tree.ForEachInPreOrder([&](const LinkNode* node, int) {
        // Trimmed only for this test: the text is kept as stored, so the same address with and
        // without a leading space counts as two.
        if (!IsLinkAddress(node) || !IsWebAddress(Trim(node->Text())))
            return;
        if (seen.insert(node->Text()).second)
            addresses.emplace_back(node->Text());
    });
    return addresses;
}

std::unordered_map<std::string, std::string> FirstLinkTitles(const LinkTree& tree) {
    std::unordered_map<std::string, std::string> titles;
    tree.ForEachInPreOrder([&](const LinkNode* node, int) {
        // No test for a web address here, so e-mail links get titles too; try_emplace leaves the
        // first title in place.
        if (IsLinkAddress(node))
            titles.try_emplace(std::string(node->Text()), node->Parent()->Text());
    });
    return titles;
}

const LinkNode* AddressOfLink(const LinkNode* node) {
    if (!node || node->Kind() != NodeKind::LinkTitle)
        return nullptr;
    const LinkNode* address = Link::AddressOf(node);
    return address && address->Kind() == NodeKind::LinkAddress ? address : nullptr;
}

LinkNode* FirstLinkWithAddress(const LinkTree& tree, std::string_view address) {
    LinkNode* found = nullptr;
    tree.ForEachInPreOrder([&](const LinkNode* node, int) {
        // The walk cannot be stopped early, so !found is what keeps a later match from replacing
        // the first.
        if (!found && IsLinkAddress(node) && node->Text() == address)
            found = node->Parent();
    });
    return found;
}

CommandPtr UseNewAddresses(LinkTree& tree,
                           const std::vector<std::pair<std::string, std::string>>& moves,
                           std::size_t* changed) {
    std::unordered_map<std::string_view, std::string> newText;
    // When two moves start from the same address, the first with a usable text counts: a to b,
    // then a to c, gives b.
    for (const auto& [from, to] : moves)
        if (std::string text = TreeText(to); !text.empty())
            newText.emplace(from, std::move(text));
    // Found first, changed after: a text changed on the way must not be looked up again.
    std::vector<LinkNode*> nodes;
    tree.ForEachInPreOrder([&](const LinkNode* node, int) {
        if (IsLinkAddress(node)) {
            const auto found = newText.find(node->Text());
            // A link that already has the new text is left out, so it is neither counted in
            // changed nor part of the command.
            if (found != newText.end() && found->second != node->Text())
                nodes.push_back(const_cast<LinkNode*>(node));
        }
    });
    if (changed)
        *changed = nodes.size();
    if (nodes.empty())
        return nullptr;
    std::vector<CommandPtr> parts;
    parts.reserve(nodes.size());
    for (const LinkNode* node : nodes)
        parts.push_back(TextCommand(tree, "Use New Address", node,
                                    newText.at(std::string(node->Text())), false));
    return GroupCommands("Use New Address", std::move(parts));
}

CommandPtr UseNewAddress(LinkTree& tree, const LinkNode* link, const std::string& address) {
    const LinkNode* node = AddressOfLink(link);
    std::string text = TreeText(address);
    if (!node || text.empty() || node->Text() == text)
        return nullptr;
    return TextCommand(tree, "Use New Address", node, std::move(text), false);
}

} // namespace quillory
