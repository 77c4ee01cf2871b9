// Stand-in runtime: the 16-byte identifier.
#pragma once

#include <cstdint>
#include <cstring>

namespace binary::Quill {

// The runtime's 16-byte identifier, bytes in text order.
struct RuntimeUID {
    std::uint8_t mBytes[16] = {};

    friend bool operator==(const RuntimeUID& a, const RuntimeUID& b) {
        return std::memcmp(a.mBytes, b.mBytes, sizeof a.mBytes) == 0;
    }
};

} // namespace binary::Quill
