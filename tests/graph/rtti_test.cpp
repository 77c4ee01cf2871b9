// Tests of the core graph's class identities: IsA, AsA and the class-id names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graph/graphfixture.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;

// Checks the run-time class identities of the graph classes by building one object of each tested
// kind and asking about it through base pointers. The matrix test runs a table of type tests over
// an object, so its ancestry reads as one string of ones and zeros. The remaining tests compare
// class ids by name and by identity, cast with AsA, and clone a linked port and datum to see that
// the copies have no links. Column order and expected strings must change together.
class RttiTest : public GraphFixture {};

// The class tested in each column of the matrix.
using Test = bool (*)(const CRTTIHierarchyRoot*);
// Wraps IsA<T> in a plain function, so that the tests for different classes share one pointer type
// and can sit in one vector.
template <class T>
bool Is(const CRTTIHierarchyRoot* in_pObject) {
    return IsA<T>(in_pObject);
}

// Columns: Port Data ConstantData Graph ParameterData GraphDataInstance ExternalDataReference
// Operator OperatorPort OperatorInputPort OperatorOutputPort OperatorInputOutputPort
// OperatorAnyAccessPort Connection Connector DataConnector OperatorConnector.
const std::vector<Test> kColumns = {
    Is<Port>,          Is<Data>,           Is<ConstantData>,          Is<Graph>,
    Is<ParameterData>, Is<GraphDataInstance>, Is<ExternalDataReference>, Is<Operator>,
    Is<OperatorPort>,  Is<OperatorInputPort>, Is<OperatorOutputPort>,   Is<OperatorInputOutputPort>,
    Is<OperatorAnyAccessPort>, Is<Connection>, Is<Connector>,        Is<DataConnector>,
    Is<OperatorConnector>};

// Asks the column tests in order and appends one digit each, so character n of the result belongs
// to kColumns[n]. The object may be null: the pointer is just handed on to IsA, and the matrix has
// a row for it.
std::string Row(const CRTTIHierarchyRoot* in_pObject) {
    std::string lRow;
    for (Test lTest : kColumns)
        lRow += lTest(in_pObject) ? '1' : '0';
    return lRow;
}

TEST_F(RttiTest, IsAMatrix) {
    Data* lData = MakeData("d", "Vec2");
    ConstantData* lConstant = MakeConstant("c", "Vec2");
    Graph* lNested = new Graph(Id("nested"), G());
    ParameterData* lParameter = MakeParameter("p", "Vec2", "{}", "{(root)}");
    auto* lInstance = new GraphDataInstance(Id("i"), lNested, EGraphMemoryKind_MemberData, G());
    auto* lReference = new ExternalDataReference(Id("r"), lData, G());
    // The order of the ports in this list fixes the indices 0 to 3 that the rows below use with
    // GetPorts().
    TestOperator* lOperator =
        MakeOperator("op", {In("in", "Vec2"), Out("out", "Vec2"), InOut("io", "Vec2"), Any("any", "Vec2", "{x}", "{}")});
    // Connectors are reached through a connection, so the last rows need the operator and the
    // datum to be linked first.
    Connection* lConnection = link(lOperator, "in", lData);

    struct Case {
        const char* mName;
        const CRTTIHierarchyRoot* mObject;
        const char* mExpected;
    };
    // A subclass row repeats the ones of its bases: Graph starts with "1111" because a graph also
    // counts as Port, Data and ConstantData, while a connection has a single one at index 13 and
    // is no Port. A new column means one more digit in each string here.
    const Case kCases[] = {
        {"Data", lData, "11000000000000000"},
        {"ConstantData", lConstant, "11100000000000000"},
        {"Graph", lNested, "11110000000000000"},
        {"ParameterData", lParameter, "11001000000000000"},
        {"GraphDataInstance", lInstance, "11000100000000000"},
        {"ExternalDataReference", lReference, "11000010000000000"},
        {"Operator", lOperator, "11000001000000000"},
        {"OperatorInputPort", lOperator->GetPorts()[0], "10000000110000000"},
        {"OperatorOutputPort", lOperator->GetPorts()[1], "10000000101000000"},
        {"OperatorInputOutputPort", lOperator->GetPorts()[2], "10000000100100000"},
        {"OperatorAnyAccessPort", lOperator->GetPorts()[3], "10000000100010000"},
        {"Connection", lConnection, "00000000000001000"},
        {"DataConnector", lConnection->GetDataConnector(), "00000000000000110"},
        {"OperatorConnector", lConnection->GetOperatorConnector(), "00000000000000101"},
        {"null", nullptr, "00000000000000000"},
    };
    for (const Case& lCase : kCases)
        EXPECT_EQ(Row(lCase.mObject), lCase.mExpected) << lCase.mName;
    EXPECT_TRUE(IsA<TestOperator>(lOperator));
    EXPECT_FALSE(IsA<TestOperator>(lData));
}

TEST_F(RttiTest, ClassIdsAreOnePerClassAndNamed) {
    EXPECT_STREQ(Port::GetStaticClassId().GetName(), "quill::compiler::core::Port");
    EXPECT_STREQ(Graph::GetStaticClassId().GetName(), "quill::compiler::core::Graph");
    EXPECT_STREQ(OperatorConnector::GetStaticClassId().GetName(), "quill::compiler::core::OperatorConnector");
    // The three whole-access port kinds share one template but each has its own id and name.
    EXPECT_STREQ(OperatorInputPort::GetStaticClassId().GetName(), "quill::compiler::core::OperatorInputPort");
    EXPECT_STREQ(OperatorOutputPort::GetStaticClassId().GetName(), "quill::compiler::core::OperatorOutputPort");
    EXPECT_STREQ(OperatorInputOutputPort::GetStaticClassId().GetName(),
                 "quill::compiler::core::OperatorInputOutputPort");
    EXPECT_FALSE(OperatorInputPort::GetStaticClassId() == OperatorOutputPort::GetStaticClassId());
    EXPECT_FALSE(OperatorInputPort::GetStaticClassId() == OperatorInputOutputPort::GetStaticClassId());
    EXPECT_FALSE(OperatorOutputPort::GetStaticClassId() == OperatorInputOutputPort::GetStaticClassId());
    EXPECT_FALSE(Data::GetStaticClassId() == ConstantData::GetStaticClassId());
    // Equality is by identity: an id with an equal text is another id.
    static const char kText[] = "quill::compiler::core::Data";
    const ClassId lLookalike(kText);
    // The texts are shown to be equal first, so the inequality after it can only come from
    // identity.
    EXPECT_EQ(std::strcmp(lLookalike.GetName(), Data::GetStaticClassId().GetName()), 0);
    EXPECT_FALSE(lLookalike == Data::GetStaticClassId());
}

TEST_F(RttiTest, CastFormAnswersNullForOtherClasses) {
    ConstantData* lConstant = MakeConstant("c", "Vec2");
    Data* lAsData = lConstant;
    EXPECT_EQ(AsA<ConstantData>(lAsData), lConstant);
    EXPECT_EQ(AsA<Graph>(lAsData), nullptr);
    const Data* lConst = lAsData;
    EXPECT_EQ(AsA<ConstantData>(lConst), lConstant);
    EXPECT_EQ(AsA<Data>(static_cast<Data*>(nullptr)), nullptr);
}

TEST_F(RttiTest, ACopyOfAPortHasNoConnectors) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lOperator = MakeOperator("op", {In("in", "Vec2")});
    link(lOperator, "in", lData);
    std::unique_ptr<Data> lDataCopy(lData->Clone());
    std::unique_ptr<OperatorPort> lPortCopy(lOperator->GetPorts()[0]->Clone());
    // The original still has its one connector, so the empty copies are not the result of links
    // having moved over.
    EXPECT_EQ(lData->size(), 1u);
    EXPECT_TRUE(lDataCopy->empty());
    EXPECT_TRUE(lPortCopy->empty());
    // Clone is called through an OperatorPort pointer, yet the copy must keep the concrete port
    // kind and the type.
    EXPECT_TRUE(IsA<OperatorInputPort>(lPortCopy.get()));
    EXPECT_EQ(lPortCopy->GetType(), lOperator->GetPorts()[0]->GetType());
}

} // namespace
} // namespace graphtest
