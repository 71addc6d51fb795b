#include "model/detail/Arena.h"

#include <algorithm>
#include <bit>
#include <new>

#include <sys/mman.h>
#include <sys/resource.h>

namespace quillory::detail {

Arena::~Arena() {
    Release();
}

void Arena::Reserve() {
    // Every distance between two units must fit 32 bits: at most 2^31 units. Under a limit on
    // the address space a part of it is taken, so that the rest is left for everything else.
    std::size_t units = std::size_t{1} << 31;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        units = std::min<std::size_t>(units, limit.rlim_cur / 4 / Unit);
    for (; units * Unit >= (std::size_t{16} << 20); units /= 2) {
        void* p = ::mmap(nullptr, units * Unit, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            continue;
        base_ = static_cast<std::byte*>(p);
        limit_ = static_cast<std::uint32_t>(units);
        return;
    }
    throw std::bad_alloc();
}

void Arena::Release() {
    if (base_)
        ::munmap(base_, std::size_t{limit_} * Unit);
    base_ = nullptr;
    limit_ = used_ = 0;
    nonEmpty_ = 0;
    for (auto& blocks : free_)
        blocks.clear();
}

std::uint32_t Arena::Allocate(std::uint32_t units) {
    // A block of the class at or above the smallest power of two not below units is big enough.
    const int smallest = static_cast<int>(std::bit_width(units - 1));
    if (const std::uint32_t classes = smallest < 32 ? nonEmpty_ >> smallest << smallest : 0) {
        const int k = std::countr_zero(classes);
        const auto [index, size] = free_[k].back();
        free_[k].pop_back();
        if (free_[k].empty())
            nonEmpty_ &= ~(std::uint32_t{1} << k);
        if (size > units)
            Free(index + units, size - units);
        return index;
    }
    if (!base_)
        Reserve();
    if (limit_ - used_ < units)
        throw std::bad_alloc();
    const std::uint32_t index = used_;
    used_ += units;
    return index;
}

void Arena::Free(std::uint32_t index, std::uint32_t units) {
    const int k = static_cast<int>(std::bit_width(units)) - 1;
    free_[k].emplace_back(index, units);
    nonEmpty_ |= std::uint32_t{1} << k;
}

void Arena::Trim(std::uint32_t index, std::uint32_t units) {
    if (index + units == used_)
        used_ = index;
    else
        Free(index, units);
}

} // namespace quillory::detail
