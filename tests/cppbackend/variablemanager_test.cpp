// Variable entries and their manager: names, scopes, parts of data, type spellings, and the
// struct declarations a program makes for itself.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cppbackendfixture.h"
#include "cppcompiler.h"
#include "quillcompiler/backend/cppbackend/codemodel.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/backend/cppbackend/variablemanager.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"

namespace {

using namespace quill::compiler::backend::cppbackend;
using quill::compiler::backend::FUNCTION_TYPE_EVALUATE;
using quill::compiler::backend::FUNCTION_TYPE_INIT;
using quill::compiler::core::Data;
using quill::compiler::core::Type;
using quill::compiler::core::TypePath;
using cppbackendtest::DataID;
using cppbackendtest::sharedstring;

DataID Id(const char* in_pText) { return DataID(sharedstring(in_pText)); }

// Every test builds on one mapper that all entries draw their names from, so names stay distinct
// even between entries that live in the manager and entries built as plain locals. GoogleTest
// makes a new fixture object for each test, so the running number in generated names starts at 0
// again in each of them.
class Variables : public cppbackendtest::CppFixture {
protected:
    // Hands the new entry to the manager, which keeps it; the returned pointer is only borrowed.
    // If the id is already present in the same scope, the result is the earlier entry, not the one
    // built here. A null scope means the global one, and an empty name asks for a generated name.
    CVariableEntry* Add(const char* in_pType, const char* in_pId, std::uint32_t in_kind, const VariableScope* in_pScope,
                        const char* in_pName = "", bool in_bConst = false) {
        return mManager.AddEntry(std::make_unique<CCoreVariableEntry>(mMapper, T(in_pType), Id(in_pId), in_kind,
                                                                      in_bConst, false, in_pName),
                                 in_pScope);
    }

    // Must stay above the manager: members are initialised in declaration order, and the manager's
    // initialiser takes this mapper. Destruction runs the other way round, so the mapper also
    // outlives the manager.
    CIdentifierMapper mMapper;
    CVariableManager mManager{mMapper};
};

TEST_F(Variables, NamesByKindTypeAndNumber) {
    struct Case {
        std::uint32_t mKind;
        const char* mType;
        // The prefix comes from the register kind, then follow the type's name and one number that
        // runs on across all kinds and types, here 0 to 7. ERegisterKind_ParamBase + 3 still gives
        // a plain "p_": the 3 does not show, and the 7 in "p_Float_7" is just the running number.
        const char* mName;
    } lCases[] = {
        {ERegisterKind_User, "Float", "l_Float_0"},
        {ERegisterKind_User, "Float", "l_Float_1"},
        {ERegisterKind_Constant, "Float", "k_Float_2"},
        {ERegisterKind_Static, "Bool", "m_Bool_3"},
        {ERegisterKind_WeaklyConstant, "Int32", "w_Int32_4"},
        {ERegisterKind_Temporary, "Vec3", "l_Math_Vec3_5"},
        {ERegisterKind_ParamBase, "Trio", "p_Trio_6"},
        {ERegisterKind_ParamBase + 3, "Float", "p_Float_7"},
    };
    int lIndex = 0;
    for (const Case& lCase : lCases) {
        // Each case needs its own id. With a repeated id the manager would answer the first entry
        // again, and the test would compare an old name.
        const std::string lId = "d" + std::to_string(lIndex++);
        EXPECT_EQ(Add(lCase.mType, lId.c_str(), lCase.mKind, nullptr)->GetName(), lCase.mName);
    }
    // Item names with brackets, blanks, commas, arrows or folders become underscores.
    const Type lArray = mTable->GetStaticArrayType(T("Vec3"), 4);
    // This entry never enters the manager, yet it gets number 8, the next after the eight cases
    // above, because the count belongs to the shared mapper. In "l_Vec3_4__8" the closing bracket
    // and the separator before the number make the double underscore.
    CCoreVariableEntry lArrayEntry(mMapper, lArray, Id("arr"), ERegisterKind_User, false, false, "");
    EXPECT_EQ(lArrayEntry.GetName(), "l_Vec3_4__8");
    EXPECT_EQ(lArrayEntry.GetCppType(), "std::array<Math::Vec3, 4>");
}

TEST_F(Variables, NamedEntriesAvoidFixedNamesTypesAndEachOther) {
    // A parameter is named after itself, unless the name is taken, reserved or names a type.
    struct Case {
        const char* mType;
        const char* mName;
        // The wanted name is made an identifier first, and only a clash then adds a number.
        // "speed!" becomes "speed_", which is still free and needs none, while the second "speed"
        // becomes "speed_1". "2nd value" cannot start with a digit, so it gets a "q" in front;
        // "%fwd" has its percent sign turned into an underscore and gets the "q" too.
        const char* mExpected;
    } lCases[] = {
        {"Float", "speed", "speed"},         {"Float", "speed", "speed_1"},   {"Float", "speed!", "speed_"},
        {"Float", "childversion", "childversion_1"}, {"Vec3", "Vec3", "Vec3_1"}, {"Float", "Math", "Math_1"},
        {"Float", "class", "class_1"},       {"Float", "2nd value", "q2nd_value"}, {"Float", "%fwd", "q_fwd"},
    };
    int lIndex = 0;
    for (const Case& lCase : lCases) {
        const std::string lId = "p" + std::to_string(lIndex++);
        CVariableEntry* lEntry = Add(lCase.mType, lId.c_str(), ERegisterKind_ParamBase, nullptr, lCase.mName);
        EXPECT_EQ(lEntry->GetName(), lCase.mExpected) << lCase.mName;
        // The raw name keeps the text as it was given, even where the C++ name had to change.
        EXPECT_EQ(lEntry->GetRawName(), lCase.mName);
    }
    // A numbered name that a parameter took already is not given twice.
    CCoreVariableEntry lTaker(mMapper, T("Int32"), Id("taker"), ERegisterKind_ParamBase, false, false, "l_Int32_0");
    // The generated name starts from number 0 although nine named entries and the taker came
    // before it, so named entries use up no numbers. "l_Int32_0" is taken by then, and the clash
    // is settled by a suffix, which gives "l_Int32_0_1".
    CCoreVariableEntry lNumbered(mMapper, T("Int32"), Id("numbered"), ERegisterKind_User, false, false, "");
    EXPECT_EQ(lTaker.GetName(), "l_Int32_0");
    EXPECT_EQ(lNumbered.GetName(), "l_Int32_0_1");
}

TEST_F(Variables, ScopesAreSearchedOutwards) {
    CompoundClass lClass(Id("G"));
    // Both functions have the class as their parent scope, so a search from either goes function,
    // class, global. They are siblings, and neither lies on the other's path.
    Function lFirst(Id("G_INIT"), FUNCTION_TYPE_INIT, &lClass);
    Function lSecond(Id("G_EVALUATE"), FUNCTION_TYPE_EVALUATE, &lClass);
    CVariableEntry* lGlobal = Add("Float", "k", ERegisterKind_Constant, nullptr);
    CVariableEntry* lMember = Add("Bool", "flag", ERegisterKind_Static, &lClass);
    CVariableEntry* lLocal = Add("Float", "x", ERegisterKind_User, &lFirst);
    EXPECT_EQ(mManager.Find(Id("k"), &lSecond), lGlobal);
    EXPECT_EQ(mManager.Find(Id("flag"), &lSecond), lMember);
    EXPECT_EQ(mManager.Find(Id("x"), &lFirst), lLocal);
    // The local "x" of the first function stays hidden from the second, which searches only
    // itself, the class and the global scope.
    EXPECT_EQ(mManager.Find(Id("x"), &lSecond), nullptr);
    // The search never goes inwards: from the global scope the class member "flag" is not found.
    EXPECT_EQ(mManager.Find(Id("flag"), nullptr), nullptr);
    EXPECT_TRUE(mManager.Contains(Id("k"), &lFirst));
    EXPECT_FALSE(mManager.Contains(Id("x"), nullptr));
    // The nearest scope wins.
    CVariableEntry* lShadow = Add("Float", "k", ERegisterKind_User, &lSecond);
    // The id "k" now has two entries, one global and one in the second function. They do not
    // clash, because an entry is identified by its scope together with its id; the first function
    // still reaches the global one.
    EXPECT_EQ(mManager.Find(Id("k"), &lSecond), lShadow);
    EXPECT_EQ(mManager.Find(Id("k"), &lFirst), lGlobal);
    // A key added again keeps its first entry.
    EXPECT_EQ(Add("Float", "x", ERegisterKind_User, &lFirst), lLocal);
    // Five calls of Add have been made, but the repeated "x" in the same scope added nothing,
    // which leaves four.
    EXPECT_EQ(mManager.GetEntryCount(), 4u);
    // Entries are visited in the order they were added, the kept one once.
    std::vector<const CVariableEntry*> lVisited;
    mManager.ForEachEntry([&](const CVariableEntry& in_rEntry) { lVisited.push_back(&in_rEntry); });
    EXPECT_EQ(lVisited, (std::vector<const CVariableEntry*>{lGlobal, lMember, lLocal, lShadow}));
}

TEST_F(Variables, PartsOfData) {
    CompoundClass lClass(Id("G"));
    Function lFunction(Id("G_EVALUATE"), FUNCTION_TYPE_EVALUATE, &lClass);
    Data lCorners(Id("corners"), T("Corners"));
    Data lHandle(Id("handle"), T("Handle"));
    Data lMissing(Id("missing"), T("Pair"));
    // This entry is constant and named "n", so the checks below can tell what a part takes over
    // from its whole and what comes from the part's own path and type.
    CVariableEntry* lCornersEntry = Add("Corners", "corners", ERegisterKind_Constant, nullptr, "n", true);
    Add("Handle", "handle", ERegisterKind_User, &lFunction, "h");

    // The root path stands for the whole datum, so the answer is the stored entry itself and no
    // part is made.
    EXPECT_EQ(mManager.GetEntry(lCorners, TypePath::kRootPath, &lFunction), lCornersEntry);
    // A part can only be derived from an entry of its datum. "missing" was never added, so the
    // answer is null and not an entry without a base.
    EXPECT_EQ(mManager.GetEntry(lMissing, P("Pair", "b.x"), &lFunction), nullptr);
    CVariableEntry* lPart = mManager.GetEntry(lCorners, P("Corners", "[1].b.y"), &lFunction);
    ASSERT_NE(lPart, nullptr);
    // The part's name is the whole's C++ name followed by the path, "n" and "[1].b.y". The C++
    // type is that of the member reached, while constness and register kind come from the whole.
    EXPECT_EQ(lPart->GetName(), "n[1].b.y");
    EXPECT_EQ(lPart->GetCppType(), "float");
    EXPECT_TRUE(lPart->IsConst());
    EXPECT_FALSE(lPart->IsReference());
    EXPECT_EQ(lPart->GetRegisterKind(), ERegisterKind_Constant);
    // The access expression of a constant entry casts the const away, so that it can be passed
    // where a non-const reference is taken. The plain name carries no cast.
    EXPECT_EQ(lPart->GetAccessExpression(), "const_cast<float&>(n[1].b.y)");
    // The part's DataID is the whole's id with the path text directly behind it, with no separator
    // put between them.
    EXPECT_EQ(lPart->GetDataID(), Id("corners") + "[1].b.y");
    // Asked again, the same part answers the same entry.
    EXPECT_EQ(mManager.GetEntry(lCorners, P("Corners", "[1].b.y"), &lFunction), lPart);
    // A type of category 1 is reached through accessors.
    CVariableEntry* lLow = mManager.GetEntry(lHandle, P("Handle", "lo"), &lFunction);
    // The handle was added in the function's scope, so the part is found only because the lookup
    // passes that function. The member "lo" then appears as a call, "h.Getlo()", and not as a
    // member access.
    ASSERT_NE(lLow, nullptr);
    EXPECT_EQ(lLow->GetName(), "h.Getlo()");
    EXPECT_EQ(lLow->GetCppType(), "std::uint32_t");
}

TEST_F(Variables, EntriesOfPortsAndConnectors) {
    quill::compiler::core::Graph lGraph(Id("g"), T("Bool"));
    Data* lSource = new Data(Id("src"), T("Pair"), &lGraph);
    Data* lTarget = new Data(Id("dst"), T("Float"), &lGraph);
    quill::compiler::core::DataConnector* lRead = nullptr;
    quill::compiler::core::DataConnector* lWrite = nullptr;
    // The call fills both connector pointers, which are null before it. Only afterwards can they
    // be attached to the data: the read connector to the member "b.x" of the source, the write
    // connector to the whole target, as its path is empty.
    quill::compiler::core::CopyOperator* lCopy =
        quill::compiler::core::InsertCopyOperator(lGraph, Id("cp"), T("Float"), lRead, lWrite);
    lSource->InsertConnector(lSource->end(), lRead, P("Pair", "b.x"));
    lTarget->InsertConnector(lTarget->end(), lWrite, TypePath());
    // The entry is keyed by the datum's own name, since that is the id a lookup through a port or
    // connector ends up with.
    mManager.AddEntry(std::make_unique<CCoreVariableEntry>(mMapper, T("Pair"), lSource->GetName(),
                                                           ERegisterKind_User, false, false, "src"),
                      nullptr);
    CVariableEntry* lTargetEntry = mManager.AddEntry(
        std::make_unique<CCoreVariableEntry>(mMapper, T("Float"), lTarget->GetName(), ERegisterKind_User, false,
                                             false, "dst"),
        nullptr);
    // A port is resolved through its connector to a datum and a path, here "src" and "b.x", so the
    // copy's reading port yields a part. Asking by the connector itself leads to the same entry,
    // and port 1 leads to the whole target.
    CVariableEntry* lPart = mManager.GetEntry(*lCopy->GetPorts()[0], nullptr);
    ASSERT_NE(lPart, nullptr);
    EXPECT_EQ(lPart->GetName(), "src.b.x");
    EXPECT_EQ(mManager.GetEntry(*lRead, nullptr), lPart);
    EXPECT_EQ(mManager.GetEntry(*lCopy->GetPorts()[1], nullptr), lTargetEntry);
    lCopy->DisconnectAll();
    // Once disconnected, the port leads to no datum. The entries are still in the manager, but
    // nothing connects the port to them, and the answer is null.
    EXPECT_EQ(mManager.GetEntry(*lCopy->GetPorts()[0], nullptr), nullptr);
}

TEST_F(Variables, PartsNeverMeetOtherData) {
    // The part "b" of datum "x" must not be taken for the datum "xb", whose DataID text is the
    // part's DataID text.
    Data lX(Id("x"), T("Pair"));
    Add("Pair", "x", ERegisterKind_User, nullptr, "x");
    CVariableEntry* lXb = Add("Float", "xb", ERegisterKind_User, nullptr, "xb");
    // This checks the premise of the test: "x" with "b" appended really equals the id "xb". If ids
    // came to be joined with a separator, the checks below would no longer prove anything.
    ASSERT_EQ(Id("x") + "b", Id("xb"));
    CVariableEntry* lPart = mManager.GetEntry(lX, P("Pair", "b"), nullptr);
    ASSERT_NE(lPart, nullptr);
    EXPECT_NE(lPart, lXb);
    EXPECT_EQ(lPart->GetName(), "x.b");
    // Making the part must not replace the stored entry either: "xb" still finds the one that was
    // added.
    EXPECT_EQ(mManager.Find(Id("xb"), nullptr), lXb);
}

TEST_F(Variables, TypeSpellingsThatCouldBeMoreThanATypeAreRefused) {
    CCoreVariableEntry lSpaced(mMapper, T("Spaced"), Id("s"), ERegisterKind_User, false, false, "");
    EXPECT_EQ(lSpaced.GetCppType(), "std::array<Math::Vec3, 4>");
    for (const char* lType : {"Evil", "Unbalanced"}) {
        CCoreVariableEntry lEntry(mMapper, T(lType), Id("bad"), ERegisterKind_User, false, false, "");
        // Building the entry does not fail; the spelling is judged when the C++ type is asked for.
        // The constructor therefore stands outside the checked call, and an exception from it
        // would fail the test.
        EXPECT_NE(cppbackendtest::CompilerErrorText([&] { lEntry.GetCppType(); }).find("no C++ type name can hold"),
                  std::string::npos)
            << lType;
        EXPECT_THROW(VariableDeclarationInstruction(lEntry, ""), quill::compiler::CompilerError) << lType;
    }
    // Here the type is given directly as text and is refused in the constructor. Pasted into a
    // declaration, "T0; evil()" would end it at the semicolon and go on with a call.
    EXPECT_THROW(CGeneratedVariableEntry(mMapper, "T0; evil()", Id("g"), ERegisterKind_User, false, false, ""),
                 quill::compiler::CompilerError);
}

TEST_F(Variables, StructDeclarationsOfTheProgramsOwnTypes) {
    std::list<CppInstruction> lDeclarations;
    // The set is carried from call to call and remembers which types are already written. A result
    // of true means that the call declared the struct now; false means that there was nothing to
    // add.
    std::set<const quill::compiler::core::TypeRecord*> lDeclared;
    // Only types of category 3 are declared.
    EXPECT_FALSE(EmitStructDeclaration(T("Pair"), lDeclarations, lDeclared));
    EXPECT_TRUE(lDeclarations.empty());
    // A struct's member structs come first (through arrays too); each struct once.
    EXPECT_TRUE(EmitStructDeclaration(T("MadeOuter"), lDeclarations, lDeclared));
    EXPECT_FALSE(EmitStructDeclaration(T("MadeOuter"), lDeclarations, lDeclared));
    // "Made" was never asked for by itself, but it is a member of "MadeOuter" and was declared
    // along with it.
    EXPECT_FALSE(EmitStructDeclaration(T("Made"), lDeclarations, lDeclared));
    // A struct the type table makes is declared in the generated namespace, where its C++ name
    // points.
    const Type lDerived = mTable->GetStructType("converted", {{"a", T("Float")}, {"b", T("Made")}});
    ASSERT_TRUE(lDerived.IsDefined());
    // With true the name is qualified by the generated namespace, with false it is bare. The
    // declaration uses the bare one, uses of the type the qualified one.
    EXPECT_EQ(lDerived.GetNamePart(true), "_quill_generated_::" + lDerived.GetNamePart(false));
    EXPECT_TRUE(EmitStructDeclaration(lDerived, lDeclarations, lDeclared));

    std::string lText;
    for (const CppInstruction& lDeclaration : lDeclarations)
        WriteInstruction(lDeclaration, nullptr, 0, lText += "\n");
    const std::string lDerivedName = lDerived.GetNamePart(false);
    // "Made" and "MadeInner" come before "MadeOuter", which holds them by value and needs them
    // complete. The derived struct also holds a "Made" but adds no second declaration. Members
    // name generated structs with their namespace even though the declarations themselves stand
    // inside it.
    EXPECT_EQ(lText, "\nstruct Made\n{\n\tfloat\tv;\n\tPair\tp;\n};"
                     "\nstruct MadeInner\n{\n\tstd::uint64_t\tu;\n};"
                     "\nstruct MadeOuter\n{\n\t_quill_generated_::Made\tm;\n\tstd::array<_quill_generated_::MadeInner, 2>\tms;\n"
                     "\tstd::int64_t\ti;\n};"
                     "\nstruct " + lDerivedName + "\n{\n\tfloat\ta;\n\t_quill_generated_::Made\tb;\n};");

    // The declarations compile, and the types are used through their qualified names.
    const std::string lProgram = std::string(cppbackendtest::kFixtureTypesHeader) + "namespace _quill_generated_ {" +
                                 lText + "\n} // namespace '_quill_generated_' \nint main() {\n"
                                 "\t_quill_generated_::MadeOuter lOuter{};\n\tlOuter.ms[1].u = 5;\n"
                                 "\t" + lDerived.GetNamePart(true) + " lDerived{};\n\tlDerived.b.p.b.z = 1.5f;\n"
                                 "\treturn lOuter.ms[1].u == 5 && lDerived.b.p.b.z == 1.5f ? 0 : 1;\n}\n";
    const auto lResult = cppbackendtest::CompileAndRun(lProgram, "structs");
    ASSERT_TRUE(lResult.mCompiled) << lResult.mCompilerOutput << "\n" << lProgram;
    // The program returns 0 only if the values written through the array member and the nested
    // members read back unchanged.
    EXPECT_EQ(lResult.mRun.mExitCode, 0);
    EXPECT_EQ(cppbackendtest::CheckSyntax(lProgram, "structs_syntax"), "");

    // A member name that is no identifier is refused with the type's error.
    EXPECT_THROW(EmitStructDeclaration(T("BadMember"), lDeclarations, lDeclared), quill::compiler::CompilerError);
}

} // namespace
