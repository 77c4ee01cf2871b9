// Stand-in runtime: the fixed-size array type.
#pragma once

#include <cstddef>

namespace quill::runtime {

// Fixed-size array of the language runtime: plain storage, no bounds checks.
template <class T, std::size_t N>
struct Array {
    T mData[N];

    static constexpr std::size_t size() { return N; }
    T* data() { return mData; }
    const T* data() const { return mData; }
    T& operator[](std::size_t i) { return mData[i]; }
    const T& operator[](std::size_t i) const { return mData[i]; }
};

} // namespace quill::runtime
