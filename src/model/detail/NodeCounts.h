#pragma once

#include "model/LinkTree.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace quillory::detail {

// A list of children this long or longer keeps a Fenwick tree over their counts; a shorter one
// is summed child by child, which costs no more and saves the cells.
inline constexpr int CellsFrom = 64;

inline int LowBit(int i) {
    return i & -i;
}

// The counts of a node are 1 and 1 until it has a list of children, and then lie in its list.
// The Fenwick tree over a long list lies after its entries: the cell of position r + 1, for the
// child at row r, sums the counts of rows r + 1 - LowBit(r + 1) to r.
struct NodeCounts {
    enum Which { Nodes = 0, Shown = 1 };

    static int Of(const LinkNode* n, int which) {
        const ChildList* list = n->List();
        return list ? (which == Nodes ? list->nodes : list->shown) : 1;
    }
    static bool HasCells(const ChildList* list) { return list->capacity >= CellsFrom; }
    static std::int32_t* Cells(const ChildList* list, int which) {
        return const_cast<ChildList*>(list)->Entries() + list->capacity * (1 + which);
    }

    // The sum over the children at rows 0 to row - 1.
    static int Prefix(const ChildList* list, int row, int which, std::uint64_t& visits) {
        int sum = 0;
        if (!list)
            return 0;
        if (!HasCells(list)) {
            for (int r = 0; r < row; ++r)
                sum += Of(list->At(r), which);
            visits += static_cast<std::uint64_t>(row);
            return sum;
        }
        const std::int32_t* cells = Cells(list, which);
        for (int i = row; i > 0; i -= LowBit(i)) {
            sum += cells[i - 1];
            ++visits;
        }
        return sum;
    }

    // The child at row changed its counts by nodes and shown.
    static void Add(ChildList* list, int row, int nodes, int shown, std::uint64_t& visits) {
        if ((nodes == 0 && shown == 0) || !HasCells(list))
            return;
        std::int32_t* cellNodes = Cells(list, Nodes);
        std::int32_t* cellShown = Cells(list, Shown);
        for (int i = row + 1; i <= list->count; i += LowBit(i)) {
            cellNodes[i - 1] += nodes;
            cellShown[i - 1] += shown;
            ++visits;
        }
    }

    // Makes every cell from scratch, in one pass; gives back the sums over the whole list.
    static std::pair<int, int> Build(ChildList* list, std::uint64_t& visits) {
        int nodes = 0, shown = 0;
        const int size = list->count;
        visits += static_cast<std::uint64_t>(size);
        if (!HasCells(list)) {
            for (int r = 0; r < size; ++r) {
                const LinkNode* n = list->At(r);
                nodes += Of(n, Nodes);
                shown += Of(n, Shown);
            }
            return {nodes, shown};
        }
        std::int32_t* cellNodes = Cells(list, Nodes);
        std::int32_t* cellShown = Cells(list, Shown);
        for (int r = 0; r < size; ++r) {
            const LinkNode* n = list->At(r);
            cellNodes[r] = Of(n, Nodes);
            cellShown[r] = Of(n, Shown);
            nodes += cellNodes[r];
            shown += cellShown[r];
        }
        for (int i = 1; i <= size; ++i) {
            const int up = i + LowBit(i);
            if (up <= size) {
                cellNodes[up - 1] += cellNodes[i - 1];
                cellShown[up - 1] += cellShown[i - 1];
            }
        }
        return {nodes, shown};
    }

    // Makes the cells of rows from `row` on again, after the list changed there: each from the
    // cells before it, O(log size) apiece, or the whole list in one pass when that is cheaper.
    static void Refresh(ChildList* list, int row, std::uint64_t& visits) {
        if (!HasCells(list))
            return;
        const int size = list->count;
        if (size - row > size / 8) {
            Build(list, visits);
            return;
        }
        std::int32_t* cellNodes = Cells(list, Nodes);
        std::int32_t* cellShown = Cells(list, Shown);
        for (int i = row + 1; i <= size; ++i) {
            const LinkNode* cell = list->At(i - 1);
            int nodes = Of(cell, Nodes), shown = Of(cell, Shown);
            for (int j = i - 1; j > i - LowBit(i); j -= LowBit(j)) {
                nodes += cellNodes[j - 1];
                shown += cellShown[j - 1];
                ++visits;
            }
            cellNodes[i - 1] = nodes;
            cellShown[i - 1] = shown;
            ++visits;
        }
    }

    // The row of the child holding the target-th unit of the sums (from 0), and how far into
    // that child it lies; target lies below the list's total.
    static std::pair<int, int> Find(const ChildList* list, int target, int which,
                                    std::uint64_t& visits) {
        const int size = list->count;
        if (!HasCells(list)) {
            for (int r = 0; r < size; ++r) {
                ++visits;
                const int count = Of(list->At(r), which);
                if (target < count)
                    return {r, target};
                target -= count;
            }
            return {size, target};
        }
        const std::int32_t* cells = Cells(list, which);
        int pos = 0;
        for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(size))); step > 0;
             step >>= 1) {
            if (pos + step > size)
                continue;
            const int cell = cells[pos + step - 1];
            ++visits;
            if (cell <= target) {
                pos += step;
                target -= cell;
            }
        }
        return {pos, target};
    }

    // Counts node and every node below it again, children before parents, without a stack.
    static void RecountSubtree(LinkNode* root, std::uint64_t& visits) {
        const auto firstLeaf = [](LinkNode* n) {
            while (n->ChildCount() > 0)
                n = n->Child(0);
            return n;
        };
        for (LinkNode* n = firstLeaf(root);;) {
            if (ChildList* list = n->List()) {
                const auto [nodes, shown] = Build(list, visits);
                list->nodes = 1 + nodes;
                list->shown = 1 + (n->expanded_ ? shown : 0);
            }
            ++visits;
            if (n == root)
                break;
            LinkNode* parent = n->Parent();
            const int next = n->row_ + 1;
            n = next < parent->ChildCount() ? firstLeaf(parent->Child(next)) : parent;
        }
    }
};

} // namespace quillory::detail
