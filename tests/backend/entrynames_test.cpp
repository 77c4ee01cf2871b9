// Tests of the names of the init, evaluate and term entry functions, readable and postfix.
#include <gtest/gtest.h>

#include "quillcompiler/backend/entrynames.h"

namespace {

using namespace quill::compiler::backend;

// Checks the names of the entry functions in their two forms, a readable one and an upper-case
// postfix, chosen by a flag. The three fixed getters come first, and then the lookup by function
// type, which must give the same texts.
TEST(EntryNames, ReadableAndPostfixForms) {
    EXPECT_EQ(GetInitFunctionName(true), "Init");
    EXPECT_EQ(GetEvaluateFunctionName(true), "Evaluate");
    EXPECT_EQ(GetTermFunctionName(true), "Term");
    EXPECT_EQ(GetInitFunctionName(false), "_INIT");
    EXPECT_EQ(GetEvaluateFunctionName(false), "_EVALUATE");
    EXPECT_EQ(GetTermFunctionName(false), "_TERM");
}

TEST(EntryNames, FunctionTypeSuffixByType) {
    struct Case {
        std::uint32_t mType;
        const char* mReadable;
        // The last row uses a value outside the named types: it gives an empty text in both forms,
        // whereas the type for none has a text of its own.
        const char* mPostfix;
    } lCases[] = {
        {FUNCTION_TYPE_NONE, "Unknown", "_UNKNOWN"},   {FUNCTION_TYPE_INIT, "Init", "_INIT"},
        {FUNCTION_TYPE_EVALUATE, "Evaluate", "_EVALUATE"}, {FUNCTION_TYPE_TERM, "Term", "_TERM"},
        {4, "", ""},
    };
    for (const Case& lCase : lCases) {
        // The cast lets the table pass a number that has no named type.
        EXPECT_EQ(FunctionTypeSuffix(static_cast<TFUNC>(lCase.mType), true), lCase.mReadable) << lCase.mType;
        EXPECT_EQ(FunctionTypeSuffix(static_cast<TFUNC>(lCase.mType), false), lCase.mPostfix) << lCase.mType;
    }
}

} // namespace
