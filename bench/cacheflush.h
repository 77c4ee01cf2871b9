// Pushes the graphs of a benchmark out of the caches before a measured run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace quill::bench {

// Larger than the last-level cache.
inline constexpr std::size_t kFlushBytes = std::size_t(64) << 20;

// Writes over a buffer larger than the caches, so that every measured run starts with the graphs
// out of the caches whatever their size: the time per node then shows how a phase scales, not
// whether the graphs of a size happen to fit in the caches.
inline void FlushCaches() {
    static std::vector<char> sBuffer(kFlushBytes);
    for (std::size_t i = 0; i < sBuffer.size(); i += 64)
        sBuffer[i] = static_cast<char>(sBuffer[i] + 1);
    benchmark::DoNotOptimize(sBuffer.data());
}

} // namespace quill::bench
