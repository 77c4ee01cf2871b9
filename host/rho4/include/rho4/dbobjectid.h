// Stand-in value database: DbObjectId, a database object's id parsed from a UID text.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rho4 {

// Identifier of a database object, parsed from a UID text of 36 characters
// ("40519BCD-F226-4908-B8AA-C9BCE19865B8", hex digits of either case, dashes after the 8th, 12th,
// 16th and 20th digit). It holds four 32-bit words in text order: the first 8 hex digits are
// word 0. A malformed text gives an invalid id whose words are 0. Comparison looks at the four
// words in order only, so an invalid id equals the all-zero id.
class DbObjectId {
public:
    static constexpr std::size_t kTextLength = 36;

    constexpr DbObjectId() noexcept = default;
    // A null text or one that is not exactly 36 characters is invalid; the text is never read
    // past its terminating 0.
    constexpr explicit DbObjectId(const char* text) noexcept {
        if (text == nullptr)
            return;
        std::size_t length = 0;
        while (length <= kTextLength && text[length] != '\0')
            ++length;
        Parse(std::string_view(text, length));
    }
    constexpr explicit DbObjectId(std::string_view text) noexcept { Parse(text); }
    constexpr DbObjectId(std::uint32_t word0, std::uint32_t word1, std::uint32_t word2,
                         std::uint32_t word3) noexcept
        : mWords{word0, word1, word2, word3}, mValid(true) {}

    constexpr bool IsValid() const noexcept { return mValid; }

    // The upper-case UID text; empty for an invalid id.
    std::string GetStr() const;

    // Word 0 to 3; DataModelEx::IndexOutOfRange for a larger index.
    std::uint32_t GetWord(std::size_t index) const;

    friend constexpr bool operator==(const DbObjectId& a, const DbObjectId& b) noexcept {
        return a.mWords == b.mWords;
    }
    friend constexpr std::strong_ordering operator<=>(const DbObjectId& a, const DbObjectId& b) noexcept {
        return a.mWords <=> b.mWords;
    }

private:
    static constexpr int HexDigit(char c) noexcept {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    constexpr void Parse(std::string_view text) noexcept {
        if (text.size() != kTextLength)
            return;
        std::array<std::uint32_t, 4> words{};
        std::size_t digit = 0;
        for (std::size_t i = 0; i < kTextLength; ++i) {
            const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
            if (dashPlace) {
                if (text[i] != '-')
                    return;
                continue;
            }
            const int value = HexDigit(text[i]);
            if (value < 0)
                return;
            words[digit / 8] = (words[digit / 8] << 4) | static_cast<std::uint32_t>(value);
            ++digit;
        }
        mWords = words;
        mValid = true;
    }

    std::array<std::uint32_t, 4> mWords{};
    bool mValid = false;
};

} // namespace rho4
