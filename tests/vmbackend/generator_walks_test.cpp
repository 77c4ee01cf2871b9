// The bytecode generator's walks: failures, retries, values that cross sections, long chains.
#include <gtest/gtest.h>

#include <functional>

#include "vmbackend/generatorfixture.h"

namespace quill::compiler::generatortest {
namespace {

using Lines = std::vector<std::string>;

// Failing graphs go through GenerateError, which yields the error text; the others use the
// fixture's Generate, after which Ops and Fn can look at the result.
class GeneratorWalks : public GeneratorFixture {
protected:
    std::string GenerateError(core::Graph* in_pRoot) {
        // A local generator is used, so mGenerator stays as it was and Ops and Fn have nothing to
        // read from this run. It is gone before the graphs are cleared, as TearDown also requires.
        ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
        return ErrorOf([&] { lGenerator.Generate(in_pRoot); });
    }
};

TEST_F(GeneratorWalks, AWalkThatCannotCompleteIsReportedNamingTheGraph) {
    core::Graph* lRoot = NewGraph("root");
    // Nothing writes the output, so it never completes.
    Output(lRoot, "out", "Float");
    // The part from the @ on is added by ErrorOf from the DataID the exception carries, which here
    // must be that of the graph.
    EXPECT_EQ(GenerateError(lRoot), "internal: Code generation could not order the operators of the graph @root");
}

TEST_F(GeneratorWalks, AGraphThatDoesNotSettleIsReportedNamingTheGraph) {
    core::Graph* lCallee = NewGraph("callee");
    Call(lCallee, "finish", "Finish", {})->SetTermOnly(true);
    core::Graph* lRoot = NewGraph("root");
    core::Data* lFunctor = Output(lRoot, "functor", "Job");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    lBind->SetCallFlag(false);
    lBind->SetTermOnly(true);
    // The functor leaves the graph and refers to instance blocks that a TERM function can only
    // place in temporary memory: every attempt finds them there again.
    FunctorOf(lBind)->SetMemberData(true);
    Copy(lRoot, "leave", FunctorOf(lBind), lFunctor)->SetTermOnly(true);
    const std::string lError = GenerateError(lRoot);
    // Searching backwards from position 0 is a test for a prefix. The number of attempts that
    // follows it is deliberately left unchecked, and the next line looks at the last six
    // characters alone.
    EXPECT_EQ(lError.rfind("internal: Code generation of the graph did not settle after ", 0), 0u) << lError;
    EXPECT_EQ(lError.substr(lError.size() - 6), " @root") << lError;
}

// Setup writes the temporary in INIT, while Use belongs to the normal evaluation. The error names
// the datum and not the graph, which is what leads a reader to the value at fault.
TEST_F(GeneratorWalks, ATemporaryOfAnInitSectionIsNotReadAfterIt) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lTemporary = Datum(lRoot, "temporary", "Float");
    Call(lRoot, "setup", "Setup", {Out("r", lTemporary)})->SetInitOnly(true);
    Call(lRoot, "use", "Use", {In("a", lTemporary)});
    EXPECT_EQ(GenerateError(lRoot),
              "internal: A temporary value of an initialisation section is read outside it @temporary");
    // Inside a later INIT section it is still valid.
    core::Graph* lValid = NewGraph("valid");
    core::Data* lValue = Datum(lValid, "value", "Float");
    Call(lValid, "setup", "Setup", {Out("r", lValue)})->SetInitOnly(true);
    Call(lValid, "use", "Use", {In("a", lValue)})->SetInitOnly(true);
    // ErrorOf returns this text when nothing was thrown, so here it means success.
    EXPECT_EQ(GenerateError(lValid), "<none>");
}

TEST_F(GeneratorWalks, ATemporaryOfATermSectionIsNotReadOutsideOne) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lTemporary = Datum(lRoot, "temporary", "Float");
    // The init call's own result goes to member data, which leaves the read of the temporary as
    // the point under test.
    core::Data* lInit = Member(lRoot, "later", "Float");
    Call(lRoot, "a_finish", "Finish", {Out("r", lTemporary)})->SetTermOnly(true);
    Call(lRoot, "b_init", "Setup", {In("a", lTemporary), Out("r", lInit)})->SetInitOnly(true);
    EXPECT_EQ(GenerateError(lRoot),
              "internal: A temporary value of an termination section is read outside it @temporary");
}

TEST_F(GeneratorWalks, ADatumBegunInEvaluateMayEndInATermSection) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lInput = Input(lRoot, "input", "Float");
    core::Data* lReference = Member(lRoot, "reference", "FloatRef");
    auto* lGet = new core::GetReferenceOperator(Id("get"), T("Float"), T("FloatRef"), lRoot);
    Link(lGet->GetPorts()[0], lInput);
    Link(lGet->GetPorts()[1], lReference);
    // The reference keeps the input's connection locked until the reference completes, in TERM.
    Call(lRoot, "finish", "Finish", {In("r", lReference)})->SetTermOnly(true);
    Generate(lRoot);
    // The exact lists pin down the split: the reference is set up in EVALUATE, and the one job
    // runs in TERM.
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "initref", "setbool", "return"}));
    EXPECT_EQ(Ops("root", "_TERM"), (Lines{"setstack", "jump if true", "job Finish(*)", "return"}));
}

// Releasing a long chain of referring values must not nest on the call stack.
TEST_F(GeneratorWalks, LongChainsOfReferringValuesRelease) {
    // At one nested call per link, releasing the chain would need 50,000 levels, far more than the
    // other tests come near.
    constexpr int kLength = 50000;
    // Each entry pairs a name with a function that hangs one more link on the previous value and
    // returns the new one. The name doubles as the tag of the graph, and its first letter selects
    // the type of the chain's first value below, so a new entry has to fit both uses.
    const std::vector<std::pair<const char*, std::function<core::Data*(core::Graph*, core::Data*, int)>>> kLinks = {
        {"reinterpreted functors",
         [&](core::Graph* in_pGraph, core::Data* in_pPrevious, int in_index) {
             core::Data* lNext = Datum(in_pGraph, "f", "Fn");
             auto* lReinterpret = new core::ReinterpretFunctorOperator(Id("r" + std::to_string(in_index)), F("Fn"),
                                                                       F("Fn"), T("FloatRef"), in_pGraph);
             // Port 0 is the result and port 1 the source, so each new functor refers to the one
             // before it.
             Link(lReinterpret->GetPorts()[0], lNext);
             Link(lReinterpret->GetPorts()[1], in_pPrevious);
             return lNext;
         }},
        {"binds of functors",
         [&](core::Graph* in_pGraph, core::Data* in_pPrevious, int in_index) {
             // The operator is made directly and not through Bind, so it has no bound graph; its
             // one added input is the previous functor.
             auto* lBind = new core::BindOperator(Id("b" + std::to_string(in_index)), T("Job"), in_pGraph);
             core::Data* lNext = Datum(in_pGraph, "f", "Job");
             Link(lBind->GetPorts()[1], lNext);
             Connect(lBind, In("%previous", in_pPrevious));
             return lNext;
         }},
    };
    for (const auto& [lName, lLink] : kLinks) {
        core::Graph* lRoot = NewGraph(lName);
        core::Data* lValue = Input(lRoot, "first", lName[0] == 'r' ? "Fn" : "Job");
        for (int i = 0; i < kLength; ++i)
            lValue = lLink(lRoot, lValue, i);
        Call(lRoot, "use", "Use", {In("f", lValue)});
        Generate(lRoot);
        // The count is 50,003: one instruction for each link and three for the rest of the
        // function.
        EXPECT_EQ(Fn(lName, "_EVALUATE").mInstructions.GetInstructionCount(), static_cast<std::size_t>(kLength + 3))
            << lName;
        // The generator goes before the graph it refers to, as in TearDown. Clearing here releases
        // each kind of chain on its own; the graph stays in mGraphs, so TearDown clears it once
        // more and deletes it.
        mGenerator.reset();
        lRoot->Clear();
    }
}

} // namespace
} // namespace quill::compiler::generatortest
