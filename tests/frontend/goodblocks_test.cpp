// Root parameters adapted to the animation-delta-2 type, and dynamic-array ports given as blocks.

#include <algorithm>
#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quill/datamodel/prelude.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "rho4/values.h"

namespace frontendtest {
namespace {

// These tests build a root compound from a small library and inspect the graph that comes out. A
// test declares a library, loads it and then calls Build, after which it reads the returned graph
// together with the fixture's mGraphs and mReporter. The first tests follow an animation delta
// through the root's parameters, where conversion calls stand between the outer type and the type
// the compound works with. The later ones vary a dynamic-array default and one element connection,
// and tell from the listed reads and writes which kind of block was made.
class RootAdaptors : public FrontEndFixture {
protected:
    // C: inputs a (AnimationDelta), s (Pair), f (Float); outputs o (AnimationDelta), t (Pair), each
    // fed from the input of the same type.
    static void Declare(dm::LibraryBuilder& io_rBuilder) {
        io_rBuilder.Struct("Pair").Member("d", "AnimationDelta").Member("x", "Float");
        dm::ItemBuilder lCompound = io_rBuilder.Compound("C")
                                        .Input("a", "AnimationDelta")
                                        .Input("s", "Pair")
                                        .Input("f", "Float")
                                        .Output("o", "AnimationDelta")
                                        .Output("t", "Pair");
        // A connection gives its own number, a source end and a target end. In an end, 1 stands
        // for the compound's inputs and 2 for its outputs, followed by the port and a sub-path,
        // which is left empty for the whole port.
        lCompound.Connect({1, {1, "a", ""}, {2, "o", ""}, false});
        // The struct is connected whole although just its member d needs converting, so both Pair
        // parameters show a conversion beside a plain copy. Input f stays unconnected and serves
        // as the parameter that is not adapted.
        lCompound.Connect({2, {1, "s", ""}, {2, "t", ""}, false});
    }

    // A compound C passing a struct through, from v to w.
    static void PassThrough(dm::LibraryBuilder& io_rBuilder) {
        io_rBuilder.Struct("V").Member("x", "Float");
        io_rBuilder.Compound("C").Input("v", "V").Output("w", "V").Connect({1, {1, "v", ""}, {2, "w", ""}, false});
    }

    // "<conversion function>: input <source>@<path> output <target>@<path>" per adaptor call, in DataID order.
    std::vector<std::string> Calls(const core::Graph* in_pGraph) const {
        std::vector<std::string> lCalls;
        for (const core::BindOperator* lBind : All<core::BindOperator>(in_pGraph)) {
            std::string lText = mFrontEnd->DisplayNameForMessage(lBind->GetName()) + ":";
            for (const core::OperatorPort* lPort : lBind->GetPorts()) {
                // The functor and memory ports are skipped, so the text holds just the two ends of
                // the conversion.
                if (lPort->GetName() != "input" && lPort->GetName() != "output")
                    continue;
                // Both ports need at least one connector here, since begin() is dereferenced; only
                // the first one is followed.
                const core::Connector* lEnd = (*lPort->begin())->GetOppositeConnector();
                const core::Data* lData = core::AsA<core::DataConnector>(lEnd)->GetData();
                // The path is the one on the far end, so a call on member d of s gives "input
                // s@d", and one on a whole datum gives "input a@*".
                lText += " " + lPort->GetName() + " " + TagOf(lData) + "@" +
                         (lEnd->GetPath().IsEmpty() ? "*" : lEnd->GetPath().ToString());
            }
            lCalls.push_back(lText);
        }
        return lCalls;
    }
};

TEST_F(RootAdaptors, ParametersHoldingAnimationDeltaAreConverted) {
    dm::LibraryBuilder b;
    Declare(b);
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const core::HGraph lRoot = Build("C");
    ASSERT_TRUE(lRoot) << ::testing::PrintToString(mReporter.Errors());
    // Looks at the whole message list and not just the errors, so the adaptation has to be silent.
    EXPECT_TRUE(mReporter.mMessages.empty());

    // Same names and places; the delta inside each adapted one is now the delta-2 type.
    const auto& lParameters = lRoot->GetParameters();
    // Three inputs and two outputs; the fixed indices used below rely on this count and on inputs
    // coming before outputs.
    ASSERT_EQ(lParameters.size(), 5u);
    const core::Type& lDelta2 = mFrontEnd->GetState().mAnimationDelta2Type;
    std::vector<std::string> lTags;
    std::vector<std::string> lNames;
    for (const core::ParameterData* lParameter : lParameters) {
        lTags.push_back(TagOf(lParameter));
        lNames.push_back(lParameter->GetParameterName());
    }
    EXPECT_EQ(lTags, (std::vector<std::string>{"a", "s", "f", "o", "t"}));
    // The four parameters whose type changed have an empty parameter name; f, which holds no
    // delta, keeps its "in_" name.
    EXPECT_EQ(lNames, (std::vector<std::string>{"", "", "in_f", "", ""}));
    EXPECT_TRUE(lParameters[0]->GetType() == lDelta2);
    EXPECT_TRUE(lParameters[3]->GetType() == lDelta2);
    // The member's type is put together from the struct's own type table and the sub-type found at
    // path "d", because the parameter's type as a whole is still a struct and can't be compared
    // with the delta-2 type.
    EXPECT_TRUE(core::Type(lParameters[1]->GetType().GetTable(), lParameters[1]->GetType().GetSubType(
                                                                     lParameters[1]->GetType().ParsePath("d"))) == lDelta2);
    EXPECT_EQ(lParameters[2]->GetType().GetDescriptor().GetDesignatedItem().GetItemID(),
              mLibrary->FindTypeID("Float"));
    // Inputs stay written from outside and outputs read from outside.
    EXPECT_EQ(lParameters[1]->GetExternalReadLevel(), 0);
    EXPECT_NE(lParameters[4]->GetExternalReadLevel(), 0);

    // One conversion call per converted sub-path; the other connected parts are copied.
    const std::string lToDelta = "Solvers{AnimationDelta2ToAnimationDelta}";
    const std::string lToDelta2 = "Solvers{AnimationDeltaToAnimationDelta2}";
    // The outer side uses delta-2 and the compound uses AnimationDelta, so inputs are converted
    // one way and outputs the other. The input calls come first, each group in parameter order.
    // For a Pair the path is "d" on both ends, since x needs no conversion.
    EXPECT_EQ(Calls(lRoot.Get()), (std::vector<std::string>{
                                      lToDelta + ": input a@* output _adaptor@*",
                                      lToDelta + ": input s@d output _adaptor@d",
                                      lToDelta2 + ": input _adaptor@* output o@*",
                                      lToDelta2 + ": input _adaptor@d output t@d",
                                  }));
    // Each call's functor is a bind table of the graph's type, its graph a reference to the
    // conversion function's; no memory blocks of the called graph are made.
    for (const core::BindOperator* lCall : All<core::BindOperator>(lRoot.Get())) {
        EXPECT_TRUE(lCall->IsCallFlagSet());
        // With exactly one connector on the functor port, the dereference of begin() in the next
        // statement is valid.
        ASSERT_EQ(lCall->GetTargetFunctorPort()->size(), 1u);
        const core::Data* lTable =
            core::AsA<core::DataConnector>((*lCall->GetTargetFunctorPort()->begin())->GetOppositeConnector())->GetData();
        // The table's name is derived from its call's, which ties the two together when several
        // calls sit in one graph.
        EXPECT_EQ(std::string(lTable->GetName().GetPostfix()), std::string(lCall->GetName().GetPostfix()) + "__bindtable");
        EXPECT_TRUE(lTable->GetType() == lRoot->GetType());
        // The first two ports are left out of this check; the remaining fixed ones must have no
        // connector. The index is streamed so that a failure tells which port it was.
        for (std::size_t lPort = 2; lPort < core::BindOperator::kFixedPortCount; ++lPort)
            EXPECT_TRUE(lCall->GetPorts()[lPort]->empty()) << lPort;
        EXPECT_NE(lCall->GetBoundGraph(), nullptr);
    }
    EXPECT_TRUE(All<core::GraphDataInstance>(lRoot.Get()).empty());
    // There is one reference per call, hence four, even though the calls share just two conversion
    // functions.
    EXPECT_EQ(All<core::ExternalDataReference>(lRoot.Get()).size(), 4u);
    // An entry reads "<port> reads|writes <path>". The conversion call takes d through its "input"
    // port, and a copy takes x through its "read" port, so the struct is never read as a whole.
    EXPECT_EQ(Accesses(lParameters[1]), (std::vector<std::string>{"input reads d", "read reads x"}));
    // The mirror image on the output side: d comes from the conversion call and x from a copy, and
    // together they fill the whole Pair.
    EXPECT_EQ(Accesses(lParameters[4]), (std::vector<std::string>{"output writes d", "write writes x"}));

    // Both conversion functions are compiled once each, beside the root.
    ASSERT_EQ(mGraphs.size(), 3u);
    std::vector<std::string> lGraphNames;
    for (const core::HGraph& lGraph : mGraphs) {
        EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
        if (lGraph != lRoot)
            lGraphNames.push_back(mFrontEnd->DisplayNameForMessage(lGraph->GetName()));
    }
    // Sorting makes the check independent of the order in which the graphs were built. '2' sorts
    // before 'T', so the name starting with AnimationDelta2To comes first.
    std::sort(lGraphNames.begin(), lGraphNames.end());
    EXPECT_EQ(lGraphNames, (std::vector<std::string>{lToDelta, lToDelta2}));
}

// Adaptation has to be skipped for two separate reasons, a library that lacks the types and a root
// that doesn't use them, and the resulting graph must look the same in both cases.
TEST_F(RootAdaptors, NothingIsAdaptedWithoutAnimationDelta) {
    // A library without the animation-delta types, and a root without an animation delta.
    dm::LibraryBuilder lWithout;
    lWithout.SetAnimationDelta(false);
    PassThrough(lWithout);
    dm::LibraryBuilder lWith;
    PassThrough(lWith);
    for (const dm::LibraryBuilder* lBuilder : {&lWithout, &lWith}) {
        // Two libraries are loaded in one test, so the second must replace the first.
        ASSERT_NO_FATAL_FAILURE(Reload(*lBuilder));
        const core::HGraph lRoot = Build("C");
        ASSERT_TRUE(lRoot) << ::testing::PrintToString(mReporter.Errors());
        // This holds in the second pass as well, so mGraphs must not keep the graph of the first
        // build.
        EXPECT_EQ(mGraphs.size(), 1u);
        EXPECT_TRUE(All<core::BindOperator>(lRoot.Get()).empty());
        // "_adaptor" is the tag carried by the data between a parameter and the compound's own
        // connections in the test above.
        EXPECT_EQ(DatumTagged(lRoot.Get(), "_adaptor"), nullptr);
        ASSERT_EQ(lRoot->GetParameters().size(), 2u);
        // A parameter that isn't adapted keeps its "in_" name, as f does above.
        EXPECT_EQ(lRoot->GetParameters()[0]->GetParameterName(), "in_v");
        EXPECT_TRUE(Validates(lRoot));
    }
}


// Builds one solver node with a dynamic-array input and checks where the array's elements live:
// nowhere for an empty array, in a constant block when defaults supply them all, or in a writable
// block once a connection supplies one of them.
class DynamicArrayBlocks : public FrontEndFixture {
protected:
    // C: node 10 "sum" of Sum, whose input v (Floats) has the default; with in_bConnect the
    // compound's input x feeds v's element [1].
    void LoadSum(const std::string& in_rDefault, bool in_bConnect) {
        dm::LibraryBuilder b;
        b.DynamicArray("Floats", "Float");
        b.Solver("Sum").Input("v", "Floats", in_rDefault).Output("r", "Float").Solve("sum");
        dm::ItemBuilder lCompound = b.Compound("C").Input("x", "Float").Output("r", "Float");
        lCompound.Node(10, "sum", "Sum");
        lCompound.Connect({1, {10, "r", ""}, {2, "r", ""}, false});
        if (in_bConnect)
            lCompound.Connect({2, {1, "x", ""}, {10, "v", "[1]"}, false});
        // A fatal assertion leaves just this helper, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE. The helper must return void for the macro to compile.
        ASSERT_NO_FATAL_FAILURE(Reload(b));
    }

    // The same with v a member "values" of a struct input "in" beside a Float "scale": x feeds
    // in.values[1] with in_bConnect, and in.scale always.
    void LoadStructSum(const std::string& in_rDefault, bool in_bConnect) {
        dm::LibraryBuilder b;
        b.DynamicArray("Floats", "Float");
        b.Struct("SumIn").Member("values", "Floats").Member("scale", "Float");
        b.Solver("Sum").Input("in", "SumIn", in_rDefault).Output("r", "Float").Solve("sum");
        dm::ItemBuilder lCompound = b.Compound("C").Input("x", "Float").Output("r", "Float");
        lCompound.Node(10, "sum", "Sum");
        lCompound.Connect({1, {10, "r", ""}, {2, "r", ""}, false});
        // Because scale is always connected, the port "in" is partly connected even when
        // in_bConnect is false, and its default has to be applied by member.
        lCompound.Connect({2, {1, "x", ""}, {10, "in", "scale"}, false});
        if (in_bConnect)
            lCompound.Connect({3, {1, "x", ""}, {10, "in", "values[1]"}, false});
        ASSERT_NO_FATAL_FAILURE(Reload(b));
    }

    // Builds C and runs the checks shared by the tests below. It returns a value, which rules out
    // fatal assertions, so it may hand back an empty handle that the caller has to test.
    core::HGraph BuildSum() {
        const core::HGraph lRoot = Build("C");
        EXPECT_TRUE(lRoot) << ::testing::PrintToString(mReporter.Errors());
        // Validates needs a graph, so it is skipped when the build gave none.
        if (lRoot) {
            EXPECT_TRUE(Validates(lRoot)) << ::testing::PrintToString(mReporter.Errors());
        }
        EXPECT_TRUE(mReporter.mMessages.empty());
        return lRoot;
    }

    // Finds the constants whose compiler tag contains in_rTag. A substring match is used so that a
    // constant with further text in its tag is found too; the result keeps the order given by All.
    static std::vector<core::ConstantData*> Constants(const core::Graph* in_pGraph, const std::string& in_rTag) {
        std::vector<core::ConstantData*> lFound;
        for (core::ConstantData* lConstant : All<core::ConstantData>(in_pGraph))
            if (std::string(lConstant->GetName().GetCompilerTag("|")).find(in_rTag) != std::string::npos)
                lFound.push_back(lConstant);
        return lFound;
    }
};

TEST_F(DynamicArrayBlocks, NoElementsGiveTheNullInitialisationOnly) {
    ASSERT_NO_FATAL_FAILURE(LoadSum("[]", false));
    const core::HGraph lRoot = BuildSum();
    ASSERT_TRUE(lRoot);
    // The first entry is the null initialisation writing the array datum, the second the solver
    // call reading it.
    EXPECT_EQ(Accesses(DatumTagged(lRoot.Get(), "v")), (std::vector<std::string>{"output writes *", "input reads *"}));
    EXPECT_EQ(All<core::InitReferenceOperator>(lRoot.Get()).size(), 1u);
    // A fetch takes a reference to a block, and with no elements there is no block to refer to.
    EXPECT_TRUE(All<core::GetReferenceOperator>(lRoot.Get()).empty());
    EXPECT_EQ(DatumTagged(lRoot.Get(), "__dynamicarraybloc__"), nullptr);
}

// With three plain defaults and no connection, the contents are fully known at build time, so one
// constant holds them and no element is written separately.
TEST_F(DynamicArrayBlocks, PlainDefaultsBecomeOneConstantBlock) {
    ASSERT_NO_FATAL_FAILURE(LoadSum("[1, 2, 3]", false));
    const core::HGraph lRoot = BuildSum();
    ASSERT_TRUE(lRoot);
    // This is the tag of the writable block, which would be needed only if an element were filled
    // at run time.
    EXPECT_EQ(DatumTagged(lRoot.Get(), "__dynamicarraybloc__"), nullptr);
    EXPECT_TRUE(Constants(lRoot.Get(), "__valueoverride__").empty());
    const auto lBlocks = Constants(lRoot.Get(), "__dynamicarrayconstbloc__");
    ASSERT_EQ(lBlocks.size(), 1u);
    // Read whole by the fetch, which writes the port's datum.
    EXPECT_EQ(Accesses(lBlocks.front()), std::vector<std::string>{"data reads *"});
    const auto lFetches = All<core::GetReferenceOperator>(lRoot.Get());
    ASSERT_EQ(lFetches.size(), 1u);
    EXPECT_EQ(std::string(lFetches.front()->GetName().GetPostfix()), "__dynamicarraybloc___fetch_");
    EXPECT_TRUE(lBlocks.front()->GetType().IsAStaticArray());
    // lArray below is a plain pointer obtained from this value, so lValue has to stay in scope for
    // as long as lArray is used.
    const rho4::RHOPtr<rho4::IValue> lValue = lBlocks.front()->GetValue().GetInternalValue();
    const auto* lArray = dynamic_cast<const rho4::IStaticArrayVal*>(lValue.Get());
    ASSERT_NE(lArray, nullptr);
    // The loop below indexes elements 0 to 2, so the count must be settled first.
    ASSERT_EQ(lArray->GetElementCount(), 3u);
    std::vector<float> lElements;
    // The cast is to a reference, so an element that isn't a float throws std::bad_cast instead of
    // giving a null pointer.
    for (std::uint64_t i = 0; i < 3; ++i)
        lElements.push_back(dynamic_cast<const rho4::INumericVal<float>&>(*lArray->GetElement(i)).GetValue());
    EXPECT_EQ(lElements, (std::vector<float>{1, 2, 3}));
}

// One element fed by x makes the contents unknown at build time, so the constant block gives way
// to a writable one filled element by element.
TEST_F(DynamicArrayBlocks, AConnectedElementKeepsTheBlock) {
    ASSERT_NO_FATAL_FAILURE(LoadSum("[1, 2, 3]", true));
    const core::HGraph lRoot = BuildSum();
    ASSERT_TRUE(lRoot);
    const core::Data* lBlock = DatumTagged(lRoot.Get(), "__dynamicarraybloc__");
    ASSERT_NE(lBlock, nullptr);
    EXPECT_TRUE(lBlock->GetType().IsAStaticArray());
    // The other elements get their defaults; the connection lands on the block's element.
    EXPECT_EQ(Accesses(lBlock), (std::vector<std::string>{"write writes [0]", "write writes [2]", "write writes [1]",
                                                          "data reads *"}));
    std::vector<std::string> lDefaults;
    for (const core::ConstantData* lConstant : Constants(lRoot.Get(), "__valueoverride__"))
        lDefaults.push_back(std::string(lConstant->GetName().GetPostfix()));
    // Element [1] has no constant because x supplies it; its default of 2 is dropped.
    EXPECT_EQ(lDefaults, (std::vector<std::string>{"[0]", "[2]"}));
    EXPECT_TRUE(Constants(lRoot.Get(), "__dynamicarrayconstbloc__").empty());
    EXPECT_EQ(All<core::GetReferenceOperator>(lRoot.Get()).size(), 1u);
}

// A struct that holds a dynamic array has no values, yet its default gives the array's elements
// and leaves the rest to connections.
TEST_F(DynamicArrayBlocks, AStructPortsDefaultGivesTheElementsOfItsDynamicArray) {
    // The default names just "values"; scale is left out of it and comes from the connection.
    ASSERT_NO_FATAL_FAILURE(LoadStructSum(R"({"values": [1, 2, 3]})", false));
    core::HGraph lRoot = BuildSum();
    ASSERT_TRUE(lRoot);
    const auto lBlocks = Constants(lRoot.Get(), "__dynamicarrayconstbloc__");
    ASSERT_EQ(lBlocks.size(), 1u);
    // The constant is named after the member's path inside the port, not after the port "in".
    EXPECT_EQ(std::string(lBlocks.front()->GetName().GetPostfix()), "values");
    // The struct datum is filled in two parts, the fetch writing values and the connection's copy
    // writing scale, and the solver then reads it whole.
    EXPECT_EQ(Accesses(DatumTagged(lRoot.Get(), "in")), (std::vector<std::string>{"output writes values", "write writes scale",
                                                                                   "input reads *"}));

    // With an element connected the block stays; the other elements take the default's values.
    ASSERT_NO_FATAL_FAILURE(LoadStructSum(R"({"values": [1, 2, 3]})", true));
    // lRoot now refers to the second graph while lBlocks still points into the first, so lBlocks
    // isn't to be used from here on.
    lRoot = BuildSum();
    ASSERT_TRUE(lRoot);
    // Here the block is looked up by the member's path, where a plain array port's block is found
    // by its block tag.
    const core::Data* lBlock = DatumTagged(lRoot.Get(), "values");
    ASSERT_NE(lBlock, nullptr);
    EXPECT_EQ(Accesses(lBlock), (std::vector<std::string>{"write writes [0]", "write writes [2]", "write writes [1]",
                                                          "data reads *"}));
    std::vector<std::string> lDefaults;
    for (const core::ConstantData* lConstant : Constants(lRoot.Get(), "__valueoverride__"))
        lDefaults.push_back(std::string(lConstant->GetName().GetPostfix()));
    // The paths start at the port, so an element shows up as "values[0]" and not as "[0]".
    EXPECT_EQ(lDefaults, (std::vector<std::string>{"values[0]", "values[2]"}));

    // Without a default the array is empty.
    ASSERT_NO_FATAL_FAILURE(LoadStructSum("", false));
    lRoot = BuildSum();
    ASSERT_TRUE(lRoot);
    // The one null initialisation is for values, the same outcome as a default of "[]" on a plain
    // array port.
    EXPECT_EQ(All<core::InitReferenceOperator>(lRoot.Get()).size(), 1u);
}

} // namespace
} // namespace frontendtest
