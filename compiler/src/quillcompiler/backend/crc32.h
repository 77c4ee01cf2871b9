// CRC-32 checksums over byte ranges, as binaries carry them.
#pragma once

#include <array>
#include <cstdint>

namespace quill::compiler::backend {

using Crc32TableType = std::array<std::uint32_t, 256>;

// Table of the reflected CRC-32 polynomial 0xEDB88320: entry i is i run through eight rounds of
// shift-right-and-xor. Filled before any code of the library runs.
extern const Crc32TableType Crc32Table;

constexpr std::uint32_t kCrc32Initial = 0xFFFFFFFFu;

// CRC-32 of the bytes, started from in_uCrc (0xFFFFFFFF for a fresh checksum; a previous result to
// continue over a further range). There is no final inversion: no bytes give 0xFFFFFFFF.
std::uint32_t Crc32(const Crc32TableType& in_rTable, const void* in_pBytes, std::uint64_t in_uLength,
                    std::uint32_t in_uCrc = kCrc32Initial);

} // namespace quill::compiler::backend
