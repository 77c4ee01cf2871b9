// The hash functions that the structural hashes of data, ports, operators and graphs build on.
#pragma once

#include <cstdint>
#include <string>

namespace quill::compiler::core {

// MurmurHashNeutral2 over the 12-byte little-endian key {in_uWide, in_uNarrow}: the building
// block of the structural hashes of data, ports, operators and graphs.
std::uint32_t HashKey(std::uint64_t in_uWide, std::uint32_t in_uNarrow, std::uint32_t in_uSeed);
// MurmurHashNeutral2 over the bytes of the text, without a terminator.
std::uint32_t HashText(const std::string& in_rText, std::uint32_t in_uSeed);

} // namespace quill::compiler::core
