// The example library's own C++ declarations: its user types and its solvers, as the user's
// modules would declare them, so that the example items' generated C++ compiles.
#pragma once

#include <cstdint>
#include <vector>

struct Vec3 {
    float x;
    float y;
    float z;
};

struct Particle {
    Vec3 position;
    float speed;
};

using Particles = Particle[4];

struct IntegratorInput {
    Particle particle;
    float dt;
};

struct IntegratorState {
    std::uint32_t steps;
};

struct FloatPair {
    float a;
    float b;
};

struct IntPair {
    std::int32_t a;
    std::int32_t b;
};

struct SampleIterator {
    std::uint32_t m_id;
    std::uint32_t m_parentContainer;
};

using FloatList = std::vector<float>;

// A SIMD container of floats: the generated code makes a temporary of another container's shape,
// sets its value from a float and reads its whole value as a float.
template <class TTag>
class FloatContainer {
public:
    void initTemporaryData(const FloatContainer& in_shape) { mValues.resize(in_shape.mValues.size()); }
    void setContainerValue(float in_value) { mValues.assign(mValues.size(), in_value); }
    float getContainerValue() const { return mValues.empty() ? 0.0f : mValues.front(); }

    FloatList mValues;
};

struct SampleCloudTag;
struct SampleBlockTag;
using SampleCloud = FloatContainer<SampleCloudTag>;
using SampleBlock = FloatContainer<SampleBlockTag>;

// The local parameters of the host (the example's Locals/GetSpeed).
inline void getlocalparam(float& out_value) { out_value = 0.0f; }

namespace quill::math {
struct AddFloat {
    static void solve(const FloatPair& in_operands, float& out_sum) { out_sum = in_operands.a + in_operands.b; }
};
struct AddInt {
    static void solve(const IntPair& in_operands, std::int32_t& out_sum) { out_sum = in_operands.a + in_operands.b; }
};
struct LessInt {
    static void solve(const IntPair& in_operands, bool& out_less) { out_less = in_operands.a < in_operands.b; }
};
struct NegateFloat {
    static void solve(const float& in_x, float& out_y) { out_y = -in_x; }
};
} // namespace quill::math

namespace quill::physics {
struct Integrate {
    static void init(const IntegratorInput&, IntegratorState& out_state) { out_state.steps = 0; }
    static void solve(const IntegratorInput& in_input, IntegratorState& io_state, Particle& out_particle) {
        out_particle = in_input.particle;
        out_particle.position.x += in_input.particle.speed * in_input.dt;
        ++io_state.steps;
    }
    static void term(IntegratorState& io_state) { io_state.steps = 0; }
};
} // namespace quill::physics

namespace quill::samples {
struct SumSamples {
    static void solve(const SampleCloud& in_samples, float& out_total) {
        out_total = 0.0f;
        for (const float lValue : in_samples.mValues)
            out_total += lValue;
    }
};
struct SumBlock {
    static void solve(const SampleBlock& in_block, float& out_total) {
        out_total = 0.0f;
        for (const float lValue : in_block.mValues)
            out_total += lValue;
    }
};
} // namespace quill::samples
