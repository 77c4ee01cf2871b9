// Parameter buffers of generated programs run on the test interpreter: values to bytes and back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quill::compiler::generatortest {

using Buffers = std::vector<std::vector<std::uint8_t>>;

template <class T>
std::vector<std::uint8_t> Bytes(const T& in_value) {
    std::vector<std::uint8_t> lBytes(sizeof(T));
    std::memcpy(lBytes.data(), &in_value, sizeof(T));
    return lBytes;
}

// The value at the buffer's start; bytes the buffer lacks stay zero.
template <class T>
T As(const std::vector<std::uint8_t>& in_rBytes) {
    T lValue{};
    std::memcpy(&lValue, in_rBytes.data(), std::min(sizeof(T), in_rBytes.size()));
    return lValue;
}

} // namespace quill::compiler::generatortest
