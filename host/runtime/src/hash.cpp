// The runtime's byte-order-neutral Murmur hash, FNV-1a name keys and GUID text hashes.
#include "quill/runtime/hash.h"

#include <cstring>
#include <string>

// Mixes four key bytes per round into a state that starts as seed xor length, then takes in the
// one to three bytes left over and scrambles the result. The arithmetic is unsigned and wraps
// modulo 2^32, which the result depends on.
std::uint32_t MurmurHashNeutral2(const void* key, int len, std::uint32_t seed) {
    const std::uint32_t m = 0x5bd1e995;
    const int r = 24;
    std::uint32_t h = seed ^ static_cast<std::uint32_t>(len);
    const auto* data = static_cast<const unsigned char*>(key);

    while (len >= 4) {
        std::uint32_t k = data[0];
        k |= static_cast<std::uint32_t>(data[1]) << 8;
        k |= static_cast<std::uint32_t>(data[2]) << 16;
        k |= static_cast<std::uint32_t>(data[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    switch (len) {
    // The cases fall through, so three leftover bytes are all xored in before the single multiply
    // in case 1. Of a five-byte key the loop takes four bytes and case 1 the last; a length
    // divisible by four matches no case.
    case 3: h ^= static_cast<std::uint32_t>(data[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<std::uint32_t>(data[1]) << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

namespace Utils {

std::uint32_t hashString(const char* text, std::size_t length, bool ignoreCase) {
    std::uint32_t h = 2166136261u;
    // A null text gives the bare start value, whatever the length.
    for (std::size_t i = 0; text != nullptr && i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (ignoreCase && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

} // namespace Utils

std::uint32_t HashGUID(const char* guidText) {
    // Tested first because a std::string cannot be built from a null pointer.
    if (guidText == nullptr)
        return 0;
    std::string text(guidText);
    if (text.size() == 36) {
        for (char& c : text)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
    }
    return MurmurHashNeutral2(text.data(), static_cast<int>(text.size()), 0);
}
