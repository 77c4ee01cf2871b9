// Tests of Graph: contained data, parameters, unique DataIDs, deep copies, clearing, constant order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graph/graphfixture.h"
#include "rho4/database.h"
#include "rho4/datamodelmgr.h"
#include "rho4/uids.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;
using coretypetest::RuntimeErrorText;
using quill::compiler::core::testing::MaskText;

// Checks what a graph promises about the data it contains: unique names, a separate parameter
// order, copies that share nothing with the source, and clearing without leftovers. Tests fill the
// fixture's graph, run one operation and compare either the text of Dump or the failed condition.
// Dump lists data by DataID with their connectors, so it shows connector order and paths;
// parameter order and the contents of nested graphs need checks of their own. The last test covers
// the ordering used to keep equal constants together.
class GraphTest : public GraphFixture {
protected:
    // Joins the tags in the order of the parameter list, which is kept apart from the DataID order
    // of the contained data.
    static std::string ParameterNames(const Graph* in_pGraph) {
        std::string lNames;
        for (const ParameterData* lParameter : in_pGraph->GetParameters())
            lNames += (lNames.empty() ? "" : " ") + Tag(lParameter);
        return lNames;
    }

    // Every datum of the graph in DataID order with its connector list, one per line.
    static std::string Dump(const Graph* in_pGraph) {
        std::string lText;
        for (const auto& lEntry : in_pGraph->GetContainedData())
            lText += Tag(lEntry.second) + ": " + Connectors(lEntry.second) + "\n";
        return lText;
    }

    // Takes a value from the test's own database and sets it through the 32-bit numeric interface.
    // The ordering tests use such values to tell constants of one type apart.
    DataValue Int32(std::int32_t in_value) {
        auto lValue = mValues->GetDatabase().CreateValue(rho4::UID_Int32Type);
        rho4::DynamicPtrCast<rho4::INumericVal<std::int32_t>>(lValue)->SetValue(in_value);
        return DataValue(lValue.Get());
    }

    rho4::RHOPtr<rho4::IDataModelMgr> mValues = rho4::CreateDataModelMgr();
};

TEST_F(GraphTest, EmptyGraphProperties) {
    // The flags of a graph are combined from its operators. With none, "all are deterministic"
    // holds, while "some operator writes outside" and "some operator is required" do not.
    EXPECT_TRUE(G()->IsDeterministic());
    EXPECT_FALSE(G()->WritesExternal());
    EXPECT_FALSE(G()->IsRequired());
    EXPECT_FALSE(G()->GetValue().IsDefined());
    EXPECT_EQ(G()->GetGraph(), nullptr);

    TestOperator* lOperator = MakeOperator("op", {});
    TestOperator* lOther = MakeOperator("other", {});
    lOther->mRequired = true;
    // Required and deterministic are independent: one required operator makes the graph required
    // and leaves the other answer alone.
    EXPECT_TRUE(G()->IsDeterministic());
    EXPECT_TRUE(G()->IsRequired());
    lOperator->mDeterministic = false;
    lOperator->mWritesExternal = true;
    // A single operator that is not deterministic settles the answer, although lOther still is.
    EXPECT_FALSE(G()->IsDeterministic());
    EXPECT_TRUE(G()->WritesExternal());
}

TEST_F(GraphTest, ContainedDataChecks) {
    Data* lData = MakeData("d", "Vec2");
    EXPECT_EQ(RuntimeErrorText([&] { G()->AddContainedData(lData); }), "in_pData->GetGraph() == nullptr");
    // A second datum under a DataID already present is refused, not dropped.
    auto lTwin = std::make_unique<Data>(lData->GetName(), T("Vec2"));
    // The twin is made without an owner and so keeps exactly the name of lData. Given the graph as
    // owner it would have been renamed and there would be no clash.
    EXPECT_EQ(RuntimeErrorText([&] { G()->AddContainedData(lTwin.get()); }),
              "mContainedData.find( in_pData->GetName() ) == mContainedData.end()");
    EXPECT_EQ(lTwin->GetGraph(), nullptr);
    EXPECT_EQ(G()->GetContainedData().at(lData->GetName()), lData);
    // A graph never contains itself or a graph around it.
    Graph* lNested = new Graph(Id("nested"), G());
    EXPECT_NE(RuntimeErrorText([&] { lNested->AddContainedData(lNested); }), "<none>");
    Graph lLoose(Id("loose"), T("Job"));
    // lLoose belongs to no graph, so the check for an existing owner cannot be what refuses it;
    // the graph has to notice that it is being put into itself.
    EXPECT_NE(RuntimeErrorText([&] { lLoose.AddContainedData(&lLoose); }), "<none>");
    // The twin has the same DataID as lData, so a lookup by DataID alone would find the wrong
    // datum. Removal must still report the twin as not contained.
    EXPECT_EQ(RuntimeErrorText([&] { G()->RemoveContainedData(lTwin.get()); }), "it != mContainedData.end()");
    EXPECT_EQ(RuntimeErrorText([&] { G()->RemoveContainedData(G()->GetContainedData().end()); }),
              "it != mContainedData.end()");
    // Contained data are stored under their DataID, so a change of name inside the graph would
    // leave the entry under the old key.
    EXPECT_EQ(RuntimeErrorText([&] { lData->SetDataID(Id("renamed")); }), "GetGraph() == NULL");
}

TEST_F(GraphTest, RemovingAParameter) {
    ParameterData* lFirst = MakeParameter("first", "Vec2", "{}", "{(root)}");
    ParameterData* lSecond = MakeParameter("second", "Vec2", "{(root)}", "{}");
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2")});
    link(lOperator, "a", lFirst);
    EXPECT_EQ(ParameterNames(G()), "first second");
    // Removal hands the datum back without deleting it, so the test takes ownership.
    std::unique_ptr<ParameterData> lRemoved(lFirst);
    G()->RemoveContainedData(lFirst);
    EXPECT_EQ(ParameterNames(G()), "second");
    EXPECT_EQ(lFirst->GetGraph(), nullptr);
    // Leaving the graph does not cut connections: op, still in the graph, stays connected to the
    // removed parameter.
    EXPECT_EQ(Connectors(lFirst), "op.a@*");
    // Disconnected before lRemoved goes out of scope, so that op's port keeps no connection to a
    // deleted datum.
    lRemoved->DisconnectAll();

    EXPECT_EQ(RuntimeErrorText([&] { G()->AddParameter(lSecond); }),
              "std::find( mParameters.begin(), mParameters.end(), in_pParameter ) == mParameters.end()");
    auto lLoose = std::make_unique<ParameterData>(Id("loose"), "loose", std::pair<Mask, Mask>(), T("Vec2"), nullptr);
    // A parameter must be contained in the graph before it can be listed, so AddContainedData has
    // to come before InsertParameter.
    EXPECT_EQ(RuntimeErrorText([&] { G()->AddParameter(lLoose.get()); }), "in_pParameter->GetGraph() == this");
    G()->AddContainedData(lLoose.get());
    // The graph holds the datum from here on, so release() ends the test's ownership. Inserting at
    // begin() puts loose in front of second.
    G()->InsertParameter(lLoose.release(), G()->GetParameters().begin());
    EXPECT_EQ(ParameterNames(G()), "loose second");
}

TEST_F(GraphTest, UniqueDataIDs) {
    DataID lName = Id("x");
    lName.SetInstanceNumber(1);
    // The given name has instance number 1. The result must differ from it, and gets 2.
    const DataID lUnique = G()->MakeUniqueDataID(lName);
    EXPECT_NE(lUnique, lName);
    DataID lExpected = lName;
    lExpected.SetInstanceNumber(2);
    EXPECT_EQ(lUnique, lExpected);
    // Handing out a name moves the graph's counter along, so after instance 2 the next number is
    // 3.
    EXPECT_EQ(G()->NextInstanceNumber(), 3u);

    // A datum made with an owner always gets a name other than the given one.
    DataID lTaken = Id("y");
    // The counter has just given 3, so 4 is the number it would give next. A name taken straight
    // from the counter would equal lTaken, and the datum has to end up with 5.
    lTaken.SetInstanceNumber(4);
    Data* lData = new Data(lTaken, T("Vec2"), G());
    EXPECT_NE(lData->GetName(), lTaken);
    lExpected = lTaken;
    lExpected.SetInstanceNumber(5);
    EXPECT_EQ(lData->GetName(), lExpected);
}

TEST_F(GraphTest, FailedConstructionLeavesTheGraphAlone) {
    const std::size_t lCount = G()->GetContainedData().size();
    // The owner is valid here and only the instantiated graph is null, so the check has to come
    // before the new datum registers itself with the owner.
    EXPECT_EQ(RuntimeErrorText([&] { new GraphDataInstance(Id("i"), nullptr, EGraphMemoryKind_MemberData, G()); }),
              "in_pGraph != nullptr");
    // The cast selects the constructor that takes an owning graph, as opposed to the one that
    // takes a type.
    EXPECT_EQ(RuntimeErrorText([&] { new Graph(Id("nested"), static_cast<Graph*>(nullptr)); }),
              "in_pOwner != nullptr");
    EXPECT_EQ(G()->GetContainedData().size(), lCount);
    // Getting 1 shows that the failed constructors did not use up an instance number either.
    EXPECT_EQ(G()->NextInstanceNumber(), 1u);
}

TEST_F(GraphTest, DeepCopyKeepsOrders) {
    // Parameters listed in an order other than DataID order.
    ParameterData* lOut = MakeParameter("out", "SAB", "{(root)}", "{}");
    // The second mask is what is written from outside. It names both members separately, and the
    // copy must keep that form, as the last mask check shows.
    ParameterData* lIn = MakeParameter("in", "SAB", "{}", "{a, b}");
    Data* lTemp = MakeData("temp", "SAB");
    ConstantData* lConstant = MakeConstant("const", "Int32", Int32(7));
    TestOperator* lFirst = MakeOperator("first", {In("src", "SAB"), Out("dst", "SAB"), In("k", "Int32")});
    TestOperator* lSecond = MakeOperator("second", {InOut("io", "SAB"), Out("res", "SAB")});
    lSecond->SetWatchTag(9);
    Graph* lNested = new Graph(Id("nested"), G());
    TestOperator* lInner = MakeOperator("inner", {In("a", "Vec2")}, lNested);
    link(lInner, "a", MakeData("innerdata", "Vec2", lNested));
    TestOperator* lBinder = MakeOperator("binder", {In("compound", "Job")});
    // The nested graph has connections inside it and is itself the datum at the end of this one.
    // The copy must therefore copy its contents and also lead the copied binder to the copied
    // nested graph.
    link(lBinder, "compound", lNested);

    link(lFirst, "src", lIn);
    link(lFirst, "k", lConstant);
    link(lFirst, "dst", lTemp);
    link(lSecond, "io", lTemp);
    link(lSecond, "res", lOut);
    // A split connection keeps the operator-end paths.
    Connection::SplitIntoElements(lSecond->GetPorts()[0]->GetFirstDataConnector());
    const std::string lOriginal = Dump(G());
    // Moves the counter of the source, so that the 1 expected from the copy below shows a fresh
    // counter and not a copied one.
    G()->NextInstanceNumber();

    std::unique_ptr<Graph> lCopy(G()->Clone());
    // Equal text means the same names, the same connector order and the same paths at both ends,
    // including the pieces of the split connection.
    EXPECT_EQ(Dump(lCopy.get()), lOriginal);
    // out was created first, and this order must survive although the contained data are kept by
    // DataID.
    EXPECT_EQ(ParameterNames(lCopy.get()), "out in");
    EXPECT_EQ(lCopy->GetName(), G()->GetName());
    EXPECT_EQ(lCopy->GetType(), G()->GetType());
    EXPECT_EQ(lCopy->NextInstanceNumber(), 1u);
    EXPECT_EQ(lCopy->GetHash(), G()->GetHash());
    for (const auto& lEntry : lCopy->GetContainedData()) {
        const Data* lSource = G()->GetContainedData().at(lEntry.first);
        EXPECT_NE(lEntry.second, lSource);
        EXPECT_EQ(lEntry.second->GetGraph(), lCopy.get());
        EXPECT_EQ(lEntry.second->GetType(), lSource->GetType());
    }
    const auto* lNestedCopy = AsA<Graph>(lCopy->GetContainedData().at(lNested->GetName()));
    ASSERT_NE(lNestedCopy, nullptr);
    EXPECT_NE(lNestedCopy, lNested);
    // The outer dump shows the nested graph as a single line, so its contents are compared
    // separately.
    EXPECT_EQ(Dump(lNestedCopy), Dump(lNested));
    const auto* lConstantCopy = AsA<ConstantData>(lCopy->GetContainedData().at(lConstant->GetName()));
    ASSERT_NE(lConstantCopy, nullptr);
    EXPECT_TRUE(lConstantCopy->GetValue() == lConstant->GetValue());
    const auto* lSecondCopy = AsA<Operator>(lCopy->GetContainedData().at(lSecond->GetName()));
    EXPECT_EQ(lSecondCopy->GetWatchTag(), 9u);
    Mask lScratch;
    EXPECT_EQ(MaskText(lCopy->GetParameters()[1]->GetExternalWriteMask(lScratch)), "{a, b}");
    lCopy->Clear();
}

TEST_F(GraphTest, DeepCopyRefusesConnectionsLeavingTheGraph) {
    Graph lOther(Id("other"), T("Job"));
    TestOperator* lOutside = MakeOperator("outside", {In("a", "Vec2")}, &lOther);
    Data* lData = MakeData("d", "Vec2");
    MakeOperator("op", {In("a", "Vec2")});
    link(lOutside, "a", lData);
    // The delete matters only if Clone returns a graph after all; then the copy does not leak and
    // the check fails on the text.
    EXPECT_EQ(RuntimeErrorText([&] { delete G()->Clone(); }), "Graph copy: a connection leads outside the graph");
    // Clearing lOther removes the first offending connection, so the next refusal can come only
    // from the opposite direction.
    lOther.Clear();
    // From an operator of the graph to a datum outside it.
    TestOperator* lInside = MakeOperator("inside", {In("a", "Vec2")});
    link(lInside, "a", MakeData("foreign", "Vec2", &lOther));
    EXPECT_EQ(RuntimeErrorText([&] { delete G()->Clone(); }), "Graph copy: a connection leads outside the graph");
    lOther.Clear();
    // With both outside connections gone the same graph can be copied, so the refused attempts
    // left it usable.
    std::unique_ptr<Graph> lCopy(G()->Clone());
    EXPECT_EQ(lCopy->GetContainedData().size(), G()->GetContainedData().size());
    lCopy->Clear();
}

TEST_F(GraphTest, ClearDeletesEveryConnectionOnce) {
    Data* lA = MakeData("a", "Vec2");
    Data* lB = MakeData("b", "Vec2");
    TestOperator* lOperator = MakeOperator("op", {In("in", "Vec2"), Out("out", "Vec2")});
    TestOperator* lLater = MakeOperator("zz", {InOut("io", "Vec2")});
    link(lOperator, "in", lA);
    link(lOperator, "out", lB);
    link(lLater, "io", lB);
    // Both operators now reach both data, so connections can be met from several sides during
    // clearing and must still be deleted a single time.
    link(lLater, "io", lA, "x");
    // Connections that leave the graph: an outside datum, and the graph itself as a datum.
    Graph lOuter(Id("outer"), T("Job"));
    Data* lOutside = MakeData("outside", "Vec2", &lOuter);
    link(lOperator, "in", lOutside);
    TestOperator* lBinder = MakeOperator("binder", {In("compound", "Job")}, &lOuter);
    // Here the graph is the datum being read, by an operator outside it. This connection is in the
    // graph's own connector list, not in that of a contained datum.
    link(lBinder, "compound", G());

    EXPECT_TRUE(G()->Clear());
    EXPECT_TRUE(G()->GetContainedData().empty());
    EXPECT_TRUE(G()->GetParameters().empty());
    // empty() refers to the graph's own connector list, unlike the two checks above, which look at
    // its contents.
    EXPECT_TRUE(G()->empty());
    EXPECT_TRUE(lOutside->empty());
    // The graph's own connections are detached at the graph only.
    ASSERT_EQ(lBinder->GetPorts()[0]->size(), 1u);
    EXPECT_EQ(lBinder->GetPorts()[0]->GetConnectedData(), nullptr);
    // Nothing was left to clear, so the second call returns false.
    EXPECT_FALSE(G()->Clear());
    // The graph can be used again.
    MakeData("again", "Vec2");
    EXPECT_EQ(G()->GetContainedData().size(), 1u);
    lOuter.Clear();
}

TEST_F(GraphTest, ConstantOrderAgreesWithTypeEquality) {
    // Equal container types (same name and element type) compare equal; others by a fixed order.
    EXPECT_TRUE(T("FloatCloud") == T("FloatCloudTwin"));
    EXPECT_EQ(CompareTypes(T("FloatCloud"), T("FloatCloudTwin")), 0);
    const std::vector<std::string> lNames = {"Vec2", "SAB", "FloatCloud", "OtherCloud", "CloudOfClouds", "Int32"};
    // The loops cover each ordered pair, a type with itself included. Zero must coincide with
    // equality, and swapping the two arguments must flip the sign; a set ordered by this
    // comparison depends on both.
    for (const std::string& lA : lNames)
        for (const std::string& lB : lNames) {
            const int lOrder = CompareTypes(T(lA), T(lB));
            EXPECT_EQ(lOrder == 0, T(lA) == T(lB)) << lA << " " << lB;
            EXPECT_EQ(lOrder, -CompareTypes(T(lB), T(lA))) << lA << " " << lB;
        }
    EXPECT_EQ(CompareTypes(Type(), Type()), 0);

    std::set<const ConstantData*, ConstantDataLess> lSet;
    std::vector<std::unique_ptr<ConstantData>> lConstants;
    // Returns whether the set accepted the constant. The set stores bare pointers, so the vector
    // keeps the constants alive, refused ones too. All have the name "c", so a difference must
    // come from type or value.
    auto lAdd = [&](const char* in_pType, const DataValue& in_rValue) {
        lConstants.push_back(std::make_unique<ConstantData>(Id("c"), in_rValue, T(in_pType)));
        return lSet.insert(lConstants.back().get()).second;
    };
    EXPECT_TRUE(lAdd("Int32", Int32(2)));
    EXPECT_TRUE(lAdd("Int32", Int32(1)));
    // Same type and same value as the first constant, so the set treats it as already present.
    EXPECT_FALSE(lAdd("Int32", Int32(2)));
    EXPECT_TRUE(lAdd("Float", Int32(2)));
    EXPECT_TRUE(lAdd("FloatCloud", Int32(2)));
    // FloatCloudTwin equals FloatCloud as a type, so with the same value this is a duplicate in
    // spite of the other type name.
    EXPECT_FALSE(lAdd("FloatCloudTwin", Int32(2)));
    EXPECT_TRUE(lAdd("OtherCloud", Int32(2)));
    // Seven constants were offered and two refused as duplicates, which leaves five.
    EXPECT_EQ(lSet.size(), 5u);
    // The constant with value 2 was added first, so index 1 holds the value 1 and index 0 the
    // value 2.
    const ConstantData& lOne = *lConstants[1];
    const ConstantData& lTwo = *lConstants[0];
    EXPECT_TRUE(lOne < lTwo);
    EXPECT_FALSE(lTwo < lOne);
}

} // namespace
} // namespace graphtest
