// Items compiled to C++ through the compiler's own phases, checked with -fsyntax-only -Wall by
// both test compilers: the example's items against its own header (examples/include/physics), the
// generated shapes, and the libraries of examples/format that seed the fuzz corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../cppbackend/cppcompiler.h"
#include "cppgenfixture.h"
#include "genlibrary.h"
#include "solverdeclarations.h"

namespace cppgentest {
namespace {

namespace gen = quill::genlibrary;

const std::filesystem::path kExamples = QUILL_EXAMPLES_DIR;
const std::filesystem::path kTestInclude = std::filesystem::path(__FILE__).parent_path() / "include";

// Compiles the item through the compiler's own phases; the messages fail the test.
CompiledItem CompileWithOwnPhases(const dm::ItemLibraryAccessor& in_rLibrary, dm::ItemType in_kind,
                                  const std::string& in_rName, bool in_bOptimise) {
    const dm::ItemID lItem = FindItem(in_rLibrary, in_kind, in_rName);
    EXPECT_TRUE(lItem.IsValid()) << in_rName;
    CompiledItem lCompiled =
        CompileItem(in_rLibrary, lItem, qc::TargetLanguage::Cpp, qc::GetCompilerPhases(), in_bOptimise);
    EXPECT_EQ(lCompiled.mResult, 0) << ::testing::PrintToString(lCompiled.mMessages);
    return lCompiled;
}

// The example's items that compile today (the others need call-group processing), optimised and
// simplified.
TEST(CppGenSyntax, ExampleItemsCompileAgainstTheExamplesOwnHeader) {
    struct Item {
        dm::ItemType mKind;
        const char* mName;
    };
    const Item kItems[] = {
        {dm::QuillType::gSolver, "Math/AddFloat"},     {dm::QuillType::gSolver, "Math/AddInt"},
        {dm::QuillType::gSolver, "Math/LessInt"},      {dm::QuillType::gSolver, "Math/NegateFloat"},
        {dm::QuillType::gSolver, "Physics/Integrate"}, {dm::QuillType::gSolver, "Locals/GetSpeed"},
        {dm::QuillType::gSolver, "Containers/SumSamples"}, {dm::QuillType::gSolver, "Containers/SumBlock"},
        {dm::QuillType::gCompound, "Physics/Step"},    {dm::QuillType::gCompound, "Physics/StepTwice"},
        {dm::QuillType::gCompound, "Containers/NegatedBlockSum"},
    };
    const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile((kExamples / "items.json").string());
    ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
    const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
    // Items that do not name the header see it all the same, as the user's modules would give it.
    const std::vector<std::string> lArguments{"-I", (kExamples / "include" / "physics").string(), "-include",
                                              "quill/physics.h"};
    for (const Item& rItem : kItems) {
        for (const bool lOptimise : {false, true}) {
            SCOPED_TRACE(std::string(rItem.mName) + (lOptimise ? " optimised" : " simplified"));
            const CompiledItem lCompiled = CompileWithOwnPhases(lLibrary, rItem.mKind, rItem.mName, lOptimise);
            EXPECT_EQ(cppbackendtest::CheckSyntax(lCompiled.mProgram, "example", false, lArguments), "");
        }
    }
    // The Physics items name the header and its folder themselves.
    const CompiledItem lStep = CompileWithOwnPhases(lLibrary, dm::QuillType::gCompound, "Physics/Step", true);
    EXPECT_NE(lStep.mProgram.find("#include \"quill/physics.h\"\n"), std::string::npos);
}

// Every item of the generated shapes at three sizes (the loop's compounds need call-group
// processing: its solvers only), and every compound and solver of the fuzz corpus's libraries.
TEST(CppGenSyntax, GeneratedAndCorpusItemsPassTheSyntaxCheck) {
    struct Shape {
        gen::EShape mShape;
        bool mCompounds;
    };
    for (const Shape& rShape : {Shape{gen::EShape::Chain, true}, Shape{gen::EShape::Fan, true},
                                Shape{gen::EShape::Nested, true}, Shape{gen::EShape::Loop, false}}) {
        for (const std::size_t lNodes : {8u, 24u, 60u}) {
            const gen::GeneratedLibrary lGenerated = gen::GenerateLibrary(rShape.mShape, lNodes, 6);
            const dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lGenerated));
            ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
            const std::string lHeader = "#include <quillruntime/runtime.h>\n" + SolverDeclarations(lGenerated);
            for (const gen::GeneratedFunction& rFunction : lGenerated.mFunctions) {
                if (rFunction.mIsCompound && !rShape.mCompounds)
                    continue;
                SCOPED_TRACE(std::string(gen::ShapeName(rShape.mShape)) + " " + std::to_string(lNodes) + " " +
                             rFunction.mName);
                const CompiledItem lCompiled = CompileWithOwnPhases(
                    lLoaded.mLibrary->GetAccessor(),
                    rFunction.mIsCompound ? dm::QuillType::gCompound : dm::QuillType::gSolver, rFunction.mName, true);
                EXPECT_EQ(cppbackendtest::CheckSyntax(lHeader + lCompiled.mProgram, "generated", false), "");
            }
        }
    }
    // The items the corpus's libraries declare (every library also holds the built-in items);
    // compounds that need call-group processing (Pick, HalveTenTimes, Decay) join when it is built.
    struct CorpusItem {
        const char* mFile;
        dm::ItemType mKind;
        const char* mName;
    };
    const CorpusItem kCorpus[] = {
        {"builtins.json", dm::QuillType::gSolver, "GetSpeed"},  {"loop.json", dm::QuillType::gSolver, "AddInt"},
        {"loop.json", dm::QuillType::gSolver, "LessInt"},       {"loop.json", dm::QuillType::gSolver, "Halve"},
        {"polymorphic.json", dm::QuillType::gSolver, "AddFloat"}, {"polymorphic.json", dm::QuillType::gCompound, "Offset"},
        {"solvers.json", dm::QuillType::gSolver, "Blend"},      {"solvers.json", dm::QuillType::gSolver, "SinCosOf"},
        {"solvers.json", dm::QuillType::gSolver, "Smooth"},     {"solvers.json", dm::QuillType::gSolver, "Sum"},
        {"solvers.json", dm::QuillType::gCompound, "Circle"},
    };
    const std::vector<std::string> lCorpusArguments{"-include", (kTestInclude / "formatdeclarations.h").string()};
    for (const CorpusItem& rItem : kCorpus) {
        SCOPED_TRACE(std::string(rItem.mFile) + " " + rItem.mName);
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile((kExamples / "format" / rItem.mFile).string());
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        for (const bool lOptimise : {false, true}) {
            const CompiledItem lCompiled =
                CompileWithOwnPhases(lLoaded.mLibrary->GetAccessor(), rItem.mKind, rItem.mName, lOptimise);
            EXPECT_EQ(cppbackendtest::CheckSyntax(lCompiled.mProgram, "corpus", false, lCorpusArguments), "")
                << (lOptimise ? "optimised" : "simplified");
        }
    }
}

} // namespace
} // namespace cppgentest
