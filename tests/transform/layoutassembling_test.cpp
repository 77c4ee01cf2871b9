// Tests of layout assembling, through the optimisation of small graphs and through its helpers.
#include <gtest/gtest.h>

#include <string>

#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/transform/graphoptimizer.h"
#include "quillcompiler/core/transform/layoutassembling.h"
#include "transform/transformfixture.h"

namespace {

using namespace transformtest;
using graphtest::Snapshot;
using graphtest::TestOperator;

class LayoutAssemblingTest : public TransformFixture {
protected:
    void Optimize() {
        const core::GraphOptimizer lOptimizer{mPlatform, {}, nullptr};
        ASSERT_EQ(core::OptimizeGraph(lOptimizer, G()), 0);
        ExpectValid(G());
        for (const auto& [lName, lData] : G()->GetContainedData()) {
            const auto* lOperator = core::AsA<core::Operator>(lData);
            if (lOperator == nullptr)
                continue;
            for (const core::OperatorPort* lPort : lOperator->GetPorts())
                EXPECT_TRUE(!lPort->empty() || (lPort->IsOptional() && lPort->GetReadLevel() != 0))
                    << Tag(lOperator) << "." << lPort->GetName();
        }
    }
    core::CopyOperator* Copy(const char* in_pName, core::Data* in_pFrom, core::Data* in_pTo,
                             const std::string& in_type, const char* in_pFromPath = "*", const char* in_pToPath = "*") {
        auto* lCopy = new core::CopyOperator(Id(in_pName), T(in_type), G());
        link(lCopy, "read", in_pFrom, in_pFromPath);
        link(lCopy, "write", in_pTo, in_pToPath);
        return lCopy;
    }
    TestOperator* Producer(const char* in_pName, const std::string& in_type, core::Data* in_pTarget) {
        TestOperator* lOperator = MakeOperator(in_pName, {In("in", "Float"), Out("out", in_type)});
        link(lOperator, "in", mInput);
        link(lOperator, "out", in_pTarget);
        return lOperator;
    }
    void SetUp() override {
        TransformFixture::SetUp();
        mInput = Input("x", "Float");
    }
    // How many copies of the graph carry a name with "__fetch__".
    std::size_t Fetches() const {
        std::size_t lCount = 0;
        for (const auto& [lName, lData] : mGraph->GetContainedData())
            lCount += core::IsA<core::CopyOperator>(lData) && Tag(lData).find("__fetch__") != std::string::npos ? 1 : 0;
        return lCount;
    }

    core::ParameterData* mInput = nullptr;
};

// A datum fed wholly by one output that nothing else reads: one direct connection, no fetch.
TEST_F(LayoutAssemblingTest, OutputWritesStraightIntoTheDatum) {
    core::ParameterData* lY = Output("y", "Float");
    core::Data* lD = MakeData("d", "Float");
    Producer("p", "Float", lD);
    Copy("c", lD, lY, "Float");
    Optimize();
    EXPECT_EQ(Connectors(lY), "p.out@* | c.read@*");
    EXPECT_EQ(Fetches(), 0u);
}

// Two data fed wholly by one producer: the first in map order gets it, the other a fetch.
TEST_F(LayoutAssemblingTest, SecondDatumFetchesFromTheFirst) {
    core::ParameterData* lY1 = Output("y1", "Float");
    core::ParameterData* lY2 = Output("y2", "Float");
    core::Data* lD = MakeData("d", "Float");
    Producer("p", "Float", lD);
    Copy("c1", lD, lY1, "Float");
    Copy("c2", lD, lY2, "Float");
    Optimize();
    EXPECT_EQ(Connectors(lY1), "p.out@* | c1.read@* | c2.read@* | y2__fetch__.read@*");
    EXPECT_EQ(Connectors(lY2), "y2__fetch__.write@*");
    EXPECT_EQ(Fetches(), 1u);
}

// A solver input made of whole parts from data that are read elsewhere too gets a temporary
// filled by fetches, with two parts as with three: a backend passes a solver one datum per port.
TEST_F(LayoutAssemblingTest, SolverInputFromWholeParts) {
    struct Case {
        const char* mType;
        std::vector<const char*> mMembers;
        const char* mTemporary;
    };
    const Case lCases[] = {
        {"Vec2", {"x", "y"}, "solverin__temp__x__fetch__.write@x | solverin__temp__y__fetch__.write@y | solver.in@*"},
        {"BAC", {"b", "a", "c"},
         "solverin__temp__a__fetch__.write@a | solverin__temp__b__fetch__.write@b | "
         "solverin__temp__c__fetch__.write@c | solver.in@*"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mType);
        TearDown();
        SetUp();
        const std::string lMemberType = lCase.mMembers.size() == 2 ? "Float" : "Int32";
        core::Data* lPacked = MakeData("packed", lCase.mType);
        for (const char* lMember : lCase.mMembers) {
            core::ParameterData* lPart = Input(lMember, lMemberType);
            core::ParameterData* lEcho = Output("echo", lMemberType);
            Copy("toecho", lPart, lEcho, lMemberType);
            Copy("topacked", lPart, lPacked, lMemberType, "*", lMember);
        }
        core::CallSolverOperator* lSolver = Solver("solver", "solve", {In("in", lCase.mType), Out("out", "Float")});
        link(lSolver, "in", lPacked);
        link(lSolver, "out", Output("y", "Float"));
        Optimize();
        const core::OperatorPort* lPort = PortOf(lSolver, "in");
        ASSERT_EQ(lPort->size(), 1u);
        EXPECT_EQ(Tag(lPort->GetConnectedData()), "solverin__temp__");
        EXPECT_EQ(Connectors(lPort->GetConnectedData()), lCase.mTemporary);
        EXPECT_EQ(Fetches(), 2 * lCase.mMembers.size());
    }
}

// An input whose single whole source is a datum reads it first of all its accesses.
TEST_F(LayoutAssemblingTest, InputReadsItsSourceDatumFirst) {
    core::ParameterData* lEcho = Output("echo", "Float");
    Copy("toecho", mInput, lEcho, "Float");
    TestOperator* lReader = MakeOperator("reader", {In("in", "Float"), Out("out", "Float")});
    link(lReader, "in", mInput);
    link(lReader, "out", Output("y", "Float"));
    Optimize();
    EXPECT_EQ(Connectors(mInput), "reader.in@* | toecho.read@* | echo__fetch__.read@*");
}

// A value known at initialisation read on every evaluation is cached in member data.
TEST_F(LayoutAssemblingTest, InitialisationValueIsCached) {
    core::ConstantData* lConstant = MakeConstant("k", "Float");
    core::Data* lD = MakeData("d", "Float");
    TestOperator* lFixed = MakeOperator("fixed", {In("in", "Float"), Out("out", "Float")});
    link(lFixed, "in", lConstant);
    link(lFixed, "out", lD);
    TestOperator* lVarying = MakeOperator("varying", {In("in", "Float"), Out("out", "Float")});
    lVarying->mDeterministic = false;
    link(lVarying, "in", lD);
    link(lVarying, "out", Output("y", "Float"));
    Optimize();
    EXPECT_TRUE(lFixed->IsInitOnly());
    core::Data* lCache = Find(G(), "fixedout__cache__");
    ASSERT_NE(lCache, nullptr);
    EXPECT_TRUE(lCache->IsMemberData());
    EXPECT_EQ(Connectors(lCache), "fixed.out@* | varying.in@*");
}

// Parts of a value read by single-part inputs: the producer gets an output datum of its own, and
// each input a temporary that a fetch fills with its part; a part that is a dynamic array pointer
// is not fetched.
TEST_F(LayoutAssemblingTest, PartialSources) {
    core::Data* lWhole = MakeData("whole", "Vec2");
    Producer("p", "Vec2", lWhole);
    for (const char* lMember : {"x", "y"}) {
        core::CallSolverOperator* lSolver =
            Solver(lMember, "solve", {In("in", "Float"), Out("out", "Float")});
        link(lSolver, "in", lWhole, lMember);
        link(lSolver, "out", Output("y", "Float"));
    }
    core::Data* lHolder = MakeData("holder", "Holder");
    Producer("h", "Holder", lHolder);
    TestOperator* lArrayReader = MakeOperator("arrays", {In("in", "Floats")});
    link(lArrayReader, "in", lHolder, "d");
    lArrayReader->mRequired = true;
    const core::GraphOptimizer lOptimizer{mPlatform, {}, nullptr};
    ASSERT_EQ(core::OptimizeGraph(lOptimizer, G()), 0);
    ASSERT_NE(Find(G(), "pout__output__"), nullptr);
    EXPECT_EQ(Connectors(Find(G(), "pout__output__")),
              "p.out@* | yin__temp____fetch__.read@y | xin__temp____fetch__.read@x");
    EXPECT_EQ(Connectors(Find(G(), "xin__temp__")), "xin__temp____fetch__.write@* | x.in@*");
    // The array reader's temporary gets no fetch of the array pointer.
    EXPECT_EQ(Connectors(Find(G(), "arraysin__temp__")), "arrays.in@*");
    EXPECT_EQ(Fetches(), 2u);
}

// A controller bind's "compound" port reads the part of the controller's instance it names where
// it lies: the bind writes its binding table there and the solve takes the whole instance, so a
// temporary of the port's type filled by a fetch would be neither the instance nor of its size.
TEST_F(LayoutAssemblingTest, ControllerBindReadsItsInstanceInPlace) {
    core::Data* lInstance = MakeData("instance", "Vec2");
    lInstance->SetMemberData(true);
    Producer("make", "Vec2", lInstance);
    auto* lBind = new core::BindOperator(Id("controller"), T("Fn"), G());
    lBind->SetControllerFlag(true);
    link(lBind, "compound", lInstance, "x");
    link(lBind, "functor", Output("functor", "Fn"));
    Optimize();
    const core::DataConnector* lRead = lBind->GetGraphPort()->GetFirstDataConnector();
    ASSERT_NE(lRead, nullptr);
    EXPECT_EQ(lRead->GetData(), lInstance);
    EXPECT_EQ(lRead->GetPath().ToString(), lInstance->GetType().ParsePath("x").ToString());
    EXPECT_EQ(Find(G(), "controllercompound__temp__"), nullptr);
    EXPECT_EQ(Fetches(), 0u);
}

// A chain of ten thousand producers that each change a value in place writes into one datum,
// assembled without a call stack in proportion to the chain: once ending in an output, once
// starting at the input with nothing reading its end.
TEST_F(LayoutAssemblingTest, LongInPlaceChains) {
    for (const bool lToOutput : {true, false}) {
        SCOPED_TRACE(lToOutput ? "into the output" : "from the input");
        TearDown();
        SetUp();
        core::Data* lD = MakeData("d", "Float");
        Copy("c", mInput, lD, "Float");
        constexpr int kLength = 10000;
        for (int i = 0; i < kLength; ++i) {
            TestOperator* lStep = MakeOperator("step", {InOut("io", "Float")});
            lStep->mRequired = true;
            link(lStep, "io", lD);
        }
        core::ParameterData* lY = lToOutput ? Output("y", "Float") : nullptr;
        if (lToOutput)
            Copy("out", lD, lY, "Float");
        Optimize();
        core::Data* lChain = lToOutput ? static_cast<core::Data*>(lY) : mInput;
        ASSERT_EQ(lChain->size(), kLength + (lToOutput ? 2u : 1u));
        auto lConnector = lChain->begin();
        if (lToOutput)
            EXPECT_EQ(graphtest::ConnectorText(*lConnector++), "y__fetch__.write@*");
        else
            EXPECT_EQ(graphtest::ConnectorText(*lConnector++), "c.read@*");
        for (int i = 0; i < kLength; ++i, ++lConnector)
            ASSERT_EQ(graphtest::ConnectorText(*lConnector), "step.io@*") << i;
    }
}

// A producer that changes a stored value in place works on a copy of it: the value's other
// readers still see it unchanged.
TEST_F(LayoutAssemblingTest, ProducerDoesNotOverwriteAStoredValue) {
    core::ParameterData* lEcho = Output("echo", "Float");
    Copy("toecho", mInput, lEcho, "Float");
    core::Data* lD = MakeData("d", "Float");
    Copy("tod", mInput, lD, "Float");
    TestOperator* lChange = MakeOperator("change", {InOut("io", "Float")});
    lChange->mRequired = true;
    link(lChange, "io", lD);
    Optimize();
    EXPECT_EQ(Connectors(mInput), "changeio__temp____fetch__.read@* | toecho.read@* | tod.read@* | echo__fetch__.read@*");
    EXPECT_EQ(Connectors(Find(G(), "changeio__temp__")), "changeio__temp____fetch__.write@* | change.io@*");
}

// A port that reads one part of a datum and writes another is no in-place producer of the part.
TEST_F(LayoutAssemblingTest, PartReadingProducer) {
    core::Data* lD = MakeData("d", "Vec2");
    TestOperator* lFirst = MakeOperator("first", {In("in", "Float"), Out("out", "Float")});
    link(lFirst, "in", mInput);
    link(lFirst, "out", lD, "x");
    TestOperator* lPart = MakeOperator("part", {Any("rw", "Vec2", "{x}", "{y}")});
    lPart->mRequired = true;
    link(lPart, "rw", lD);
    Optimize();
    EXPECT_EQ(Connectors(Find(G(), "partrw__temp__")), "first.out@x | part.rw@*");
}

// A port that only writes, at initialisation, a value needed on every evaluation reads nothing:
// the value it replaces is not fetched before it (nothing would have written it). Here the state's
// x comes from initialisation and its y from every evaluation.
TEST_F(LayoutAssemblingTest, InitialisationWriteReadsNothing) {
    core::Data* lState = MakeData("state", "Vec2");
    lState->SetMemberData(true);
    TestOperator* lInit = MakeOperator("init", {In("in", "Float"), Out("out", "Vec2")});
    lInit->SetInitOnly(true);
    link(lInit, "in", mInput);
    link(lInit, "out", lState);
    TestOperator* lStep = MakeOperator("step", {In("in", "Float"), Out("out", "Float")});
    link(lStep, "in", mInput);
    link(lStep, "out", lState, "y");
    TestOperator* lUse = MakeOperator("use", {In("in", "Vec2"), Out("out", "Float")});
    lUse->mDeterministic = false;
    link(lUse, "in", lState);
    link(lUse, "out", Output("y", "Float"));
    Optimize();
    EXPECT_EQ(Connectors(Find(G(), "initout__cache__")),
              "init.out@* | usein__temp__x__fetch__.read@x | statex__fetch__.read@x");
}

// A working space as the front end connects it: opened whole at initialisation, a part of it
// read and written at termination, then read and written whole on every evaluation. Optimised,
// every call works on the state itself in the order they run (the state's final parts lie where
// their writers put them, so nothing fetches them onto themselves).
TEST_F(LayoutAssemblingTest, StateStaysWhereItsCallsWorkOnIt) {
    core::Data* lState = MakeData("state", "Vec2");
    lState->SetMemberData(true);
    TestOperator* lOpen = MakeOperator("open", {In("in", "Float"), Out("out", "Vec2")});
    lOpen->SetInitOnly(true);
    link(lOpen, "in", mInput);
    link(lOpen, "out", lState);
    TestOperator* lClose = MakeOperator("close", {InOut("io", "Float")});
    lClose->SetTermOnly(true);
    lClose->mRequired = true;
    link(lClose, "io", lState, "y");
    TestOperator* lStep = MakeOperator("step", {In("in", "Float"), InOut("io", "Vec2"), Out("out", "Float")});
    lStep->mDeterministic = false;
    link(lStep, "in", mInput);
    link(lStep, "io", lState);
    link(lStep, "out", Output("y", "Float"));
    Optimize();
    EXPECT_EQ(Connectors(lState), "open.out@* | step.io@* | close.io@y");
    EXPECT_EQ(Fetches(), 0u);
}

TEST_F(LayoutAssemblingTest, HelpersOnBrokenLayouts) {
    core::Data* lTarget = MakeData("t", "Float");
    TestOperator* lTwice = MakeOperator("twice", {Out("out", "Float")});
    link(lTwice, "out", MakeData("a", "Float"));
    link(lTwice, "out", MakeData("b", "Float"));
    auto* lConnection = new core::Connection();
    EXPECT_EQ(coretypetest::RuntimeErrorText(
                  [&] { core::ConnectToSource(lConnection->GetDataConnector(), PortOf(lTwice, "out"), {}); }),
              "in_pSrcPort->size() == 1");
    delete lConnection;
    // A source that is the target at an overlapping path is not fetched.
    core::FetchIntoData(lTarget, core::TypePath::kRootPath, lTarget, lTarget->end(), core::TypePath::kRootPath);
    EXPECT_EQ(Connectors(lTarget), "");
}

} // namespace
