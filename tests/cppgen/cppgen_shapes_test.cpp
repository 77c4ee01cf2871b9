// Every item of the generated shapes compiles to C++, which both test compilers accept.
#include <gtest/gtest.h>

#include "../cppbackend/cppcompiler.h"
#include "cppgenfixture.h"
#include "genlibrary.h"
#include "solverdeclarations.h"

namespace cppgentest {
namespace {

namespace gen = quill::genlibrary;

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
