// The C++ side of the example libraries for tests: their types and stub solvers with known arithmetic.
#pragma once

// Stand-ins, not a library for users: the arithmetic is chosen so that every input and every call
// shows in the results. The test interpreter's stub solvers call these same functions, so the VM
// and C++ targets share one definition of each. Calls are recorded in ExampleLog() (init and
// term of the integrator), which runs of either target compare.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Types of examples/items.json (and of the format samples that share its solvers), laid out as the library lays them out (no padding).
struct Vec3 {
    float x;
    float y;
    float z;
};
struct Particle {
    Vec3 position;
    float speed;
};
typedef std::array<Particle, 4> Particles;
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
typedef std::vector<float> FloatList;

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
typedef FloatContainer<SampleCloudTag> SampleCloud;
typedef FloatContainer<SampleBlockTag> SampleBlock;
// Types of examples/format/solvers.json.
struct Vec2 {
    float x;
    float y;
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

namespace quill {
namespace example {

inline std::vector<std::string>& ExampleLog() {
    static std::vector<std::string> sLog;
    return sLog;
}

} // namespace example

namespace math {
struct AddFloat {
    static void solve(FloatPair& in_rOperands, float& out_rSum) { out_rSum = in_rOperands.a + in_rOperands.b; }
};
struct AddInt {
    // Wraps around like the machine does, never undefined.
    static void solve(IntPair& in_rOperands, std::int32_t& out_rSum) {
        out_rSum = static_cast<std::int32_t>(static_cast<std::uint32_t>(in_rOperands.a) +
                                             static_cast<std::uint32_t>(in_rOperands.b));
    }
};
struct LessInt {
    static void solve(IntPair& in_rOperands, bool& out_rLess) { out_rLess = in_rOperands.a < in_rOperands.b; }
};
struct NegateFloat {
    static void solve(float& in_rX, float& out_rY) { out_rY = -in_rX; }
};
struct Halve {
    static void solve(float& in_rValue, float& out_rHalf) { out_rHalf = in_rValue * 0.5f; }
};
struct Blend {
    static void solve(BlendInput& in_rInput, Vec2& out_rBlended) {
        out_rBlended.x = in_rInput.from.x + (in_rInput.to.x - in_rInput.from.x) * in_rInput.weight;
        out_rBlended.y = in_rInput.from.y + (in_rInput.to.y - in_rInput.from.y) * in_rInput.weight;
    }
};
struct SinCos {
    static void solve(float& in_rAngle, ::SinCos& out_rValue) {
        out_rValue.sin = std::sin(in_rAngle);
        out_rValue.cos = std::cos(in_rAngle);
    }
};
// The mean of the input and the last output; the working space counts the steps.
struct Smooth {
    static void init(Vec2& in_rInput, SmoothState& out_rState) {
        out_rState.last = in_rInput;
        out_rState.steps = 0;
        example::ExampleLog().push_back("smooth init");
    }
    static void solve(Vec2& in_rInput, SmoothState& io_rState, Vec2& out_rSmoothed) {
        out_rSmoothed.x = (io_rState.last.x + in_rInput.x) * 0.5f;
        out_rSmoothed.y = (io_rState.last.y + in_rInput.y) * 0.5f;
        io_rState.last = out_rSmoothed;
        io_rState.steps += 1;
    }
    static void term(SmoothState& io_rState) {
        example::ExampleLog().push_back("smooth term " + std::to_string(io_rState.steps));
    }
};
} // namespace math

namespace physics {
// One explicit step: x moves by speed * dt, y falls by 9.81 * dt, z counts the steps this working
// space has taken, and the speed halves.
struct Integrate {
    static void init(IntegratorInput& in_rInput, IntegratorState& out_rState) {
        (void)in_rInput;
        out_rState.steps = 0;
        example::ExampleLog().push_back("init");
    }
    static void solve(IntegratorInput& in_rInput, IntegratorState& io_rState, Particle& out_rParticle) {
        io_rState.steps += 1;
        const Particle lIn = in_rInput.particle;
        out_rParticle.position.x = lIn.position.x + lIn.speed * in_rInput.dt;
        out_rParticle.position.y = lIn.position.y - 9.81f * in_rInput.dt;
        out_rParticle.position.z = lIn.position.z + static_cast<float>(io_rState.steps);
        out_rParticle.speed = lIn.speed * 0.5f;
    }
    static void term(IntegratorState& io_rState) {
        example::ExampleLog().push_back("term " + std::to_string(io_rState.steps));
    }
};
} // namespace physics

namespace samples {
struct SumSamples {
    static void solve(const SampleCloud& in_rSamples, float& out_rTotal) {
        out_rTotal = 0.0f;
        for (const float lValue : in_rSamples.mValues)
            out_rTotal += lValue;
    }
};
struct SumBlock {
    static void solve(const SampleBlock& in_rBlock, float& out_rTotal) {
        out_rTotal = 0.0f;
        for (const float lValue : in_rBlock.mValues)
            out_rTotal += lValue;
    }
};
} // namespace samples
} // namespace quill

// The local-parameter reader of the example, called as a plain solver.
inline void getlocalparam(float& out_rSpeed) { out_rSpeed = 3.25f; }

// Solvers of the generated shapes.
namespace gen {
struct Step {
    static void solve(float& in_rX, float& out_rY) { out_rY = in_rX * 0.5f + 1.0f; }
};
struct Increment {
    static void solve(std::int32_t& in_rA, std::int32_t& out_rSum) {
        out_rSum = static_cast<std::int32_t>(static_cast<std::uint32_t>(in_rA) + 1u);
    }
};
struct LessThanTen {
    static void solve(std::int32_t& in_rA, bool& out_rLess) { out_rLess = in_rA < 10; }
};
} // namespace gen
