// QlwUID: a 16-byte identifier with its 36-character text form, parsing and ordering.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>

#include "quill/runtime/array.h"
#include "quill/runtime/runtimeuid.h"
#include "quillcompiler/export.h"

// A 16-byte identifier. Its text form has 36 characters: the bytes in order as pairs of
// hexadecimal digits, with "-" at character positions 8, 13, 18 and 23.
class QUILLCPPDLLEXPORT QlwUID {
public:
    // Length of the text form, without the terminating NUL.
    static constexpr std::size_t kTextLength = 36;

    QlwUID(std::uint8_t in_u0, std::uint8_t in_u1, std::uint8_t in_u2, std::uint8_t in_u3, std::uint8_t in_u4,
           std::uint8_t in_u5, std::uint8_t in_u6, std::uint8_t in_u7, std::uint8_t in_u8, std::uint8_t in_u9,
           std::uint8_t in_u10, std::uint8_t in_u11, std::uint8_t in_u12, std::uint8_t in_u13,
           std::uint8_t in_u14, std::uint8_t in_u15);
    explicit QlwUID(const quill::runtime::Array<unsigned char, 16>& in_rBytes);
    // The fields of a GUID: each number is stored most significant byte first, so the text is the
    // same as the GUID's.
    QlwUID(std::uint32_t in_uData1, std::uint16_t in_uData2, std::uint16_t in_uData3, std::uint8_t in_u0,
           std::uint8_t in_u1, std::uint8_t in_u2, std::uint8_t in_u3, std::uint8_t in_u4, std::uint8_t in_u5,
           std::uint8_t in_u6, std::uint8_t in_u7);
    // Parses the text form. With in_bValidate, a text that fails IsUID gives the null UID. Without,
    // a character that is not a hexadecimal digit counts as 255: as the first digit of a byte it
    // gives the high half 0xF0, as the second the whole byte 0xFF. Characters missing from a
    // shorter text count alike. A null text gives the null UID.
    QlwUID(const char* in_pText, bool in_bValidate);
    QlwUID(const binary::Quill::RuntimeUID& in_rUID);

    QlwUID& operator=(const binary::Quill::RuntimeUID& in_rUID);
    operator binary::Quill::RuntimeUID() const;

    // Writes the text form, upper case, and a NUL into a buffer of at least 37 bytes; a null buffer
    // gets nothing.
    void GetStr(char* out_pBuffer) const;

    bool IsNull() const;

    // True for a text of exactly 36 characters with "-" at positions 8, 13, 18 and 23 and a
    // hexadecimal digit of either case everywhere else; false for a null pointer.
    static bool IsUID(const char* in_pText);
    // "00000000-0000-0000-0000-000000000000"
    static const char* GetNullUIDStr();

    friend bool operator==(const QlwUID& in_rA, const QlwUID& in_rB) {
        return std::memcmp(in_rA.mBytes, in_rB.mBytes, sizeof in_rA.mBytes) == 0;
    }
    friend std::strong_ordering operator<=>(const QlwUID& in_rA, const QlwUID& in_rB) {
        return std::memcmp(in_rA.mBytes, in_rB.mBytes, sizeof in_rA.mBytes) <=> 0;
    }

private:
    std::uint8_t mBytes[16];
};
