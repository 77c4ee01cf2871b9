// VM addresses (register kind and offset), regions and the limits of jobs and functors.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <type_traits>

namespace quill::quillvm {

// A VM address: the register kind in bits 24-31, the byte offset inside that register's space in
// bits 0-23. The value 0 means "no address". Ordered as a plain unsigned 32-bit number.
class Address {
public:
    enum ERegister : std::uint32_t {
        EUser = 0,           // virtual data addresses while code is generated
        EConstant = 1,       // constants and code, offsets from the program header
        EVirtual = 2,        // function references before linking: offset = function index
        EDebug = 3,          // the debug buffer
        EStatic = 4,         // data kept between evaluations
        EWeaklyConstant = 5, // static weakly-constant data
        ETemporary = 6,      // temporaries of one evaluation
        EParamBase = 8,      // parameter register n is kind EParamBase + n
    };

    static constexpr std::uint32_t kOffsetBits = 24;
    static constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1u;
    // A register space holds at most this many bytes.
    static constexpr std::uint64_t kRegisterSpaceSize = std::uint64_t{1} << kOffsetBits;
    // A function's memory has at least the fixed kinds 0-7 and at most kinds 0-255.
    static constexpr std::uint32_t kMinRegisterCount = EParamBase;
    static constexpr std::uint32_t kMaxRegisterCount = 256;

    constexpr Address() = default;
    constexpr explicit Address(std::uint32_t in_value) : mValue(in_value) {}

    static constexpr Address Make(std::uint32_t in_register, std::uint32_t in_offset) {
        return Address((in_register << kOffsetBits) | (in_offset & kOffsetMask));
    }
    static constexpr Address MakeParameter(std::uint32_t in_parameter, std::uint32_t in_offset) {
        return Make(EParamBase + in_parameter, in_offset);
    }

    constexpr std::uint32_t GetRegister() const { return mValue >> kOffsetBits; }
    constexpr std::uint32_t GetOffset() const { return mValue & kOffsetMask; }
    constexpr std::uint32_t GetValue() const { return mValue; }
    constexpr bool IsNull() const { return mValue == 0; }

    // Same register kind, offset + n modulo 2^24.
    constexpr Address operator+(std::int64_t in_bytes) const;
    constexpr Address& operator+=(std::int64_t in_bytes);

    constexpr auto operator<=>(const Address&) const = default;

private:
    std::uint32_t mValue = 0;
};

// The one rule of address arithmetic: n is added to the offset modulo 2^24, the register kind is
// kept.
constexpr Address AddOffset(Address in_address, std::int64_t in_bytes) {
    const std::uint32_t lValue = in_address.GetValue();
    const std::uint32_t lOffset = (lValue + static_cast<std::uint32_t>(in_bytes)) & Address::kOffsetMask;
    return Address((lValue & ~Address::kOffsetMask) | lOffset);
}

constexpr Address Address::operator+(std::int64_t in_bytes) const { return AddOffset(*this, in_bytes); }

constexpr Address& Address::operator+=(std::int64_t in_bytes) {
    *this = AddOffset(*this, in_bytes);
    return *this;
}

// A region: an address followed by a byte size. An address word of 0 means "none".
struct SDataReq {
    Address mAddress;
    std::uint32_t mSize = 0;

    constexpr bool operator==(const SDataReq&) const = default;
};

static_assert(sizeof(Address) == 4 && std::is_trivially_copyable_v<Address>);
static_assert(sizeof(SDataReq) == 8 && std::is_trivially_copyable_v<SDataReq>);

// Parameter-register bytes of instructions hold EParamBase + n; this value marks an unused byte.
constexpr std::uint8_t kUnusedParameterRegister = 255;

// A job passes at most this many arguments.
struct JobInstruction {
    static constexpr std::uint32_t kMaxArguments = 4;
};

// A functor has at most this many parameters.
struct ParamRegisters {
    static constexpr std::uint32_t kMaxFunctorParams = 4;
};

// How a register kind is printed: "u", "c", "v", "d", "s", "k", "t" for kinds 0-6, "p[" n "]"
// for every other kind, n = kind - 8 as a signed number (so kind 7 is "p[-1]").
std::string FormatRegisterKind(std::uint32_t in_register);

} // namespace quill::quillvm
