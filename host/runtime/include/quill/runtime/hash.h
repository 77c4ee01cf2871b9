// Stand-in runtime: the hash functions whose values the binary formats rely on.
#pragma once

#include <cstddef>
#include <cstdint>

// Hash functions of the runtime base library. The VM runtime computes the same values, so their
// results are part of the binary formats and must never change.

// The endian-neutral variant of MurmurHash2 (32-bit result): reads the key byte by byte, so the
// result is the same on every host byte order.
std::uint32_t MurmurHashNeutral2(const void* key, int len, std::uint32_t seed);

namespace Utils {

// 32-bit key of a named entry (FNV-1a over the bytes). With ignoreCase, ASCII letters are folded
// to lower case first, so "Speed" and "speed" give one key.
std::uint32_t hashString(const char* text, std::size_t length, bool ignoreCase);

} // namespace Utils

// 32-bit hash of a GUID text: MurmurHashNeutral2 of its 36 characters folded to upper case, seed 0,
// so the two spellings of one GUID hash alike. A text that is not 36 characters hashes as given.
std::uint32_t HashGUID(const char* guidText);
