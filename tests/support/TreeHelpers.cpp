/*
 * Builds link trees from flat rows and turns trees back into text that a test can compare.
 * RenderAll does the work for both Render forms, and Find searches the list PreOrder makes. The
 * walks keep an explicit stack and push siblings last to first, so that the first is popped first.
 * Shape alone goes by the tree's own numbering (NodeCount, NodeAt, Level), so its rows also depend
 * on that numbering being right.
 */
#include "TreeHelpers.h"

#include <stdexcept>
#include <utility>

namespace quillory::test {

namespace {

// Decides by kind alone; RenderAll asks it about children, never about the roots it is given.
bool IsShown(const LinkNode* n, Shown shown) {
    if (shown == Shown::Everything)
        return true;
    switch (n->Kind()) {
    case NodeKind::LinkAddress:
    case NodeKind::LinkDescription:
    case NodeKind::EmailAddress:
    case NodeKind::PersonDescription:
        return false;
    default:
        return true;
    }
}

// Renders the roots given, in order, with an explicit stack: an entry with a null node closes a
// parenthesis.
void RenderAll(const std::vector<const LinkNode*>& roots, Shown shown, std::string& out) {
    std::vector<std::pair<const LinkNode*, bool>> stack; // node, blank before it
    // The index is unsigned, so it is tested before it is decreased; a plain countdown to zero
    // would wrap around. Only the first root goes without a blank.
    for (std::size_t i = roots.size(); i-- > 0;)
        stack.emplace_back(roots[i], i > 0);
    while (!stack.empty()) {
        // Copied, not referenced, since the pop and the later pushes would invalidate a reference
        // into the stack.
        const auto [n, blank] = stack.back();
        stack.pop_back();
        if (!n) {
            out += ')';
            continue;
        }
        if (blank)
            out += ' ';
        out += n->Text();
        std::vector<const LinkNode*> children;
        for (int i = 0; i < n->ChildCount(); ++i)
            if (IsShown(n->Child(i), shown))
                children.push_back(n->Child(i));
        // A node whose children are all left out gets no empty parentheses.
        if (children.empty())
            continue;
        out += '(';
        // The closing mark goes under the children, so it is popped after all their subtrees. For
        // C1 with children a and b the stack then holds mark, b, a from the bottom up, and the
        // output is "C1(a b)".
        stack.emplace_back(nullptr, false);
        for (std::size_t i = children.size(); i-- > 0;)
            stack.emplace_back(children[i], i > 0);
    }
}

} // namespace

void Build(LinkTree& tree, const std::vector<Row>& rows) {
    std::vector<LinkNode*> path;
    for (const Row& row : rows) {
        // Cuts the path back to the ancestors of this row, so its last entry is the parent. With
        // levels 0, 1, 2, 1 the path holds three nodes before the last row and is cut to one, the
        // level 0 node. A row may be at most one level deeper than the row before it; a bigger
        // jump would fill the gap with null parents.
        path.resize(static_cast<std::size_t>(row.level));
        path.push_back(tree.AddChild(path.empty() ? nullptr : path.back(), row.text, row.kind));
    }
}

std::vector<LinkNode*> PreOrder(const LinkTree& tree) {
    std::vector<LinkNode*> out;
    std::vector<LinkNode*> stack;
    for (int i = tree.TopLevelCount() - 1; i >= 0; --i)
        stack.push_back(tree.TopLevel(i));
    while (!stack.empty()) {
        LinkNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (int i = n->ChildCount() - 1; i >= 0; --i)
            stack.push_back(n->Child(i));
    }
    return out;
}

LinkNode* Find(const LinkTree& tree, std::string_view text) {
    // PreOrder returns the list by value, so it stays alive for the whole loop.
    for (LinkNode* n : PreOrder(tree))
        if (n->Text() == text)
            return n;
    throw std::runtime_error("no node " + std::string(text));
}

std::string Render(const LinkTree& tree, Shown shown) {
    std::vector<const LinkNode*> roots;
    for (int i = 0; i < tree.TopLevelCount(); ++i)
        roots.push_back(tree.TopLevel(i));
    std::string out;
    RenderAll(roots, shown, out);
    return out;
}

// The node itself is shown whatever its kind; `shown` filters only what lies below it.
std::string Render(const LinkNode* node, Shown shown) {
    std::string out;
    RenderAll({node}, shown, out);
    return out;
}

std::string TopLevel(const LinkTree& tree) {
    std::string out;
    for (int i = 0; i < tree.TopLevelCount(); ++i)
        out += (i > 0 ? "|" : "") + std::string(tree.TopLevel(i)->Text());
    return out;
}

std::string Dump(const LinkTree& tree, bool markSelected) {
    std::string out;
    // The depth travels with each node, so it is counted from the links walked here and not asked
    // of the tree.
    std::vector<std::pair<const LinkNode*, int>> stack;
    for (int i = tree.TopLevelCount() - 1; i >= 0; --i)
        stack.emplace_back(tree.TopLevel(i), 0);
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        out += std::to_string(depth) + "/" + std::to_string(KindCode(n->Kind())) +
               (n->Expanded() ? "+" : "-") + std::string(n->Text()) +
               (markSelected && tree.Selected() == n ? " <" : "") + "\n";
        for (int i = n->ChildCount() - 1; i >= 0; --i)
            stack.emplace_back(n->Child(i), depth + 1);
    }
    return out;
}

std::vector<std::string> Shape(const LinkTree& tree) {
    std::vector<std::string> rows;
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const LinkNode* n = tree.NodeAt(i);
        rows.push_back(std::to_string(LinkTree::Level(n)) + "/" +
                       std::to_string(KindCode(n->Kind())) + "/" + std::string(n->Text()));
    }
    return rows;
}

} // namespace quillory::test
