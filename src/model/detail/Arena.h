#pragma once

#include "model/detail/TreeLayout.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillory::detail {

// The memory of one tree: a stretch of address space, reserved at the first allocation and
// handed out in units; what is given back is handed out again. The stretch never moves, so that
// nodes stay where they are, and it is as large as 32-bit distances in units reach, 16 GiB (a
// quarter of a limit on the address space, when there is one): only address space, which costs
// nothing until it is touched.
class Arena {
public:
    Arena() = default;
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Units from index; throws std::bad_alloc when the stretch is full.
    std::uint32_t Allocate(std::uint32_t units);
    void Free(std::uint32_t index, std::uint32_t units);
    // Gives back units not used after all: the last ones handed out are handed out again in
    // order.
    void Trim(std::uint32_t index, std::uint32_t units);
    // Gives everything back to the system; the next Allocate reserves a stretch anew.
    void Release();

    std::byte* At(std::uint32_t index) const { return base_ + std::size_t{index} * Unit; }
    std::uint32_t IndexOf(const void* p) const {
        return static_cast<std::uint32_t>((static_cast<const std::byte*>(p) - base_) / Unit);
    }

private:
    void Reserve();

    std::byte* base_ = nullptr;
    std::uint32_t limit_ = 0;    // units the stretch holds
    std::uint32_t used_ = 0;     // units handed out from the start, never given back
    std::uint32_t nonEmpty_ = 0; // which classes of free_ hold blocks
    // Blocks given back, by the power of two at or below their size: index and units.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> free_[32];
};

} // namespace quillory::detail
