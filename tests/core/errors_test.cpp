// Tests of the error reporters and the compiler's exception classes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quillcompiler/dataid.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"

namespace {

using quill::compiler::CompilerError;
using quill::compiler::EmptyErrorReporter;
using quill::compiler::EmptyInstructionException;
using quill::compiler::ErrorReporter;
using quill::compiler::Exception;
using quill::compiler::InternalError;
using quill::compiler::InvalidGraphDefinition;
using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;

// Overrides only the C-string form, as a host does.
class RecordingReporter : public ErrorReporter {
public:
    // Declaring this override hides the std::string overload for calls on a RecordingReporter
    // itself, so the tests call through an ErrorReporter reference, where both forms are visible.
    void Report(ELevel in_Level, const char* in_pMessage) override {
        // The text is copied into a std::string, so the record outlives whatever buffer the string
        // form passed on. A null message must not come here, since the string is built from it.
        mMessages.emplace_back(in_Level, in_pMessage);
    }
    std::vector<std::pair<ELevel, std::string>> mMessages;
};

TEST(ErrorReporter, StringFormReachesTheCStringFormWithTheSameLevelAndText) {
    RecordingReporter lRecorder;
    ErrorReporter& lReporter = lRecorder;
    lReporter.Report(ErrorReporter::ELevel_Warning, std::string("Compiler error: limit"));
    lReporter.Report(ErrorReporter::ELevel_Error, "direct");
    lReporter.Report(ErrorReporter::ELevel_Error, std::string());
    // An assertion, not an expectation: the indexing below would run past the vector if a report
    // had been lost.
    ASSERT_EQ(lRecorder.mMessages.size(), 3u);
    using Message = std::pair<ErrorReporter::ELevel, std::string>;
    EXPECT_EQ(lRecorder.mMessages[0], Message(ErrorReporter::ELevel_Warning, "Compiler error: limit"));
    EXPECT_EQ(lRecorder.mMessages[1], Message(ErrorReporter::ELevel_Error, "direct"));
    EXPECT_EQ(lRecorder.mMessages[2], Message(ErrorReporter::ELevel_Error, ""));
    // The numeric values are pinned as well as the names, so reordering or renumbering the levels
    // fails here.
    EXPECT_EQ(static_cast<int>(ErrorReporter::ELevel_Error), 0);
    EXPECT_EQ(static_cast<int>(ErrorReporter::ELevel_Warning), 2);
}

// A reporter built on the empty one, overriding its C-string form as a host's would.
class CountingEmptyReporter : public EmptyErrorReporter {
public:
    using EmptyErrorReporter::Report;
    // Counting in the C-string form alone is enough to see both calls: one string report and one
    // direct report must give 2, so the string form arrives here exactly once.
    void Report(ELevel, const char*) override { ++mCount; }
    int mCount = 0;
};

TEST(ErrorReporter, EmptyReporterDropsBothFormsAndKeepsTheStringFormForwarding) {
    EmptyErrorReporter lEmpty;
    ErrorReporter& lReporter = lEmpty;
    // Dropped without being read, a null text included.
    lReporter.Report(ErrorReporter::ELevel_Error, static_cast<const char*>(nullptr));
    lReporter.Report(ErrorReporter::ELevel_Warning, std::string("dropped"));
    // The string form is not swallowed on the way: it still reaches an override of the C form.
    CountingEmptyReporter lCounting;
    ErrorReporter& lBase = lCounting;
    lBase.Report(ErrorReporter::ELevel_Warning, std::string("counted"));
    lBase.Report(ErrorReporter::ELevel_Error, "counted");
    EXPECT_EQ(lCounting.mCount, 2);
}

static_assert(std::is_base_of_v<Exception, CompilerError> && std::is_base_of_v<Exception, InternalError> &&
              std::is_base_of_v<Exception, InvalidGraphDefinition> &&
              std::is_base_of_v<Exception, EmptyInstructionException>);
static_assert(!std::is_base_of_v<std::exception, Exception>);
// The two are siblings, so a handler for one does not take the other; code that wants both has to
// catch Exception.
static_assert(!std::is_base_of_v<CompilerError, InternalError> &&
              !std::is_base_of_v<InternalError, CompilerError>);
// A virtual destructor also makes Exception polymorphic, which the dynamic_cast from the caught
// base reference below depends on.
static_assert(std::has_virtual_destructor_v<Exception>);

// Each typed test body is compiled and run once per type in MessageErrors, with TypeParam standing
// for that type.
template <class Error>
class MessageErrorTest : public ::testing::Test {};
using MessageErrors = ::testing::Types<CompilerError, InternalError>;
TYPED_TEST_SUITE(MessageErrorTest, MessageErrors);

TYPED_TEST(MessageErrorTest, CarriesACopyOfTheMessageAndTheDataID) {
    char lText[] = "Badly formed path";
    const DataID lID(sharedstring("node"));
    const TypeParam lError(lText, lID);
    // The caller's buffer changes after construction. An error that had kept the pointer would now
    // read "Xadly formed path".
    lText[0] = 'X';
    EXPECT_EQ(lError.GetMessage(), "Badly formed path");
    EXPECT_EQ(lError.GetDataID(), lID);

    const TypeParam lCopy(lError);
    EXPECT_EQ(lCopy.GetMessage(), "Badly formed path");
    EXPECT_EQ(lCopy.GetDataID(), lID);

    EXPECT_FALSE(TypeParam("Unknown target language", DataID::kInvalidDataID).GetDataID().IsValid());
    // A null message is accepted and reads back as the empty string.
    EXPECT_EQ(TypeParam(nullptr, DataID()).GetMessage(), "");
}

TYPED_TEST(MessageErrorTest, IsCaughtAsExceptionButNotAsAStandardException) {
    bool lCaught = false;
    // The inner handler gets the first chance at the exception. As the type does not derive from
    // std::exception, it passes through to the outer handler.
    try {
        try {
            throw TypeParam("limit", DataID(sharedstring("n")));
        } catch (const std::exception&) {
            ADD_FAILURE() << "caught as std::exception";
        }
    } catch (const Exception& e) {
        // Catching by reference keeps the thrown object's full type, so the message can be reached
        // again from the base.
        const auto* lError = dynamic_cast<const TypeParam*>(&e);
        ASSERT_NE(lError, nullptr);
        EXPECT_EQ(lError->GetMessage(), "limit");
        lCaught = true;
    }
    // The flag is set after the last check in the handler, so it also shows that the handler ran
    // to its end.
    EXPECT_TRUE(lCaught);
}

} // namespace
