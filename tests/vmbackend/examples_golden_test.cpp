// The example items compiled to VM programs through Compile, with graph optimisation on and off:
// golden text headers and disassemblies, and every program passes the verifier.
//
// An item joins by a line of kItems. After an intended change of the text, regenerate the files of
// golden/examples/ with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/vmbackend/test_vmbackend --gtest_filter='ExampleGolden*'
// and review the diff.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/compile.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/targetplatform.h"
#include "vmbackend/programverifier.h"

namespace {

namespace dm = quill::datamodel;
namespace qc = quill::compiler;

const std::filesystem::path kTestDirectory = std::filesystem::path(__FILE__).parent_path();
const std::filesystem::path kExamples = kTestDirectory.parent_path().parent_path() / "examples";
const std::filesystem::path kGoldenDirectory = kTestDirectory / "golden" / "examples";

// An item of an example library and the optimisation switches it compiles with today.
struct ExampleItem {
    const char* mLibrary; // below examples/
    const char* mName;
    bool mOptimised;
    bool mSimplified;
};

// Items that need call-group processing join when it is built. NegatedBlockSum, Smooth and Circle
// do not compile with optimisation on yet.
const ExampleItem kItems[] = {
    {"items.json", "Math/AddFloat", true, true},
    {"items.json", "Math/AddInt", true, true},
    {"items.json", "Math/LessInt", true, true},
    {"items.json", "Math/NegateFloat", true, true},
    {"items.json", "Physics/Integrate", true, true},
    {"items.json", "Locals/GetSpeed", true, true},
    {"items.json", "Physics/Step", true, true},
    {"items.json", "Physics/StepTwice", true, true},
    {"items.json", "Containers/SumSamples", true, true},
    {"items.json", "Containers/SumBlock", true, true},
    {"items.json", "Containers/NegatedBlockSum", false, true},
    {"format/builtins.json", "GetSpeed", true, true},
    {"format/loop.json", "AddInt", true, true},
    {"format/loop.json", "LessInt", true, true},
    {"format/loop.json", "Halve", true, true},
    {"format/polymorphic.json", "AddFloat", true, true},
    {"format/polymorphic.json", "Offset", true, true},
    {"format/solvers.json", "Blend", true, true},
    {"format/solvers.json", "SinCosOf", true, true},
    {"format/solvers.json", "Smooth", false, true},
    {"format/solvers.json", "Sum", true, true},
    {"format/solvers.json", "Circle", false, true},
};

class KeepingReporter : public qc::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel, const char* in_pMessage) override { mMessages += std::string(in_pMessage) + "\n"; }
    std::string mMessages;
};

std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lIn(in_rPath, std::ios::binary);
    std::ostringstream lText;
    lText << lIn.rdbuf();
    return lText.str();
}

// The golden file of the item: the library's path and the item's name with every character
// outside [A-Za-z0-9] as '_'.
std::filesystem::path GoldenPath(const ExampleItem& in_rItem, bool in_bOptimised) {
    std::string lName = std::string(in_rItem.mLibrary) + "_" + in_rItem.mName;
    for (char& c : lName)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return kGoldenDirectory / (lName + (in_bOptimised ? ".optimised.txt" : ".simplified.txt"));
}

// The compound or solver of the name; invalid when the library holds none.
dm::ItemID FindItem(const dm::ItemLibraryAccessor& in_rLibrary, const std::string& in_rName) {
    for (const dm::ItemType lKind : {dm::QuillType::gCompound, dm::QuillType::gSolver}) {
        for (const dm::ItemAccessor& lItem : in_rLibrary.GetTOC(lKind)) {
            std::string lName;
            in_rLibrary.GetItemName(lItem, lName, true, nullptr);
            if (lName == in_rName)
                return lItem.GetItemID();
        }
    }
    return dm::ItemID();
}

TEST(ExampleGolden, ExampleItemsCompileToSoundProgramsThatMatchTheGoldenFiles) {
    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    const bool lUpdating = lUpdate != nullptr && std::string(lUpdate) == "1";
    for (const ExampleItem& rItem : kItems) {
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile((kExamples / rItem.mLibrary).string());
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
        const dm::ItemID lItem = FindItem(lLibrary, rItem.mName);
        ASSERT_TRUE(lItem.IsValid()) << rItem.mLibrary << " holds no " << rItem.mName;
        for (const bool lOptimised : {true, false}) {
            if (!(lOptimised ? rItem.mOptimised : rItem.mSimplified))
                continue;
            SCOPED_TRACE(std::string(rItem.mLibrary) + " " + rItem.mName + (lOptimised ? " optimised" : " simplified"));
            qc::OptimizationSettings lSettings;
            lSettings.SetOptimizationEnabled(lOptimised);
            qc::backend::DataStorage lOutput;
            qc::backend::vmbackend::VMProgramDatabase lDatabase;
            KeepingReporter lReporter;
            const QlwUID lNoUID(nullptr, false);
            ASSERT_EQ(qc::Compile(lLibrary, lItem, lNoUID, lNoUID, qc::TargetPlatform(), lSettings, lOutput,
                                  &lDatabase, nullptr, &lReporter),
                      0)
                << lReporter.mMessages;
            EXPECT_EQ(lReporter.mMessages, "");
            EXPECT_EQ(qc::vmverify::VerifyVMProgram(lOutput, lDatabase), std::vector<std::string>{});
            // The text header, then the disassembly.
            std::string lText(reinterpret_cast<const char*>(lOutput.GetBuffer(0)), lOutput.GetHeaderSize());
            std::string lDisassembly;
            ASSERT_TRUE(lDatabase.Disassemble(&lOutput, lLibrary, lDisassembly, false, false));
            lText += lDisassembly;
            const std::filesystem::path lPath = GoldenPath(rItem, lOptimised);
            if (lUpdating) {
                std::filesystem::create_directories(kGoldenDirectory);
                std::ofstream(lPath, std::ios::binary) << lText;
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(lPath)) << lPath << " is missing; make it with QUILL_UPDATE_GOLDEN=1";
            EXPECT_EQ(lText, ReadFile(lPath)) << "regenerate " << lPath.filename()
                                               << " with QUILL_UPDATE_GOLDEN=1 if the change is intended";
        }
    }
}

} // namespace
