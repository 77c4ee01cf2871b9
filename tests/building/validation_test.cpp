// Tests of the check that every datum is written before it is read, graph by graph, with its messages.
#include "building/buildingfixture.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/validation.h"

namespace buildingtest {
namespace {

using ValidationTest = BuildingFixture;

void Link(core::Operator* in_pOperator, std::size_t in_port, core::Data* in_pData, const core::TypePath& in_rPath = {}) {
    core::Connection::Connect(new core::Connection(), in_pOperator->GetPorts()[in_port], in_pData, in_rPath);
}

std::string Message(const char* in_pPath, const char* in_pNode) {
    return std::string("Disconnected input for port <") + in_pPath + "> node node " + in_pNode;
}

TEST_F(ValidationTest, EmptyGraphSucceeds) {
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(G(), &mFrontEnd, &mReporter), 0);
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(nullptr, &mFrontEnd, &mReporter), 0);
    EXPECT_TRUE(mReporter.mMessages.empty());
}

TEST_F(ValidationTest, Scenarios) {
    struct Access {
        const char* mKind; // "w" writes, "r" reads
        const char* mPath; // "" for the whole value
    };
    struct Case {
        const char* mName;
        const char* mType;
        std::vector<Access> mAccesses;
        std::vector<std::string> mExpected;
    };
    const Case kCases[] = {
        {"whole write then reads", "Vec2", {{"w", ""}, {"r", ""}, {"r", "x"}}, {}},
        {"read before the write", "Vec2", {{"r", ""}, {"w", ""}}, {Message("", "d")}},
        {"member read after a whole write", "SABC", {{"w", ""}, {"r", "a.y"}}, {}},
        {"whole read after a member write", "Vec2", {{"w", "x"}, {"r", ""}}, {Message("y", "d")}},
        {"one message per remaining member", "SABC", {{"w", "a.x"}, {"r", ""}},
         {Message("a.y", "d"), Message("b", "d"), Message("c", "d")}},
        {"partial writes that add up", "Vec2", {{"w", "x"}, {"w", "y"}, {"r", ""}}, {}},
        {"self-initialising members are supplied", "HasManaged", {{"r", ""}}, {Message("k", "d")}},
        {"a type that initialises itself", "Managed", {{"r", ""}}, {}},
        {"unread data are fine", "Vec2", {{"w", "x"}}, {}},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        core::Data* lData = MakeData("d", lCase.mType);
        int lIndex = 0;
        for (const Access& lAccess : lCase.mAccesses) {
            const core::TypePath lPath = *lAccess.mPath != 0 ? P(lCase.mType, lAccess.mPath) : core::TypePath();
            const core::Type lType(lData->GetType().GetTable(), lData->GetType().GetSubType(lPath));
            const std::string lName = "op" + std::to_string(lIndex++);
            auto* lCall = new core::CallSolverOperator(Id(lName.c_str()), true, false, false, "@fn", "", G());
            if (std::string(lAccess.mKind) == "w")
                lCall->AddPort(new core::OperatorOutputPort("p", lType));
            else
                lCall->AddPort(new core::OperatorInputPort("p", lType));
            Link(lCall, 0, lData, lPath);
        }
        RecordingReporter lReporter;
        EXPECT_EQ(core::ValidateAllDataInitialized(*G(), &mFrontEnd, &lReporter), lCase.mExpected.empty() ? 0 : -1);
        EXPECT_EQ(lReporter.Texts(), lCase.mExpected);
        EXPECT_TRUE(lReporter.AllErrors());
        // Without a name provider or a reporter: the same answer, nothing written.
        RecordingReporter lSilent;
        EXPECT_EQ(core::ValidateAllDataInitialized(*G(), nullptr, &lSilent), lCase.mExpected.empty() ? 0 : -1);
        EXPECT_EQ(core::ValidateAllDataInitialized(*G(), &mFrontEnd, nullptr), lCase.mExpected.empty() ? 0 : -1);
        EXPECT_TRUE(lSilent.mMessages.empty());
        G()->Clear();
    }
}

TEST_F(ValidationTest, ParametersConstantsAndInstances) {
    // The caller writes the input and reads the output; nothing writes the output.
    const core::Type lVec = T("Vec2");
    const core::HParameterData lIn =
        core::CreateParameterData(B(), Id("in"), "in", {core::Mask(lVec), core::Mask(lVec, true)}, lVec);
    core::CreateParameterData(B(), Id("out"), "out", {core::Mask(lVec, true), core::Mask(lVec)}, lVec);
    core::CallSolverOperator* lRead = MakeCall("reader", {{"p", {"in", "Vec2"}}});
    Link(lRead, 0, lIn.Get());
    EXPECT_EQ(G()->GetParameters().size(), 2u);
    // A constant read without any write, and an instance of a graph, are never reported.
    auto* lConstant = new core::ConstantData(Id("k"), core::DataValue(), lVec, G());
    Link(MakeCall("kreader", {{"p", {"in", "Vec2"}}}), 0, lConstant);
    const core::GraphBuildContext lInner = mContext->CreateGraph(Id("inner"));
    new core::GraphDataInstance(Id("inst"), lInner.mGraph, core::EGraphMemoryKind_MemberData, G());

    EXPECT_EQ(core::ValidateAllDataInitialized(*G(), &mFrontEnd, &mReporter), -1);
    EXPECT_EQ(mReporter.Texts(), std::vector<std::string>{Message("", "out")});
}

TEST_F(ValidationTest, StopsAtTheFirstFailingGraph) {
    // The bound graph comes first in the walk; the root's own gap is not examined then.
    const core::GraphBuildContext lInner = mContext->CreateGraph(Id("inner"));
    core::Data* lInnerData = core::CreateData(&lInner, Id("gap"), T("Float")).Get();
    Link(new core::CopyOperator(Id("use"), T("Float"), lInner.mGraph), 0, lInnerData);
    ASSERT_TRUE(core::CreateBindOperator(B(), Id("call"), lInner.GetGraph(), {}, {}).GetOperator());
    Link(MakeCall("rootreader", {{"p", {"in", "Float"}}}), 0, MakeData("rootgap", "Float"));

    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(G(), &mFrontEnd, &mReporter), -1);
    EXPECT_EQ(mReporter.Texts(), std::vector<std::string>{Message("", "gap")});

    // With the bound graph fixed, the root is examined and reports its own gap.
    core::Connection* lWriter = new core::Connection();
    auto* lConstant = new core::ConstantData(Id("one"), core::DataValue(), T("Float"), lInner.mGraph);
    auto* lCopy = new core::CopyOperator(Id("fill"), T("Float"), lInner.mGraph);
    Link(lCopy, 0, lConstant);
    core::Connection::ConnectAt(lWriter, lCopy->GetPorts()[1], lInnerData, {}, lInnerData->begin());
    mReporter.mMessages.clear();
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(G(), &mFrontEnd, &mReporter), -1);
    EXPECT_EQ(mReporter.Texts(), std::vector<std::string>{Message("", "rootgap")});
}

TEST_F(ValidationTest, HalfBuiltGraphsAreExaminedWithoutFailing) {
    // A connection whose operator end is detached accesses nothing; an operator whose ports lead
    // nowhere, a bind operator without a bound graph and a datum of no type are passed over.
    core::Data* lData = MakeData("loose", "Vec2");
    core::CallSolverOperator* lCall = MakeCall("c", {{"p", {"in", "Vec2"}}});
    auto* lConnection = new core::Connection();
    core::Connection::Connect(lConnection, lCall->GetPorts()[0], lData);
    lCall->GetPorts()[0]->DetachConnectors();
    new core::Data(Id("untyped"), core::Type(), G());
    new core::BindOperator(Id("unbound"), G()->GetType(), G());
    MakeCall("idle", {{"p", {"in", "Float"}}});
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(G(), &mFrontEnd, &mReporter), 0);
    EXPECT_TRUE(mReporter.mMessages.empty());
    // The datum still holds its half of the connection; the fixture's teardown frees it.
}

} // namespace
} // namespace buildingtest
