// Lossless C++ literals of scalar values.
#pragma once

#include <cstdint>
#include <string>

namespace quill::compiler::backend::cppbackend {

// A signed integer of the given width (8, 16, 32 or 64 bits) in decimal. The smallest value of
// the width is written (-max - 1), with the suffix LL for 64 bits, since its magnitude fits no
// signed type of the width.
std::string FormatSignedLiteral(std::int64_t in_value, unsigned in_bits);
// An unsigned integer in decimal; above the signed range of its width it takes the suffix U
// (32 bits) or ULL (64 bits), so that the literal keeps its value and type on every platform.
std::string FormatUnsignedLiteral(std::uint64_t in_value, unsigned in_bits);

// A float as "((float)" + literal + ")": the shortest decimal that reads back as the same float,
// with the suffix f; infinities and NaN through std::numeric_limits<float> (the program includes
// <limits>). -0.0 keeps its sign.
std::string FormatFloatLiteral(float in_value);
// The same for a double: "((double)" + literal + ")".
std::string FormatDoubleLiteral(double in_value);

} // namespace quill::compiler::backend::cppbackend
