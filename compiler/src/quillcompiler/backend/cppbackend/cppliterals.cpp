// Lossless C++ literals of scalar values.

#include "quillcompiler/backend/cppbackend/cppliterals.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quill::compiler::backend::cppbackend {

namespace {

// The shortest round-trip decimal of a finite value, always with a '.' or an exponent so that it
// is a floating literal.
template <class T>
std::string ShortestDecimal(T in_value) {
    // A finite double's shortest form takes about 24 characters at most, so 64 bytes always
    // suffice and the error code needs no check.
    char lBuffer[64];
    const auto lResult = std::to_chars(lBuffer, lBuffer + sizeof lBuffer, in_value);
    std::string lText(lBuffer, lResult.ptr);
    // A whole number comes back as bare digits: 1.0 gives "1" and becomes "1.0", -0.0 becomes
    // "-0.0". Without the point the suffix f would be ill-formed, while "1e+20" is already a
    // floating literal.
    if (lText.find_first_of(".e") == std::string::npos)
        lText += ".0";
    return lText;
}

template <class T>
std::string FloatingLiteral(T in_value, const char* in_pType, const char* in_pSuffix) {
    std::string lLiteral;
    // Infinity and NaN must be caught before ShortestDecimal, whose to_chars would spell them as
    // words. NaN compares false with everything, so its sign is read with signbit.
    if (std::isinf(in_value))
        lLiteral = std::string(in_value < 0 ? "-" : "") + "std::numeric_limits<" + in_pType + ">::infinity()";
    else if (std::isnan(in_value))
        lLiteral = std::string(std::signbit(in_value) ? "-" : "") + "std::numeric_limits<" + in_pType + ">::quiet_NaN()";
    else
        lLiteral = ShortestDecimal(in_value) + in_pSuffix;
    return std::string("((") + in_pType + ")" + lLiteral + ")";
}

} // namespace

std::string FormatSignedLiteral(std::int64_t in_value, unsigned in_bits) {
    // C++ reads -N as a minus applied to the literal N, and 9223372036854775808 fits no signed
    // type. The 8 and 16 bit minimums need no such form, as their magnitudes fit int.
    if (in_bits == 64 && in_value == std::numeric_limits<std::int64_t>::min())
        return "(-9223372036854775807LL - 1)";
    if (in_bits == 32 && in_value == std::numeric_limits<std::int32_t>::min())
        return "(-2147483647 - 1)";
    return std::to_string(in_value);
}

std::string FormatUnsignedLiteral(std::uint64_t in_value, unsigned in_bits) {
    std::string lText = std::to_string(in_value);
    // With 32 bits, 2147483647 stays bare and 2147483648 becomes "2147483648U". Narrower widths
    // get no suffix.
    if (in_bits == 64 && in_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        lText += "ULL";
    else if (in_bits == 32 && in_value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        lText += "U";
    return lText;
}

std::string FormatFloatLiteral(float in_value) { return FloatingLiteral(in_value, "float", "f"); }

std::string FormatDoubleLiteral(double in_value) { return FloatingLiteral(in_value, "double", ""); }

} // namespace quill::compiler::backend::cppbackend
