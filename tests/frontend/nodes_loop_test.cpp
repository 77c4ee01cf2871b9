// Looping compounds: the body rewired around a local parameter and a call of the while solver.

#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/parameterdata.h"

namespace frontendtest {
namespace {

class NodesLoop : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Solver("Neg").Input("a", "Float").Output("r", "Float").Solve("neg|.|.|.");
        dm::ItemBuilder lLoop = b.Compound("Loop")
                                    .Looping()
                                    .Input("i", "Int32")
                                    .Input("v", "Float")
                                    .Output("c", "Bool")
                                    .Output("io", "Int32")
                                    .Output("vo", "Float");
        lLoop.Node(10, "neg", "Neg");
        lLoop.Connect({1, {1, "v", ""}, {10, "a", ""}, false});
        lLoop.Connect({2, {10, "r", ""}, {2, "vo", ""}, false});
        lLoop.Connect({3, {1, "i", ""}, {2, "io", ""}, false});
        Load(b);
    }
};

TEST_F(NodesLoop, BodyReadsTheLocalStateAndTheWhileCallWritesTheValueOutput) {
    const core::HGraph lGraph = Build("Loop");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    const auto& lParameters = lGraph->GetParameters();
    ASSERT_EQ(lParameters.size(), 5u);
    // v and c: no body operator left on them beyond the initial-state copy and the default.
    EXPECT_EQ(Accesses(lParameters[1]), (std::vector<std::string>{"read reads *"}));
    EXPECT_EQ(Accesses(lParameters[2]), (std::vector<std::string>{"write writes *"}));
    // io is written only by the copy from i, vo only by the while call.
    EXPECT_EQ(Accesses(lParameters[3]), (std::vector<std::string>{"write writes *"}));
    EXPECT_EQ(Accesses(lParameters[4]), (std::vector<std::string>{"result writes *"}));
    bool lFoundWhile = false;
    for (const core::CallSolverOperator* lCall : All<core::CallSolverOperator>(lGraph.Get()))
        lFoundWhile = lFoundWhile || std::string(lCall->GetName().GetPostfix()) == "_loop_";
    EXPECT_TRUE(lFoundWhile);
}

// The library refuses a looping compound without its five roles; the loop builder still reports
// a graph whose parameters lack one: here an input and two outputs.
TEST_F(NodesLoop, MissingRoleIsReported) {
    const core::GraphBuildContext lBuild = mContext->CreateGraph(core::DataID(core::sharedstring("g")));
    mGraphs.push_back(lBuild.GetGraph());
    const core::Type lInt = core::GetTypeByName(&lBuild, "Int32");
    const auto lParameter = [&](const char* in_pName, bool in_bInput) {
        core::CreateParameterData(&lBuild, core::DataID(core::sharedstring(in_pName)), in_pName,
                                  {core::Mask(lInt, !in_bInput), core::Mask(lInt, in_bInput)}, lInt);
    };
    lParameter("i", true);
    lParameter("c", false);
    lParameter("io", false);
    fe::FunctionBuildState lState{mFrontEnd.get(), &mFrontEnd->GetState(), {}};
    EXPECT_THROW(mFrontEnd->BuildLoop(lState, lBuild.GetGraph()), quill::compiler::InvalidGraphDefinition);
    EXPECT_EQ(mReporter.Errors(), std::vector<std::string>{"Missing main input, condition or output of looping compound"});
}

} // namespace
} // namespace frontendtest
