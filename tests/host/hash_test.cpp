// Tests of the runtime hashes: MurmurHash2 reference values, optional case folding, GUID spelling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quill/runtime/hash.h"

namespace {

struct MurmurCase {
    const char* key;
    std::uint32_t seed;
    std::uint32_t expected;
};

// Reference values of MurmurHash2 (32-bit): the endian-neutral variant gives the same results as
// the original on a little-endian machine.
TEST(MurmurHashNeutral2, MatchesReferenceValues) {
    const MurmurCase cases[] = {
        {"", 0, 0x00000000u},
        {"", 1, 0x5bd15e36u},
        {"a", 0, 0x92685f5eu},
        {"abc", 0, 0x13577c9bu},
    };
    for (const MurmurCase& c : cases) {
        EXPECT_EQ(MurmurHashNeutral2(c.key, static_cast<int>(std::strlen(c.key)), c.seed), c.expected)
            << '"' << c.key << "\" seed " << c.seed;
    }
}

// The published verification value of MurmurHash2: keys {}, {0}, {0,1}, ... {0..254} hashed with
// seeds 256 - length, the 256 results (little-endian) hashed again with seed 0.
TEST(MurmurHashNeutral2, MatchesPublishedVerificationValue) {
    unsigned char key[256];
    unsigned char hashes[4 * 256];
    for (int i = 0; i < 256; ++i) {
        key[i] = static_cast<unsigned char>(i);
        const std::uint32_t h = MurmurHashNeutral2(key, i, static_cast<std::uint32_t>(256 - i));
        for (int b = 0; b < 4; ++b)
            hashes[i * 4 + b] = static_cast<unsigned char>(h >> (8 * b));
    }
    EXPECT_EQ(MurmurHashNeutral2(hashes, sizeof hashes, 0), 0x27864C1Eu);
}

TEST(HashString, FoldsCaseOnlyWhenAsked) {
    EXPECT_EQ(Utils::hashString("Speed", 5, true), Utils::hashString("speed", 5, false));
    EXPECT_NE(Utils::hashString("Speed", 5, false), Utils::hashString("speed", 5, false));
    EXPECT_EQ(Utils::hashString("", 0, false), 2166136261u);
    // FNV-1a reference value of "a".
    EXPECT_EQ(Utils::hashString("a", 1, false), 0xe40c292cu);
}

TEST(HashGUID, IgnoresTheSpellingOfHexDigits) {
    EXPECT_EQ(HashGUID("40519bcd-f226-4908-b8aa-c9bce19865b8"),
              HashGUID("40519BCD-F226-4908-B8AA-C9BCE19865B8"));
    EXPECT_NE(HashGUID("40519BCD-F226-4908-B8AA-C9BCE19865B8"),
              HashGUID("40519BCD-F226-4908-B8AA-C9BCE19865B9"));
}

} // namespace
