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

// Compiles a fixed list of example items and compares the resulting text with stored files. For
// each item the test loads its library, finds the item by name and compiles it twice, with
// optimisation on and off. Each program must compile without messages and pass the verifier before
// its header and disassembly are compared with the golden file, or written to it when
// QUILL_UPDATE_GOLDEN is 1. The directories come from __FILE__, so the source tree must still be
// where it was at compile time.
const std::filesystem::path kTestDirectory = std::filesystem::path(__FILE__).parent_path();
// Two levels up from tests/vmbackend is the root of the source tree, where examples/ lies.
const std::filesystem::path kExamples = kTestDirectory.parent_path().parent_path() / "examples";
const std::filesystem::path kGoldenDirectory = kTestDirectory / "golden" / "examples";

// An item of an example library.
struct ExampleItem {
    const char* mLibrary; // below examples/
    const char* mName;
};

// Items that need call-group processing join when it is built.
const ExampleItem kItems[] = {
    {"items.json", "Math/AddFloat"},
    {"items.json", "Math/AddInt"},
    {"items.json", "Math/LessInt"},
    {"items.json", "Math/NegateFloat"},
    {"items.json", "Physics/Integrate"},
    {"items.json", "Locals/GetSpeed"},
    {"items.json", "Physics/Step"},
    {"items.json", "Physics/StepTwice"},
    {"items.json", "Containers/SumSamples"},
    {"items.json", "Containers/SumBlock"},
    {"items.json", "Containers/NegatedBlockSum"},
    {"items.json", "Containers/NegatedSampleSum"},
    {"format/builtins.json", "GetSpeed"},
    {"format/loop.json", "AddInt"},
    {"format/loop.json", "LessInt"},
    {"format/loop.json", "Halve"},
    {"format/polymorphic.json", "AddFloat"},
    {"format/polymorphic.json", "Offset"},
    {"format/solvers.json", "Blend"},
    {"format/solvers.json", "SinCosOf"},
    {"format/solvers.json", "Smooth"},
    {"format/solvers.json", "Sum"},
    {"format/solvers.json", "Circle"},
    {"format/controller.json", "Rig"},
};

// Collects the messages of one compilation, one per line. The level is dropped, so even a mere
// remark makes the text non-empty and fails the test's check for silence.
class KeepingReporter : public qc::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel, const char* in_pMessage) override { mMessages += std::string(in_pMessage) + "\n"; }
    std::string mMessages;
};

// Binary mode keeps line ends as they are, matching how the golden files are written. A file that
// cannot be opened reads as empty text, which is why the test checks for existence first.
std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lIn(in_rPath, std::ios::binary);
    std::ostringstream lText;
    lText << lIn.rdbuf();
    return lText.str();
}

// The golden file of the item: the library's path and the item's name with every character
// outside [A-Za-z0-9] as '_'.
std::filesystem::path GoldenPath(const ExampleItem& in_rItem, bool in_bOptimised) {
    // The library is part of the name because items of different libraries share names, such as
    // AddInt. For example, items.json with Math/AddInt gives items_json_Math_AddInt.optimised.txt.
    // Two names that differ only in punctuation would share a file.
    std::string lName = std::string(in_rItem.mLibrary) + "_" + in_rItem.mName;
    for (char& c : lName)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return kGoldenDirectory / (lName + (in_bOptimised ? ".optimised.txt" : ".simplified.txt"));
}

// The compound or solver of the name; invalid when the library holds none.
dm::ItemID FindItem(const dm::ItemLibraryAccessor& in_rLibrary, const std::string& in_rName) {
    // Compounds are searched before solvers, so a compound wins when both carry the name.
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
    // Only the exact value 1 switches to updating; unset or anything else compares.
    const bool lUpdating = lUpdate != nullptr && std::string(lUpdate) == "1";
    for (const ExampleItem& rItem : kItems) {
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile((kExamples / rItem.mLibrary).string());
        // A failed ASSERT leaves the whole test, so the items after it are not tried; a failed
        // EXPECT lets the loop go on.
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
        const dm::ItemID lItem = FindItem(lLibrary, rItem.mName);
        ASSERT_TRUE(lItem.IsValid()) << rItem.mLibrary << " holds no " << rItem.mName;
        for (const bool lOptimised : {true, false}) {
            // Failures inside the loop are reported with the item and the setting they belong to.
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
            // The verifier returns its findings as a list, and an empty one means the program
            // passed. This also runs while updating, but findings do not stop the file from being
            // written.
            EXPECT_EQ(qc::vmverify::VerifyVMProgram(lOutput, lDatabase), std::vector<std::string>{});
            // The text header, then the disassembly.
            std::string lText(reinterpret_cast<const char*>(lOutput.GetBuffer(0)), lOutput.GetHeaderSize());
            std::string lDisassembly;
            ASSERT_TRUE(lDatabase.Disassemble(&lOutput, lLibrary, lDisassembly, false, false));
            lText += lDisassembly;
            const std::filesystem::path lPath = GoldenPath(rItem, lOptimised);
            if (lUpdating) {
                std::filesystem::create_directories(kGoldenDirectory);
                // The temporary stream is flushed and closed at the end of this statement.
                std::ofstream(lPath, std::ios::binary) << lText;
                // Updating skips the comparison, so a missing golden file is no failure then.
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(lPath)) << lPath << " is missing; make it with QUILL_UPDATE_GOLDEN=1";
            EXPECT_EQ(lText, ReadFile(lPath)) << "regenerate " << lPath.filename()
                                               << " with QUILL_UPDATE_GOLDEN=1 if the change is intended";
        }
    }
}

} // namespace
