// The hash of a wide/narrow key and of a text, for structural hashes.
#include "quillcompiler/core/values/structuralhash.h"

#include <climits>
#include <stdexcept>

#include "quill/runtime/hash.h"

namespace quill::compiler::core {

std::uint32_t HashKey(std::uint64_t in_uWide, std::uint32_t in_uNarrow, std::uint32_t in_uSeed) {
    unsigned char lKey[12];
    for (int i = 0; i < 8; ++i)
        lKey[i] = static_cast<unsigned char>(in_uWide >> (8 * i));
    for (int i = 0; i < 4; ++i)
        lKey[8 + i] = static_cast<unsigned char>(in_uNarrow >> (8 * i));
    return MurmurHashNeutral2(lKey, static_cast<int>(sizeof(lKey)), in_uSeed);
}

std::uint32_t HashText(const std::string& in_rText, std::uint32_t in_uSeed) {
    if (in_rText.size() > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long to hash");
    return MurmurHashNeutral2(in_rText.data(), static_cast<int>(in_rText.size()), in_uSeed);
}

} // namespace quill::compiler::core
