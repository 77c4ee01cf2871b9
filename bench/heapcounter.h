// Heap bytes in use and their peak, counted by the global operator new and delete of a benchmark.
#pragma once

#include <cstddef>

namespace quill::bench {

// Bytes in use (malloc_usable_size of every block) and the largest value since the last reset.
// Plain counters: the benchmarks run on one thread.
std::size_t LiveHeapBytes();
std::size_t PeakHeapBytes();
// The peak starts again from the bytes in use now.
void ResetPeakHeapBytes();

} // namespace quill::bench
