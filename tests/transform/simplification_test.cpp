// Tests of copy merging, constant-condition folding and serialise-execute replacement.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "quillcompiler/core/graph/serializeexecuteoperator.h"
#include "quillcompiler/core/transform/graphsimplification.h"
#include "quillcompiler/core/transform/serializeexecutereplacement.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/typetable.h"
#include "rho4/exceptions.h"
#include "transform/transformfixture.h"

namespace {

using namespace transformtest;
using graphtest::Snapshot;

// Runs graph rewrites over small hand-built graphs and compares the outcome as text: copy merging,
// folding of conditionals on constants, simplification of bound graphs, and replacement of a
// solver call by a serialize-execute operator. A test builds its graph with the helpers, calls one
// pass, expects 0 and then reads the graph back. In a snapshot each node's tag carries a number in
// order of creation, followed by its connectors as operator.port@path. Adding or reordering nodes
// in a builder therefore changes the expected strings.
class SimplificationTest : public TransformFixture {
protected:
    // The operator is returned so that a case can link a second datum to its "read" or "write"
    // port.
    core::CopyOperator* Copy(const char* in_pName, core::Data* in_pFrom, core::Data* in_pTo,
                             const std::string& in_type = "Float") {
        auto* lCopy = new core::CopyOperator(Id(in_pName), T(in_type), G());
        link(lCopy, "read", in_pFrom);
        link(lCopy, "write", in_pTo);
        return lCopy;
    }
    // A conditional "if" on Float values; its ports are connected by the caller.
    core::IfOperator* If() {
        // The branch type is a parameterless functor type made from Float, while the output is a
        // plain Float.
        const core::Type lBranch = mTable->MakeFunctorTypeNoParameters(T("Float")).GetType();
        return new core::IfOperator(Id("if"), T("Bool"), lBranch, T("Float"), G());
    }
    // The port takes its type from the datum, so the same helper serves Float values, jobs and
    // functor arrays.
    graphtest::TestOperator* Writer(const char* in_pName, core::Data* in_pTarget) {
        graphtest::TestOperator* lOperator = MakeOperator(in_pName, {Out("out", in_pTarget->GetType().GetName())});
        link(lOperator, "out", in_pTarget);
        return lOperator;
    }
    // Gives the datum a use that shows up in the snapshot, which tells whether a rewrite moved the
    // reader or left it.
    graphtest::TestOperator* Reader(const char* in_pName, core::Data* in_pSource) {
        graphtest::TestOperator* lOperator = MakeOperator(in_pName, {In("in", in_pSource->GetType().GetName())});
        link(lOperator, "in", in_pSource);
        return lOperator;
    }
};

TEST_F(SimplificationTest, CopyMerging) {
    struct Case {
        const char* mName;
        std::function<void()> mBuild;
        const char* mSnapshot;
    };
    const Case lCases[] = {
        {"the writer of the source moves to the target",
         [&] {
             // Creation order gives d1 1, d2 2, w 3, c 4 and r 5. Number 4 is absent from the
             // expected text because the copy is removed, while the emptied d1 stays in the graph.
             core::Data* lD1 = MakeData("d1", "Float");
             core::Data* lD2 = MakeData("d2", "Float");
             Writer("w", lD1);
             Copy("c", lD1, lD2);
             Reader("r", lD2);
         },
         "d1_1: \nd2_2: w.out@* | r.in@*\nw_3: \nr_5: \n"},
        {"the readers of the target move to an input parameter",
         [&] {
             // An input parameter has no writer here that could move, so the reader goes to x
             // instead and d is left without connectors.
             core::Data* lX = Input("x", "Float");
             core::Data* lD = MakeData("d", "Float");
             Copy("c", lX, lD);
             Reader("r", lD);
         },
         "x_1: r.in@*\nd_2: \nr_4: \n"},
        {"between two parameters the copy stays",
         [&] {
             // Neither parameter can stand in for the other, and the copy is all that brings x to
             // y.
             core::Data* lX = Input("x", "Float");
             core::Data* lY = Output("y", "Float");
             Copy("c", lX, lY);
         },
         "x_1: c.read@*\ny_2: c.write@*\nc_3: \n"},
        {"a copy reading through two connections stays",
         [&] {
             core::Data* lX = Input("x", "Float");
             core::Data* lZ = Input("z", "Float");
             core::Data* lD = MakeData("d", "Float");
             // The second link gives "read" two sources, x and z, so there is no single datum that
             // could replace d.
             link(Copy("c", lX, lD), "read", lZ);
             Reader("r", lD);
         },
         "x_1: c.read@*\nz_2: c.read@*\nd_3: c.write@* | r.in@*\nc_4: \nr_5: \n"},
        {"a copy writing through two connections stays",
         [&] {
             core::Data* lX = Input("x", "Float");
             core::Data* lD = MakeData("d", "Float");
             core::Data* lE = MakeData("e", "Float");
             // The "write" port now feeds both d and e, and each reader must stay on its own
             // datum.
             link(Copy("c", lX, lD), "write", lE);
             Reader("r", lD);
             Reader("s", lE);
         },
         "x_1: c.read@*\nd_2: c.write@* | r.in@*\ne_3: c.write@* | s.in@*\nc_4: \nr_5: \ns_6: \n"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // Every expected snapshot numbers its nodes from 1, which needs a fresh graph for each
        // row.
        TearDown();
        SetUp();
        lCase.mBuild();
        EXPECT_EQ(core::MergeCopyOperators(G()), 0);
        EXPECT_EQ(Snapshot(*G()), lCase.mSnapshot);
        ExpectValid(G());
    }
}

// With a true condition wt.out moves from t to o, and we.out stays on e, which nothing reads any
// more. A false condition mirrors this. The conditional itself took the number that is absent from
// each snapshot.
TEST_F(SimplificationTest, ConstantConditions) {
    struct Case {
        const char* mName;
        bool mCondition;
        bool mForwardable;
        const char* mSnapshot;
    };
    const Case lCases[] = {
        {"true takes then", true, true, "t_1: \ne_2: we.out@*\no_3: wt.out@* | r.in@*\nk_4: \nwt_5: \nwe_6: \nr_8: \n"},
        {"false takes else", false, true, "t_1: wt.out@*\ne_2: \no_3: we.out@* | r.in@*\nk_4: \nwt_5: \nwe_6: \nr_8: \n"},
        {"an unforwardable branch leaves a copy", true, false,
         "t_1: if_simplified.read@*\ne_2: we.out@*\no_3: if_simplified.write@*\nk_4: \nwe_5: \nif_simplified_7: \n"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        // In the unforwardable row both the taken branch and the output are graph parameters, so
        // neither datum can replace the other and a copy has to carry the value.
        core::Data* lThen = lCase.mForwardable ? MakeData("t", "Float") : Input("t", "Float");
        core::Data* lElse = MakeData("e", "Float");
        core::Data* lOutput = lCase.mForwardable ? MakeData("o", "Float") : Output("o", "Float");
        core::ConstantData* lCondition = MakeConstant("k", "Bool", BoolValue(lCase.mCondition));
        if (lCase.mForwardable)
            Writer("wt", lThen);
        Writer("we", lElse);
        core::IfOperator* lIf = If();
        link(lIf, "condition", lCondition);
        link(lIf, "then", lThen);
        link(lIf, "else", lElse);
        link(lIf, "output", lOutput);
        if (lCase.mForwardable)
            Reader("r", lOutput);
        EXPECT_EQ(core::FoldConstantIfs(G()), 0);
        // The copy of the third row is tagged "if_simplified", so this lookup has to come back
        // null there too.
        EXPECT_EQ(Find(G(), "if"), nullptr);
        EXPECT_EQ(Snapshot(*G()), lCase.mSnapshot);
        ExpectValid(G());
    }
}

// Each row breaks one condition for folding: a condition that is a whole constant, a connected
// "then", or a connected "output". The other two hold in that row.
TEST_F(SimplificationTest, ConditionalsThatStay) {
    struct Case {
        const char* mName;
        bool mConditionAtMember;
        bool mThenConnected;
        bool mOutputConnected;
    };
    const Case lCases[] = {
        {"a condition reading a member of a constant", true, true, true},
        {"an unconnected then", false, false, true},
        {"an unconnected output", false, true, false},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        core::IfOperator* lIf = If();
        if (lCase.mConditionAtMember) {
            // Built by hand because the two ends need different paths: the whole port on the
            // operator's side, the member "x" on the constant's side.
            auto* lCondition = new core::Connection();
            lIf->GetPorts()[0]->AppendConnector(lCondition->GetOperatorConnector(), core::TypePath::kRootPath);
            core::ConstantData* lConstant = MakeConstant("k", "Vec2");
            lConstant->AppendConnector(lCondition->GetDataConnector(), P("Vec2", "x"));
        } else {
            // This constant could be folded, so only the unconnected port keeps the conditional in
            // these rows.
            link(lIf, "condition", MakeConstant("k", "Bool", BoolValue(true)));
        }
        if (lCase.mThenConnected)
            link(lIf, "then", Input("t", "Float"));
        link(lIf, "else", Input("e", "Float"));
        if (lCase.mOutputConnected)
            link(lIf, "output", Output("o", "Float"));
        // Comparing the whole graph also catches a pass that returns 0 but has changed some
        // connections.
        const std::string lBefore = Snapshot(*G());
        EXPECT_EQ(core::FoldConstantIfs(G()), 0);
        EXPECT_EQ(Snapshot(*G()), lBefore);
    }
}

// A constant condition that holds no boolean raises the value database's exception.
TEST_F(SimplificationTest, NonBooleanConditionRaises) {
    core::IfOperator* lIf = If();
    // The datum is typed Bool but holds an Int32 value, so the failure comes from reading the
    // value, not from the port's type.
    link(lIf, "condition", MakeConstant("k", "Bool", Int32Value(1)));
    link(lIf, "then", Input("t", "Float"));
    link(lIf, "else", Input("e", "Float"));
    link(lIf, "output", Output("o", "Float"));
    EXPECT_THROW(core::FoldConstantIfs(G()), rho4::ExBase::NullPtr);
}

// Every graph below the root is simplified, a graph bound twice once.
TEST_F(SimplificationTest, SimplifiesEveryBoundGraphOnce) {
    // The copy to merge lies only in this graph and not in the root, so it disappears only if the
    // pass follows the bindings down from G().
    core::Graph* lBound = NewGraph("b");
    core::Data* lD1 = MakeData("d1", "Float", lBound);
    core::Data* lD2 = MakeData("d2", "Float", lBound);
    graphtest::TestOperator* lWriter = MakeOperator("w", {Out("out", "Float")}, lBound);
    link(lWriter, "out", lD1);
    auto* lCopy = new core::CopyOperator(Id("c"), T("Float"), lBound);
    link(lCopy, "read", lD1);
    link(lCopy, "write", lD2);
    link(MakeOperator("r", {In("in", "Float")}, lBound), "in", lD2);
    Bind(G(), lBound, false, {}, "first");
    Bind(G(), lBound, false, {}, "second");
    EXPECT_EQ(core::SimplifyGraphs(G()), 0);
    EXPECT_EQ(Find(lBound, "c"), nullptr);
    EXPECT_EQ(Connectors(lD2), "w.out@* | r.in@*");
}

// Builds the pattern that the replacement looks for, a solver call whose functor list comes from a
// reference operator, and keeps pointers to its nodes so that a test can read their connectors
// after the pass. The switches of Build vary one part each: the array type, the solver's name, an
// additional port, or the kind of operator that writes the reference.
class SerializeExecuteTest : public SimplificationTest {
protected:
    // fns (written by "w") -> getref -> ref -> call(ref, done) -> done (read by "r").
    void Build(const char* in_pArray, const char* in_pFunction, bool in_bThreePorts, bool in_bInitReference) {
        mArray = MakeData("fns", in_pArray);
        Writer("w", mArray);
        mReference = MakeData("ref", "WithFnList");
        if (in_bInitReference) {
            // This operator gets no "data" link, so the array stays connected to "w" alone and the
            // replacement ends up with zero steps.
            mWriter = new core::InitReferenceOperator(Id("init"), T("WithFnList"), G());
        } else {
            // Reads the whole array and yields a list reference; the number of steps has to be
            // found through this operator's array.
            mWriter = new core::GetReferenceOperator(Id("getref"), T(in_pArray), T("WithFnList"), G());
            link(mWriter, "data", mArray);
        }
        link(mWriter, "output", mReference);
        mDone = MakeData("done", "Job");
        mCall = in_bThreePorts ? Solver("se", in_pFunction,
                                        {In("ref", "WithFnList"), In("extra", "Float"), Out("result", "Job")})
                               : Solver("se", in_pFunction, {In("ref", "WithFnList"), Out("result", "Job")});
        link(mCall, "ref", mReference);
        if (in_bThreePorts)
            link(mCall, "extra", Input("x", "Float"));
        link(mCall, "result", mDone);
        Reader("r", mDone);
    }

    // Build assigns these again for every case; the test that builds its graph by hand sets those
    // it needs itself.
    core::Data* mArray = nullptr;
    core::Data* mReference = nullptr;
    core::Operator* mWriter = nullptr;
    core::Data* mDone = nullptr;
    core::CallSolverOperator* mCall = nullptr;
};

// For WithFnPair the link getref.data is replaced by se.step_0 at [0] and se.step_1 at [1], one
// direct read per element. WithFn3 adds step_2 at [2].
TEST_F(SerializeExecuteTest, ArrayOfStepsBecomesASerializeExecuteOperator) {
    struct Case {
        const char* mArray;
        bool mInitReference;
        std::uint64_t mSteps;
        const char* mArrayAccesses;
    };
    const Case lCases[] = {
        {"WithFnPair", false, 2, "w.out@* | se.step_0@[0] | se.step_1@[1]"},
        {"WithFn3", false, 3, "w.out@* | se.step_0@[0] | se.step_1@[1] | se.step_2@[2]"},
        {"WithFnPair", true, 0, "w.out@*"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(std::string(lCase.mArray) + (lCase.mInitReference ? " init" : " get"));
        TearDown();
        SetUp();
        Build(lCase.mArray, "QuillSerializeExecute_Solve", false, lCase.mInitReference);
        EXPECT_EQ(core::ReplaceSerializeExecuteSolve(G()), 0);
        // The replacement takes over the tag "se", so it is looked up by name and cast; the count
        // of 1 shows that the call did not stay beside it.
        core::SerializeExecuteOperator* lSerial = core::AsA<core::SerializeExecuteOperator>(Find(G(), "se"));
        ASSERT_NE(lSerial, nullptr);
        EXPECT_EQ(Count(G(), "se"), 1u);
        EXPECT_EQ(lSerial->GetStepCount(), lCase.mSteps);
        // There is one port more than there are steps. The steps start at index 1, so the loop
        // leaves out port 0.
        ASSERT_EQ(lSerial->GetPorts().size(), 1 + lCase.mSteps);
        for (std::size_t i = 1; i < lSerial->GetPorts().size(); ++i)
            EXPECT_TRUE(lSerial->GetPorts()[i]->GetType() == T("WithFn")) << i;
        EXPECT_EQ(Connectors(mArray), lCase.mArrayAccesses);
        EXPECT_EQ(Connectors(mDone), "se.output@* | r.in@*");
        // The reference had no other use: its writer went, the reference stays.
        EXPECT_EQ(Find(G(), lCase.mInitReference ? "init" : "getref"), nullptr);
        EXPECT_EQ(Connectors(mReference), "");
        ExpectValid(G());
    }
}

// The second row's name only extends the expected one by a character, so a match on the beginning
// of the name would wrongly replace that call.
TEST_F(SerializeExecuteTest, CallsThatStay) {
    struct Case {
        const char* mName;
        const char* mFunction;
        bool mThreePorts;
    };
    const Case lCases[] = {
        {"three ports", "QuillSerializeExecute_Solve", true},
        {"another solver", "QuillSerializeExecute_Solve2", false},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        Build("WithFnPair", lCase.mFunction, lCase.mThreePorts, false);
        const std::string lBefore = Snapshot(*G());
        EXPECT_EQ(core::ReplaceSerializeExecuteSolve(G()), 0);
        EXPECT_EQ(Snapshot(*G()), lBefore);
    }
}

TEST_F(SerializeExecuteTest, ReferenceWithAnotherUseKeepsItsWriter) {
    Build("WithFnPair", "QuillSerializeExecute_Solve", false, false);
    // This reader still needs the reference once the call is gone, so getref has to survive and
    // keeps reading the array next to the new steps.
    Reader("other", mReference);
    EXPECT_EQ(core::ReplaceSerializeExecuteSolve(G()), 0);
    EXPECT_NE(Find(G(), "getref"), nullptr);
    EXPECT_EQ(Connectors(mReference), "getref.output@* | other.in@*");
    EXPECT_EQ(Connectors(mArray), "w.out@* | getref.data@* | se.step_0@[0] | se.step_1@[1]");
}

TEST_F(SerializeExecuteTest, OtherOrMissingWritersLeaveTheCall) {
    // The reference written by a plain operator.
    mReference = MakeData("ref", "WithFnList");
    // A plain operator as writer offers no array whose elements could become steps.
    Writer("w", mReference);
    mDone = MakeData("done", "Job");
    mCall = Solver("se", "QuillSerializeExecute_Solve", {In("ref", "WithFnList"), Out("result", "Job")});
    link(mCall, "ref", mReference);
    link(mCall, "result", mDone);
    // A second call with nothing written before it, and a third with no output.
    core::CallSolverOperator* lUnwritten =
        Solver("se2", "QuillSerializeExecute_Solve", {In("ref", "WithFnList"), Out("result", "Job")});
    // An input parameter has no writer inside the graph, so the search for the reference's origin
    // finds nothing.
    link(lUnwritten, "ref", Input("unwritten", "WithFnList"));
    link(lUnwritten, "result", MakeData("done2", "Job"));
    // Neither port of this call is linked, so the pass also has to cope with ports that have no
    // connection.
    Solver("se3", "QuillSerializeExecute_Solve", {In("ref", "WithFnList"), Out("result", "Job")});
    // One run covers all three calls; an equal snapshot means that each of them was left as it
    // was.
    const std::string lBefore = Snapshot(*G());
    EXPECT_EQ(core::ReplaceSerializeExecuteSolve(G()), 0);
    EXPECT_EQ(Snapshot(*G()), lBefore);
}

} // namespace
