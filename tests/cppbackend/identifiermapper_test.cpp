// The identifier mapper: outside names become unique identifiers that no keyword, macro, fixed
// name or type name of the program can meet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cppbackendfixture.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"

namespace {

using quill::compiler::backend::cppbackend::CIdentifierMapper;
using quill::compiler::backend::cppbackend::IsIdentifierText;
using cppbackendtest::DataID;
using cppbackendtest::sharedstring;

TEST(IdentifierMapper, OutsideNamesBecomeIdentifiers) {
    struct Case {
        std::string mRaw;
        const char* mExpected;
    } lCases[] = {
        {"Compounds{Physics/StepTwice}.Nodes{ first (id=3) }", "Compounds_Physics_StepTwice__Nodes__first__id_3___"},
        {"()->DefaultExecute", "q____DefaultExecute"},
        {"Solve{2}", "Solve_2_"},
        {"3d", "q3d"},
        {"_hidden", "q_hidden"},
        {"__FILE__", "q__FILE__"},
        {"", "unnamed"},
        {"caf\xC3\xA9", "caf__"},
        {"a%%b%1%", "a__b_1_"},
        {"quote\"and\\back\nline", "quote_and_back_line"},
        {"plain_Name9", "plain_Name9"},
    };
    for (const Case& lCase : lCases) {
        CIdentifierMapper lMapper;
        const std::string lName = lMapper.MapName(lCase.mRaw);
        EXPECT_EQ(lName, lCase.mExpected) << lCase.mRaw;
        EXPECT_TRUE(IsIdentifierText(lName)) << lName;
    }
}

TEST(IdentifierMapper, ReservedWordsAndFixedNamesAreAvoided) {
    // Keywords, alternative tokens, macros of the standard headers, the program's own names and
    // the patterns it derives names from.
    const std::vector<std::string> lReserved = {
        "class", "int", "and", "xor_eq", "co_await", "char8_t", "requires", "final", "NULL", "errno", "assert",
        "stdin", "INT32_MAX", "unix", "min", "main", "Evaluate", "Bootstrap", "g_bootstrap", "childversion",
        "in_rVersionState", "Float", "Int32", "std", "quill", "T0", "T12", "m1_loadModule",
        "QlwFloat", "io_params",
    };
    for (const std::string& lName : lReserved) {
        CIdentifierMapper lMapper;
        EXPECT_TRUE(lMapper.IsUnavailable(lName)) << lName;
        EXPECT_EQ(lMapper.MapName(lName), lName + "_1") << lName;
    }
    CIdentifierMapper lMapper;
    EXPECT_TRUE(lMapper.IsUnavailable("QuillEvaluate_Main"));
    EXPECT_EQ(lMapper.MapName("QuillEvaluate_Main"), "qQuillEvaluate_Main");
    EXPECT_FALSE(lMapper.IsUnavailable("T"));
    EXPECT_FALSE(lMapper.IsUnavailable("Tx1"));
    EXPECT_EQ(lMapper.MapName("T"), "T");
}

TEST(IdentifierMapper, ClashesAfterMappingAreMadeUnique) {
    CIdentifierMapper lMapper;
    EXPECT_EQ(lMapper.MapName("a b"), "a_b");
    EXPECT_EQ(lMapper.MapName("a_b"), "a_b_1");
    EXPECT_EQ(lMapper.MapName("a-b"), "a_b_2");
    // A name that is itself a suffixed form is taken like any other.
    EXPECT_EQ(lMapper.MapName("a_b_3"), "a_b_3");
    EXPECT_EQ(lMapper.MapName("a.b"), "a_b_4");
    // After a trailing '_' the number follows directly, so no "__" appears.
    EXPECT_EQ(lMapper.MapName("x_"), "x_");
    EXPECT_EQ(lMapper.MapName("x}"), "x_1");
}

TEST(IdentifierMapper, KeyedNamesAreStable) {
    CIdentifierMapper lMapper;
    const DataID lGraph(sharedstring("Graph"));
    const DataID lOther(sharedstring("Other"));
    EXPECT_EQ(lMapper.FindName(lGraph), nullptr);
    EXPECT_EQ(lMapper.MapName(lGraph, "Main{1}"), "Main_1_");
    // The same item answers the same identifier, whatever text comes with later calls.
    EXPECT_EQ(lMapper.MapName(lGraph, "ignored"), "Main_1_");
    ASSERT_NE(lMapper.FindName(lGraph), nullptr);
    EXPECT_EQ(*lMapper.FindName(lGraph), "Main_1_");
    // Another item with the same display name gets another identifier; so does a plain name.
    EXPECT_EQ(lMapper.MapName(lOther, "Main{1}"), "Main_1_1");
    EXPECT_EQ(lMapper.MapName("Main{1}"), "Main_1_2");
}

TEST(IdentifierMapper, ReservedSpellingsKeepTypesVisible) {
    CIdentifierMapper lMapper;
    lMapper.ReserveSpelling("std::array<Math::Vec3, 4>");
    lMapper.ReserveSpelling("unsigned int");
    for (const char* lName : {"array", "Math", "Vec3"})
        EXPECT_EQ(lMapper.MapName(lName), std::string(lName) + "_1") << lName;
    // Numbers and keywords of a spelling are no names.
    EXPECT_EQ(lMapper.MapName("q4"), "q4");
    lMapper.Reserve("not an identifier");
    EXPECT_EQ(lMapper.MapName("not an identifier"), "not_an_identifier");
}

class MapperTypes : public cppbackendtest::CppFixture {};

TEST_F(MapperTypes, ReservesTheTypesOfMembersAndElements) {
    CIdentifierMapper lMapper;
    lMapper.ReserveTypeSpellings(T("Corners"));
    for (const char* lName : {"Corners", "Pair", "Math", "Vec3", "int32_t"})
        EXPECT_TRUE(lMapper.IsUnavailable(lName)) << lName;
    EXPECT_FALSE(lMapper.IsUnavailable("Trio"));
}

TEST(IdentifierMapper, VariableNumbersCountFromZeroPerMapper) {
    CIdentifierMapper lFirst;
    EXPECT_EQ(lFirst.TakeVariableNumber(), 0u);
    EXPECT_EQ(lFirst.TakeVariableNumber(), 1u);
    CIdentifierMapper lSecond;
    EXPECT_EQ(lSecond.TakeVariableNumber(), 0u);
}

} // namespace
