// Tests of the compile driver with stand-in phases: order, cancel points, results and the failure table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/compile.h"
#include "quillcompiler/compilephases.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/exceptions.h"
#include "rho4/datamodelmgr.h"

namespace drivertest {
namespace {

namespace dm = quill::datamodel;
namespace qc = quill::compiler;
using qc::CompilePhases;
using qc::ErrorReporter;

// Messages keep their order and pile up over each run in a test until the test clears them, so a
// test that compares the whole list after several runs has to empty it first.
class RecordingReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    // The level is dropped: tests can compare the text and its order but not the severity. The
    // using-declaration above keeps the base class's other Report overloads visible, which this
    // override would otherwise hide.
    void Report(ELevel, const char* in_pMessage) override { mMessages.emplace_back(in_pMessage); }
    std::vector<std::string> mMessages;
};

// One compound with a pass-through of a float, and one with an include path and file.
constexpr char kLibrary[] = R"({"items": [
  {"kind": "compound", "name": "Main", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 2, "port": "r"}}]},
  {"kind": "compound", "name": "WithIncludes", "includeFiles": ["extra.h"], "includePaths": ["/opt/inc"],
   "inputs": [{"name": "a", "type": "Float"}], "outputs": [{"name": "r", "type": "Float"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 2, "port": "r"}}]}
]})";

// Phases that log their names and answer what the test sets; the cancel flag can be raised
// when a named phase runs.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        mLoaded = dm::LoadItemLibraryText(kLibrary);
        // A fatal failure here makes gtest skip the test body, so no test goes on to use a library
        // that did not load.
        ASSERT_TRUE(mLoaded) << mLoaded.mError.ToString();
        const auto Log = [this](const char* in_pName) {
            // The name goes in before anything can throw, so a phase that fails still shows up as
            // the last entry of the log.
            mLog.push_back(in_pName);
            if (mCancelAt == in_pName)
                mCancel = true;
            // A throw wins over a result set for the same phase. If the function returns normally,
            // the phase goes on to its result.
            const auto lThrow = mThrowAt.find(in_pName);
            if (lThrow != mThrowAt.end())
                lThrow->second();
            const auto lResult = mResults.find(in_pName);
            // Phases without an entry succeed with 0, so a test names only the phase it wants to
            // fail.
            return lResult != mResults.end() ? lResult->second : 0;
        };
        // Log comes first in the condition because with mCycle on the left a true value would
        // short-circuit it and "cycle" would never be logged.
        mPhases.mFindCompoundCycle = [this, Log](qc::core::Graph*) { return Log("cycle") != 0 || mCycle; };
        // One callback serves both validations. They are told apart by the front end pointer,
        // which is set for the first and null for the one just before the backend.
        mPhases.mValidate = [Log](qc::core::Graph*, qc::IFrontEnd* in_pFrontEnd, ErrorReporter*) {
            return Log(in_pFrontEnd != nullptr ? "validate" : "final validate");
        };
        mPhases.mPrecondition = [Log](qc::core::Graph*, const qc::TargetPlatform&, const qc::OptimizationSettings&,
                                      qc::IFrontEnd*, bool*, ErrorReporter*) { return Log("precondition"); };
        mPhases.mOptimizeParameters = [Log](qc::core::Graph*, qc::IFrontEnd*, ErrorReporter*) {
            return Log("parameters");
        };
        mPhases.mOptimizeGraph = [Log](qc::core::Graph*, const qc::TargetPlatform&, const qc::OptimizationSettings&,
                                       qc::IFrontEnd*) { return Log("optimize"); };
        mPhases.mSimplifyGraphs = [Log](qc::core::Graph*) { return Log("simplify"); };
        mPhases.mReplaceSerializeExecuteSolve = [Log](qc::core::Graph*) { return Log("serialize"); };
        // Only the address is kept. It is compared after the run and must not be dereferenced
        // then, since a database the caller did not supply need not outlive the compile.
        mPhases.mVMBackend = [this, Log](const qc::BackendRequest& in_rRequest) {
            mDatabaseSeen = in_rRequest.mDatabase;
            return Log("vm");
        };
        // The platform is copied, not pointed to, because tests read it after Run has returned and
        // its local platform is gone.
        mPhases.mCppBackend = [this, Log](const qc::BackendRequest& in_rRequest) {
            mPlatformSeen = *in_rRequest.mPlatform;
            return Log("cpp");
        };
    }

    dm::ItemLibraryAccessor Library() const { return mLoaded.mLibrary->GetAccessor(); }
    // Searches compounds only. An unknown name gives a default ItemID, which
    // AnItemWithoutAModelIsMinusOneAndWritesNothing relies on to start a compile with no model
    // behind it.
    dm::ItemID Item(const char* in_pName) const {
        for (const dm::ItemAccessor& lItem : Library().GetTOC(dm::QuillType::gCompound)) {
            std::string lName;
            Library().GetItemName(lItem, lName, true, nullptr);
            if (lName == in_pName)
                return lItem.GetItemID();
        }
        return dm::ItemID();
    }

    // Each run gets a fresh platform and settings, but shares mLog, mCancel, mReporter and
    // mStorage with earlier runs in the same test. Nothing is reset here, so callers clear what
    // they compare.
    std::int32_t Run(const char* in_pItem = "Main", qc::TargetLanguage::Enum in_language = qc::TargetLanguage::QuillVM,
                     bool in_bOptimize = true, qc::backend::vmbackend::VMProgramDatabase* in_pDatabase = nullptr,
                     bool in_bReporter = true) {
        qc::TargetPlatform lPlatform;
        lPlatform.SetLanguage(in_language);
        qc::OptimizationSettings lSettings;
        lSettings.SetOptimizationEnabled(in_bOptimize);
        return qc::CompileWithPhases(Library(), Item(in_pItem), mUID, mUID, lPlatform, lSettings, mStorage,
                                     in_pDatabase, &mCancel, in_bReporter ? &mReporter : nullptr, mPhases);
    }

    dm::LibraryResult mLoaded;
    CompilePhases mPhases;
    std::vector<std::string> mLog;
    // Result by phase name, such as {"vm", -10}. Assigning a whole new map also drops the failure
    // set for the previous case.
    std::map<std::string, std::int32_t> mResults;
    std::map<std::string, std::function<void()>> mThrowAt;
    std::string mCancelAt;
    bool mCancel = false;
    bool mCycle = false;
    const qc::backend::vmbackend::VMProgramDatabase* mDatabaseSeen = nullptr;
    qc::TargetPlatform mPlatformSeen;
    QlwUID mUID{"00112233-4455-6677-8899-aabbccddeeff", true};
    qc::backend::DataStorage mStorage;
    RecordingReporter mReporter;
};

using Log = std::vector<std::string>;

// The table pins three choices: "parameters" runs for the VM target but not for Cpp or LlvmIR, the
// switch picks "optimize" or the pair "simplify" and "serialize", and LlvmIR ends in the same
// backend callback as Cpp.
TEST_F(DriverTest, PhasesRunInOrderForEachTargetAndOptimisationSwitch) {
    struct Case {
        qc::TargetLanguage::Enum mLanguage;
        bool mOptimize;
        Log mExpected;
    };
    const Case kCases[] = {
        {qc::TargetLanguage::QuillVM, true,
         {"cycle", "validate", "precondition", "parameters", "optimize", "final validate", "vm"}},
        {qc::TargetLanguage::QuillVM, false,
         {"cycle", "validate", "precondition", "parameters", "simplify", "serialize", "final validate", "vm"}},
        {qc::TargetLanguage::Cpp, true, {"cycle", "validate", "precondition", "optimize", "final validate", "cpp"}},
        {qc::TargetLanguage::LlvmIR, false,
         {"cycle", "validate", "precondition", "simplify", "serialize", "final validate", "cpp"}},
    };
    for (const Case& lCase : kCases) {
        mLog.clear();
        EXPECT_EQ(Run("Main", lCase.mLanguage, lCase.mOptimize), 0);
        EXPECT_EQ(mLog, lCase.mExpected) << lCase.mLanguage << " " << lCase.mOptimize;
    }
    EXPECT_TRUE(mReporter.mMessages.empty());
}

TEST_F(DriverTest, ANegativePhaseResultIsPassedThroughWithoutAMessage) {
    for (const char* lPhase : {"validate", "precondition", "parameters", "optimize", "vm"}) {
        mLog.clear();
        mResults = {{lPhase, -10}};
        EXPECT_EQ(Run(), -10) << lPhase;
        // The failing phase being last in the log shows that no later phase ran after the negative
        // result.
        EXPECT_EQ(mLog.back(), lPhase);
    }
    // This phase needs its own run, because it is reached only with optimisation off, while the
    // loop above runs with it on.
    mResults = {{"serialize", -7}};
    EXPECT_EQ(Run("Main", qc::TargetLanguage::QuillVM, false), -7);
    EXPECT_TRUE(mReporter.mMessages.empty());
}

TEST_F(DriverTest, ACycleStopsWithItsOneMessage) {
    mCycle = true;
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(mLog, Log({"cycle"}));
    EXPECT_EQ(mReporter.mMessages, std::vector<std::string>({"Cycle detected: A compound is including itself."}));
}

// In each case the expected log ends with the phase that raised the flag, so the driver must
// notice it before starting the next one. With "final validate" that means the backend is never
// called.
TEST_F(DriverTest, TheCancelFlagStopsAtEachOfItsPoints) {
    struct Case {
        const char* mRaisedBy;
        Log mExpected;
    };
    const Case kCases[] = {
        {"precondition", {"cycle", "validate", "precondition"}},
        {"parameters", {"cycle", "validate", "precondition", "parameters"}},
        {"final validate", {"cycle", "validate", "precondition", "parameters", "optimize", "final validate"}},
    };
    for (const Case& lCase : kCases) {
        mLog.clear();
        // The previous case left the flag raised, and without this the next run would stop before
        // its first phase.
        mCancel = false;
        mCancelAt = lCase.mRaisedBy;
        EXPECT_EQ(Run(), -1) << lCase.mRaisedBy;
        EXPECT_EQ(mLog, lCase.mExpected) << lCase.mRaisedBy;
    }
    // Raised before the call: the front end runs, then nothing else.
    mLog.clear();
    // With no phase name to match, the flag set on the next line is the only thing that can stop
    // this run.
    mCancelAt.clear();
    mCancel = true;
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// Every case throws from "optimize", in the middle of the run. InvalidGraphDefinition adds no
// message of its own, while types the driver does not single out, even a plain int, end in the
// same general text. The default DataID names nothing, so "limit" gets no "near" suffix.
TEST_F(DriverTest, ExceptionsBecomeMinusOneWithTheirMessages) {
    struct Case {
        const char* mName;
        std::function<void()> mThrow;
        std::vector<std::string> mExpected;
    };
    const Case kCases[] = {
        {"compiler error", [] { throw qc::CompilerError("limit", qc::core::DataID()); }, {"Compiler error: limit"}},
        {"internal error", [] { throw qc::InternalError("broken", qc::core::DataID()); },
         {"Internal compiler error: broken"}},
        {"front-end stop", [] { throw qc::InvalidGraphDefinition(); }, {}},
        {"runtime error", [] { throw std::runtime_error("x"); }, {"Unknown internal compiler error."}},
        {"empty instruction", [] { throw qc::EmptyInstructionException(); }, {"Unknown internal compiler error."}},
        {"integer", [] { throw 3; }, {"Unknown internal compiler error."}},
    };
    for (const Case& lCase : kCases) {
        mReporter.mMessages.clear();
        mThrowAt = {{"optimize", lCase.mThrow}};
        EXPECT_EQ(Run(), -1) << lCase.mName;
        EXPECT_EQ(mReporter.mMessages, lCase.mExpected) << lCase.mName;
    }
}

TEST_F(DriverTest, AnErrorNamingADatumAddsItsDisplayName) {
    qc::core::DataID lNamed;
    mPhases.mOptimizeGraph = [&lNamed](qc::core::Graph* in_pRoot, const qc::TargetPlatform&,
                                       const qc::OptimizationSettings&, qc::IFrontEnd*) -> std::int32_t {
        lNamed = in_pRoot->GetName();
        throw qc::CompilerError("too many ports", in_pRoot->GetName());
    };
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(mReporter.mMessages.size(), 1u);
    EXPECT_EQ(mReporter.mMessages[0], "Compiler error: too many ports near Compounds{Main}");
}

// Unlike the negative results of other phases, a nonzero result here is not passed through: 1
// comes back as -1, together with a message.
TEST_F(DriverTest, AFailingFinalValidationIsAnUnknownInternalError) {
    mResults = {{"final validate", 1}};
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(mReporter.mMessages, std::vector<std::string>({"Unknown internal compiler error."}));
}

// The cast makes a value that the driver matches to no target. The error carries no datum, so its
// message ends after the text.
TEST_F(DriverTest, AnUnknownLanguageIsACompilerErrorWithoutANear) {
    EXPECT_EQ(Run("Main", static_cast<qc::TargetLanguage::Enum>(3)), -1);
    EXPECT_EQ(mReporter.mMessages, std::vector<std::string>({"Compiler error: Unknown target language"}));
}

// One run succeeds and one throws in the backend. Each must switch notifications off once and on
// once, hence +2 on both counters. Counting from values read beforehand leaves out any switching
// done earlier, and the final check would fail if the throwing run left them off.
TEST_F(DriverTest, NotificationsAreOffDuringTheCompileAndOnAtEveryExit) {
    const auto lManager = Library().GetDataModelMgr();
    bool lOffInside = false;
    mPhases.mPrecondition = [&](qc::core::Graph*, const qc::TargetPlatform&, const qc::OptimizationSettings&,
                                qc::IFrontEnd*, bool*, ErrorReporter*) -> std::int32_t {
        lOffInside = !lManager->AreChangeNotificationsEnabled();
        return 0;
    };
    const std::uint64_t lOff = lManager->GetChangeNotificationSwitchCount(false);
    const std::uint64_t lOn = lManager->GetChangeNotificationSwitchCount(true);
    EXPECT_EQ(Run(), 0);
    mThrowAt = {{"vm", [] { throw std::runtime_error("x"); }}};
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(lOffInside);
    EXPECT_EQ(lManager->GetChangeNotificationSwitchCount(false), lOff + 2);
    EXPECT_EQ(lManager->GetChangeNotificationSwitchCount(true), lOn + 2);
    EXPECT_TRUE(lManager->AreChangeNotificationsEnabled());
}

// The first run passes null, yet the backend must still receive a database. The second checks that
// a caller's database arrives as the same object and not as a copy.
TEST_F(DriverTest, TheVMBackendAlwaysGetsADatabase) {
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(mDatabaseSeen, nullptr);
    qc::backend::vmbackend::VMProgramDatabase lDatabase;
    EXPECT_EQ(Run("Main", qc::TargetLanguage::QuillVM, true, &lDatabase), 0);
    EXPECT_EQ(mDatabaseSeen, &lDatabase);
}

TEST_F(DriverTest, TheCppPlatformTakesTheItemsIncludePathsAndFiles) {
    EXPECT_EQ(Run("WithIncludes", qc::TargetLanguage::Cpp), 0);
    EXPECT_EQ(mPlatformSeen.GetCppIncludePaths(), std::set<std::string>({"/opt/inc"}));
    EXPECT_EQ(mPlatformSeen.GetCppIncludeFiles(), std::set<std::string>({"extra.h"}));
    // LlvmIR reaches the same callback, so mPlatformSeen is overwritten and the empty sets cannot
    // be left over from the first run.
    EXPECT_EQ(Run("Main", qc::TargetLanguage::LlvmIR), 0);
    EXPECT_TRUE(mPlatformSeen.GetCppIncludePaths().empty());
    EXPECT_TRUE(mPlatformSeen.GetCppIncludeFiles().empty());
}

// The empty log shows the driver gives up before even the cycle check, and the storage size of 0
// that no output was produced.
TEST_F(DriverTest, AnItemWithoutAModelIsMinusOneAndWritesNothing) {
    EXPECT_EQ(Run("NoSuchItem"), -1);
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(mReporter.mMessages.empty());
    EXPECT_EQ(mStorage.GetNeededSize(), 0u);
}

TEST_F(DriverTest, ANullReporterDropsMessagesAndKeepsResults) {
    mCycle = true;
    EXPECT_EQ(Run("Main", qc::TargetLanguage::QuillVM, true, nullptr, false), -1);
    // The cycle has to be lowered, or the second run would stop there and never reach the throwing
    // "optimize".
    mCycle = false;
    mThrowAt = {{"optimize", [] { throw qc::CompilerError("limit", qc::core::DataID()); }}};
    EXPECT_EQ(Run("Main", qc::TargetLanguage::QuillVM, true, nullptr, false), -1);
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// The reporter is supplied, so the empty message list shows that a null graph is refused silently,
// by the result alone.
TEST_F(DriverTest, CompileGraphRefusesNullArguments) {
    qc::TargetPlatform lPlatform;
    qc::OptimizationSettings lSettings;
    qc::core::Type lBool;
    qc::core::Graph* lNoGraph = nullptr;
    EXPECT_EQ(qc::CompileGraph(lNoGraph, Library(), mUID, mUID, lPlatform, lSettings, lBool, mStorage, nullptr,
                               nullptr, {}, nullptr, &mReporter),
              -1);
    EXPECT_TRUE(mReporter.mMessages.empty());
}

} // namespace
} // namespace drivertest
