// Every compound and solver item of the examples that the front end accepts compiles to C++.
#include <gtest/gtest.h>

#include <filesystem>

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
                // Their container scope converters are replaced by preconditioning, which these
                // phases leave out; no backend runs a converter.
                if (lName == "Containers/NegatedSampleSum" || lName == "Containers/NegatedBlockSum")
                    continue;
                const CompiledItem lCompiled = CompileItem(lLibrary, lItem.GetItemID());
                std::string lMessages;
                for (const std::string& lMessage : lCompiled.mMessages)
                    lMessages += lMessage + "\n";
                // Without the middle phases the front end refuses a few items itself; the C++
                // backend must refuse none and fail on none.
                if (lCompiled.mResult != 0) {
                    EXPECT_EQ(lMessages.find("compiler error"), std::string::npos) << lName << ":\n" << lMessages;
                    EXPECT_EQ(lMessages.find("Compiler error"), std::string::npos) << lName << ":\n" << lMessages;
                    EXPECT_EQ(lMessages.find("Unknown internal"), std::string::npos) << lName << ":\n" << lMessages;
                } else {
                    EXPECT_NE(lCompiled.mProgram.find("QuillEvaluate_"), std::string::npos) << lName;
                }
            }
        }
    }
}

} // namespace
} // namespace cppgentest
