// Items of a small library built by the front end and compiled to VM programs as the front end
// leaves them (no middle phases run): solvers, compounds and compounds in compounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontendfixture.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/backend/vmbackend/vmprogram.h"
#include "vmbackend/programverifier.h"

namespace frontendtest {
namespace {

using namespace quill::compiler;
using backend::vmbackend::VMProgramDatabase;

// Tests call Declare and Load, or fill mLibrary, mContext and mFrontEnd themselves, before they
// call Compile, which reads the front end and the library. Compile hands back the result code, the
// binary, the database and the disassembly together, so that one failed check can print the
// program it is about.
class GeneratedItems : public FrontEndFixture {
protected:
    // Main runs Inner twice in a row, and Inner runs Add and then Negate. That gives the tests
    // three depths to compile: a solver on its own, a compound of solvers and a compound of
    // compounds.
    static void Declare(dm::LibraryBuilder& b) {
        b.Struct("AddIn").Member("a", "Float").Member("b", "Float");
        b.Solver("Add")
            .Input("in", "AddIn", R"({"b": 1.0})")
            .Output("r", "Float")
            .Solve("quill::Add::solve|a,b|.")
            .Library("quillmath");
        b.Solver("Negate").Input("a", "Float").Output("r", "Float").Solve("quill::Negate::solve");
        dm::ItemBuilder lInner = b.Compound("Inner").Input("x", "Float").Output("y", "Float");
        lInner.Node(10, "add", "Add");
        lInner.Node(11, "negate", "Negate");
        // In these connections node 1 is the compound's own input side and node 2 its output side,
        // so the inner nodes are numbered from 10 and 20. The third string is a path into the
        // port: only member a of Add's input is wired here, and b is left to the 1.0 given in the
        // solver's declaration.
        lInner.Connect({1, {1, "x", ""}, {10, "in", "a"}, false});
        lInner.Connect({2, {10, "r", ""}, {11, "a", ""}, false});
        lInner.Connect({3, {11, "r", ""}, {2, "y", ""}, false});
        dm::ItemBuilder lMain = b.Compound("Main").Input("v", "Float").Output("w", "Float");
        lMain.Node(20, "first", "Inner");
        lMain.Node(21, "second", "Inner");
        lMain.Connect({1, {1, "v", ""}, {20, "x", ""}, false});
        lMain.Connect({2, {20, "y", ""}, {21, "x", ""}, false});
        lMain.Connect({3, {21, "y", ""}, {2, "w", ""}, false});
    }

    struct Compiled {
        // Starts at -1 so that a compile that was not reached cannot pass for a success, which is
        // 0.
        int mResult = -1;
        backend::DataStorage mOutput;
        VMProgramDatabase mDatabase;
        std::string mText;
    };

    // Never returns null. The return value rules out the ASSERT macros, which need a void
    // function, so a failed build is recorded with EXPECT and the caller has to check mResult.
    std::unique_ptr<Compiled> Compile(const std::string& in_rItem, bool in_bPostBytecode = true) {
        const core::HGraph lRoot = Build(in_rItem);
        EXPECT_TRUE(lRoot) << ::testing::PrintToString(mReporter.Errors());
        auto lCompiled = std::make_unique<Compiled>();
        // Keeps a null graph away from CompileVMProgram. mResult is still -1 here, so the caller's
        // ASSERT_EQ against 0 ends the test.
        if (!lRoot)
            return lCompiled;
        OptimizationSettings lSettings;
        lSettings.SetPostBytecodeEnabled(in_bPostBytecode);
        lCompiled->mResult = backend::vmbackend::CompileVMProgram(
            lRoot.Get(), mFrontEnd->GetState().mBoolType, TargetPlatform(), lSettings, mFrontEnd.get(), &mReporter,
            QlwUID(nullptr, false), QlwUID(nullptr, false), lCompiled->mOutput, lCompiled->mDatabase);
        // Has to follow the compile, since it reads both the output and the database that the
        // compile fills. The text serves as the failure message of the checks and is searched by
        // the header test.
        lCompiled->mDatabase.Disassemble(&lCompiled->mOutput, mLibrary->GetAccessor(), lCompiled->mText, false, false);
        return lCompiled;
    }

    // The text header of the output.
    static std::string Header(const backend::DataStorage& in_rOutput) {
        // The length is passed explicitly, so the header needs no terminating zero and the binary
        // part behind it stays out of the string.
        return std::string(reinterpret_cast<const char*>(in_rOutput.GetBuffer(0)), in_rOutput.GetHeaderSize());
    }
};

TEST_F(GeneratedItems, SolversAndCompoundsCompileToSoundPrograms) {
    dm::LibraryBuilder b;
    Declare(b);
    // A fatal failure inside Load would return only from Load; the macro makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(Load(b));
    for (const char* lItem : {"Add", "Inner", "Main"}) {
        // Three items, each with and without the post-bytecode pass, make six compiles, so a fault
        // that this pass introduces or hides shows up as a difference between the two.
        for (const bool lPostBytecode : {true, false}) {
            const auto lCompiled = Compile(lItem, lPostBytecode);
            ASSERT_EQ(lCompiled->mResult, 0) << lItem;
            // The verifier returns its findings as strings. Comparing with an empty vector instead
            // of testing for emptiness makes a failure print them.
            EXPECT_EQ(quill::compiler::vmverify::VerifyVMProgram(lCompiled->mOutput, lCompiled->mDatabase),
                      std::vector<std::string>{})
                << lItem << "\n"
                << lCompiled->mText;
            // A result of 0 is not enough: the reporter must hold no message either.
            EXPECT_TRUE(mReporter.mMessages.empty()) << ::testing::PrintToString(mReporter.mMessages);
        }
    }
}

TEST_F(GeneratedItems, TheTextHeaderNamesTheProgram) {
    dm::LibraryBuilder b;
    Declare(b);
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const auto lCompiled = Compile("Main");
    ASSERT_EQ(lCompiled->mResult, 0);
    // The header is compared as a whole, so a change of a version number, of the platform line or
    // of the exported function has to be made here too. The quillmath line matches the library
    // declared for Add; Negate declares none.
    EXPECT_EQ(Header(lCompiled->mOutput), "Header version: 1\n"
                                          "Binary name: Compounds{Main}\n"
                                          "Binary type: Quill VM\n"
                                          "Compiler version: 44\n"
                                          "Backend version: 37\n"
                                          "Target platform: Win64(64 bits)\n"
                                          "Requires module: quillmath\n"
                                          "Exported function: main, 2, 4, 4\n"
                                          "<<BEGIN BINARY>>\n");
    // The callee, shared by both nodes, is generated once and named after the node that made it.
    EXPECT_NE(lCompiled->mText.find("#### Compounds{Main}.Nodes{ first (id=20) } ###"), std::string::npos)
        << lCompiled->mText;
    EXPECT_EQ(lCompiled->mText.find("Nodes{ second (id=21) } ###"), std::string::npos) << lCompiled->mText;
}

// The example's items that need none of the middle phases compile as the front end builds them.
TEST_F(GeneratedItems, ExampleItemsCompileAsTheFrontEndBuildsThem) {
    // The three parent_path calls strip the file name, vmbackend and tests. The path comes from
    // __FILE__, so the source tree must be present where the test runs.
    const std::filesystem::path lExample =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "items.json";
    dm::LibraryResult lLoaded = dm::LoadItemLibraryFile(lExample.string());
    ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
    mLibrary = std::move(lLoaded.mLibrary);
    // The order matters: the front end takes its type table from the context, so the context has
    // to exist first, and its type cache is set up from the library just moved in.
    mContext = std::make_unique<quill::compiler::CompileContext>();
    mContext->InitTypeDescriptorCache(mLibrary->GetAccessor());
    mFrontEnd = std::make_unique<fe::MemoryModelFrontEnd>(mLibrary->GetAccessor(), mContext->GetTypeTable(), &mReporter);
    mFrontEnd->SetCompileContext(mContext.get());
    for (const char* lItem : {"Physics/Step", "Physics/StepTwice", "CountUp", "Math/AddFloat", "Physics/Integrate",
                              "Locals/GetSpeed"}) {
        const auto lCompiled = Compile(lItem);
        ASSERT_EQ(lCompiled->mResult, 0) << lItem;
        EXPECT_EQ(quill::compiler::vmverify::VerifyVMProgram(lCompiled->mOutput, lCompiled->mDatabase),
                  std::vector<std::string>{})
            << lItem << "\n"
            << lCompiled->mText;
    }
}

} // namespace
} // namespace frontendtest
