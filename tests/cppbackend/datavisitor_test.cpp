// Constant values as C++: scalar literals, aggregate fills, and constant declarations that a
// compiler accepts and that read back as the same values, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cppbackendfixture.h"
#include "cppcompiler.h"
#include "goldentext.h"
#include "quillcompiler/backend/cppbackend/cppliterals.h"
#include "quillcompiler/backend/cppbackend/datavisitor.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/backend/cppbackend/variablemanager.h"
#include "rho4/database.h"
#include "rho4/datamodelmgr.h"

namespace {

using namespace quill::compiler::backend::cppbackend;
using cppbackendtest::DataID;
using cppbackendtest::sharedstring;
using rho4::IValue;
using rho4::RHOPtr;

// Writes two lowercase hex digits per byte, in memory order, so the text for a float depends on
// the byte order of the machine. The print helper in the generated program of the constants test
// uses the same format, which lets expected and printed text be compared as long as both run on
// one machine.
std::string Hex(const void* in_pBytes, std::size_t in_size) {
    std::string lText;
    for (std::size_t i = 0; i < in_size; ++i) {
        char lByte[3];
        // The buffer holds two digits and the terminator. The cast to unsigned char matters: where
        // char is signed, the byte 0x80 would be promoted to ffffff80 and cut to "ff".
        std::snprintf(lByte, sizeof lByte, "%02x", static_cast<const unsigned char*>(in_pBytes)[i]);
        lText += lByte;
    }
    return lText;
}

// Runs a DataVisitor on one value at a time against a throwaway instruction block. The mapper is a
// member, so the numbers of temporaries run on through all calls within one test; gtest builds a
// new fixture object for each test, so each test starts from a fresh mapper.
class Literals : public cppbackendtest::CppFixture {
protected:
    // The literal a scalar visit leaves, with the cast type given.
    std::string Literal(const RHOPtr<IValue>& in_value, const std::string& in_castType = "T") {
        CInstructionBlock lSink(DataID(sharedstring("k")));
        DataVisitContext lContext(lSink, Library(), T("Float"), mMapper);
        DataVisitor lVisitor(in_castType, nullptr);
        in_value->Accept(lVisitor, lContext);
        // A scalar must come out as an expression alone. Any instruction left in the sink would be
        // lost here, because only the visitor's text is returned.
        EXPECT_EQ(lSink.GetTable().GetSize(), 0u);
        return lVisitor.GetText();
    }

    // The instructions an aggregate visit appends, one per line, indented by their level.
    std::string Fill(const RHOPtr<IValue>& in_value, CVariableEntry* in_pTarget, std::string* out_pTarget = nullptr) {
        // With a null target the visitor has to declare its own temporary; with a target it may
        // write into that one. The chosen variable is reported through out_pTarget, as the name or
        // as an empty string when there is none.
        CInstructionBlock lSink(DataID(sharedstring("k")));
        DataVisitContext lContext(lSink, Library(), T("Float"), mMapper);
        DataVisitor lVisitor("", in_pTarget);
        in_value->Accept(lVisitor, lContext);
        // The result of an aggregate is the target variable, not an expression, so the text must
        // stay empty. This is the counterpart of the empty-table check in Literal.
        EXPECT_EQ(lVisitor.GetText(), "");
        if (out_pTarget != nullptr)
            *out_pTarget = lVisitor.GetTarget() != nullptr ? lVisitor.GetTarget()->GetName() : "";
        std::string lText;
        for (const CppInstruction& lInstruction : lSink.GetTable().GetInstructions()) {
            WriteInstruction(lInstruction, nullptr, 0, lText);
            lText += "\n";
        }
        // Each brace opened during the visit must be closed again, or whatever is appended to the
        // same block next would be indented and scoped wrongly.
        EXPECT_EQ(lSink.Depth(), 0u);
        return lText;
    }

    // Takes a std::string, so text with NUL bytes arrives whole when the caller builds it with an
    // explicit length, as in std::string("a\0b", 3).
    RHOPtr<IValue> Str(const std::string& in_text) {
        RHOPtr<IValue> lValue = V("String");
        dynamic_cast<rho4::IStringVal&>(*lValue).SetValue(in_text);
        return lValue;
    }

    // Returns the value held by the attribute at that position, counted from 0, so setting it
    // changes the enclosing class value. The reference casts here and in Element throw
    // std::bad_cast if the value is of another kind.
    RHOPtr<IValue> Member(const RHOPtr<IValue>& in_value, std::size_t in_index) {
        return dynamic_cast<rho4::IClassVal&>(*in_value).GetAttribute(in_index)->GetValue();
    }

    // Does for static arrays what Member does for classes. The two nest to reach deep values:
    // Member(Element(lCorners, 1), 0) is field a of the second Pair.
    RHOPtr<IValue> Element(const RHOPtr<IValue>& in_value, std::uint64_t in_index) {
        return dynamic_cast<rho4::IStaticArrayVal&>(*in_value).GetElement(in_index);
    }

    // Shared by the visit contexts and the variable entries of a test, so that their generated
    // names are drawn from one sequence and cannot clash.
    CIdentifierMapper mMapper;
};

// Literal passes "T" as the cast type, so the expected texts show which kinds use it: here only
// Int32 does. The other integers, bools and strings are written without a cast, and floating-point
// values carry a fixed float or double cast.
TEST_F(Literals, Scalars) {
    using std::numeric_limits;
    struct Case {
        RHOPtr<IValue> mValue;
        const char* mLiteral;
    } lCases[] = {
        {Scalar<std::int8_t>(V("Int8"), 65), "65 /* A */ "},
        {Scalar<std::int8_t>(V("Int8"), 10), "10"},
        {Scalar<std::int8_t>(V("Int8"), -3), "-3"},
        {Scalar<std::int8_t>(V("Int8"), -128), "-128"},
        {Scalar<std::uint8_t>(V("UInt8"), '7'), "55 /* 7 */ "},
        {Scalar<std::uint8_t>(V("UInt8"), 255), "255"},
        {Scalar<std::int16_t>(V("Int16"), -32768), "-32768"},
        {Scalar<std::uint16_t>(V("UInt16"), 65535), "65535"},
        {Scalar<std::int32_t>(V("Int32"), -5), "(T)-5"},
        {Scalar<std::int32_t>(V("Int32"), numeric_limits<std::int32_t>::min()), "(T)(-2147483647 - 1)"},
        {Scalar<std::uint32_t>(V("UInt32"), 2147483647u), "2147483647"},
        {Scalar<std::uint32_t>(V("UInt32"), 4294967295u), "4294967295U"},
        {Scalar<std::int64_t>(V("Int64"), numeric_limits<std::int64_t>::min()), "(-9223372036854775807LL - 1)"},
        {Scalar<std::int64_t>(V("Int64"), numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        {Scalar<std::uint64_t>(V("UInt64"), 9223372036854775807ull), "9223372036854775807"},
        {Scalar<std::uint64_t>(V("UInt64"), numeric_limits<std::uint64_t>::max()), "18446744073709551615ULL"},
        {Scalar<float>(V("Float"), 1.5f), "((float)1.5f)"},
        {Scalar<float>(V("Float"), 0.1f), "((float)0.1f)"},
        {Scalar<float>(V("Float"), 3.14159274f), "((float)3.1415927f)"},
        {Scalar<float>(V("Float"), 100.0f), "((float)100.0f)"},
        {Scalar<float>(V("Float"), -0.0f), "((float)-0.0f)"},
        {Scalar<float>(V("Float"), numeric_limits<float>::infinity()), "((float)std::numeric_limits<float>::infinity())"},
        {Scalar<float>(V("Float"), -numeric_limits<float>::infinity()),
         "((float)-std::numeric_limits<float>::infinity())"},
        {Scalar<float>(V("Float"), numeric_limits<float>::quiet_NaN()), "((float)std::numeric_limits<float>::quiet_NaN())"},
        {Scalar<double>(V("Double"), 0.1), "((double)0.1)"},
        {Scalar<double>(V("Double"), 1.0 / 3.0), "((double)0.3333333333333333)"},
        {Scalar<double>(V("Double"), 1e300), "((double)1e+300)"},
        {Scalar<bool>(V("Bool"), true), "true"},
        {Scalar<bool>(V("Bool"), false), "false"},
        {Str("q\"b\\n\n\x07" "a"), R"("q\"b\\n\n\007a")"},
        {Str(std::string("a\0b", 3)), R"(std::string("a\000b", 3))"},
    };
    for (const Case& lCase : lCases)
        EXPECT_EQ(Literal(lCase.mValue), lCase.mLiteral);
    // An enum is written as its number cast to the given type name. No enumerator is looked up in
    // the output, so a negative number such as -7 works the same way.
    RHOPtr<IValue> lBlue = V("Color");
    dynamic_cast<rho4::IEnumVal&>(*lBlue).SetValue(-7);
    EXPECT_EQ(Literal(lBlue, "Color"), "(Color)-7");
}

// Only x and z are set, yet y is expected as 0.0f: the fill writes every member, not just the
// changed ones.
TEST_F(Literals, ClassValuesFillATemporary) {
    RHOPtr<IValue> lVec = V("Vec3");
    Scalar<float>(Member(lVec, 0), 1.5f);
    Scalar<float>(Member(lVec, 2), -2.0f);
    std::string lTarget;
    EXPECT_EQ(Fill(lVec, nullptr, &lTarget), "Math::Vec3\tl_Math_Vec3_0{};\n{\n"
                                             "\tl_Math_Vec3_0.x = ((float)1.5f);\n"
                                             "\tl_Math_Vec3_0.y = ((float)0.0f);\n"
                                             "\tl_Math_Vec3_0.z = ((float)-2.0f);\n}\n");
    EXPECT_EQ(lTarget, "l_Math_Vec3_0");
    // A given, non-const target is filled directly.
    CGeneratedVariableEntry lOut(mMapper, "Math::Vec3", DataID(sharedstring("out")), ERegisterKind_User, false, false,
                                 "out");
    // With a usable target there is no declaration line. The braces remain, and the assignments
    // name the target itself.
    EXPECT_EQ(Fill(lVec, &lOut, &lTarget),
              "{\n\tout.x = ((float)1.5f);\n\tout.y = ((float)0.0f);\n\tout.z = ((float)-2.0f);\n}\n");
    EXPECT_EQ(lTarget, "out");
    // A const target is never written: a temporary is filled instead.
    CGeneratedVariableEntry lConst(mMapper, "Math::Vec3", DataID(sharedstring("c")), ERegisterKind_Constant, true,
                                   false, "c");
    // Only the missing const_cast and the changed target name are checked, so the wording and
    // number of the temporary are left open here.
    EXPECT_EQ(Fill(lVec, &lConst, &lTarget).find("const_cast"), std::string::npos);
    EXPECT_NE(lTarget, "c");
}

// The expected numbers depend on the order of the Fill calls, since they share one mapper. Adding
// or moving a call changes the names in all later expectations.
TEST_F(Literals, ArraysAndNestedAggregates) {
    RHOPtr<IValue> lTrio = V("Trio");
    for (int i = 0; i < 3; ++i)
        Scalar<std::int32_t>(Element(lTrio, i), 10 * i);
    // Elements are assigned by index in ascending order, and element 0 is written although its
    // value is zero.
    EXPECT_EQ(Fill(lTrio, nullptr), "Trio\tl_Trio_0{};\n{\n\tl_Trio_0[0] = (std::int32_t)0;\n"
                                    "\tl_Trio_0[1] = (std::int32_t)10;\n\tl_Trio_0[2] = (std::int32_t)20;\n}\n");
    // A nested aggregate is filled completely before the line that assigns it; enum and Int32
    // members are cast to their own types.
    RHOPtr<IValue> lCorners = V("Corners");
    // Sets field a of the second Pair to 4, so the two otherwise equal halves of the expected text
    // show that the elements are not mixed up.
    Scalar<std::int32_t>(Member(Element(lCorners, 1), 0), 4);
    // Numbers are taken when a temporary is declared, outer before inner: the array gets 1, the
    // first Pair 2 and its Vec3 3, then the second Pair 4 and its Vec3 5.
    EXPECT_EQ(Fill(lCorners, nullptr), "Corners\tl_Corners_1{};\n{\n"
                                       "\tPair\tl_Pair_2{};\n\t{\n"
                                       "\t\tl_Pair_2.a = (std::int32_t)0;\n"
                                       "\t\tMath::Vec3\tl_Math_Vec3_3{};\n\t\t{\n"
                                       "\t\t\tl_Math_Vec3_3.x = ((float)0.0f);\n"
                                       "\t\t\tl_Math_Vec3_3.y = ((float)0.0f);\n"
                                       "\t\t\tl_Math_Vec3_3.z = ((float)0.0f);\n\t\t}\n"
                                       "\t\tl_Pair_2.b = l_Math_Vec3_3;\n\t}\n"
                                       "\tl_Corners_1[0] = l_Pair_2;\n"
                                       "\tPair\tl_Pair_4{};\n\t{\n"
                                       "\t\tl_Pair_4.a = (std::int32_t)4;\n"
                                       "\t\tMath::Vec3\tl_Math_Vec3_5{};\n\t\t{\n"
                                       "\t\t\tl_Math_Vec3_5.x = ((float)0.0f);\n"
                                       "\t\t\tl_Math_Vec3_5.y = ((float)0.0f);\n"
                                       "\t\t\tl_Math_Vec3_5.z = ((float)0.0f);\n\t\t}\n"
                                       "\t\tl_Pair_4.b = l_Math_Vec3_5;\n\t}\n"
                                       "\tl_Corners_1[1] = l_Pair_4;\n}\n");
    RHOPtr<IValue> lPalette = V("Palette");
    dynamic_cast<rho4::IEnumVal&>(*Member(lPalette, 0)).SetValue(1);
    // Only the enum line is checked. This fill still uses up numbers, 6 for the Palette and 7 for
    // its Trio member, which is why the empty aggregates below start at 8.
    EXPECT_NE(Fill(lPalette, nullptr).find(".c = (Color)1;"), std::string::npos);
    // Empty aggregates still get their declaration and braces.
    EXPECT_EQ(Fill(V("Empty"), nullptr), "Empty\tl_Empty_8{};\n{\n}\n");
    EXPECT_EQ(Fill(V("None"), nullptr), "None\tl_None_9{};\n{\n}\n");
}

TEST_F(Literals, ValuesWithoutACppFormAreCompilerErrors) {
    // The types of this test are defined straight in the database. The item library does not learn
    // of them, and the last expectation relies on that.
    rho4::Database& lDatabase = Library().GetDataModelMgr()->GetDatabase();
    const RHOPtr<rho4::ITypeAsset> lFloatType = lDatabase.GetType(rho4::DbObjectId("AADB30B5-C190-4149-8A78-037B3185E72D"));
    // An array type defined without a length, unlike the static arrays of the other tests. A value
    // of this kind has no C++ spelling.
    const RHOPtr<rho4::ITypeAsset> lArrayType =
        lDatabase.DefineArrayType(rho4::DbObjectId("11111111-2222-3333-4444-555555555555"), "Floats", lFloatType);
    const RHOPtr<rho4::ITypeAsset> lHolderType = lDatabase.DefineClassType(
        rho4::DbObjectId("11111111-2222-3333-4444-666666666666"), "Holder", {{"list", lArrayType}});
    const RHOPtr<IValue> lArray = lDatabase.CreateValue(*lArrayType);
    const RHOPtr<IValue> lHolder = lDatabase.CreateValue(*lHolderType);

    // The entry is declared as a Float while the value passed with it is an array, so the expected
    // error must come from the kind of the value and not from the type of the entry.
    CCoreVariableEntry lConstant(mMapper, T("Float"), DataID(sharedstring("k")), ERegisterKind_Constant, true, false,
                                 "");
    EXPECT_NE(cppbackendtest::CompilerErrorText([&] {
                  MakeConstantDeclaration(lConstant, *lArray, Library(), T("Float"), mMapper);
              }).find("no C++ form"),
              std::string::npos);
    // A member of such a kind too, and a class whose type the library does not know.
    CGeneratedVariableEntry lOut(mMapper, "Holder", DataID(sharedstring("out")), ERegisterKind_User, false, false, "o");
    // A given target needs no declaration, so the visit gets as far as the list member and fails
    // there.
    EXPECT_NE(cppbackendtest::CompilerErrorText([&] { Fill(lHolder, &lOut); }).find("no C++ form"), std::string::npos);
    // Without a target a temporary must be declared first. That needs the C++ type of Holder, so
    // the visit fails on the type before it reaches the member.
    EXPECT_NE(cppbackendtest::CompilerErrorText([&] { Fill(lHolder, nullptr); }).find("not in the item library"),
              std::string::npos);
}

// One constant of every kind, declared and initialised as a program would, is compiled, run and
// read back: every scalar keeps its bits, every string its bytes, every aggregate its members.
TEST_F(Literals, ConstantDeclarationsCompileAndReadBackTheSameValues) {
    // One row of the table: the value goes into the generated program as a constant, mPrint
    // becomes part of its main function, and mExpected is the line that part must print, without
    // the line break.
    struct Constant {
        std::string mType;
        RHOPtr<IValue> mValue;
        std::string mPrint;    // C++ statements printing the constant named NAME
        std::string mExpected; // what they print
    };
    using std::numeric_limits;
    // Bits are compared instead of values because == would accept 0.0 for -0.0 and would reject a
    // NaN that was read back correctly.
    const auto lFloatBits = [](float in_value) { return Hex(&in_value, sizeof in_value); };
    const auto lDoubleBits = [](double in_value) { return Hex(&in_value, sizeof in_value); };
    // The constant is copied into a float first, so sizeof and the printed bytes are those of a
    // float whatever expression stands for NAME.
    const std::string lPrintFloat = "{ float f = NAME; print(&f, sizeof f); }";
    const std::string lPrintDouble = "{ double d = NAME; print(&d, sizeof d); }";
    // The cast lets one format serve all signed widths, bool and enums: an Int8 holding 65 prints
    // as 65 and not as the letter A.
    const std::string lPrintInt = "std::printf(\"%lld\", (long long)NAME);";
    const std::string lPrintUnsigned = "std::printf(\"%llu\", (unsigned long long)NAME);";
    // Pointer and size are passed, so bytes after a NUL are printed too.
    const std::string lPrintString = "print(NAME.data(), NAME.size());";
    std::string lAllBytes;
    for (int i = 0; i < 256; ++i)
        lAllBytes += static_cast<char>(i);
    // Tries to end the literal, the statement, the line and a comment, and carries percent
    // sequences that a formatting step would alter.
    const std::string lHostile = "\"); evil(); //\n%%%1%*/";
    const std::string lSay = "say \"%1%\"\n";
    // 1e39 read as a Float, as a default of that value becomes.
    volatile double lHuge = 1e39;

    RHOPtr<IValue> lPalette = V("Palette");
    dynamic_cast<rho4::IEnumVal&>(*Member(lPalette, 0)).SetValue(-7);
    Scalar<std::int8_t>(Member(lPalette, 1), 'Z');
    dynamic_cast<rho4::IStringVal&>(*Member(lPalette, 2)).SetValue(lSay);
    Scalar<std::int32_t>(Element(Member(lPalette, 3), 2), numeric_limits<std::int32_t>::min());
    RHOPtr<IValue> lCorners = V("Corners");
    // Reaches NAME[1].b.z. The literal 1e-45f rounds to the smallest subnormal float, which is
    // lost if the digits are cut short or flushed to zero.
    Scalar<float>(Member(Member(Element(lCorners, 1), 1), 2), 1e-45f);
    RHOPtr<IValue> lMade = V("MadeOuter");
    // Reaches NAME.ms[1].u, a struct within an array within a struct, with a value that needs the
    // unsigned 64-bit suffix.
    Scalar<std::uint64_t>(Member(Element(Member(lMade, 1), 1), 0), numeric_limits<std::uint64_t>::max());
    Scalar<float>(Member(Member(lMade, 0), 0), 0.1f);

    // The order of the rows fixes the numbers in the golden file, so a new row in the middle
    // renames every constant after it. The row with 16777217 expects 16777216 because a float has
    // 24 significant bits, and the rounding already happens in this test's own source.
    const std::vector<Constant> lConstants = {
        {"Float", Scalar<float>(V("Float"), 0.1f), lPrintFloat, lFloatBits(0.1f)},
        {"Float", Scalar<float>(V("Float"), 16777217.0f), lPrintFloat, lFloatBits(16777216.0f)},
        {"Float", Scalar<float>(V("Float"), 3.4028235e38f), lPrintFloat, lFloatBits(3.4028235e38f)},
        {"Float", Scalar<float>(V("Float"), 1e-45f), lPrintFloat, lFloatBits(1e-45f)},
        {"Float", Scalar<float>(V("Float"), -0.0f), lPrintFloat, lFloatBits(-0.0f)},
        {"Float", Scalar<float>(V("Float"), static_cast<float>(lHuge)), lPrintFloat,
         lFloatBits(numeric_limits<float>::infinity())},
        {"Float", Scalar<float>(V("Float"), -numeric_limits<float>::infinity()), lPrintFloat,
         lFloatBits(-numeric_limits<float>::infinity())},
        {"Float", Scalar<float>(V("Float"), numeric_limits<float>::quiet_NaN()), lPrintFloat,
         lFloatBits(numeric_limits<float>::quiet_NaN())},
        {"Double", Scalar<double>(V("Double"), 0.1), lPrintDouble, lDoubleBits(0.1)},
        {"Double", Scalar<double>(V("Double"), 1.0 / 3.0), lPrintDouble, lDoubleBits(1.0 / 3.0)},
        {"Double", Scalar<double>(V("Double"), numeric_limits<double>::max()), lPrintDouble,
         lDoubleBits(numeric_limits<double>::max())},
        {"Double", Scalar<double>(V("Double"), numeric_limits<double>::denorm_min()), lPrintDouble,
         lDoubleBits(numeric_limits<double>::denorm_min())},
        {"Int8", Scalar<std::int8_t>(V("Int8"), 'A'), lPrintInt, "65"},
        {"Int8", Scalar<std::int8_t>(V("Int8"), -128), lPrintInt, "-128"},
        {"UInt8", Scalar<std::uint8_t>(V("UInt8"), 255), lPrintUnsigned, "255"},
        {"Int16", Scalar<std::int16_t>(V("Int16"), -32768), lPrintInt, "-32768"},
        {"UInt16", Scalar<std::uint16_t>(V("UInt16"), 65535), lPrintUnsigned, "65535"},
        {"Int32", Scalar<std::int32_t>(V("Int32"), numeric_limits<std::int32_t>::min()), lPrintInt, "-2147483648"},
        {"UInt32", Scalar<std::uint32_t>(V("UInt32"), 4294967295u), lPrintUnsigned, "4294967295"},
        {"Int64", Scalar<std::int64_t>(V("Int64"), numeric_limits<std::int64_t>::min()), lPrintInt,
         "-9223372036854775808"},
        {"UInt64", Scalar<std::uint64_t>(V("UInt64"), numeric_limits<std::uint64_t>::max()), lPrintUnsigned,
         "18446744073709551615"},
        {"Bool", Scalar<bool>(V("Bool"), true), lPrintInt, "1"},
        {"String", Str(lAllBytes), lPrintString, Hex(lAllBytes.data(), lAllBytes.size())},
        {"String", Str(lHostile), lPrintString, Hex(lHostile.data(), lHostile.size())},
        {"Color", V("Color"), lPrintInt, "0"},
        {"Palette", lPalette,
         "std::printf(\"%d %d \", (int)NAME.c, (int)NAME.k); print(NAME.name.data(), NAME.name.size()); "
         "std::printf(\" %d\", NAME.t[2]);",
         "-7 90 " + Hex(lSay.data(), lSay.size()) + " -2147483648"},
        {"Corners", lCorners, "{ float f = NAME[1].b.z; print(&f, sizeof f); }", lFloatBits(1e-45f)},
        {"MadeOuter", lMade, "std::printf(\"%llu \", (unsigned long long)NAME.ms[1].u); { float f = NAME.m.v; print(&f, sizeof f); }",
         "18446744073709551615 " + lFloatBits(0.1f)},
        {"Empty", V("Empty"), "(void)NAME;", ""},
        {"None", V("None"), "std::printf(\"%zu\", NAME.size());", "0"},
    };

    std::list<CppInstruction> lStructs;
    // Handed to each EmitStructDeclaration call along with lStructs, so that a struct needed more
    // than once is declared only once; a second definition in the same namespace would not
    // compile.
    std::set<const quill::compiler::core::TypeRecord*> lDeclared;
    std::string lDeclarations;
    std::string lMain;
    std::string lExpected;
    std::vector<std::unique_ptr<CCoreVariableEntry>> lEntries;
    for (std::size_t i = 0; i < lConstants.size(); ++i) {
        const Constant& lConstant = lConstants[i];
        // The entry takes its number before its initialiser is generated, so a constant comes
        // before its own temporaries: k_Palette_25 is followed by l_Palette_26 and l_Trio_27. The
        // reference is used only within this pass, since the next emplace_back may move the
        // vector's elements.
        auto& lEntry = lEntries.emplace_back(std::make_unique<CCoreVariableEntry>(
            mMapper, T(lConstant.mType), DataID(sharedstring("const" + std::to_string(i))), ERegisterKind_Constant,
            true, false, ""));
        EmitStructDeclaration(lEntry->GetType(), lStructs, lDeclared);
        WriteInstruction(MakeConstantDeclaration(*lEntry, *lConstant.mValue, Library(), T("Float"), mMapper), nullptr,
                         0, lDeclarations);
        lDeclarations += "\n";
        std::string lPrint = lConstant.mPrint;
        // Each search starts again from the front, so the loop ends only because generated names
        // such as k_Float_0 do not contain NAME. The Palette row has five places to replace; its
        // lower-case name member is left alone.
        for (std::size_t lAt; (lAt = lPrint.find("NAME")) != std::string::npos;)
            lPrint.replace(lAt, 4, lEntry->GetName());
        // Each constant prints on its own line, even Empty, which prints nothing else. A mismatch
        // can then be traced to a row by its line.
        lMain += "\t" + lPrint + " std::printf(\"\\n\");\n";
        lExpected += lConstant.mExpected + "\n";
    }
    EXPECT_EQ(lDeclarations.find("const_cast"), std::string::npos);
    // A missing golden file stops only the helper, because its ASSERT returns from that function;
    // the compile and run checks below still take place.
    cppbackendtest::ExpectGolden(lDeclarations, "constants.cpp");

    // The order of the parts matters: the fixture types and typedefs come first, then the
    // generated structs, then the constants that name both, and last the helper and main that read
    // the constants.
    std::string lProgram = std::string(cppbackendtest::kFixtureTypesHeader) +
                           "#include <cstdio>\n"
                           "typedef std::array<std::int32_t, 3> Trio;\n"
                           "typedef std::array<Pair, 2> Corners;\n"
                           "typedef std::array<std::int32_t, 0> None;\n"
                           "namespace _quill_generated_ {\n";
    // The structs must stand inside this namespace because the declarations refer to them with the
    // _quill_generated_ prefix.
    for (const CppInstruction& lStruct : lStructs) {
        WriteInstruction(lStruct, nullptr, 0, lProgram);
        lProgram += "\n";
    }
    lProgram += "} // namespace '_quill_generated_' \n" + lDeclarations +
                "static void print(const void* in_p, std::size_t in_n) {\n"
                "\tfor (std::size_t i = 0; i < in_n; ++i) std::printf(\"%02x\", static_cast<const unsigned char*>(in_p)[i]);\n}\n"
                "int main() {\n" + lMain + "\treturn 0;\n}\n";
    const auto lResult = cppbackendtest::CompileAndRun(lProgram, "constants");
    // Stops the test here, since exit code and output mean nothing without a program. The failure
    // message carries the whole program text for diagnosis.
    ASSERT_TRUE(lResult.mCompiled) << lResult.mCompilerOutput << "\n" << lProgram;
    EXPECT_EQ(lResult.mRun.mExitCode, 0);
    EXPECT_EQ(lResult.mRun.mOutput, lExpected);
    EXPECT_EQ(cppbackendtest::CheckSyntax(lProgram, "constants_syntax"), "");
}

// Sweeps bit patterns instead of values, so subnormals and all exponents get their share. Both
// loops start at the smallest positive number and stop below the pattern of infinity, which has no
// digits to read back. Each takes nearly 29,000 samples.
TEST(LiteralFormats, ShortestRoundTripDigits) {
    // Every float of a sweep reads back from its literal's digits as the same float.
    for (std::uint32_t lBits = 0x00000001u; lBits < 0x7F800000u; lBits += 0x00012345u) {
        float lValue;
        // Copying the bytes turns the pattern into a float without breaking the aliasing rules, as
        // a pointer cast would.
        std::memcpy(&lValue, &lBits, sizeof lValue);
        const std::string lLiteral = FormatFloatLiteral(lValue);
        ASSERT_EQ(lLiteral.rfind("((float)", 0), 0u);
        // Cuts off the 8 characters of "((float)" in front and the "f)" behind: "((float)1.5f)"
        // has 13 characters, so 3 are kept, giving "1.5".
        const std::string lDigits = lLiteral.substr(8, lLiteral.size() - 10);
        EXPECT_EQ(std::strtof(lDigits.c_str(), nullptr), lValue) << lLiteral;
    }
    for (std::uint64_t lBits = 1; lBits < 0x7FF0000000000000ull; lBits += 0x0001234567890123ull) {
        double lValue;
        std::memcpy(&lValue, &lBits, sizeof lValue);
        const std::string lLiteral = FormatDoubleLiteral(lValue);
        // The double prefix is 9 characters long and there is no suffix letter, only the closing
        // parenthesis, so 10 characters go in all: "((double)0.1)" leaves "0.1".
        const std::string lDigits = lLiteral.substr(9, lLiteral.size() - 10);
        EXPECT_EQ(std::strtod(lDigits.c_str(), nullptr), lValue) << lLiteral;
    }
}

} // namespace
