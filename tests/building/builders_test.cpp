// Tests of the graph builders: calls, path lists, bind and special operators, constants, signatures.
#include "building/buildingfixture.h"
#include "quillcompiler/core/graph/constants.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/graph/solverdescription.h"
#include "quillcompiler/core/graph/fixedportoperatorbuilders.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/exceptions.h"

namespace buildingtest {
namespace {

using BuildersTest = BuildingFixture;

// Builds graphs through the public builder functions and checks the resulting operators, ports,
// data and connections. Calls are described by port specs, whose path lists say what each port
// reads and writes and whose defaults become constants copied into the port's datum. One fixture
// wires up a complete solver call that is then validated, damaged and validated again; the other
// tests build single operators directly. Connections are mostly compared as text in the form
// operator.port@path, where a star stands for the whole value. The last tests cover the encoded
// runtime function names and the signatures derived from them.
core::CallPortSpec Spec(const char* in_pName, core::Type in_type, core::PathTexts in_read, core::PathTexts in_write) {
    core::CallPortSpec lSpec;
    lSpec.mName = Id(in_pName);
    lSpec.mType = std::move(in_type);
    lSpec.mReadPaths = std::move(in_read);
    lSpec.mWritePaths = std::move(in_write);
    return lSpec;
}

// Fills in only the float field, which fits the kind set here. An empty path applies the default
// to the whole port value, a path such as y to that member alone.
core::PortDefaultValue FloatDefault(float in_value, core::TypePath in_path = {}) {
    core::PortDefaultValue lDefault;
    lDefault.mKind = core::PortDefaultValue::EKind_Float;
    lDefault.mFloat = in_value;
    lDefault.mPath = std::move(in_path);
    return lDefault;
}

// A root graph with an input parameter "in" (Vec2) and an output parameter "out" (Float), and a
// call of "Add" whose input "p" (Vec2) gets its x from in.y by a copy and its y from a default,
// and whose output "r" is copied into "out". Everything through the builders.
class SolverCallGraph : public BuildingFixture {
protected:
    void SetUp() override {
        // Must come first, since everything below builds into the fixture's graph.
        BuildingFixture::SetUp();
        const core::Type lVec = T("Vec2");
        const core::Type lFloat = T("Float");
        // The two parameters have their empty and full masks in opposite order, as one supplies a
        // value and the other receives one.
        mIn = core::CreateParameterData(B(), Id("in"), "in", {core::Mask(lVec), core::Mask(lVec, true)}, lVec);
        mOut = core::CreateParameterData(B(), Id("out"), "out", {core::Mask(lFloat, true), core::Mask(lFloat)}, lFloat);
        core::CallPortSpec lInput = Spec("p", lVec, core::FullPathTexts(), core::EmptyPathTexts());
        // The default covers only y. The port reads the whole of p, so x still needs a writer,
        // which is the copy from in.y below.
        lInput.mDefaults.push_back(FloatDefault(2.0f, P("Vec2", "y")));
        const core::CallSolverOptions lOptions{true, false, false, false, false};
        // Ports are created with the inputs before the outputs, so index 0 is p and index 1 is r.
        mCall = core::CreateCallSolverOperator(B(), Id("add"), "@Add", "mathlib", lOptions, {lInput},
                                               {Spec("r", lFloat, core::EmptyPathTexts(), core::FullPathTexts())}, {});
        // A fatal failure in SetUp keeps the test body from running, so the tests can use mP and
        // mR without checking them.
        ASSERT_TRUE(mCall.GetOperator());
        ASSERT_EQ(mCall.GetOperator()->GetPorts().size(), 2u);
        mP = mCall.GetOperator()->GetPorts()[0]->GetConnectedData();
        mR = mCall.GetOperator()->GetPorts()[1]->GetConnectedData();
        ASSERT_NE(mP, nullptr);
        ASSERT_NE(mR, nullptr);
        // The members are crossed on purpose: y of the source goes to x of the target, so a mix-up
        // of the two paths would show. Empty paths, as in the next call, copy the whole value.
        ASSERT_TRUE(core::ConnectCopy(mIn, mP, P("Vec2", "y"), P("Vec2", "x"), B(), false, &mReporter));
        ASSERT_TRUE(core::ConnectCopy(mR, mOut, {}, {}, B(), false, &mReporter));
        // The tests compare the complete list of messages, so building the graph must not leave
        // any behind.
        ASSERT_TRUE(mReporter.mMessages.empty());
    }

    core::HParameterData mIn;
    core::HParameterData mOut;
    // Gives access to the operator. The connected data is fetched through its ports, because a
    // returned result no longer lists its inputs and outputs.
    core::OperatorBuildResult mCall;
    core::Data* mP = nullptr;
    core::Data* mR = nullptr;
};

TEST_F(SolverCallGraph, ValidatesCleanAndReportsARemovedConnection) {
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(G(), &mFrontEnd, &mReporter), 0);
    EXPECT_TRUE(mReporter.mMessages.empty());
    // The constant's copy writes p.y; the copy from in.y writes p.x; the call reads p whole.
    EXPECT_EQ(All<core::ConstantData>().size(), 1u);
    // One copy runs from the constant to p.y, one from in.y to p.x and one from r to out.
    EXPECT_EQ(All<core::CopyOperator>().size(), 3u);

    // Take away the connection that writes p.y.
    core::Connector* lYWriter = nullptr;
    // p has three connectors: the two writers and the port of the call. The call reads the whole
    // value, so its path is empty and it is passed over; only the writer of y matches.
    for (core::Connector* lConnector : *mP)
        if (!lConnector->GetPath().IsEmpty() && lConnector->GetPath() == P("Vec2", "y"))
            lYWriter = lConnector;
    ASSERT_NE(lYWriter, nullptr);
    core::Connection* lConnection = lYWriter->GetConnection();
    // Disconnecting takes the connection off both of its ends but does not free it, so it is
    // deleted here.
    core::Connection::Disconnect(lConnection);
    delete lConnection;
    // The copy from in.y still writes x, so the message must name only the member y.
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(G(), &mFrontEnd, &mReporter), -1);
    EXPECT_EQ(mReporter.Texts(), std::vector<std::string>{"Disconnected input for port <y> node node p"});
}

TEST_F(SolverCallGraph, CallShapeAndResultCopies) {
    // The result hands out a general operator, so the call's own properties need this cast first.
    auto* lCall = core::AsA<core::CallSolverOperator>(mCall.GetOperator().Get());
    ASSERT_NE(lCall, nullptr);
    EXPECT_EQ(lCall->GetFunctionName(), "@Add");
    EXPECT_EQ(lCall->GetRequiredModule(), "mathlib");
    EXPECT_TRUE(lCall->IsDeterministic());
    EXPECT_EQ(lCall->GetPorts()[0]->GetName(), "InputPort");
    EXPECT_EQ(lCall->GetPorts()[1]->GetName(), "OutputPort");
    EXPECT_EQ(lCall->GetScopeChange(), core::EContainerScopeChange_None);
    // A returned result keeps only owner and operator.
    EXPECT_TRUE(mCall.GetInputs().empty());
    EXPECT_TRUE(mCall.GetOutputs().empty());
    EXPECT_EQ(mCall.GetOwner().mGraph, G());
    // The default's constant is named after the call.
    EXPECT_EQ(Tag(All<core::ConstantData>()[0]), "addInputConst");
    EXPECT_TRUE(All<core::ConstantData>()[0]->GetValue().IsDefined());
}

TEST_F(BuildersTest, ScopeChangeOfCalls) {
    struct Case {
        bool mRefine;
        bool mCoarsen;
        core::EContainerScopeChange mExpected;
    };
    for (const Case& lCase : {Case{false, false, core::EContainerScopeChange_None},
                              Case{true, false, core::EContainerScopeChange_Refine},
                              Case{false, true, core::EContainerScopeChange_Coarsen},
                              Case{true, true, core::EContainerScopeChange_Coarsen}}) {
        // The second and third options are set in every row, so each call must write externally
        // and be required whatever its scope flags say. With both scope flags set, coarsening
        // wins.
        const core::CallSolverOptions lOptions{false, true, true, lCase.mRefine, lCase.mCoarsen};
        const core::OperatorBuildResult lResult =
            core::CreateCallSolverOperator(B(), Id("c"), "@f", "", lOptions, {}, {}, {});
        EXPECT_EQ(lResult.GetOperator()->GetScopeChange(), lCase.mExpected);
        EXPECT_TRUE(lResult.GetOperator()->WritesExternal());
        EXPECT_TRUE(lResult.GetOperator()->IsRequired());
    }
}

TEST_F(BuildersTest, PathListsAndOptionalPorts) {
    const core::OperatorBuildResult lCall = core::CreateCallSolverOperator(B(), Id("c"), "@f", "", {}, {}, {}, {});
    // Adding ports changes the result object, so the test works on a copy that is not const.
    core::OperatorBuildResult lResult = lCall;
    core::Data* lVec = MakeData("v", "Vec2");
    core::Mask lScratch;
    // {"full"} is the whole value, unparsed.
    core::OperatorPort* lWhole = lResult.AddPortFromPaths("a", lVec, core::FullPathTexts(), core::EmptyPathTexts(),
                                                          core::EmptyPathTexts(), false).Get();
    ASSERT_NE(lWhole, nullptr);
    // The full list gives read access to the whole value, while the empty write list gives none at
    // all.
    EXPECT_EQ(lWhole->GetReadLevel(), core::EAccessLevel_Whole);
    EXPECT_EQ(lWhole->GetWriteLevel(), core::EAccessLevel_None);
    // Other lists are parsed text by text; "full" then names a member.
    EXPECT_THROW(lResult.AddPortFromPaths("b", lVec, {"full", "full"}, core::EmptyPathTexts(), core::EmptyPathTexts(),
                                          false),
                 quill::compiler::InternalError);
    core::OperatorPort* lPartial =
        lResult.AddPortFromPaths("c", lVec, core::EmptyPathTexts(), {"y"}, core::EmptyPathTexts(), false).Get();
    ASSERT_NE(lPartial, nullptr);
    // y is one of the two members of Vec2, so the access counts as partial.
    EXPECT_EQ(lPartial->GetWriteLevel(), core::EAccessLevel_Partial);
    // An optional port reads everything and writes nothing, whatever its lists.
    core::OperatorPort* lOptional = lResult.AddPortFromPaths("d", lVec, core::EmptyPathTexts(), core::FullPathTexts(),
                                                             core::EmptyPathTexts(), true).Get();
    ASSERT_NE(lOptional, nullptr);
    EXPECT_TRUE(lOptional->IsOptional());
    EXPECT_EQ(lOptional->GetReadLevel(), core::EAccessLevel_Whole);
    EXPECT_EQ(lOptional->GetWriteLevel(), core::EAccessLevel_None);
    // Null handles.
    EXPECT_FALSE(lResult.AddPortFromPaths("e", core::HData(), core::FullPathTexts(), core::EmptyPathTexts(),
                                          core::EmptyPathTexts(), false));
    // The datum is valid here, so the null port comes from the missing operator. The call above
    // has it the other way round.
    EXPECT_FALSE(core::OperatorBuildResult().AddPortFromPaths("e", lVec, core::FullPathTexts(),
                                                              core::EmptyPathTexts(), core::EmptyPathTexts(), false));
    EXPECT_FALSE(core::OperatorBuildResult().AddInputPort(Id("x"), T("Float"), core::FullPathTexts(),
                                                          core::EmptyPathTexts()));
}

TEST_F(BuildersTest, DirectPortsAppendWithoutATypeCheck) {
    core::Data* lVec = MakeData("v", "Vec2");
    core::CallSolverOperator* lReader = MakeCall("reader", {{"p", {"in", "Vec2"}}});
    // The reader is connected first, so the text below also shows where the new connector ends up.
    core::Connection::Connect(new core::Connection(), lReader->GetPorts()[0], lVec);
    core::OperatorBuildResult lResult = core::CreateCallSolverOperator(B(), Id("c"), "@f", "", {}, {}, {}, {});
    const core::Type lInt = T("Int32");
    // The masks are of type Int32, while the member x they are connected to is a Float. The port
    // is connected all the same, so the caller has to make sure that the types agree.
    core::Mask lWrite(lInt, true);
    const core::HOperatorPort lPort =
        lResult.AddPort("w", lVec, core::Mask(lInt), lWrite, core::Mask(lInt), false, false, true, P("Vec2", "x"));
    ASSERT_TRUE(lPort);
    // The new writer stands behind the reader that was there before. This way of adding a port
    // keeps the order of the calls and does not move writers to the front.
    EXPECT_EQ(Connectors(lVec), "reader.p@* | c.w@x");
}

TEST_F(BuildersTest, FunctorAvoidanceReadsAPrivateCopy) {
    core::Data* lFn = MakeData("fn", "Fn");
    core::OperatorBuildResult lResult = core::CreateCallSolverOperator(B(), Id("c"), "@f", "", {}, {}, {}, {});
    const core::Type lType = T("Fn");
    // The same arguments with the flag off would connect the port to fn itself; with it, the port
    // gets a datum of its own.
    const core::HOperatorPort lPort = lResult.AddPort("in", lFn, core::Mask(lType, true), core::Mask(lType),
                                                      core::Mask(lType), false, true, false, {});
    ASSERT_TRUE(lPort);
    // The port must be connected to the copy, so later changes to fn do not reach this operator
    // through it.
    core::Data* lClone = lPort->GetConnectedData();
    ASSERT_NE(lClone, nullptr);
    EXPECT_NE(lClone, lFn);
    EXPECT_EQ(Tag(lClone), "fnfunctoravoidance");
    EXPECT_EQ(lClone->GetGraph(), G());
    ASSERT_EQ(All<core::CopyOperator>().size(), 1u);
    // One copy operator fills the whole private datum, and its writer comes before the call's
    // reader.
    EXPECT_EQ(Connectors(lClone), Tag(All<core::CopyOperator>()[0]) + ".write@* | c.in@*");
}

TEST_F(BuildersTest, BindOperators) {
    // Without a graph to bind or a context to build in there is no operator, and the graph must
    // stay empty: the checks have to come before anything is created.
    EXPECT_FALSE(core::CreateBindOperator(B(), Id("b"), core::HGraph(), {}, {}).GetOperator());
    EXPECT_FALSE(core::CreateBindOperator(nullptr, Id("b"), G(), {}, {}).GetOperator());
    EXPECT_TRUE(G()->GetContainedData().empty());

    const core::GraphBuildContext lInner = mContext->CreateGraph(Id("inner"));
    core::CallPortSpec lInput = Spec("x", T("Float"), core::FullPathTexts(), core::EmptyPathTexts());
    // Two defaults for the same port, both without a path, to see that their constants get
    // different names.
    lInput.mDefaults = {FloatDefault(1.0f), FloatDefault(2.0f)};
    const core::OperatorBuildResult lResult = core::CreateBindOperator(
        B(), Id("b"), lInner.GetGraph(), {lInput}, {Spec("y", T("Float"), core::EmptyPathTexts(), core::FullPathTexts())});
    const core::HBindOperator lBind = lResult.GetBindOperator();
    ASSERT_TRUE(lBind);
    EXPECT_TRUE(lBind->IsCallFlagSet());
    EXPECT_EQ(lBind->GetBoundGraph(), lInner.mGraph);
    // One binding for the input and one for the output; the ports the builder adds itself are not
    // counted.
    EXPECT_EQ(lBind->GetNbBindings(), 2u);
    // Port 0 refers to the bound graph, port 1 is the resulting functor and ports 2 to 4 are the
    // data blocks. The checks below depend on this order.
    EXPECT_EQ(Tag(lBind->GetPorts()[1]->GetConnectedData()), "b__functor");
    const char* const kBlocks[] = {"b__memberData", "b__weakdata", "b__debugdata"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* lInstance = core::AsA<core::GraphDataInstance>(lBind->GetPorts()[2 + i]->GetConnectedData());
        ASSERT_NE(lInstance, nullptr);
        EXPECT_EQ(Tag(lInstance), kBlocks[i]);
        // The first two blocks are member data, and only the second is weakly constant. The third,
        // for debug data, is neither.
        EXPECT_EQ(lInstance->IsMemberData(), i < 2);
        EXPECT_EQ(lInstance->IsWeaklyConstant(), i == 1);
    }
    EXPECT_EQ(Tag(lBind->GetPorts()[0]->GetConnectedData()), "inner_ref_");
    // Two defaults on one port: two constants whose names differ by the instance number only.
    const auto lConstants = All<core::ConstantData>();
    std::vector<core::ConstantData*> lDefaults;
    // The search for constants also finds graphs, such as the reference to the inner graph, so
    // these are left out before counting.
    for (core::ConstantData* lConstant : lConstants)
        if (!core::IsA<core::Graph>(lConstant))
            lDefaults.push_back(lConstant);
    ASSERT_EQ(lDefaults.size(), 2u);
    EXPECT_EQ(Tag(lDefaults[0]), "bInputConst");
    EXPECT_EQ(Tag(lDefaults[1]), "bInputConst");
    // The displayed text is the same for both, but the full names must differ, or one constant
    // could be taken for the other.
    EXPECT_NE(lDefaults[0]->GetName(), lDefaults[1]->GetName());

    const core::OperatorBuildResult lFunctor = core::CreateFunctorBindOperator(B(), Id("f"), {}, {});
    ASSERT_TRUE(lFunctor.GetBindOperator());
    // A functor bind has no graph of its own, so callers must be ready for null here.
    EXPECT_EQ(lFunctor.GetBindOperator()->GetBoundGraph(), nullptr);
}

TEST_F(BuildersTest, SpecialOperators) {
    core::Data* lCondition = MakeData("cond", "Bool");
    // Both branches are functors without parameters that return Float, the type of the output. The
    // second takes its type from the first, so the two agree.
    core::Data* lThen = core::CreateData(B(), Id("then"), mContext->GetTypeTable()->MakeFunctorTypeNoParameters(T("Float")).GetType()).Get();
    core::Data* lElse = core::CreateData(B(), Id("else"), lThen->GetType()).Get();
    core::Data* lOutput = MakeData("out", "Float");
    // A missing branch gives a null handle. The count of one after the next call shows that the
    // failed attempt left no operator behind.
    EXPECT_FALSE(core::CreateIfOperator(B(), Id("if"), lCondition, lThen, core::HData(), lOutput));
    ASSERT_TRUE(core::CreateIfOperator(B(), Id("if"), lCondition, lThen, lElse, lOutput));
    ASSERT_EQ(All<core::IfOperator>().size(), 1u);
    EXPECT_EQ(Connectors(lOutput), "if.output@*");

    EXPECT_FALSE(core::CreateGetResourceOperator(B(), Id("get"), "res", core::HData()));
    core::Data* lTarget = MakeData("target", "Int32");
    ASSERT_TRUE(core::CreateGetResourceOperator(B(), Id("get"), "res", lTarget));
    ASSERT_EQ(All<core::GetResourceOperator>().size(), 1u);
    // The builder puts a percent sign in front of the resource name it was given.
    EXPECT_EQ(static_cast<const std::string&>(All<core::GetResourceOperator>()[0]->GetResource()->GetName()), "%res");
    EXPECT_EQ(Connectors(lTarget), "get.value@*");

    // The functor's type must be the output's.
    core::Data* lFunctor = MakeData("functor", "Float");
    core::Data* lValue = MakeData("value", "Int32");
    // Counted after all the data for this case exists, so any difference can only come from the
    // refused call.
    const std::size_t lBefore = G()->GetContainedData().size();
    // lThen is a functor type and the output is a Float, so the types differ and nothing is built.
    // The call with lFunctor, a Float, goes through.
    EXPECT_FALSE(core::CreateShareLocalParameterOperator(B(), Id("share"), "lp", lThen, lValue, lOutput));
    EXPECT_EQ(G()->GetContainedData().size(), lBefore);
    ASSERT_TRUE(core::CreateShareLocalParameterOperator(B(), Id("share"), "lp", lFunctor, lValue, lOutput));
    ASSERT_EQ(All<core::ShareLocalParameterOperator>().size(), 1u);
    EXPECT_EQ(All<core::ShareLocalParameterOperator>()[0]->GetPorts().size(), 3u);

    // A dynamic array pointer gets its null initialisation; a struct gets nothing.
    core::Data* lArray = MakeData("array", "Floats");
    // The operator is named after the given id plus a suffix, and it writes the whole array
    // pointer.
    core::AddNullDynamicArrayInit(B(), Id("init"), T("Floats"), lArray, {});
    EXPECT_EQ(Connectors(lArray), "init_nulldynamicarray_.output@*");
    const std::size_t lCount = G()->GetContainedData().size();
    core::AddNullDynamicArrayInit(B(), Id("init"), T("Vec2"), MakeData("vec", "Vec2"), {});
    // The one extra item is the Vec2 datum made in the argument list after the count was taken;
    // the call itself adds nothing for a struct.
    EXPECT_EQ(G()->GetContainedData().size(), lCount + 1);
}

TEST_F(BuildersTest, TypedConstants) {
    struct Case {
        std::uint32_t mKind;
        const char* mTargetType;
        const char* mConstantType; // null: the target's type
    };
    // An enumeration value carries no type of its own, so its constant takes the type of the
    // target.
    const Case kCases[] = {
        {core::PortDefaultValue::EKind_Int32, "Int32", "Int32"},   {core::PortDefaultValue::EKind_UInt32, "UInt32", "UInt32"},
        {core::PortDefaultValue::EKind_Float, "Float", "Float"},   {core::PortDefaultValue::EKind_Bool, "Bool", "Bool"},
        {core::PortDefaultValue::EKind_Enum, "Mode", nullptr},     {core::PortDefaultValue::EKind_String, "String", "String"},
    };
    // There is no operator behind this result; adding a constant needs only the context it
    // carries.
    const core::OperatorBuildResult lOwner(core::HOperator(), B());
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mTargetType);
        core::Data* lTarget = MakeData("t", lCase.mTargetType);
        core::PortDefaultValue lDefault;
        // The other fields are all filled in as well, so the kind alone decides which value is
        // used and which type the constant gets.
        lDefault.mKind = lCase.mKind;
        lDefault.mInt32 = -3;
        lDefault.mUInt32 = 3;
        lDefault.mFloat = 1.5f;
        lDefault.mBool = true;
        lDefault.mUInt64 = 1;
        lDefault.mText = "text";
        const core::HConstantData lConstant = core::AddTypedConstant(lOwner, Id("k"), lDefault, lTarget);
        ASSERT_TRUE(lConstant);
        EXPECT_EQ(lConstant->GetType(), lCase.mConstantType != nullptr ? T(lCase.mConstantType) : lTarget->GetType());
        // The constant has a single connector, to the copy operator, whose write port then shows
        // up on the target.
        ASSERT_EQ(lConstant->size(), 1u) << "connected by one copy";
        EXPECT_EQ(Connectors(lTarget).find(".write@*") != std::string::npos, true);
        // Empties the graph so that the next row starts afresh; the data and constants of this row
        // must not be used after this.
        G()->Clear();
    }
    // A kind above 5 makes nothing.
    core::Data* lTarget = MakeData("t", "Float");
    core::PortDefaultValue lBad;
    lBad.mKind = 6;
    EXPECT_FALSE(core::AddTypedConstant(lOwner, Id("k"), lBad, lTarget));
    // The one item is the target itself, so neither a constant nor a copy was made for the unknown
    // kind.
    EXPECT_EQ(G()->GetContainedData().size(), 1u);
}

TEST_F(BuildersTest, ConstantsThatDoNotFitStayUnconnected) {
    // An Int32 default into a Float member, an enumeration value at a member path (typed like the
    // whole datum), and a constant whose type name the context cannot resolve.
    core::Data* lShape = MakeData("shape", "Shape");
    // The constant is created as an Int32 and stays in the graph, but it is not converted to the
    // Float member pos.x and gets no copy. A non-null result therefore does not mean that the
    // target has been written.
    const core::HConstantData lInt = core::AddConstantData(B(), Id("i"), std::int32_t(4), lShape, P("Shape", "pos.x"));
    ASSERT_TRUE(lInt);
    EXPECT_EQ(lInt->GetType(), T("Int32"));
    EXPECT_TRUE(lInt->empty());
    // The type passed in is that of the whole Shape, while the path leads to id, so the two do not
    // match and no copy is made.
    const core::HConstantData lEnum =
        core::AddConstantData(B(), Id("e"), std::uint64_t(1), lShape->GetType(), lShape, P("Shape", "id"));
    ASSERT_TRUE(lEnum);
    EXPECT_EQ(lEnum->GetType(), T("Shape"));
    EXPECT_TRUE(lEnum->empty());
    // A context with a graph but a null second member: the graph can take the constant, but the
    // name Float cannot be turned into a type.
    const core::GraphBuildContext lBare{G(), nullptr};
    const core::HConstantData lUntyped = core::AddConstantData(&lBare, Id("u"), 1.0f, MakeData("f", "Float"), {});
    ASSERT_TRUE(lUntyped);
    EXPECT_FALSE(lUntyped->GetType().IsDefined());
    EXPECT_TRUE(lUntyped->empty());
    // None of the attempts may leave a connector on the target or a half-connected copy in the
    // graph.
    EXPECT_TRUE(lShape->empty());
    EXPECT_TRUE(All<core::CopyOperator>().empty());
    // Without a target there is no constant at all, unlike the cases above.
    EXPECT_FALSE(core::AddConstantData(B(), Id("n"), true, core::HData(), {}));
}

TEST(CallDescription, RoundTripsAndSignatures) {
    struct Case {
        core::SolverDescription mDescription;
        const char* mText;
    };
    // Each flag that is set adds its letter before the @, in a fixed order, and the result port
    // follows as p and its number. The second row sets three flags and port 2, which gives ctip2;
    // the third sets one more flag, whose f comes between t and i. The first row sets nothing and
    // keeps only the @.
    const Case kCases[] = {
        {{"plain"}, "@plain"},
        {{"::getElement", true, false, true, false, false, true, 2}, "ctip2@::getElement"},
        {{"::setElement", true, false, true, false, true, true, 3}, "ctfip3@::setElement"},
        {{"x", false, true, false, true, false, false, 0}, "sep0@x"},
        {{"wide", false, false, false, false, false, false, 12}, "p12@wide"},
        {{"wider", true, false, false, false, false, false, 123}, "cp123@wider"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        std::string lText;
        EXPECT_EQ(core::MakeRuntimeFunctionName(lCase.mDescription, lText), lCase.mText);
        // Reads back the text just written, so a letter that is written but not understood, or the
        // other way round, shows up in the fields compared below.
        const core::SolverDescription lRead = core::ParseSolverDescription(lText);
        EXPECT_EQ(lRead.mName, lCase.mDescription.mName);
        EXPECT_EQ(lRead.mResultPort, lCase.mDescription.mResultPort);
        EXPECT_EQ(lRead.mMemberCall, lCase.mDescription.mMemberCall);
        EXPECT_EQ(lRead.mStatic, lCase.mDescription.mStatic);
        EXPECT_EQ(lRead.mAccessExpression, lCase.mDescription.mAccessExpression);
        EXPECT_EQ(lRead.mExecuteFlag, lCase.mDescription.mExecuteFlag);
        EXPECT_EQ(lRead.mNoResultAssign, lCase.mDescription.mNoResultAssign);
        EXPECT_EQ(lRead.mIndirect, lCase.mDescription.mIndirect);
    }
    // Without an @ the whole text is the name, and -1 stands for no result port. Port 0 is a real
    // port, as the row with sep0 shows.
    EXPECT_EQ(core::ParseSolverDescription("name").mResultPort, -1);
    // The digits do not fit the integer type of the port number; the error passes through to the
    // caller instead of giving a cut-off number.
    EXPECT_THROW(core::ParseSolverDescription("p99999999999@x"), std::out_of_range);
}

TEST_F(BuildersTest, SignatureCounts) {
    struct Case {
        const char* mText;
        int mPorts;
        const char* mFull;
        const char* mShort;
    };
    // The full form keeps the prefix and leaves out one star for the result port: three ports with
    // p0 give two stars. The short form drops the prefix and counts every port, so it has three.
    // In the last row c, e and p1 would together take away more than the one port there is, and
    // the count stops at zero.
    const Case kCases[] = {
        {"p0@fn", 3, "p0@fn(*,*)", "fn(*,*,*)"},
        {"p12@fn", 13, "p12@fn(*,*,*,*,*,*,*,*,*,*,*,*)", "fn(*,*,*,*,*,*,*,*,*,*,*,*,*)"},
        // More reductions than ports: never below zero.
        {"cep1@x", 0, "cep1@x()", "x()"},
        {"cep1@x", 1, "cep1@x()", "x(*)"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        auto* lCall = new core::CallSolverOperator(Id("s"), true, false, false, lCase.mText, "", G());
        // All the ports share one name and type, because the signature depends only on how many
        // there are.
        for (int i = 0; i < lCase.mPorts; ++i)
            lCall->AddPort(new core::OperatorInputPort("a", T("Float")));
        EXPECT_EQ(lCall->GetSignature(true), lCase.mFull);
        EXPECT_EQ(lCall->GetSignature(false), lCase.mShort);
    }
}

} // namespace
} // namespace buildingtest
