// Tests of the names of the init, evaluate and term entry functions, readable and postfix.
#include <gtest/gtest.h>

#include "quillcompiler/backend/entrynames.h"

namespace {

using namespace quill::compiler::backend;

TEST(EntryNames, ReadableAndPostfixForms) {
    EXPECT_EQ(GetInitFunctionName(true), "Init");
    EXPECT_EQ(GetEvaluateFunctionName(true), "Evaluate");
    EXPECT_EQ(GetTermFunctionName(true), "Term");
    EXPECT_EQ(GetInitFunctionName(false), "_INIT");
    EXPECT_EQ(GetEvaluateFunctionName(false), "_EVALUATE");
    EXPECT_EQ(GetTermFunctionName(false), "_TERM");
}

} // namespace
