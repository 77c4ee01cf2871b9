// The platform name table and the lookup of a platform code by name.
#include "quill/datamodel/platforms.h"

#include <array>

namespace quill::datamodel {

namespace {

// Indexed by platform code; code 0 is no platform.
constexpr std::array<const char*, kLastPlatformCode + 1> kPlatformNames = {
    nullptr,        "Win32",   "Win64",     "Xbox",      "Xbox360",          "PS2",
    "PS3_PPU",      "PS3_SPU", "PSP",       "Linux32",   "Linux64",          "GCN",
    "Wii",          "FreeBSD32", "FreeBSD64", "MacOSX32_PowerPC", "MacOSX32_Intel", "MacOSX64_Intel",
    "PSP2",         "Apple_iOS", "CYGWIN32", "CYGWIN64",
};

} // namespace

const char* GetPlatformName(std::uint32_t in_code) {
    return in_code < kPlatformNames.size() ? kPlatformNames[in_code] : nullptr;
}

std::optional<std::uint32_t> FindPlatformCode(std::string_view in_name) {
    for (std::uint32_t code = 1; code < kPlatformNames.size(); ++code)
        if (in_name == kPlatformNames[code])
            return code;
    return std::nullopt;
}

} // namespace quill::datamodel
