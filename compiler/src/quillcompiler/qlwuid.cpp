// QlwUID: construction from bytes, GUID fields or text, and its text form and validation.
#include "quillcompiler/qlwuid.h"

namespace {

// Character position of the first digit of each byte in the text form.
constexpr std::size_t kBytePositions[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// These are the gaps that kBytePositions steps over: byte 3 fills positions 6 and 7, and byte 4
// starts at 9.
constexpr bool IsDashPosition(std::size_t in_uPosition) {
    return in_uPosition == 8 || in_uPosition == 13 || in_uPosition == 18 || in_uPosition == 23;
}

// Value of a hexadecimal digit; 255 for any other character.
constexpr std::uint8_t HexValue(char in_cDigit) {
    // Digits give 0 to 15 in either letter case, so 255 cannot be mistaken for a digit's value.
    if (in_cDigit >= '0' && in_cDigit <= '9') {
        return static_cast<std::uint8_t>(in_cDigit - '0');
    }
    if (in_cDigit >= 'A' && in_cDigit <= 'F') {
        return static_cast<std::uint8_t>(in_cDigit - 'A' + 10);
    }
    if (in_cDigit >= 'a' && in_cDigit <= 'f') {
        return static_cast<std::uint8_t>(in_cDigit - 'a' + 10);
    }
    return 255;
}

constexpr const char* kNullUIDText = "00000000-0000-0000-0000-000000000000";

} // namespace

QlwUID::QlwUID(std::uint8_t in_u0, std::uint8_t in_u1, std::uint8_t in_u2, std::uint8_t in_u3, std::uint8_t in_u4,
               std::uint8_t in_u5, std::uint8_t in_u6, std::uint8_t in_u7, std::uint8_t in_u8, std::uint8_t in_u9,
               std::uint8_t in_u10, std::uint8_t in_u11, std::uint8_t in_u12, std::uint8_t in_u13,
               std::uint8_t in_u14, std::uint8_t in_u15)
    : mBytes{in_u0, in_u1, in_u2,  in_u3,  in_u4,  in_u5,  in_u6,  in_u7,
             in_u8, in_u9, in_u10, in_u11, in_u12, in_u13, in_u14, in_u15} {}

QlwUID::QlwUID(const quill::runtime::Array<unsigned char, 16>& in_rBytes) {
    std::memcpy(mBytes, in_rBytes.data(), sizeof mBytes);
}

// The fields are split with the highest byte first, whatever the host's byte order, so the text
// form shows them as written: 0x12345678 is stored as 12 34 56 78 and prints as "12345678".
QlwUID::QlwUID(std::uint32_t in_uData1, std::uint16_t in_uData2, std::uint16_t in_uData3, std::uint8_t in_u0,
               std::uint8_t in_u1, std::uint8_t in_u2, std::uint8_t in_u3, std::uint8_t in_u4, std::uint8_t in_u5,
               std::uint8_t in_u6, std::uint8_t in_u7)
    : mBytes{static_cast<std::uint8_t>(in_uData1 >> 24),
             static_cast<std::uint8_t>(in_uData1 >> 16),
             static_cast<std::uint8_t>(in_uData1 >> 8),
             static_cast<std::uint8_t>(in_uData1),
             static_cast<std::uint8_t>(in_uData2 >> 8),
             static_cast<std::uint8_t>(in_uData2),
             static_cast<std::uint8_t>(in_uData3 >> 8),
             static_cast<std::uint8_t>(in_uData3),
             in_u0, in_u1, in_u2, in_u3, in_u4, in_u5, in_u6, in_u7} {}

// Null text, or text that fails the requested validation, gives the null UID. Without validation
// the dashes are not checked and short text is still converted: "12" gives 0x12 followed by
// fifteen 0xFF bytes.
QlwUID::QlwUID(const char* in_pText, bool in_bValidate) : mBytes{} {
    if (in_pText == nullptr || (in_bValidate && !IsUID(in_pText))) {
        return;
    }
    // Read only up to the text's NUL; the positions after it count as non-digits.
    char lText[kTextLength] = {};
    for (std::size_t i = 0; i < kTextLength && in_pText[i] != '\0'; ++i) {
        lText[i] = in_pText[i];
    }
    for (std::size_t i = 0; i < 16; ++i) {
        const std::size_t lPosition = kBytePositions[i];
        // A non-digit contributes 255, and the cast keeps the low eight bits. A bad second digit
        // makes the byte 0xFF; a bad first digit makes only its upper half F.
        mBytes[i] = static_cast<std::uint8_t>((HexValue(lText[lPosition]) << 4) | HexValue(lText[lPosition + 1]));
    }
}

QlwUID::QlwUID(const binary::Quill::RuntimeUID& in_rUID) {
    // Guards the raw copy here, and equally those in the assignment and the conversion below,
    // which use the same two types.
    static_assert(sizeof mBytes == sizeof in_rUID.mBytes);
    std::memcpy(mBytes, in_rUID.mBytes, sizeof mBytes);
}

QlwUID& QlwUID::operator=(const binary::Quill::RuntimeUID& in_rUID) {
    std::memcpy(mBytes, in_rUID.mBytes, sizeof mBytes);
    return *this;
}

QlwUID::operator binary::Quill::RuntimeUID() const {
    binary::Quill::RuntimeUID lUID;
    std::memcpy(lUID.mBytes, mBytes, sizeof mBytes);
    return lUID;
}

// The buffer must hold kTextLength + 1 characters, including the final NUL. A null buffer is
// ignored.
void QlwUID::GetStr(char* out_pBuffer) const {
    if (out_pBuffer == nullptr) {
        return;
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    // Dashes go everywhere first; the digits then overwrite all but the four separator positions.
    for (std::size_t i = 0; i < kTextLength; ++i) {
        out_pBuffer[i] = '-';
    }
    for (std::size_t i = 0; i < 16; ++i) {
        // The upper half comes first, so 0xAF is written as "AF".
        out_pBuffer[kBytePositions[i]] = kDigits[mBytes[i] >> 4];
        out_pBuffer[kBytePositions[i] + 1] = kDigits[mBytes[i] & 0x0F];
    }
    out_pBuffer[kTextLength] = '\0';
}

bool QlwUID::IsNull() const {
    for (std::uint8_t lByte : mBytes) {
        if (lByte != 0) {
            return false;
        }
    }
    return true;
}

// Accepts digits in either case, but only with the dashes in place and at exactly the full length.
bool QlwUID::IsUID(const char* in_pText) {
    if (in_pText == nullptr) {
        return false;
    }
    // Stops at the first wrong character, so a NUL ends the scan without reading past it.
    for (std::size_t i = 0; i < kTextLength; ++i) {
        const bool lValid = IsDashPosition(i) ? in_pText[i] == '-' : HexValue(in_pText[i]) != 255;
        if (!lValid) {
            return false;
        }
    }
    // Rejects text that goes on after a well-formed UID.
    return in_pText[kTextLength] == '\0';
}

// Points to a constant with static lifetime, so callers must not free it.
const char* QlwUID::GetNullUIDStr() { return kNullUIDText; }
