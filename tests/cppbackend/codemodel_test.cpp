// The code model: instructions, functions and classes written as text, signatures and brackets,
// and a small model that a compiler accepts and runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cppbackendfixture.h"
#include "cppcompiler.h"
#include "goldentext.h"
#include "quillcompiler/backend/cppbackend/codemodel.h"
#include "quillcompiler/backend/cppbackend/functionsignature.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/backend/cppbackend/nameresolver.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/exceptions.h"

namespace {

using namespace quill::compiler::backend::cppbackend;
using quill::compiler::backend::FUNCTION_TYPE_EVALUATE;
using quill::compiler::backend::FUNCTION_TYPE_INIT;
using quill::compiler::backend::FUNCTION_TYPE_NONE;
using quill::compiler::backend::FUNCTION_TYPE_TERM;
using quill::compiler::backend::TFUNC;
using cppbackendtest::DataID;
using cppbackendtest::sharedstring;

// Collects one instruction's text in a fresh string, so a test can compare it whole. The null
// default resolver is enough only for instructions whose names are already text. One that names a
// DataID needs a resolver, or WriteInstruction throws InternalError.
std::string Written(const CppInstruction& in_rInstruction, CNameResolver* in_pResolver = nullptr,
                    std::uint64_t in_indent = 0) {
    std::string lText;
    WriteInstruction(in_rInstruction, in_pResolver, in_indent, lText);
    return lText;
}

class CodeModel : public cppbackendtest::CppFixture {
protected:
    // Names the entry and builds its DataID from the same string, so two entries made with one
    // name share a DataID. The kind matters only for parameters and sized registers; elsewhere the
    // user kind will do.
    std::unique_ptr<CCoreVariableEntry> Entry(const char* in_pType, const char* in_pName, bool in_bConst = false,
                                              bool in_bReference = false, std::uint32_t in_kind = ERegisterKind_User) {
        return std::make_unique<CCoreVariableEntry>(mMapper, T(in_pType), DataID(sharedstring(in_pName)), in_kind,
                                                    in_bConst, in_bReference, in_pName);
    }

    // Derives the function's name from the class name plus the suffix of its type, so two
    // functions of one type in one class have equal names. The signature is built here too, so the
    // body already has its opening brace when a test receives the function.
    std::unique_ptr<Function> MakeFunction(CompoundClass& io_rClass, TFUNC in_eType) {
        auto lFunction = std::make_unique<Function>(
            io_rClass.GetName() + quill::compiler::backend::FunctionTypeSuffix(in_eType, false), in_eType, &io_rClass);
        BuildFunctionSignature(*lFunction, mMapper);
        return lFunction;
    }

    // Shared by the entries, the signatures and the resolver of a test. GoogleTest makes a new
    // fixture object for each test, so the numbers in generated parameter names start again at 0.
    CIdentifierMapper mMapper;
    cppbackendtest::FixedNamesFrontEnd mFrontEnd;
};

TEST_F(CodeModel, InstructionsAreWrittenAsStored) {
    // An empty instruction still writes its indentation, and no line end is added.
    EXPECT_EQ(Written(CppInstruction(), nullptr, 2), "\t\t");
    // Every source line of a multi-line fragment carries the same indentation.
    CppInstruction lMultiLine("first\nsecond\n");
    // The instruction's own indentation adds to the caller's: 1 + 1 gives two tabs on each line.
    // The final newline starts a third, empty line, which gets its two tabs as well.
    lMultiLine.mIndent = 1;
    EXPECT_EQ(Written(lMultiLine, nullptr, 1), "\t\tfirst\n\t\tsecond\n\t\t");
    // No text is read as a format: percent signs stay as they are.
    EXPECT_EQ(Written(CppInstruction("a%%b, 50% off, %1%")), "a%%b, 50% off, %1%");
    // Names without a resolver are an internal error, not a silent text.
    EXPECT_THROW(Written(ClassDeclareInstruction(DataID(sharedstring("G")))), quill::compiler::InternalError);
}

TEST_F(CodeModel, NamesAreResolvedAsIdentifiersOrEscapedDisplayNames) {
    const DataID lGraph(sharedstring("G"));
    mFrontEnd.SetName(lGraph, "Compounds{Physics/StepTwice}.Nodes{ first (id=3) }");
    const DataID lNode(sharedstring("N"));
    mFrontEnd.SetName(lNode, "node \"x\"\n*/ {y}");
    CFrontEndNameResolver lResolver(mFrontEnd, mMapper);
    // Each character that cannot stand in an identifier becomes one underscore, and runs are not
    // merged: "}." gives two, ") }" gives three.
    EXPECT_EQ(Written(ClassDeclareInstruction(lGraph), &lResolver),
              "class Compounds_Physics_StepTwice__Nodes__first__id_3___;");
    // The same item keeps its identifier.
    EXPECT_EQ(Written(FunctionHeaderInstruction(lGraph, EHeaderStyle_Constructor), &lResolver),
              "Compounds_Physics_StepTwice__Nodes__first__id_3___()");
    EXPECT_EQ(Written(CommentInstruction("TODO : Switch", lNode), &lResolver),
              "// TODO : Switch  [node \"x\"\\012* / {y}]");
}

// Case holds its instruction by value as the base type, so the expected text must survive that
// copy. The declarations show how an initializer is chosen: given text goes into parentheses, the
// true flag adds "{}", and a const float with neither gets "= float()", because C++ rejects an
// uninitialized const scalar. Keys of global data are escaped as string literals.
TEST_F(CodeModel, InstructionKinds) {
    const auto lFloat = Entry("Float", "f");
    const auto lConstFloat = Entry("Float", "k", true);
    const auto lBool = Entry("Bool", "flag");
    const auto lVec = Entry("Vec3", "v");
    struct Case {
        CppInstruction mInstruction;
        const char* mText;
    } lCases[] = {
        {OpenBracketInstruction(), "{"},
        {CloseBracketInstruction(), "}"},
        {ElseInstruction(), "} else {"},
        {FunctionHeaderInstruction("Evaluate", EHeaderStyle_Member), "void Evaluate()"},
        {FunctionHeaderInstruction("Term", EHeaderStyle_Term), "void Term()"},
        {FunctionHeaderInstruction("Bootstrap", EHeaderStyle_Constructor), "Bootstrap()"},
        {VariableDeclarationInstruction(*lFloat, ""), "float\tf;"},
        {VariableDeclarationInstruction(*lFloat, "", true), "float\tf{};"},
        {VariableDeclarationInstruction(*lFloat, "((float)1.5f)"), "float\tf(((float)1.5f));"},
        {VariableDeclarationInstruction(*lConstFloat, ""), "const float\tk = float();"},
        {VariableDeclarationInstruction(*lVec, ""), "Math::Vec3\tv;"},
        {ClassDeclareInstruction("Bootstrap"), "class Bootstrap;"},
        {ReturnInstruction(), "return;"},
        {ReturnInstruction("f"), "return f;"},
        {CommentInstruction("two\nlines"), "// two\\012lines"},
        {GetDataInstruction("speed \"max\"\n%1%", *lFloat, *lConstFloat),
         "quill::runtime::GetGlobalParameterData<float>( \"speed \\\"max\\\"\\n%1%\", k /* default value */, f );"},
        {SetDataInstruction("a\\b", *lVec), "quill::runtime::SetGlobalParameterData<Math::Vec3>( \"a\\\\b\", v );"},
        {AssignInstruction(*lFloat, *lConstFloat), "f = k;"},
        {IfInstruction(*lBool, "true"), "if(flag == true) {"},
    };
    for (const Case& lCase : lCases)
        EXPECT_EQ(Written(lCase.mInstruction), lCase.mText);
    // Stored copies of every kind are plain instructions.
    CInstructionTable lTable;
    // Keys and instructions are parallel lists: the front of one belongs to the front of the
    // other.
    lTable.Add(DataID(sharedstring("op")), IfInstruction(*lBool, "true"));
    EXPECT_EQ(Written(lTable.GetInstructions().front()), "if(flag == true) {");
    EXPECT_EQ(lTable.GetKeys().front(), DataID(sharedstring("op")));
}

TEST_F(CodeModel, SignaturesOfInitEvaluateAndTerm) {
    // This class gets its name as text through SetName, so its headers can be written without a
    // resolver, unlike those of the cluster below.
    CompoundClass lBootstrap(DataID(sharedstring("G")) + "_bootstrap", false);
    lBootstrap.SetName("Bootstrap");
    auto lInit = MakeFunction(lBootstrap, FUNCTION_TYPE_INIT);
    auto lTerm = MakeFunction(lBootstrap, FUNCTION_TYPE_TERM);
    EXPECT_EQ(Written(*lInit->mHeader), "Bootstrap()");
    EXPECT_EQ(Written(*lTerm->mHeader), "void Term()");
    // The depth starts at 1 because the signature has already opened the body's brace.
    EXPECT_EQ(lInit->mDepth, 1u);
    EXPECT_EQ(lInit->mVersionStateParam, nullptr);

    const DataID lGraph(sharedstring("G"));
    mFrontEnd.SetName(lGraph, "Solve{2}");
    CFrontEndNameResolver lResolver(mFrontEnd, mMapper);
    CompoundClass lCluster(lGraph);
    auto lClusterInit = MakeFunction(lCluster, FUNCTION_TYPE_INIT);
    // The constructor takes the resolved class name, in which both braces of "Solve{2}" become
    // underscores. Header and class must agree on it, or the text would not compile.
    EXPECT_EQ(Written(*lClusterInit->mHeader, &lResolver), "Solve_2_()");
    EXPECT_EQ(lCluster.GetName(&lResolver), "Solve_2_");

    // Evaluate without graph parameters still gets the two extra ones, the first without a comma.
    auto lEvaluate = MakeFunction(lCluster, FUNCTION_TYPE_EVALUATE);
    // Stops the test here on null, since the next lines dereference the parameter.
    ASSERT_NE(lEvaluate->mVersionStateParam, nullptr);
    // The name is "p_", the type with each colon replaced by an underscore, and a number. The
    // number runs across types, so the bool parameter gets 1, and the next Evaluate goes on with 2
    // and 3.
    EXPECT_EQ(lEvaluate->mVersionStateParam->GetName(), "p_quill__runtime__VersionState_0");
    EXPECT_EQ(lEvaluate->mForceDirtyParam->GetName(), "p_bool_1");
    CloseFunctionBody(*lEvaluate);
    // Comes after the closing call, which brings the depth from 1 to 0; any other depth is
    // reported as an error.
    CheckBracketsClosed(*lEvaluate);
    EXPECT_EQ(Written(*lEvaluate->mHeader),
              "void Evaluate\n(\n\tquill::runtime::VersionState \t\t&p_quill__runtime__VersionState_0,\n\tbool "
              "\t\tp_bool_1 = false\n)");

    // Graph parameters come first; const and reference flags show.
    auto lSecond = MakeFunction(lCluster, FUNCTION_TYPE_EVALUATE);
    // The kind holds the position of the parameter: ParamBase for the first, ParamBase + 1 for the
    // second.
    const auto lA = Entry("Float", "a", true, false, ERegisterKind_ParamBase);
    const auto lB = Entry("Vec3", "b", false, true, ERegisterKind_ParamBase + 1);
    // Graph parameters are added before the body is closed. The extra ones have to follow them,
    // because the last has a default value and C++ allows no parameter without a default after it.
    AddFunctionParameter(*lSecond, *lA, mPlatform);
    AddFunctionParameter(*lSecond, *lB, mPlatform);
    CloseFunctionBody(*lSecond);
    EXPECT_EQ(Written(*lSecond->mHeader),
              "void Evaluate\n(\n\tfloat const \t\ta,\n\tMath::Vec3 \t\t&b,\n\tquill::runtime::VersionState "
              "\t\t&p_quill__runtime__VersionState_2,\n\tbool \t\tp_bool_3 = false\n)");
    EXPECT_EQ(lSecond->GetRegisterSize(ERegisterKind_Temporary), 0u);
    EXPECT_EQ(lSecond->GetRegisterSize(ERegisterKind_ParamBase), 4u);
    // Vec3 has three floats of 4 bytes, hence 12. The size is that of the value, although b is
    // passed by reference.
    EXPECT_EQ(lSecond->GetRegisterSize(ERegisterKind_ParamBase + 1), 12u);

    // A function of no known type gets no header but its braces.
    auto lNone = MakeFunction(lCluster, FUNCTION_TYPE_NONE);
    EXPECT_EQ(lNone->mHeader, nullptr);
    CloseFunctionBody(*lNone);
    // The two instructions are the opening and the closing brace.
    EXPECT_EQ(lNone->mInstructions.GetSize(), 2u);
}

TEST_F(CodeModel, UnmatchedBracketsAreInternalErrors) {
    CompoundClass lCluster(DataID(sharedstring("G")));
    auto lOpen = MakeFunction(lCluster, FUNCTION_TYPE_TERM);
    // Acts like an "if" whose bracket is never closed: the depth goes from 1 to 2, and closing the
    // body brings it back only to 1.
    ++lOpen->mDepth;
    CloseFunctionBody(*lOpen);
    try {
        CheckBracketsClosed(*lOpen);
        FAIL() << "no error";
    } catch (const quill::compiler::InternalError& lError) {
        EXPECT_EQ(lError.GetMessage(), "brackets not matched.");
        // The error carries the function's name, which tells the reader of the message where the
        // bracket is missing.
        EXPECT_EQ(lError.GetDataID(), lOpen->GetName());
    }
    // Closing a body twice does not wrap the depth around.
    auto lTwice = MakeFunction(lCluster, FUNCTION_TYPE_INIT);
    // The first close takes the depth from 1 to 0. The depth is unsigned, so a second decrement
    // would give a huge number instead of -1.
    CloseFunctionBody(*lTwice);
    EXPECT_THROW(CloseFunctionBody(*lTwice), quill::compiler::InternalError);
}

TEST_F(CodeModel, ClassesAddEachFunctionOnce) {
    CompoundClass lCluster(DataID(sharedstring("G")));
    EXPECT_NE(lCluster.AddFunction(MakeFunction(lCluster, FUNCTION_TYPE_INIT)), nullptr);
    // Both functions get the same name from MakeFunction, so the second is refused with null and
    // the count stays at 1. Callers that use the returned pointer rely on the name being new.
    EXPECT_EQ(lCluster.AddFunction(MakeFunction(lCluster, FUNCTION_TYPE_INIT)), nullptr);
    EXPECT_EQ(lCluster.GetFunctions().GetNbItems(), 1u);
    std::string lText;
    CompoundClass lEmpty(DataID(sharedstring("E")), false);
    lEmpty.SetName("Empty");
    lEmpty.Write(nullptr, lText, 0);
    // Without functions "public:" is directly followed by "};"; without members no "private:".
    EXPECT_EQ(lText, "class Empty\n{\npublic:\n};\n");
}

// A Bootstrap class and a cluster with every instruction kind, written as text (golden) and
// compiled and run: the keys of global parameter data come out as written.
TEST_F(CodeModel, ProgramTextCompilesAndRuns) {
    const DataID lGraph(sharedstring("G"));
    mFrontEnd.SetName(lGraph, "Solve{2}");
    const DataID lSwitch(sharedstring("S"));
    mFrontEnd.SetName(lSwitch, "Switch \"1\"\n*/");
    CFrontEndNameResolver lResolver(mFrontEnd, mMapper);

    CompoundClass lBootstrap(lGraph + "_bootstrap", false);
    lBootstrap.SetName("Bootstrap");
    // The class takes over the unique_ptr; the plain pointer returned is used to fill the body
    // afterwards.
    Function* lBootInit = lBootstrap.AddFunction(MakeFunction(lBootstrap, FUNCTION_TYPE_INIT));
    Function* lBootTerm = lBootstrap.AddFunction(MakeFunction(lBootstrap, FUNCTION_TYPE_TERM));
    lBootInit->Append(lBootInit->GetName(), CommentInstruction("runs at load, 100%"));
    CloseFunctionBody(*lBootInit);
    CloseFunctionBody(*lBootTerm);

    CompoundClass lCluster(lGraph);
    Function* lInit = lCluster.AddFunction(MakeFunction(lCluster, FUNCTION_TYPE_INIT));
    Function* lEvaluate = lCluster.AddFunction(MakeFunction(lCluster, FUNCTION_TYPE_EVALUATE));
    const auto lSpeed = Entry("Float", "speed", true, true, ERegisterKind_ParamBase);
    const auto lOut = Entry("Float", "out", false, true, ERegisterKind_ParamBase + 1);
    // The type is the text T0, a template parameter, so the function must also declare one; the
    // count set below does that. The call in main passes 7.0f, from which T0 is deduced as float.
    auto lStep = std::make_unique<CGeneratedVariableEntry>(mMapper, "T0", DataID(sharedstring("step")),
                                                           ERegisterKind_ParamBase + 2, true, true, "step");
    lEvaluate->mTemplateParamCount = 1;
    const auto lLocal = std::make_unique<CCoreVariableEntry>(mMapper, T("Float"), DataID(sharedstring("local")),
                                                             ERegisterKind_Temporary, false, false, "");
    const auto lFlag = std::make_unique<CCoreVariableEntry>(mMapper, T("Bool"), DataID(sharedstring("flag")),
                                                            ERegisterKind_Static, false, false, "");
    // The flag is a class member so that it keeps its value between calls. The empty braces make
    // it start as false, which sends the first Evaluate into the "if" branch.
    lCluster.AddMember(VariableDeclarationInstruction(*lFlag, "", true));
    lEvaluate->Append(lEvaluate->GetName(), VariableDeclarationInstruction(*lLocal, "", true));
    // No value is stored under this key, so the local takes the default, speed, which is 2.5 in
    // both calls.
    lEvaluate->Append(lEvaluate->GetName(), GetDataInstruction("speed \"max\"\n%1%", *lLocal, *lSpeed));
    lEvaluate->Append(lEvaluate->GetName(), SetDataInstruction("a\\b%%c", *lLocal));
    lEvaluate->Append(lEvaluate->GetName(), IfInstruction(*lFlag, "false"));
    // Append does not follow brackets, so the depth is raised and lowered by hand around each
    // branch. An unequal pair would make CheckBracketsClosed fail.
    ++lEvaluate->mDepth;
    // First call: out becomes 7 and the flag true, so the second call takes the other branch.
    lEvaluate->Append(lEvaluate->GetName(), CppInstruction(lOut->GetName() + " = " + lStep->GetName() + ";\n" +
                                                           lFlag->GetName() + " = true;"));
    --lEvaluate->mDepth;
    lEvaluate->Append(lEvaluate->GetName(), ElseInstruction());
    ++lEvaluate->mDepth;
    // Second call: out becomes the local's 2.5, the number printed at the end.
    lEvaluate->Append(lEvaluate->GetName(), AssignInstruction(*lOut, *lLocal));
    --lEvaluate->mDepth;
    lEvaluate->Append(lEvaluate->GetName(), CloseBracketInstruction());
    lEvaluate->Append(lSwitch, CommentInstruction("TODO : Switch", lSwitch));
    // Parameters may be added after the body's instructions. Their order here is the order of
    // arguments in main: speed, out, step.
    AddFunctionParameter(*lEvaluate, *lSpeed, mPlatform);
    AddFunctionParameter(*lEvaluate, *lOut, mPlatform);
    AddFunctionParameter(*lEvaluate, *lStep, mPlatform);
    CloseFunctionBody(*lInit);
    CloseFunctionBody(*lEvaluate);
    CheckBracketsClosed(*lInit);
    CheckBracketsClosed(*lEvaluate);

    std::string lClasses;
    // Write appends to the text, so both classes end up in one string.
    lBootstrap.Write(&lResolver, lClasses, 0);
    lClasses += "\n";
    lCluster.Write(&lResolver, lClasses, 0);
    cppbackendtest::ExpectGolden(lClasses, "codemodel_classes.cpp");

    const std::string lProgram = std::string(cppbackendtest::kFixtureTypesHeader) + "#include <cstdio>\n" + lClasses +
                                 "int main() {\n"
                                 "\tquill::runtime::VersionState lState;\n"
                                 "\tSolve_2_ lCluster;\n"
                                 "\tfloat lOut = 0;\n"
                                 "\tlCluster.Evaluate(2.5f, lOut, 7.0f, lState);\n"
                                 "\tlCluster.Evaluate(2.5f, lOut, 7.0f, lState, true);\n"
                                 "\tfor (const std::string& lKey : quill::runtime::GlobalParameterKeys())\n"
                                 "\t\tstd::printf(\"[%s]\", lKey.c_str());\n"
                                 "\tstd::printf(\" %g\", lOut);\n"
                                 "\treturn 0;\n}\n";
    const auto lResult = cppbackendtest::CompileAndRun(lProgram, "codemodel");
    // The compiler's output and the program are shown on failure, and the run is not looked at,
    // since there is none.
    ASSERT_TRUE(lResult.mCompiled) << lResult.mCompilerOutput << "\n" << lProgram;
    // Only the key that was set is listed; reading a key does not add it. The doubled percent sign
    // is still doubled, so no step took the key for a format.
    EXPECT_EQ(lResult.mRun.mOutput, "[a\\b%%c] 2.5");
    // Repeats the check with every test compiler, warnings counting as errors; the run above used
    // only the build's own.
    EXPECT_EQ(cppbackendtest::CheckSyntax(lProgram, "codemodel_syntax"), "");
}

} // namespace
