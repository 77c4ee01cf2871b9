// The agreement table: every example item and the generated shapes compute the same, hand-derived
// values on the VM (post-bytecode optimisation on and off, graph optimisation off), as C++ built by
// g++ and clang++ at -O0, -O2 and with sanitizers, and through the LLVM IR target's bitcode.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "agreement.h"
#include "genlibrary.h"
#include "quill/examplelibrary.h"

namespace quill::evidence {
namespace {

namespace gen = quill::genlibrary;

const std::string kItems = std::string(QUILL_EXAMPLES_DIR) + "/items.json";

// The integrator's step as its stub defines it, applied to a particle by a working space that has
// then taken in_steps steps.
Particle Integrated(const Particle& in_rParticle, float in_dt, std::uint32_t in_steps) {
    return {{in_rParticle.position.x + in_rParticle.speed * in_dt, in_rParticle.position.y - 9.81f * in_dt,
             in_rParticle.position.z + static_cast<float>(in_steps)},
            in_rParticle.speed * 0.5f};
}

// Physics/Step's own time step, which replaces the integrator's default.
constexpr float kStepDt = 0.033f;

const Particle kFirst{{1.0f, 2.0f, 3.0f}, 4.0f};
const Particle kSecond{{-1.0f, 0.5f, 0.0f}, 8.0f};

std::vector<AgreementCase> ExampleCases() {
    std::vector<AgreementCase> lCases;
    std::string lLibrary = kItems;
    const auto lAdd = [&](std::string in_name, std::string in_item, bool in_bSolver, std::vector<Parameter> in_parameters,
                          std::vector<Round> in_rounds, std::vector<std::string> in_log = {}) {
        AgreementCase lCase;
        lCase.mName = std::move(in_name);
        lCase.mLibrary = lLibrary;
        lCase.mItem = std::move(in_item);
        lCase.mIsSolver = in_bSolver;
        lCase.mParameters = std::move(in_parameters);
        lCase.mRounds = std::move(in_rounds);
        lCase.mExpectedLog = std::move(in_log);
        lCases.push_back(std::move(lCase));
    };
    const std::vector<Parameter> kFloatPairToFloat = {{"in_operands", "FloatPair", 8}, {"out_sum", "float", 4}};
    lAdd("AddFloat", "Math/AddFloat", true, kFloatPairToFloat,
         {{{Value("in_operands", "FloatPair", FloatPair{1.5f, 2.25f})}, {}, {Value("out_sum", "float", 3.75f)}, {}},
          {{Value("in_operands", "FloatPair", FloatPair{-0.1f, 1e-3f})}, {},
           {Value("out_sum", "float", -0.1f + 1e-3f)}, {}}});
    const std::vector<Parameter> kIntPairToInt = {{"in_operands", "IntPair", 8}, {"out_sum", "std::int32_t", 4}};
    lAdd("AddInt", "Math/AddInt", true, kIntPairToInt,
         {{{Value("in_operands", "IntPair", IntPair{2147483647, 1})}, {},
           {Value("out_sum", "std::int32_t", std::int32_t{-2147483647 - 1})}, {}},
          {{Value("in_operands", "IntPair", IntPair{-5, 3})}, {}, {Value("out_sum", "std::int32_t", std::int32_t{-2})},
           {}}});
    lAdd("LessInt", "Math/LessInt", true, {{"in_operands", "IntPair", 8}, {"out_less", "bool", 1}},
         {{{Value("in_operands", "IntPair", IntPair{3, 10})}, {}, {Value("out_less", "bool", true)}, {}},
          {{Value("in_operands", "IntPair", IntPair{10, 10})}, {}, {Value("out_less", "bool", false)}, {}}});
    // -(-0) is +0: the sign bit shows.
    lAdd("NegateFloat", "Math/NegateFloat", true, {{"in_x", "float", 4}, {"out_y", "float", 4}},
         {{{Value("in_x", "float", 2.5f)}, {}, {Value("out_y", "float", -2.5f)}, {}},
          {{Value("in_x", "float", -0.0f)}, {}, {Value("out_y", "float", 0.0f)}, {}}});
    // Compiled alone, the local-parameter reader is a plain call of its solver; without inputs it
    // still delivers its output on every evaluation.
    lAdd("GetSpeed", "Locals/GetSpeed", true, {{"out_Speed", "float", 4}},
         {{{}, {}, {Value("out_Speed", "float", 3.25f)}, {}}, {{}, {}, {Value("out_Speed", "float", 3.25f)}, {}}});

    // The integrator alone: the working space counts the steps across evaluations.
    const IntegratorInput lFirstInput{kFirst, 0.016f};
    const IntegratorInput lSecondInput{kSecond, 0.5f};
    lAdd("Integrate", "Physics/Integrate", true,
         {{"in_Particle and time step", "IntegratorInput", 20}, {"out_particle", "Particle", 16}},
         {{{Value("in_Particle and time step", "IntegratorInput", lFirstInput)}, {},
           {Value("out_particle", "Particle", Particle{{1.0f + 4.0f * 0.016f, 2.0f - 9.81f * 0.016f, 4.0f}, 2.0f})},
           {}},
          {{Value("in_Particle and time step", "IntegratorInput", lSecondInput)}, {},
           {Value("out_particle", "Particle", Particle{{-1.0f + 8.0f * 0.5f, 0.5f - 9.81f * 0.5f, 2.0f}, 4.0f})},
           {}}},
         {"init", "term 2"});

    // The physics step: one integrator with the compound's time step.
    const std::vector<Parameter> kParticleToParticle = {{"in_particle", "Particle", 16}, {"out_particle", "Particle", 16}};
    lAdd("Step", "Physics/Step", false, kParticleToParticle,
         {{{Value("in_particle", "Particle", kFirst)}, {},
           {Value("out_particle", "Particle", Particle{{1.0f + 4.0f * kStepDt, 2.0f - 9.81f * kStepDt, 4.0f}, 2.0f})},
           {}},
          {{Value("in_particle", "Particle", kSecond)}, {},
           {Value("out_particle", "Particle", Particle{{-1.0f + 8.0f * kStepDt, 0.5f - 9.81f * kStepDt, 2.0f}, 4.0f})},
           {}}},
         {"init", "term 2"});
    // Two steps in series, each with a working space of its own.
    lAdd("StepTwice", "Physics/StepTwice", false, kParticleToParticle,
         {{{Value("in_particle", "Particle", kFirst)}, {},
           {Value("out_particle", "Particle", Integrated(Integrated(kFirst, kStepDt, 1), kStepDt, 1))}, {}},
          {{Value("in_particle", "Particle", kSecond)}, {},
           {Value("out_particle", "Particle", Integrated(Integrated(kSecond, kStepDt, 2), kStepDt, 2))}, {}}},
         {"init", "init", "term 2", "term 2"});

    // The loop: the body runs, then its "continue" output says whether to run again. From
    // iteration i it runs until the incremented counter reaches 10, adding 0.5 each time; the
    // iteration output is the iteration input and the condition output is false.
    const std::vector<Parameter> kLoopParameters = {{"in_iteration", "std::int32_t", 4},
                                                    {"in_value", "float", 4},
                                                    {"out_continue", "bool", 1},
                                                    {"out_nextIteration", "std::int32_t", 4},
                                                    {"out_nextValue", "float", 4}};
    const auto lLoopRound = [](std::int32_t in_iteration, float in_value, float in_result) {
        return Round{{Value("in_iteration", "std::int32_t", in_iteration), Value("in_value", "float", in_value)},
                     {},
                     {Value("out_continue", "bool", false), Value("out_nextIteration", "std::int32_t", in_iteration),
                      Value("out_nextValue", "float", in_result)},
                     {}};
    };
    lAdd("CountUp", "CountUp", false, kLoopParameters, {lLoopRound(0, 1.0f, 6.0f), lLoopRound(7, -2.0f, -0.5f)});

    // The main item: the first particle stepped twice when fast, else passed on (the others are
    // not written); the gain read from the blackboard (1 without an entry) becomes the speed and
    // is written back. The loop from iteration 0 adds 5 to its value: the gain on the first
    // evaluation, then, through the loop feedback, the count of the evaluation before.
    const std::vector<Parameter> kMainParameters = {{"in_particles", "Particles", 64}, {"in_fast", "bool", 1},
                                                    {"in_board", "Blackboard", 8},     {"out_particles", "Particles", 64},
                                                    {"out_speed", "float", 4},         {"out_count", "float", 4},
                                                    {"out_board", "Blackboard", 8}};
    const auto lMainRound = [](const Particle& in_rFirst, bool in_bFast, float in_gain, float in_count,
                               std::uint32_t in_steps) {
        const Particles lIn{in_rFirst, kSecond, kFirst, kSecond};
        const Particles lOut{in_bFast ? Integrated(Integrated(in_rFirst, kStepDt, in_steps), kStepDt, in_steps)
                                      : in_rFirst,
                             Particle{}, Particle{}, Particle{}};
        return Round{{Value("in_particles", "Particles", lIn), Value("in_fast", "bool", in_bFast)},
                     {Value("Gain", "float", in_gain)},
                     {Value("out_particles", "Particles", lOut), Value("out_speed", "float", in_gain),
                      Value("out_count", "float", in_count)},
                     {Value("Gain", "float", in_gain)}};
    };
    lAdd("Main", "Main", false, kMainParameters,
         {lMainRound(kFirst, true, 2.0f, 2.0f + 5.0f, 1), lMainRound(kSecond, true, -1.5f, 2.0f + 5.0f + 5.0f, 2)},
         {"init", "init", "term 2", "term 2"});

    // The samples of the library format that share the example's solvers.
    lLibrary = std::string(QUILL_EXAMPLES_DIR) + "/format/polymorphic.json";
    lAdd("FormatAddFloat", "AddFloat", true, {{"in_in", "FloatPair", 8}, {"out_sum", "float", 4}},
         {{{Value("in_in", "FloatPair", FloatPair{0.5f, 0.75f})}, {}, {Value("out_sum", "float", 1.25f)}, {}},
          {{Value("in_in", "FloatPair", FloatPair{1e30f, -1e30f})}, {}, {Value("out_sum", "float", 0.0f)}, {}}});
    // The polymorphic Add resolves to AddFloat with the node's default b = 0.25.
    lAdd("Offset", "Offset", false, {{"in_x", "float", 4}, {"out_y", "float", 4}},
         {{{Value("in_x", "float", 1.0f)}, {}, {Value("out_y", "float", 1.25f)}, {}},
          {{Value("in_x", "float", -3.5f)}, {}, {Value("out_y", "float", -3.25f)}, {}}});
    lLibrary = std::string(QUILL_EXAMPLES_DIR) + "/format/loop.json";
    lAdd("FormatAddInt", "AddInt", true, {{"in_in", "IntPair", 8}, {"out_sum", "std::int32_t", 4}},
         {{{Value("in_in", "IntPair", IntPair{40, 2})}, {}, {Value("out_sum", "std::int32_t", std::int32_t{42})}, {}},
          {{Value("in_in", "IntPair", IntPair{-1, -1})}, {}, {Value("out_sum", "std::int32_t", std::int32_t{-2})}, {}}});
    lAdd("FormatLessInt", "LessInt", true, {{"in_in", "IntPair", 8}, {"out_less", "bool", 1}},
         {{{Value("in_in", "IntPair", IntPair{-7, -6})}, {}, {Value("out_less", "bool", true)}, {}},
          {{Value("in_in", "IntPair", IntPair{2, 1})}, {}, {Value("out_less", "bool", false)}, {}}});
    lAdd("Halve", "Halve", true, {{"in_value", "float", 4}, {"out_half", "float", 4}},
         {{{Value("in_value", "float", 3.0f)}, {}, {Value("out_half", "float", 1.5f)}, {}},
          {{Value("in_value", "float", -1e-45f)}, {}, {Value("out_half", "float", -0.0f)}, {}}});
    // Halving from iteration i until the counter reaches 10: 10 - i halvings (at least one).
    lAdd("HalveTenTimes", "HalveTenTimes", false, kLoopParameters,
         {lLoopRound(0, 3.0f, 3.0f / 1024.0f), lLoopRound(8, 1.0f, 0.25f)});
    // The start value feeds the first evaluation only; the loop feedback then starts each loop
    // from the last evaluation's result, so the second start value is not read.
    lAdd("Decay", "Decay", false, {{"in_start", "float", 4}, {"out_value", "float", 4}},
         {{{Value("in_start", "float", 5.0f)}, {}, {Value("out_value", "float", 5.0f / 1024.0f)}, {}},
          {{Value("in_start", "float", -2048.0f)}, {}, {Value("out_value", "float", 5.0f / 1024.0f / 1024.0f)}, {}}});
    lLibrary = std::string(QUILL_EXAMPLES_DIR) + "/format/solvers.json";
    lAdd("Blend", "Blend", true, {{"in_in", "BlendInput", 20}, {"out_out", "Vec2", 8}},
         {{{Value("in_in", "BlendInput", BlendInput{{1.0f, 2.0f}, {3.0f, -2.0f}, 0.25f})}, {},
           {Value("out_out", "Vec2", Vec2{1.5f, 1.0f})}, {}},
          {{Value("in_in", "BlendInput", BlendInput{{-4.0f, 8.0f}, {4.0f, 0.0f}, 1.0f})}, {},
           {Value("out_out", "Vec2", Vec2{4.0f, 0.0f})}, {}}});
    // Angles whose sine and cosine are exact: the order of the members shows.
    lAdd("SinCosOf", "SinCosOf", true, {{"in_angle", "float", 4}, {"out_out", "SinCos", 8}},
         {{{Value("in_angle", "float", 0.0f)}, {}, {Value("out_out", "SinCos", SinCos{0.0f, 1.0f})}, {}},
          {{Value("in_angle", "float", -0.0f)}, {}, {Value("out_out", "SinCos", SinCos{-0.0f, 1.0f})}, {}}});
    // The working space starts at the first input and keeps the last output.
    lAdd("Smooth", "Smooth", true, {{"in_in", "Vec2", 8}, {"out_out", "Vec2", 8}},
         {{{Value("in_in", "Vec2", Vec2{2.0f, 4.0f})}, {}, {Value("out_out", "Vec2", Vec2{2.0f, 4.0f})}, {}},
          {{Value("in_in", "Vec2", Vec2{6.0f, -4.0f})}, {}, {Value("out_out", "Vec2", Vec2{4.0f, 0.0f})}, {}}},
         {"smooth init", "smooth term 2"});
    return lCases;
}

// The generated shapes at small sizes with seeded inputs: every node is a step y = x / 2 + 1.
std::vector<AgreementCase> ShapeCases() {
    struct Shape {
        gen::EShape mShape;
        std::size_t mNodes;
        std::size_t mPerLevel;
        std::size_t mSteps; // steps from the input to the output
    };
    const Shape kShapes[] = {
        {gen::EShape::Chain, 5, 10, 5},
        {gen::EShape::Fan, 4, 10, 2},
        {gen::EShape::Nested, 12, 4, 10},  // 3 + 3 + 4 steps on three levels
        {gen::EShape::Doubling, 6, 10, 8}, // two steps, called twice, called twice
        {gen::EShape::Loop, 5, 10, 20},    // two steps in the body, ten iterations from 0
    };
    std::mt19937 lRandom(20261229);
    std::uniform_real_distribution<float> lInputs(-100.0f, 100.0f);
    std::vector<AgreementCase> lCases;
    for (const Shape& lShape : kShapes) {
        const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(lShape.mShape, lShape.mNodes, lShape.mPerLevel);
        AgreementCase lCase;
        lCase.mName = std::string(gen::ShapeName(lShape.mShape)) + std::to_string(lShape.mNodes);
        lCase.mLibrary = gen::WriteLibraryJson(lLibrary);
        lCase.mLibraryIsText = true;
        lCase.mItem = lLibrary.mRootItem;
        lCase.mParameters = {{"in_x", "float", 4}, {"out_y", "float", 4}};
        for (int lRound = 0; lRound < 2; ++lRound) {
            const float lX = lInputs(lRandom);
            float lY = lX;
            for (std::size_t i = 0; i < lShape.mSteps; ++i)
                lY = lY * 0.5f + 1.0f;
            lCase.mRounds.push_back({{Value("in_x", "float", lX)}, {}, {Value("out_y", "float", lY)}, {}});
        }
        lCases.push_back(std::move(lCase));
    }
    return lCases;
}

std::vector<AgreementCase> AllCases() {
    std::vector<AgreementCase> lCases = ExampleCases();
    for (AgreementCase& lCase : ShapeCases())
        lCases.push_back(std::move(lCase));
    return lCases;
}

const std::vector<AgreementCase>& Cases() {
    static const std::vector<AgreementCase> sCases = AllCases();
    return sCases;
}

class Agreement : public ::testing::TestWithParam<std::tuple<std::size_t, Target>> {};

// Items that stop at call-group processing, which is not built yet, are skipped by the compiler's
// own message and join the table once they compile.
TEST_P(Agreement, TheTargetComputesTheHandDerivedValues) {
    const AgreementCase& rCase = Cases()[std::get<0>(GetParam())];
    const Outcome lOutcome = evidence::Run(rCase, std::get<1>(GetParam()));
    if (lOutcome.mKind == Outcome::Kind::NotCompilable)
        GTEST_SKIP() << rCase.mItem << ": " << lOutcome.mWhy;
    ASSERT_EQ(lOutcome.mKind, Outcome::Kind::Ran) << rCase.mItem << ": " << lOutcome.mWhy;
    EXPECT_EQ(lOutcome.mLines, ExpectedLines(rCase)) << rCase.mItem;
}

std::vector<std::size_t> CaseIndices() {
    std::vector<std::size_t> lIndices;
    for (std::size_t i = 0; i < Cases().size(); ++i)
        lIndices.push_back(i);
    return lIndices;
}

INSTANTIATE_TEST_SUITE_P(Items, Agreement, ::testing::Combine(::testing::ValuesIn(CaseIndices()), ::testing::ValuesIn(AllTargets())),
                         [](const ::testing::TestParamInfo<Agreement::ParamType>& in_rInfo) {
                             return Cases()[std::get<0>(in_rInfo.param)].mName + "_" +
                                    TargetName(std::get<1>(in_rInfo.param));
                         });

} // namespace
} // namespace quill::evidence
