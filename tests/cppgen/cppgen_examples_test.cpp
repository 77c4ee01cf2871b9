// Every compound and solver item of the examples compiles to C++ that the test compilers accept.
#include <gtest/gtest.h>

#include <filesystem>

#include "../cppbackend/cppcompiler.h"
#include "cppgenfixture.h"

namespace cppgentest {
namespace {

TEST(CppGenExamples, EveryCompoundAndSolverItemCompilesToCpp) {
    for (const auto& lEntry : std::filesystem::directory_iterator(QUILL_EXAMPLES_DIR)) {
        if (lEntry.path().extension() != ".json")
            continue;
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile(lEntry.path().string());
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
        for (const dm::ItemType lKind : {dm::QuillType::gCompound, dm::QuillType::gSolver}) {
            for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(lKind)) {
                std::string lName;
                lLibrary.GetItemName(lItem, lName, true, nullptr);
                const CompiledItem lCompiled = CompileItem(lLibrary, lItem.GetItemID());
                std::string lMessages;
                for (const std::string& lMessage : lCompiled.mMessages)
                    lMessages += lMessage + "\n";
                EXPECT_EQ(lCompiled.mResult, 0) << lName << ":\n" << lMessages;
                if (lCompiled.mResult == 0) {
                    EXPECT_EQ(cppbackendtest::CheckSyntax(lCompiled.mProgram, "example"), "") << lName;
                }
            }
        }
    }
}

} // namespace
} // namespace cppgentest
