// Stand-in value database: the description of a target platform for layouts and writing.
#pragma once

#include <cstdint>
#include <string>

namespace rho4 {

// Description of a target platform for layouts and binary writing.
struct consoleInfosType {
    std::string mName = "PC";
    bool mBigEndian = false;
    // 4 or 8: the size and alignment of a string (a pointer).
    std::uint32_t mPointerSize = 8;
    // Selects the per-platform layout overrides of the type assets.
    std::uint32_t mPlatformCode = 0;
};

} // namespace rho4
