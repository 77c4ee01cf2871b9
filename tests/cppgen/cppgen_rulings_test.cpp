// The C++ generator on hand-built graphs: sections, binds, functor calls and what it refuses.
#include <gtest/gtest.h>

#include "../cppbackend/cppcompiler.h"
#include "../cppbackend/goldentext.h"
#include "../vmbackend/generatorfixture.h"
#include "quillcompiler/backend/cppbackend/cppgenerator.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"

namespace quill::compiler::generatortest {
namespace {

using backend::cppbackend::CppGenerator;

// Declarations of the fixture library's solvers and types as a user's header gives them.
constexpr char kTypesHeader[] = R"(#include <quillruntime/runtime.h>
template <class... A> void Add(A &...) {}
template <class... A> void Setup(A &...) {}
template <class... A> void Finish(A &...) {}
template <class... A> void Work(A &...) {}
)";

// The base fixture supplies the library, the front end, the reporter and the helpers that build
// graphs; this class adds the C++ generator on top. A test builds a root graph, passes it to
// GenerateCpp and examines the text of the resulting program.
class CppGenRulings : public GeneratorFixture {
protected:
    // The generator holds pointers to the front end and the reporter of the base fixture, so it
    // has to go before the base tears those down.
    void TearDown() override {
        mCpp.reset();
        GeneratorFixture::TearDown();
    }

    // The whole program of the root graph.
    std::string GenerateCpp(core::Graph* in_pRoot) {
        // Each call makes a new generator and drops the one before, so nothing carries over
        // between programs. Generate must come before WriteProgram, which writes out what was
        // generated.
        TargetPlatform lPlatform;
        lPlatform.SetLanguage(TargetLanguage::Cpp);
        mCpp = std::make_unique<CppGenerator>(lPlatform, true, T("Bool"), &mFrontEnd, mLibrary->GetAccessor(),
                                              &mReporter);
        EXPECT_TRUE(mCpp->Generate(in_pRoot));
        std::string lProgram;
        EXPECT_TRUE(mCpp->WriteProgram(lProgram, lPlatform));
        return lProgram;
    }
    // The error text of generating the root graph.
    std::string GenerationError(core::Graph* in_pRoot) {
        // Runs the same path as GenerateCpp, so an error counts whether it arises while generating
        // or while writing the program.
        return ErrorOf([&] { GenerateCpp(in_pRoot); });
    }
    // The generated text calls the solvers but does not declare them. The variadic templates put
    // in front accept any number of arguments, as long as each can bind to a non-const reference.
    static std::string Compilable(const std::string& in_rProgram) { return kTypesHeader + in_rProgram; }

    std::unique_ptr<CppGenerator> mCpp;
};

TEST_F(CppGenRulings, SectionsAreGuardedAndTheFlagStartsSet) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lIn = Input(lRoot, "in", "Float");
    core::Data* lOut = Output(lRoot, "out", "Float");
    // Three calls cover the three sections: "setup" runs only in the initialisation, "add" in the
    // evaluation and "finish" only in the termination.
    Call(lRoot, "setup", "Setup", {})->SetInitOnly(true);
    Call(lRoot, "add", "Add", {In("a", lIn), Out("r", lOut)});
    Call(lRoot, "finish", "Finish", {})->SetTermOnly(true);
    const std::string lProgram = GenerateCpp(lRoot);
    cppbackendtest::ExpectGolden(lProgram, "rulings_sections.txt");
    // INIT code runs while the flag is set, TERM code once an evaluation cleared it.
    EXPECT_NE(lProgram.find("\tm_Bool_2{true};"), std::string::npos);
    // Only the start of the flag's name is searched for here, while the line above fixes its
    // number. As the flag starts as true, the first evaluation passes this guard; the
    // termination's guard wants false, so an instance that was never evaluated skips its TERM
    // code.
    EXPECT_NE(lProgram.find("if ( true == m_Bool_"), std::string::npos);
    EXPECT_NE(lProgram.find("if ( false == m_Bool_"), std::string::npos);
    EXPECT_EQ(cppbackendtest::CheckSyntax(Compilable(lProgram), "sections"), "");
}

TEST_F(CppGenRulings, BindsBecomeLambdasWithoutALeadingCommaForNoBindings) {
    core::Graph* lLeaf = NewGraph("leaf");
    Call(lLeaf, "work", "Work", {Out("r", Datum(lLeaf, "r", "Float"))});
    core::Graph* lRoot = NewGraph("root");
    // The same leaf graph is bound twice, so the program has to keep apart two functors of one
    // class. They differ in the call flag: the first is called at once, the second is only made.
    core::BindOperator* lFirst = Bind(lRoot, "first", lLeaf);
    core::BindOperator* lSecond = Bind(lRoot, "second", lLeaf);
    lFirst->SetCallFlag(true);
    lSecond->SetCallFlag(false);
    const std::string lProgram = GenerateCpp(lRoot);
    cppbackendtest::ExpectGolden(lProgram, "rulings_binds.txt");
    // The leaf has no parameters to bind. If the separator were written regardless of an empty
    // list, the argument list would open with a comma and not compile.
    EXPECT_EQ(lProgram.find(".Evaluate(, "), std::string::npos);
    // Each bind gets its own wrapper number, 1 and 2, although both wrap the same graph.
    EXPECT_NE(lProgram.find("LambdaVoidWrapper<1>"), std::string::npos);
    EXPECT_NE(lProgram.find("LambdaVoidWrapper<2>"), std::string::npos);
    // The second lambda is never called: a warning, not an error.
    EXPECT_EQ(cppbackendtest::CheckSyntax(Compilable(lProgram), "binds", false), "");
}

// A called bind in the termination terminates the bound graph's instance: no lambda and no
// version state, which the termination does not have.
TEST_F(CppGenRulings, ATerminationBindTerminatesTheBoundInstance) {
    core::Graph* lLeaf = NewGraph("leaf");
    Call(lLeaf, "work", "Work", {Out("r", Datum(lLeaf, "r", "Float"))});
    // Gives the leaf termination code of its own. It reads a member, not a parameter, because a
    // termination receives no parameters.
    Call(lLeaf, "finish", "Finish", {In("s", Member(lLeaf, "s", "Float"))})->SetTermOnly(true);
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lTerm = Bind(lRoot, "term", lLeaf);
    lTerm->SetCallFlag(true);
    lTerm->SetTermOnly(true);
    const std::string lProgram = GenerateCpp(lRoot);
    // All later searches start at the root's class, so that methods of the leaf's class with the
    // same names are not matched.
    const std::size_t lRootClass = lProgram.find("class root\n");
    ASSERT_NE(lRootClass, std::string::npos) << lProgram;
    const std::size_t lTermBody = lProgram.find("void Term()", lRootClass);
    const std::size_t lEvaluate = lProgram.find("void Evaluate", lRootClass);
    const std::size_t lCall = lProgram.find("m_leaf_9.Term();", lRootClass);
    EXPECT_LT(lTermBody, lCall) << lProgram;
    // The positions show that the call stands inside Term: after the start of its body and before
    // Evaluate, which follows it in the class. A call that is absent gives npos, the largest
    // value, and fails this comparison.
    EXPECT_LT(lCall, lEvaluate) << lProgram;
    EXPECT_EQ(lProgram.find("LambdaVoidWrapper"), std::string::npos) << lProgram;
    EXPECT_EQ(cppbackendtest::CheckSyntax(Compilable(lProgram), "termbind", true), "");
}

// Solver calls are built from their parts: flags, object, result and execute ports.
TEST_F(CppGenRulings, SolverCallsAreBuiltFromTheirParts) {
    struct Case {
        // The text before the "@" tells how the ports are used. "p1" assigns the result to port 1
        // and leaves the others as arguments. "c" makes port 0 the object, "i" reaches it by an
        // arrow, and "e" takes the last port out of the arguments and sets its execute flag after
        // the call. So "ce" with three ports gives p0 as object, p1 as argument and p2 as execute
        // port.
        const char* mFunction;
        std::size_t mPorts;
        const char* mCall;
    };
    const Case kCases[] = {
        // Arguments by access expression: the inputs are const parameters.
        {"@ns::solve", 2, "\tns::solve( const_cast<float&>(p0), const_cast<float&>(p1) );\n"},
        {"p1@ns::solve", 3, "\tp1 = ns::solve( const_cast<float&>(p0), const_cast<float&>(p2) );\n"},
        // A member call drops the class qualifier and writes arguments by name.
        {"ce@Obj::step", 3, "\tp0.step( p1 );p2.SetExecute(true);\n"},
        {"cie@Obj::step", 3, "\tp0->step( p1 );p2.SetExecute(true);\n"},
        {"@ns::none", 0, "\tns::none( );\n"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mFunction);
        // Resets the fixture by hand, since GoogleTest does so only between tests. Each case then
        // has its own "root" graph with fresh data names, and its program holds only its own call.
        TearDown();
        SetUp();
        core::Graph* lRoot = NewGraph("root");
        auto* lCall = new core::CallSolverOperator(Id("call"), true, false, false, lCase.mFunction, "", lRoot);
        // Every port gets a Float parameter named after its index, so the expected text can be
        // read off directly. A Float has no "step" method, which is why the programs are only
        // searched and not compiled.
        for (std::size_t i = 0; i < lCase.mPorts; ++i)
            Connect(lCall, InOut("port" + std::to_string(i), Input(lRoot, "p" + std::to_string(i), "Float")));
        const std::string lProgram = GenerateCpp(lRoot);
        EXPECT_NE(lProgram.find(lCase.mCall), std::string::npos) << lProgram;
    }
}

TEST_F(CppGenRulings, WhatCannotBeCorrectCppIsACompilerErrorNamingTheOperator) {
    struct Case {
        const char* mName;
        // The builders run after the SetUp of their own case, so the types and data they ask for
        // come from the fixture as it stands then, not from the one present when the table was
        // made.
        std::function<void(core::Graph*)> mBuild;
        const char* mError;
    };
    const std::vector<Case> kCases = {
        {"switch",
         [&](core::Graph* in_pRoot) {
             auto* lSwitch = new core::SwitchOperator(Id("switch"), T("Int32"), T("Fn"), T("Float"), in_pRoot);
             Link(lSwitch->GetPorts()[0], Input(in_pRoot, "expression", "Int32"));
             Link(lSwitch->GetPorts()[1], Output(in_pRoot, "out", "Float"));
             Link(lSwitch->GetPorts()[2], Input(in_pRoot, "default", "Fn"));
         },
         "compiler: Switch operators cannot be compiled to C++. @switch"},
        {"two connections",
         [&](core::Graph* in_pRoot) {
             core::CallSolverOperator* lCall =
                 Call(in_pRoot, "add", "Add", {In("a", Input(in_pRoot, "x", "Float")), Out("r", Output(in_pRoot, "r", "Float"))});
             // Port "a" already has its connection to "x" from the call above; this adds a second
             // one, from "y".
             Link(lCall->GetPorts()[0], Input(in_pRoot, "y", "Float"));
         },
         "compiler: The port \"a\" has several connections; C++ code generation reads one. @add"},
        {"term reads a parameter",
         [&](core::Graph* in_pRoot) {
             Call(in_pRoot, "finish", "Finish", {In("a", Input(in_pRoot, "x", "Float"))})->SetTermOnly(true);
         },
         "compiler: Code of the graph's initialisation or termination reads a graph parameter, which only its "
         "evaluation receives. @finish"},
        {"functor call in term",
         [&](core::Graph* in_pRoot) {
             auto* lEval = new core::EvalFunctorOperator(Id("eval"), F("Fn"), T("Float"), in_pRoot);
             // Port 0 takes the functor, port 1 the result and port 2 the parameter "t". The
             // parameter comes from a member and the result goes to a local datum: a graph input
             // would bring in the refusal of the case before.
             Link(lEval->GetPorts()[0], Member(in_pRoot, "functor", "Fn"));
             Link(lEval->GetPorts()[1], Datum(in_pRoot, "result", "Float"));
             Link(lEval->GetPorts()[2], Member(in_pRoot, "t", "Float"));
             lEval->SetTermOnly(true);
         },
         "compiler: A functor call outside the evaluation of a graph has no version state; C++ code cannot make "
         "it. @eval"},
        {"functor member called",
         [&](core::Graph* in_pRoot) {
             // The same kind of call, now in the evaluation, where reading an input is allowed.
             // What is left to refuse is the functor itself, which sits in a member and so lasts
             // from one evaluation to the next.
             auto* lEval = new core::EvalFunctorOperator(Id("eval"), F("Fn"), T("Float"), in_pRoot);
             Link(lEval->GetPorts()[0], Member(in_pRoot, "functor", "Fn"));
             Link(lEval->GetPorts()[1], Output(in_pRoot, "result", "Float"));
             Link(lEval->GetPorts()[2], Input(in_pRoot, "t", "Float"));
         },
         "compiler: The functor called here is kept between evaluations; C++ code cannot keep it. @eval"},
        {"functor kept in a member",
         [&](core::Graph* in_pRoot) {
             auto* lBind = new core::BindOperator(Id("bind"), T("Job"), in_pRoot);
             // Port 1 is where a bind puts its functor. A member outlives the function that makes
             // the lambda, which is the reason for the refusal; the cases below put it into a
             // local datum.
             Link(lBind->GetPorts()[1], Member(in_pRoot, "kept", "Job"));
         },
         "compiler: The functor of this bind is kept beyond the function that binds it; C++ code cannot keep "
         "it. @bind"},
        {"solver name that is more than a name",
         [&](core::Graph* in_pRoot) { Call(in_pRoot, "call", "f*g);x(", {In("a", Input(in_pRoot, "x", "Float"))}); },
         "compiler: The solver's function name is no C++ name. @call"},
        {"call-flagged bind with an open parameter",
         [&](core::Graph* in_pRoot) {
             auto* lBind = new core::BindOperator(Id("bind"), T("Fn"), in_pRoot);
             Link(lBind->GetPorts()[1], Datum(in_pRoot, "f", "Fn"));
             // The added port "%t" gets no connection, so the bound functor still waits for that
             // value. This matters only together with the call flag, because a call made at once
             // has nobody left to supply it.
             lBind->AppendPort(new core::OperatorInputPort("%t", T("Float")));
             lBind->SetCallFlag(true);
         },
         "compiler: A bind that is called at once leaves a parameter open; C++ code has no value for it. @bind"},
        {"controller",
         [&](core::Graph* in_pRoot) {
             auto* lBind = new core::BindOperator(Id("controller"), T("Fn"), in_pRoot);
             lBind->SetControllerFlag(true);
             Link(lBind->GetPorts()[0], Member(in_pRoot, "instance", "Job"));
             Link(lBind->GetPorts()[1], Datum(in_pRoot, "f", "Fn"));
         },
         "compiler: Controllers cannot be compiled to C++. @controller"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        core::Graph* lRoot = NewGraph("root");
        lCase.mBuild(lRoot);
        // The whole text is compared, including the operator's id behind the "@" at the end, so a
        // case fails if another refusal comes first or another operator is blamed.
        EXPECT_EQ(GenerationError(lRoot), lCase.mError);
    }
}

} // namespace
} // namespace quill::compiler::generatortest
