// The user types and solvers of the libraries of examples/format (the fuzz targets' seed corpus),
// as a user's header declares them; solvers take any arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Vec2 {
    float x;
    float y;
};
struct IntPair {
    std::int32_t a;
    std::int32_t b;
};
struct FloatPair {
    float a;
    float b;
};
struct BlendInput {
    Vec2 from;
    Vec2 to;
    float weight;
};
struct SinCos {
    float sin;
    float cos;
};
struct SmoothState {
    Vec2 last;
    std::uint32_t steps;
};
// A dynamic array takes the value of a static array of its element.
struct Weights : std::vector<float> {
    template <std::size_t N>
    Weights& operator=(const std::array<float, N>& in_values) {
        assign(in_values.begin(), in_values.end());
        return *this;
    }
};
struct WeightedSum {
    Weights values;
    float scale;
};

inline void getlocalparam(float& out_value) { out_value = 0.0f; }

namespace quill::math {
#define QUILL_TEST_SOLVER(Name) \
    struct Name { \
        template <class... A> static void init(A&...) {} \
        template <class... A> static void solve(A&...) {} \
        template <class... A> static void term(A&...) {} \
    };
QUILL_TEST_SOLVER(AddInt)
QUILL_TEST_SOLVER(LessInt)
QUILL_TEST_SOLVER(Halve)
QUILL_TEST_SOLVER(AddFloat)
QUILL_TEST_SOLVER(Blend)
QUILL_TEST_SOLVER(SinCos)
QUILL_TEST_SOLVER(Smooth)
QUILL_TEST_SOLVER(Sum)
#undef QUILL_TEST_SOLVER
} // namespace quill::math
