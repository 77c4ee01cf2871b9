// Tests of data access: external access per data kind, flags, parameter copies, port levels and masks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "graph/graphfixture.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;
using quill::compiler::core::testing::MaskText;

// These tests build data and operator ports on the fixture's graph, turn their access levels and
// masks into short texts, and compare those with expected tables. Levels and Masks render the
// external access of a datum, PortLevels and PortMasks the access of a port. In the level texts
// the digit 0 stands for no access, 1 for access to a part and 3 for access to the whole.
// References, clones and reference counts are checked with the same helpers, so changing the order
// of a helper's columns breaks several tables at once.
class AccessTest : public GraphFixture {};

// Joins the digits in the order write, read, third, without a separator, so a level must stay a
// single digit. A parameter that is written whole and read at {a.x, b} gives "310".
std::string Levels(const Data* in_pData) {
    return std::to_string(in_pData->GetExternalWriteLevel()) + std::to_string(in_pData->GetExternalReadLevel()) +
           std::to_string(in_pData->GetThirdAccessLevel());
}

// Each mask becomes text before the next getter receives the same scratch mask. The result
// therefore doesn't depend on whether a getter fills the scratch or returns a mask held elsewhere.
std::string Masks(const Data* in_pData) {
    Mask lScratch;
    std::string lText = MaskText(in_pData->GetExternalWriteMask(lScratch));
    lText += " " + MaskText(in_pData->GetExternalReadMask(lScratch));
    lText += " " + MaskText(in_pData->GetSpecialKindMask(lScratch));
    lText += " " + MaskText(in_pData->GetThirdAccessMask(lScratch));
    return lText;
}

TEST_F(AccessTest, ExternalAccessPerDataKind) {
    Data* lPlain = MakeData("plain", "Vec2");
    ConstantData* lConstant = MakeConstant("const", "Vec2");
    // The third argument is the read mask and the fourth the write mask, while the expected texts
    // put write first: these arguments come out as "{(root)} {a.x, b} {} {}".
    ParameterData* lParameter = MakeParameter("param", "SAB", "{a.x, b}", "{(root)}");
    struct Case {
        const char* mName;
        // A factory rather than a pointer, so a datum made inside a lambda comes into being only
        // when its row runs. The plain datum, the constant and the parameter exist beforehand
        // because reference rows need the last two as targets.
        std::function<Data*()> mMake;
        const char* mLevels; // write, read, third
        const char* mMasks;  // write, read, special kind, third
    };
    // Constants and graphs both show whole write and third access but no external read. A datum
    // whose type has a constructed member stays at level "000" and shows that member only in the
    // special kind mask.
    const Case kCases[] = {
        {"plain datum", [&] { return lPlain; }, "000", "{} {} {} {}"},
        {"datum with a constructed member", [&] { return MakeData("managed", "HasManaged"); }, "000", "{} {} {m} {}"},
        {"constant", [&] { return lConstant; }, "303", "{(root)} {} {} {(root)}"},
        {"graph", [&] { return new Graph(Id("nested"), G()); }, "303", "{(root)} {} {} {(root)}"},
        {"parameter", [&] { return lParameter; }, "310", "{(root)} {a.x, b} {} {}"},
        {"parameter read whole", [&] { return MakeParameter("out", "Vec2", "{(root)}", "{}"); }, "030",
         "{} {(root)} {} {}"},
        {"graph instance", [&] { return new GraphDataInstance(Id("inst"), G(), EGraphMemoryKind_DebugData, G()); },
         "000", "{} {} {} {}"},
        {"reference to a constant", [&] { return new ExternalDataReference(Id("ref"), lConstant, G()); }, "303",
         "{(root)} {} {} {(root)}"},
        {"reference to a reference to a parameter",
         [&] {
             // Two references in a row show that access is looked up at the end of the chain: ref2
             // answers "310", the parameter's own levels, although its direct target is another
             // reference.
             auto* lFirst = new ExternalDataReference(Id("ref1"), lParameter, G());
             return new ExternalDataReference(Id("ref2"), lFirst, G());
         },
         "310", "{(root)} {a.x, b} {} {}"},
        {"reference to a constructed datum",
         [&] { return new ExternalDataReference(Id("refm"), MakeData("m2", "HasManaged"), G()); }, "000",
         "{} {} {m} {}"},
        {"operator", [&] { return MakeOperator("op", {In("in", "Vec2")}); }, "000", "{} {} {} {}"},
    };
    for (const Case& lCase : kCases) {
        const Data* lData = lCase.mMake();
        EXPECT_EQ(Levels(lData), lCase.mLevels) << lCase.mName;
        EXPECT_EQ(Masks(lData), lCase.mMasks) << lCase.mName;
        // The first digit is the write level, so "310" expects external write portions and "030"
        // expects none.
        EXPECT_EQ(lData->HasExternalWritePortions(), lCase.mLevels[0] != '0') << lCase.mName;
    }
}

TEST_F(AccessTest, FlagsAndReferenceCounts) {
    Data* lPlain = MakeData("plain", "Vec2");
    ParameterData* lParameter = MakeParameter("param", "Vec2", "{}", "{(root)}");
    EXPECT_FALSE(lPlain->IsMemberData());
    EXPECT_TRUE(lParameter->IsMemberData());
    EXPECT_FALSE(lParameter->IsWeaklyConstant());

    auto* lReference = new ExternalDataReference(Id("ref"), lPlain, G());
    std::unique_ptr<ExternalDataReference> lCopy(lReference->Clone());
    auto* lInstance = new GraphDataInstance(Id("inst"), G(), EGraphMemoryKind_MemberData, G());
    // The reference and its clone each count once on the plain datum, which makes 2. The graph
    // instance counts once on the graph it instantiates.
    EXPECT_EQ(lPlain->GetReferenceCount(), 2u);
    EXPECT_EQ(G()->GetReferenceCount(), 1u);
    EXPECT_EQ(lReference->GetType(), lPlain->GetType());
    EXPECT_EQ(lInstance->GetType(), G()->GetType());
    EXPECT_EQ(lCopy->GetReferencedData(), lPlain);
    EXPECT_EQ(lCopy->GetFinalData(), lPlain);
    lPlain->DecreaseReferenceCount();
    lPlain->DecreaseReferenceCount();
    // The two calls above took the count from 2 to 0. The third must fail on its check instead of
    // wrapping the count around.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lPlain->DecreaseReferenceCount(); }), "mReferenceCount > 0");

    // A reference to nothing answers as a plain datum.
    auto* lDangling = new ExternalDataReference(Id("none"), nullptr, G());
    // With a null target there is nothing to forward to, so the levels fall back to none and the
    // final datum is null.
    EXPECT_EQ(Levels(lDangling), "000");
    EXPECT_EQ(lDangling->GetFinalData(), nullptr);
}

TEST_F(AccessTest, ParameterCopyKeepsMasksAndDropsName) {
    ParameterData* lParameter = MakeParameter("param", "SAB", "{a}", "{b}");
    // Set before cloning because a new parameter isn't weakly constant; otherwise the check on the
    // copy couldn't tell a copied flag from the default.
    lParameter->SetWeaklyConstant(true);
    std::unique_ptr<ParameterData> lCopy(lParameter->Clone());
    EXPECT_EQ(lParameter->GetParameterName(), "param");
    EXPECT_EQ(lCopy->GetParameterName(), "");
    EXPECT_EQ(Masks(lCopy.get()), "{b} {a} {} {}");
    EXPECT_TRUE(lCopy->IsMemberData());
    EXPECT_TRUE(lCopy->IsWeaklyConstant());
    // The copy belongs to no graph, so the unique_ptr is its owner. It loses only the parameter
    // name; the datum name checked next is kept.
    EXPECT_EQ(lCopy->GetGraph(), nullptr);
    EXPECT_EQ(lCopy->GetName(), lParameter->GetName());
}

// "any" is what remains when none of the three specific kinds matches, so it doesn't prove the
// general port class. ThirdMaskMakesAGeneralPort checks that class directly.
const char* KindOf(const OperatorPort* in_pPort) {
    if (IsA<OperatorInputPort>(in_pPort))
        return "in";
    if (IsA<OperatorOutputPort>(in_pPort))
        return "out";
    if (IsA<OperatorInputOutputPort>(in_pPort))
        return "inout";
    return "any";
}

// Read comes before write here, the reverse of Levels.
std::string PortLevels(const OperatorPort* in_pPort) {
    return std::to_string(in_pPort->GetReadLevel()) + std::to_string(in_pPort->GetWriteLevel()) +
           std::to_string(in_pPort->GetReadWriteLevel()) + std::to_string(in_pPort->GetWriteOnlyLevel()) +
           std::to_string(in_pPort->GetReadOnlyLevel());
}

// The fifth mask is the accessed one, whereas the fifth digit of PortLevels is the read-only
// level. Reading {b} and writing {(root)} thus ends in 0 for the level but {(root)} for the mask.
std::string PortMasks(const OperatorPort* in_pPort) {
    Mask lScratch;
    std::string lText = MaskText(in_pPort->GetReadMask(lScratch));
    lText += " " + MaskText(in_pPort->GetWriteMask(lScratch));
    lText += " " + MaskText(in_pPort->GetReadWriteMask(lScratch));
    lText += " " + MaskText(in_pPort->GetWriteOnlyMask(lScratch));
    lText += " " + MaskText(in_pPort->GetAccessedMask(lScratch));
    return lText;
}

// Read-write is what both masks share, write-only is write minus read, read-only is read minus
// write, and accessed is their union. Reading {a.x} and writing {a} gives read-write {a.x},
// write-only {a.y}, nothing read-only and accessed {a}, hence "11110".
TEST_F(AccessTest, PortLevelsAndMasks) {
    // SAB = {a: Vec2 {x, y}, b: Int32}.
    struct Case {
        const char* mRead;
        const char* mWrite;
        const char* mKind;
        const char* mLevels; // read, write, read-write, write-only, read-only
        const char* mMasks;  // read, write, read-write, write-only, accessed
    };
    // A port merges a mask that names every member: {a, b} reads back as {(root)} with level 3,
    // and {a.x, a.y} as {a}. The kind still differs, since {(root)} with no write makes an "in"
    // port and {a, b} with no write makes an "any" port.
    const Case kCases[] = {
        {"{(root)}", "{}", "in", "30003", "{(root)} {} {} {} {(root)}"},
        {"{}", "{(root)}", "out", "03030", "{} {(root)} {} {(root)} {(root)}"},
        {"{(root)}", "{(root)}", "inout", "33300", "{(root)} {(root)} {(root)} {} {(root)}"},
        {"{(root)}", "{b}", "any", "31101", "{(root)} {b} {b} {} {(root)}"},
        {"{b}", "{(root)}", "any", "13110", "{b} {(root)} {b} {a} {(root)}"},
        {"{a}", "{b}", "any", "11011", "{a} {b} {} {b} {(root)}"},
        {"{a.x}", "{b}", "any", "11011", "{a.x} {b} {} {b} {a.x, b}"},
        {"{a}", "{a}", "any", "11100", "{a} {a} {a} {} {a}"},
        {"{a.x}", "{a}", "any", "11110", "{a.x} {a} {a.x} {a.y} {a}"},
        {"{a, b}", "{}", "any", "30003", "{(root)} {} {} {} {(root)}"},
        {"{}", "{a.x}", "any", "01010", "{} {a.x} {} {a.x} {a.x}"},
        {"{a.x, a.y}", "{b}", "any", "11011", "{a} {b} {} {b} {(root)}"},
    };
    for (const Case& lCase : kCases) {
        const std::string lName = std::string(lCase.mRead) + " / " + lCase.mWrite;
        std::unique_ptr<OperatorPort> lPort(
            CreateOperatorPort("p", {M("SAB", lCase.mRead), M("SAB", lCase.mWrite)}, Mask(T("SAB")), T("SAB")));
        EXPECT_STREQ(KindOf(lPort.get()), lCase.mKind) << lName;
        EXPECT_EQ(PortLevels(lPort.get()), lCase.mLevels) << lName;
        EXPECT_EQ(PortMasks(lPort.get()), lCase.mMasks) << lName;
        EXPECT_EQ(lPort->GetThirdAccessLevel(), EAccessLevel_None) << lName;
        // The clone must meet the same expectations as its source, including the kind, so a cloned
        // input port doesn't turn into a general one.
        std::unique_ptr<OperatorPort> lCopy(lPort->Clone());
        EXPECT_STREQ(KindOf(lCopy.get()), lCase.mKind) << lName;
        EXPECT_EQ(PortLevels(lCopy.get()), lCase.mLevels) << lName;
        EXPECT_EQ(PortMasks(lCopy.get()), lCase.mMasks) << lName;
    }
}

TEST_F(AccessTest, ThirdMaskMakesAGeneralPort) {
    std::unique_ptr<OperatorPort> lPort(
        CreateOperatorPort("p", {M("SAB", "{(root)}"), M("SAB", "{}")}, M("SAB", "{a.x, a.y}"), T("SAB")));
    // Reading the whole and writing nothing gives an input port when the third mask is empty. A
    // third mask that isn't empty forces the general class and leaves the read and write levels at
    // "30003".
    ASSERT_TRUE(IsA<OperatorAnyAccessPort>(lPort.get()));
    Mask lScratch;
    EXPECT_EQ(lPort->GetThirdAccessLevel(), EAccessLevel_Partial);
    EXPECT_EQ(MaskText(lPort->GetThirdAccessMask(lScratch)), "{a}");
    EXPECT_EQ(PortLevels(lPort.get()), "30003");
}

TEST_F(AccessTest, GeneralPortNeedsMasksOfItsType) {
    // The second mask is of Vec2 while the port is of SAB, so the constructor refuses it and the
    // local port never comes into being.
    const std::string lText = coretypetest::RuntimeErrorText(
        [&] { OperatorAnyAccessPort lPort("p", {M("SAB", "{a}"), M("Vec2", "{x}")}, Mask(T("SAB")), T("SAB")); });
    EXPECT_EQ(lText, "in_rInputMask.GetType() == in_rType && in_rOutputMask.GetType() == in_rType");
}

TEST_F(AccessTest, LevelOfAMask) {
    EXPECT_EQ(GetAccessLevel(Mask()), EAccessLevel_None);
    EXPECT_EQ(GetAccessLevel(Mask(T("SAB"), true)), EAccessLevel_Whole);
    EXPECT_EQ(GetAccessLevel(M("SAB", "{a}")), EAccessLevel_Partial);
    // A bare mask naming both members is still partial, unlike the same mask once a port has
    // merged it. Whole needs the root itself.
    EXPECT_EQ(GetAccessLevel(M("SAB", "{a, b}")), EAccessLevel_Partial);
    EXPECT_TRUE(AreMasksEqual(M("SAB", "{a, b}"), M("SAB", "{a, b}")));
    EXPECT_FALSE(AreMasksEqual(M("SAB", "{a}"), M("SAB", "{a, b}")));
    // Equality includes the type: two whole masks of different types aren't equal.
    EXPECT_FALSE(AreMasksEqual(M("SAB", "{(root)}"), M("Vec2", "{(root)}")));
}

} // namespace
} // namespace graphtest
