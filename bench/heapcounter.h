// Counts the heap bytes in use and their peak in a benchmark executable.
// The global operator new and delete of the executable that includes it count; include it in one
// source file of a benchmark only. Plain counters: the benchmarks run on one thread.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;

void* CountedAllocate(std::size_t in_size) {
    void* lBlock = std::malloc(in_size == 0 ? 1 : in_size);
    if (lBlock == nullptr)
        throw std::bad_alloc();
    gLiveBytes += malloc_usable_size(lBlock);
    gPeakBytes = std::max(gPeakBytes, gLiveBytes);
    return lBlock;
}

void CountedFree(void* in_pBlock) noexcept {
    if (in_pBlock == nullptr)
        return;
    gLiveBytes -= malloc_usable_size(in_pBlock);
    std::free(in_pBlock);
}
} // namespace

void* operator new(std::size_t in_size) { return CountedAllocate(in_size); }
void* operator new[](std::size_t in_size) { return CountedAllocate(in_size); }
void* operator new(std::size_t in_size, const std::nothrow_t&) noexcept {
    try {
        return CountedAllocate(in_size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t in_size, const std::nothrow_t& in_tag) noexcept { return operator new(in_size, in_tag); }
void operator delete(void* in_pBlock) noexcept { CountedFree(in_pBlock); }
void operator delete[](void* in_pBlock) noexcept { CountedFree(in_pBlock); }
void operator delete(void* in_pBlock, std::size_t) noexcept { CountedFree(in_pBlock); }
void operator delete[](void* in_pBlock, std::size_t) noexcept { CountedFree(in_pBlock); }
void operator delete(void* in_pBlock, const std::nothrow_t&) noexcept { CountedFree(in_pBlock); }
void operator delete[](void* in_pBlock, const std::nothrow_t&) noexcept { CountedFree(in_pBlock); }

