// The CRC-32 table, built at compile time, and the checksum over a byte range.
#include "quillcompiler/backend/crc32.h"

namespace quill::compiler::backend {

namespace {

constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

constexpr Crc32TableType BuildCrc32Table() {
    Crc32TableType lTable{};
    for (std::uint32_t i = 0; i < lTable.size(); ++i) {
        std::uint32_t lValue = i;
        for (int lRound = 0; lRound < 8; ++lRound) {
            lValue = (lValue & 1u) != 0 ? (lValue >> 1) ^ kCrc32Polynomial : lValue >> 1;
        }
        lTable[i] = lValue;
    }
    return lTable;
}

} // namespace

// constexpr: constant-initialised, so no static initialisation order applies.
constexpr Crc32TableType Crc32Table = BuildCrc32Table();

std::uint32_t Crc32(const Crc32TableType& in_rTable, const void* in_pBytes, std::uint64_t in_uLength,
                    std::uint32_t in_uCrc) {
    const std::uint8_t* lBytes = static_cast<const std::uint8_t*>(in_pBytes);
    std::uint32_t lCrc = in_uCrc;
    for (std::uint64_t i = 0; i < in_uLength; ++i) {
        lCrc = in_rTable[(lCrc ^ lBytes[i]) & 0xFFu] ^ (lCrc >> 8);
    }
    return lCrc;
}

} // namespace quill::compiler::backend
