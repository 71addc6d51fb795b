#pragma once

#include "model/LinkTree.h"
#include "model/TreeEdits.h"

#include <string_view>

namespace quillory {

// The shape of an entry: which child of a link or of a person is which. This header is the one
// place that knows it; the pages, the bookmarks, the link check and the edit rules ask here.
//
// A main link (a LinkTitle at level 1, under a category) holds its address first, its
// description second, then its minor links. A minor link (a LinkTitle at level 2, under a main
// link) holds its address first and its description last. A person (under the address book)
// holds its e-mail address first and its description last.
//
// A tree read from a file may hold other shapes: children missing, of other kinds, or more of
// them. The answers then are what every reader of the tree has always made of it: the address is
// the first child whatever its kind; a main link's description is its second child and its minor
// links are the children after that; a minor link's or a person's description is its last child
// when it has two or more. A child that is not there is nullptr, its text empty.
//
// The views are a pointer and a flag, made and asked inline: nothing is allocated or looked up
// beyond the node's list of children.

class MinorLinkList;

// Whether node is a main link (a LinkTitle at level 1) or a minor link (at level 2), by its place
// in the tree. Each climbs to the top: a walk that knows the place says Link::Main or Link::Minor.
inline bool IsMainLink(const LinkNode* node) {
    return node->Kind() == NodeKind::LinkTitle && LinkTree::Level(node) == 1;
}
inline bool IsMinorLink(const LinkNode* node) {
    return node->Kind() == NodeKind::LinkTitle && LinkTree::Level(node) == 2;
}

// A link title seen as a main link or as a minor link; the caller says which, from where it
// found the node. The node is not null; its kind is not looked at.
class Link {
public:
    static constexpr Link Main(const LinkNode* node) { return Link(node, true); }
    static constexpr Link Minor(const LinkNode* node) { return Link(node, false); }

    // The address of a link title, main or minor: its first child, or nullptr.
    static LinkNode* AddressOf(const LinkNode* node) {
        return node->ChildCount() > 0 ? node->Child(AddressRow) : nullptr;
    }

    const LinkNode* Node() const { return node_; }
    bool IsMain() const { return main_; }
    bool IsMinor() const { return !main_; }

    LinkNode* Address() const { return AddressOf(node_); }
    // The address's text, or an empty text when there is no address.
    std::string_view AddressText() const {
        const LinkNode* address = Address();
        return address ? address->Text() : std::string_view();
    }
    // A main link's second child, a minor link's last one; nullptr for fewer than two children.
    LinkNode* Description() const {
        const int count = node_->ChildCount();
        if (count < 2)
            return nullptr;
        return node_->Child(main_ ? MainDescriptionRow : count - 1);
    }
    // A main link's children after its description; none for a minor link.
    inline MinorLinkList MinorLinks() const;
    bool HasMinorLinks() const { return main_ && node_->ChildCount() > FirstMinorRow; }
    // The first of the minor links, or nullptr.
    LinkNode* FirstMinorLink() const {
        return HasMinorLinks() ? node_->Child(FirstMinorRow) : nullptr;
    }

private:
    static constexpr int AddressRow = 0;
    static constexpr int MainDescriptionRow = 1;
    static constexpr int FirstMinorRow = 2;

    constexpr Link(const LinkNode* node, bool main) : node_(node), main_(main) {}

    const LinkNode* node_;
    bool main_;
};

// The minor links of a main link, in their order, each a Link::Minor: indexed or walked with a
// range for.
class MinorLinkList {
public:
    class Iterator {
    public:
        Link operator*() const { return Link::Minor(main_->Child(row_)); }
        Iterator& operator++() {
            ++row_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return row_ == other.row_; }

    private:
        friend class MinorLinkList;
        Iterator(const LinkNode* main, int row) : main_(main), row_(row) {}
        const LinkNode* main_;
        int row_;
    };

    int size() const { return end_ - first_; }
    bool empty() const { return end_ == first_; }
    Link operator[](int i) const { return Link::Minor(main_->Child(first_ + i)); }
    Iterator begin() const { return {main_, first_}; }
    Iterator end() const { return {main_, end_}; }

private:
    friend class Link;
    MinorLinkList(const LinkNode* main, int first, int end)
        : main_(main), first_(first), end_(end) {}

    const LinkNode* main_;
    int first_, end_;
};

MinorLinkList Link::MinorLinks() const {
    const int count = node_->ChildCount();
    return count > FirstMinorRow && main_ ? MinorLinkList(node_, FirstMinorRow, count)
                                          : MinorLinkList(node_, 0, 0);
}

// A person of the address book. The node is not null; its kind is not looked at.
class Person {
public:
    explicit constexpr Person(const LinkNode* node) : node_(node) {}

    const LinkNode* Node() const { return node_; }
    // The first child, or nullptr.
    LinkNode* Email() const { return node_->ChildCount() > 0 ? node_->Child(EmailRow) : nullptr; }
    // The e-mail address's text, or an empty text when there is none.
    std::string_view EmailText() const {
        const LinkNode* email = Email();
        return email ? email->Text() : std::string_view();
    }
    // The last child, or nullptr for fewer than two children.
    LinkNode* Description() const {
        const int count = node_->ChildCount();
        return count >= 2 ? node_->Child(count - 1) : nullptr;
    }

private:
    static constexpr int EmailRow = 0;

    const LinkNode* node_;
};

// What a new link or person gets: its address, then its description, in that order. The entry
// has no children yet.
struct EntryChildren {
    LinkNode* address;
    LinkNode* description;
};
inline EntryChildren AddEntryChildren(LinkTree& tree, LinkNode* entry, std::string_view address,
                                      NodeKind addressKind, std::string_view description,
                                      NodeKind descriptionKind) {
    LinkNode* addressNode = tree.AddChild(entry, address, addressKind);
    LinkNode* descriptionNode = tree.AddChild(entry, description, descriptionKind);
    return {addressNode, descriptionNode};
}

// A new link or person with its address and description, as a subtree to insert: the same
// order of children.
inline Subtree NewEntry(NodeKind kind, std::string title, NodeKind addressKind, std::string address,
                        NodeKind descriptionKind, std::string description) {
    Subtree entry;
    entry.rows = {{0, kind, false, std::move(title)},
                  {1, addressKind, false, std::move(address)},
                  {1, descriptionKind, false, std::move(description)}};
    return entry;
}

} // namespace quillory
