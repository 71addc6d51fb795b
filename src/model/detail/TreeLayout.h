#pragma once

// How the nodes of a LinkTree lie in memory. Not part of the tree's interface: only LinkTree.h,
// for its inline functions, and the tree's own sources use it.

#include <cstddef>
#include <cstdint>

namespace quillory {

enum class NodeKind : std::int32_t;
class LinkNode;

namespace detail {

struct NodeCounts;

// Everything in a tree lies in one stretch of memory, measured in units of 8 bytes. Nodes and
// lists of children refer to one another by their distance in units, which fits 32 bits: a node
// takes 32 bytes and a child's entry in a list 4, where pointers would make them 40 and 8.
inline constexpr std::ptrdiff_t Unit = 8;

// What lies `units` units on from `from` (back from it when negative).
template <class T> T* AtOffset(const void* from, std::int32_t units) {
    return reinterpret_cast<T*>(const_cast<std::byte*>(static_cast<const std::byte*>(from)) +
                                units * Unit);
}

// The distance in units from `from` to `to`, both in the same tree.
inline std::int32_t OffsetOf(const void* from, const void* to) {
    return static_cast<std::int32_t>(
        (static_cast<const std::byte*>(to) - static_cast<const std::byte*>(from)) / Unit);
}

// The fields of a node; LinkNode is made of them.
struct NodeFields {
    const char* text_ = "";
    std::uint32_t size_ = 0;
    std::int32_t parent_ = 0; // units from the node to its parent; 0 at the top level
    std::int32_t list_ = 0;   // units from the node to its list of children; 0 before the first
    std::int32_t row_ = 0;
    NodeKind kind_;
    bool expanded_ = false;
    bool ownsText_ = false; // the text lies in the tree's memory, not in an adopted buffer
    bool offPage_ = false;  // kept off the generated pages, with its subtree
};
static_assert(sizeof(NodeFields) == 32 && alignof(NodeFields) <= Unit);

// The units a node takes.
inline constexpr std::uint32_t NodeUnits = sizeof(NodeFields) / Unit;

// The children of a node, or the top-level nodes: a count, the counts of the node that owns it,
// then the children as distances in units from this list, and for a long list the cells of a
// Fenwick tree over the children's counts (detail/NodeCounts.h).
struct ChildList {
    std::int32_t count;
    std::int32_t capacity;
    // Nodes in the owner's subtree, itself included, and the rows that subtree shows while the
    // owner's ancestors are open: itself, and when open what its children show.
    std::int32_t nodes;
    std::int32_t shown;

    std::int32_t* Entries() { return reinterpret_cast<std::int32_t*>(this + 1); }
    const std::int32_t* Entries() const { return reinterpret_cast<const std::int32_t*>(this + 1); }
    LinkNode* At(int row) const { return AtOffset<LinkNode>(this, Entries()[row]); }
};
static_assert(sizeof(ChildList) == 16);

} // namespace detail
} // namespace quillory
