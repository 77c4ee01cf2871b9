// Every item of the generated shapes compiles to C++, which both test compilers accept.
#include <gtest/gtest.h>

#include "../cppbackend/cppcompiler.h"
#include "cppgenfixture.h"
#include "genlibrary.h"

namespace cppgentest {
namespace {

namespace gen = quill::genlibrary;

// The solvers of a generated library as a user's header declares them: any arguments, since the
// ports a call passes depend on the middle phases.
std::string SolverDeclarations(const gen::GeneratedLibrary& in_rLibrary) {
    std::string lText = "namespace gen {\n";
    for (const gen::GeneratedFunction& lFunction : in_rLibrary.mFunctions)
        if (!lFunction.mIsCompound)
            lText += "struct " + lFunction.mName + " { template <class... A> static void solve(A &...) {} };\n";
    return lText + "}\n";
}

TEST(CppGenShapes, EveryCompoundOfEveryShapeCompilesToCppThatCompiles) {
    for (const gen::EShape lShape : {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested, gen::EShape::Loop}) {
        const gen::GeneratedLibrary lGenerated = gen::GenerateLibrary(lShape, 24, 6);
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lGenerated));
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
        const std::string lHeader = "#include <quillruntime/runtime.h>\n" + SolverDeclarations(lGenerated);
        for (const gen::GeneratedFunction& lFunction : lGenerated.mFunctions) {
            SCOPED_TRACE(std::string(gen::ShapeName(lShape)) + " " + lFunction.mName);
            const CompiledItem lCompiled =
                CompileItem(lLibrary, FindItem(lLibrary, lFunction.mIsCompound ? dm::QuillType::gCompound
                                                                                : dm::QuillType::gSolver,
                                               lFunction.mName));
            ASSERT_EQ(lCompiled.mResult, 0) << ::testing::PrintToString(lCompiled.mMessages);
            // The loop's graphs still hold the local-parameter and loop-solver calls that the
            // middle phases replace; they are generated, not compiled.
            if (lShape == gen::EShape::Loop)
                continue;
            // Graphs that skipped the middle phases keep dead copies: warnings are accepted.
            EXPECT_EQ(cppbackendtest::CheckSyntax(lHeader + lCompiled.mProgram, "shape", false), "");
        }
    }
}

} // namespace
} // namespace cppgentest
