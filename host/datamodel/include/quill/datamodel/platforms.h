// Stand-in item library: platform codes and their names, for per-platform type layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quill::datamodel {

// Platform codes as the compiler's platform table numbers them: 1 "Win32" to 21 "CYGWIN64".
// Code 0 is no platform; a layout given for it applies to every platform without its own.
inline constexpr std::uint32_t kDefaultPlatformCode = 0;
inline constexpr std::uint32_t kLastPlatformCode = 21;

// The platform's name ("Win32" ... "CYGWIN64"); null for code 0 and unknown codes.
const char* GetPlatformName(std::uint32_t in_code);
// The code of a platform name (exact spelling); none for an unknown name.
std::optional<std::uint32_t> FindPlatformCode(std::string_view in_name);

} // namespace quill::datamodel
