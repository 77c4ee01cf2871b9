// Tests of connector lists: inserting, erasing, moving and splitting connections, and earlier writes.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "graph/graphfixture.h"
#include "quillcompiler/exceptions.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;
using quill::compiler::InternalError;
using quill::compiler::core::testing::MaskText;

// Builds small graphs of data and test operators, edits their connector lists and compares the
// printed list with the expected text. A printed entry reads operator.port@path in list order: *
// stands for the root path, ~ for a missing operator end, and /member for a path on the operator
// end. The two ends of a connection sit in different lists, one at an operator port and one at a
// datum, so many tests check both sides after a change. List position carries meaning, because it
// decides which write comes before a read. Refused calls are recognised by the text of the failed
// condition.
class ConnectorTest : public GraphFixture {
protected:
    // An operator named in_pName with one port "p" of the kind and type given.
    TestOperator* Op(const char* in_pName, const PortSpec& in_rPort) { return MakeOperator(in_pName, {in_rPort}); }

    // Counts from zero without a bounds check: in_index equal to the list size gives end(), and
    // anything larger is undefined.
    Port::iterator At(Port* in_pPort, int in_index) { return std::next(in_pPort->begin(), in_index); }
};

TEST_F(ConnectorTest, InsertAppendPrependErase) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lA = Op("a", In("p", "Vec2"));
    TestOperator* lB = Op("b", In("p", "Vec2"));
    TestOperator* lC = Op("c", In("p", "Vec2"));
    // A bare connection has both ends but neither is attached, so each end can be put into its
    // list separately.
    auto* lOne = new Connection();
    auto* lTwo = new Connection();
    auto* lThree = new Connection();
    // The operator ends go in first so that the datum's list can print an operator name; a data
    // end without its operator end prints as ~.
    lA->GetPorts()[0]->AppendConnector(lOne->GetOperatorConnector(), TypePath::kRootPath);
    lB->GetPorts()[0]->AppendConnector(lTwo->GetOperatorConnector(), TypePath::kRootPath);
    lC->GetPorts()[0]->AppendConnector(lThree->GetOperatorConnector(), TypePath::kRootPath);

    lData->AppendConnector(lOne->GetDataConnector(), PathIn(lData, "x"));
    // b is connected after a but prepended, so list order follows the call used and not the time
    // of connecting.
    lData->PrependConnector(lTwo->GetDataConnector(), PathIn(lData, "y"));
    EXPECT_EQ(Connectors(lData), "b.p@y | a.p@x");
    // begin() is b's entry, so c lands between b and a. The returned iterator points at the new
    // entry, which the connector itself must report as its position.
    const Port::iterator lThreePosition = lData->InsertConnectorAfter(lData->begin(), lThree->GetDataConnector(),
                                                                      TypePath::kRootPath);
    EXPECT_EQ(Connectors(lData), "b.p@y | c.p@* | a.p@x");
    EXPECT_EQ(lThree->GetDataConnector()->GetPosition(), lThreePosition);
    EXPECT_EQ(lThree->GetDataConnector()->GetPort(), lData);
    EXPECT_EQ(lThree->GetDataConnector()->GetOppositeConnector(), lThree->GetOperatorConnector());
    EXPECT_EQ(lThree->GetOtherConnector(lThree->GetOperatorConnector()), lThree->GetDataConnector());

    // After the last entry it appends; at the end it fails.
    lData->EraseConnector(lThreePosition);
    // std::prev(end()) is a's entry, so c becomes the last one. The same connector is attached a
    // second time, now at x instead of the root, which shows that an erased end can be used again.
    lData->InsertConnectorAfter(std::prev(lData->end()), lThree->GetDataConnector(), PathIn(lData, "x"));
    EXPECT_EQ(Connectors(lData), "b.p@y | a.p@x | c.p@x");
    // lThree is still attached here, yet the failure reported is the one about the position.
    EXPECT_EQ(coretypetest::RuntimeErrorText(
                  [&] { lData->InsertConnectorAfter(lData->end(), lThree->GetDataConnector(), TypePath()); }),
              "in_after != end()");

    // Erasing detaches the connector and returns the next entry; the connection stays.
    const Port::iterator lNext = lData->EraseConnector(lData->begin());
    // The erased first entry was b's, so the iterator returned points to a's.
    EXPECT_EQ(*lNext, lOne->GetDataConnector());
    EXPECT_FALSE(lTwo->GetDataConnector()->IsAttached());
    // Detaching resets the path too; the y that b was attached at is gone.
    EXPECT_TRUE(lTwo->GetDataConnector()->GetPath().IsEmpty());
    EXPECT_TRUE(lTwo->GetOperatorConnector()->IsAttached());
    EXPECT_EQ(Connectors(lData), "a.p@x | c.p@x");
    // An iterator must belong to the list it is passed to. end() and an iterator of lData given to
    // b's port fail the same condition.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lData->EraseConnector(lData->end()); }),
              "pConnector->GetPort() == this");
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lB->GetPorts()[0]->EraseConnector(lData->begin()); }),
              "pConnector->GetPort() == this");
}

TEST_F(ConnectorTest, EndsGoOnlyToTheirSide) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lA = Op("a", In("p", "Vec2"));
    auto* lConnection = new Connection();
    // The condition compares two yes/no answers that must agree: is the target a datum, and is
    // this connector the data end. An operator end on a datum gives true == false, a data end on
    // an operator port gives false == true.
    const char* kWrongSide = "IsA<Data>( in_pData ) == ( GetConnection()->GetDataConnector() == this )";
    EXPECT_EQ(coretypetest::RuntimeErrorText(
                  [&] { lData->AppendConnector(lConnection->GetOperatorConnector(), TypePath::kRootPath); }),
              kWrongSide);
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] {
                  lA->GetPorts()[0]->AppendConnector(lConnection->GetDataConnector(), TypePath::kRootPath);
              }),
              kWrongSide);
    // A refused attach must leave no entry in either list, and the connection must still be usable
    // for the Connect call below.
    EXPECT_TRUE(lData->empty());
    EXPECT_TRUE(lA->GetPorts()[0]->empty());
    Connection::Connect(lConnection, lA->GetPorts()[0], lData);
    // An attached end cannot go into a second list.
    EXPECT_NE(coretypetest::RuntimeErrorText(
                  [&] { lData->AppendConnector(lConnection->GetDataConnector(), TypePath::kRootPath); }),
              "<none>");
    EXPECT_EQ(lData->size(), 1u);
}

// DisconnectAll on one datum removes whole connections, so the lists at the operator ports become
// empty as well. DetachConnectors, tested further below, takes out the datum's own ends and leaves
// the operator ends.
TEST_F(ConnectorTest, DisconnectAllDeletesEveryConnection) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lW = Op("w", Out("p", "Vec2"));
    TestOperator* lR1 = Op("r1", In("p", "Vec2"));
    TestOperator* lR2 = Op("r2", In("p", "Vec2"));
    link(lW, "p", lData);
    link(lR1, "p", lData, "x");
    link(lR2, "p", lData, "y");
    EXPECT_EQ(Connectors(lData), "w.p@* | r1.p@x | r2.p@y");
    EXPECT_TRUE(lData->DisconnectAll());
    EXPECT_TRUE(lData->empty());
    for (TestOperator* lOperator : {lW, lR1, lR2})
        EXPECT_TRUE(lOperator->GetPorts()[0]->empty());
    // The result tells whether there was something to remove, so a second call on the empty list
    // returns false.
    EXPECT_FALSE(lData->DisconnectAll());
}

TEST_F(ConnectorTest, RemovedPortLeavesConnectionOnTheDatum) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lR = Op("r", In("p", "Vec2"));
    TestOperator* lW = Op("w", Out("p", "Vec2"));
    link(lW, "p", lData);
    link(lR, "p", lData, "x");
    // Removing the port takes away the operator end alone. The data end keeps its place and its
    // path, which is why the entry turns into ~@x.
    lR->RemovePort(lR->GetPorts().begin());
    EXPECT_EQ(Connectors(lData), "w.p@* | ~@x");
    // A connection attached at the datum only counts as no access.
    EXPECT_TRUE(lData->HasWriters());
    // r was the one reader. Its leftover entry has no port to say what is accessed, so the datum
    // now counts as unread while w still counts as a writer.
    EXPECT_FALSE(lData->HasReaders());
    // Index 1 is the entry r left behind. The static cast relies on the rule that a datum's list
    // holds data ends only.
    const auto* lOrphan = static_cast<const DataConnector*>(*std::next(lData->begin()));
    EXPECT_EQ(MaskText(Connector::GetReadPortion(lOrphan)), "{}");
    EXPECT_EQ(lOrphan->GetOperatorPort(), nullptr);
    // Half-attached entries must be cleared as well, so the list ends up empty and w's port loses
    // its connection.
    EXPECT_TRUE(lData->DisconnectAll());
    EXPECT_TRUE(lW->GetPorts()[0]->empty());
}

// Each side detaches its own ends, and a connection is deleted by the detach that finds the other
// end already gone. The datum goes first here, so its detach leaves the connection alive at r's
// port.
TEST_F(ConnectorTest, DetachConnectorsDeletesOnlyFullyDetachedConnections) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lR = Op("r", In("p", "Vec2"));
    link(lR, "p", lData);
    EXPECT_TRUE(lData->DetachConnectors());
    EXPECT_TRUE(lData->empty());
    // The size is checked first so that the null datum below is known to come from a connection
    // without a data end, not from an empty port.
    ASSERT_EQ(lR->GetPorts()[0]->size(), 1u);
    EXPECT_EQ(lR->GetPorts()[0]->GetConnectedData(), nullptr);
    // The second detach finds the data end detached and deletes the connection.
    EXPECT_TRUE(lR->DetachAllPorts());
    EXPECT_TRUE(lR->GetPorts()[0]->empty());
    EXPECT_FALSE(lR->DetachAllPorts());
}

TEST_F(ConnectorTest, ConnectAtNeedsAnUnconnectedPort) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lA = Op("a", In("p", "Vec2"));
    TestOperator* lB = Op("b", In("p", "Vec2"));
    TestOperator* lC = Op("c", In("p", "Vec2"));
    link(lA, "p", lData);
    link(lB, "p", lData);
    auto* lConnection = new Connection();
    // The connector goes in front of the given position. Index 1 is b's entry, so the order
    // becomes a, c, b, with c at path y.
    Connection::ConnectAt(lConnection, lC->GetPorts()[0], lData, PathIn(lData, "y"), At(lData, 1));
    EXPECT_EQ(Connectors(lData), "a.p@* | c.p@y | b.p@*");
    auto* lSecond = new Connection();
    // c's port already holds lConnection, so its size is 1 and the condition fails.
    EXPECT_EQ(coretypetest::RuntimeErrorText(
                  [&] { Connection::ConnectAt(lSecond, lC->GetPorts()[0], lData, TypePath(), lData->end()); }),
              "in_pOpPort->size() == 0");
    // After the refusal the connection still belongs to the test and is deleted by hand. The port
    // must go on answering with the first connection.
    delete lSecond;
    EXPECT_EQ(lC->GetPorts()[0]->GetConnectedData(), lData);
    EXPECT_EQ(lC->GetPorts()[0]->GetFirstDataConnector(), lConnection->GetDataConnector());
}

TEST_F(ConnectorTest, TakeOverConnectorsKeepsOrderAndPaths) {
    Data* lFrom = MakeData("from", "Vec2");
    Data* lTo = MakeData("to", "Vec2");
    TestOperator* lA = Op("a", In("p", "Vec2"));
    TestOperator* lB = Op("b", Out("p", "Vec2"));
    TestOperator* lC = Op("c", In("p", "Vec2"));
    // c is connected to the target beforehand, to show that the entries taken over go behind those
    // already there.
    link(lC, "p", lTo);
    link(lB, "p", lFrom, "y");
    link(lA, "p", lFrom, "x");
    // The entries of lFrom arrive in their old order, b then a, and keep the paths y and x.
    lTo->TakeOverConnectors(*lFrom);
    EXPECT_EQ(Connectors(lTo), "c.p@* | b.p@y | a.p@x");
    EXPECT_TRUE(lFrom->empty());
    EXPECT_EQ(lA->GetPorts()[0]->GetConnectedData(), lTo);
    // Operator ends move between operator ports, never onto a datum.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lTo->TakeOverConnectors(*lA->GetPorts()[0]); }),
              "IsA<Data>( in_pData ) == ( GetConnection()->GetDataConnector() == this )");
    // This moves the operator end of c's connection to a's port while its data end stays put. The
    // first entry of lTo therefore changes from c.p@* to a.p@* without changing its place, and a
    // now appears twice.
    lA->GetPorts()[0]->TakeOverConnectors(*lC->GetPorts()[0]);
    EXPECT_EQ(Connectors(lTo), "a.p@* | b.p@y | a.p@x");
}

TEST_F(ConnectorTest, DuplicateConnectionsBesideTheOriginals) {
    Data* lData = MakeData("d", "Vec2");
    Data* lOther = MakeData("e", "Vec2");
    TestOperator* lW = Op("w", Out("p", "Vec2"));
    TestOperator* lR = Op("r", In("p", "Vec2"));
    TestOperator* lX = Op("x", In("p", "Vec2"));
    TestOperator* lAfter = Op("after", In("p", "Vec2"));
    TestOperator* lBefore = Op("before", In("p", "Vec2"));
    link(lW, "p", lData);
    link(lR, "p", lData, "x");
    link(lX, "p", lData);
    // r's single port now has two connections to different data, so a duplicating call has to
    // handle both lists.
    link(lR, "p", lOther);
    // Each connection of r is repeated for the new port on the same datum, with the same path,
    // directly after r's entry. The call for lBefore does the same directly in front of it, so w
    // and x keep their outer places.
    lAfter->GetPorts()[0]->DuplicateConnectionsAfter(*lR->GetPorts()[0]);
    lBefore->GetPorts()[0]->DuplicateConnectionsBefore(*lR->GetPorts()[0]);
    EXPECT_EQ(Connectors(lData), "w.p@* | before.p@x | r.p@x | after.p@x | x.p@*");
    EXPECT_EQ(Connectors(lOther), "before.p@* | r.p@* | after.p@*");
    EXPECT_EQ(lAfter->GetPorts()[0]->size(), 2u);
}

TEST_F(ConnectorTest, MoveConnectionsAtOrUnderTheSelection) {
    Data* lFrom = MakeData("from", "SAB");
    Data* lTo = MakeData("to", "Shape");
    TestOperator* lOne = Op("one", In("p", "Vec2"));
    TestOperator* lTwo = Op("two", In("p", "Float"));
    TestOperator* lThree = Op("three", In("p", "Int32"));
    TestOperator* lFour = Op("four", In("p", "Float"));
    link(lOne, "p", lFrom, "a");
    // b is linked between the two entries under a, so the move has to step over it and still keep
    // one in front of two.
    link(lThree, "p", lFrom, "b");
    link(lTwo, "p", lFrom, "a.x");
    link(lFour, "p", lTo, "pts[1].x");
    // Entries whose path is at or under a are moved, and the leading a is replaced by pos: a
    // becomes pos, and a.x becomes pos.x. The entry at b is outside the selection and stays.
    // Inserting at begin() puts the moved entries before four.
    lTo->MoveConnections(*lFrom, lFrom->end(), lTo->begin(), PathIn(lFrom, "a"), PathIn(lFrom, "a"),
                         PathIn(lTo, "pos"), false);
    EXPECT_EQ(Connectors(lFrom), "three.p@b");
    EXPECT_EQ(Connectors(lTo), "one.p@pos | two.p@pos.x | four.p@pts[1].x");
    EXPECT_EQ(lOne->GetPorts()[0]->GetConnectedData(), lTo);
}

TEST_F(ConnectorTest, MoveConnectionsOverASourceRange) {
    Data* lFrom = MakeData("from", "SAB");
    Data* lTo = MakeData("to", "SAB");
    TestOperator* lOne = Op("one", In("p", "Float"));
    TestOperator* lTwo = Op("two", In("p", "Float"));
    TestOperator* lThree = Op("three", In("p", "Float"));
    link(lOne, "p", lFrom, "a.x");
    link(lTwo, "p", lFrom, "a.y");
    link(lThree, "p", lFrom, "a.x");
    // Only [second, third): the first and the last stay although they lie in the selection.
    lTo->MoveConnections(*lFrom, At(lFrom, 1), At(lFrom, 2), lTo->end(), PathIn(lFrom, "a"), TypePath(), TypePath(),
                         true);
    EXPECT_EQ(Connectors(lFrom), "one.p@a.x | three.p@a.x");
    EXPECT_EQ(Connectors(lTo), "two.p@a.y");
    // The end-only form walks from the first connector.
    lTo->MoveConnections(*lFrom, At(lFrom, 1), lTo->begin(), PathIn(lFrom, "a"), TypePath(), TypePath(), true);
    EXPECT_EQ(Connectors(lFrom), "three.p@a.x");
    EXPECT_EQ(Connectors(lTo), "one.p@a.x | two.p@a.y");
}

TEST_F(ConnectorTest, StrictMoveRefusesToCutAnAccess) {
    Data* lFrom = MakeData("from", "SAB");
    Data* lTo = MakeData("to", "SAB");
    TestOperator* lPart = Op("part", In("p", "Vec2"));
    // This port covers the whole of SAB but reads only b and writes nothing. Its root connection
    // overlaps the selection a by type, not by what it accesses.
    TestOperator* lOnlyB = Op("onlyb", Any("p", "SAB", "{b}", "{}"));
    TestOperator* lWhole = Op("whole", InOut("p", "SAB"));
    link(lPart, "p", lFrom, "a");
    link(lOnlyB, "p", lFrom);
    // The port reads only b: the connection at the root may stay behind.
    lTo->MoveConnections(*lFrom, lFrom->end(), lTo->end(), PathIn(lFrom, "a"), TypePath(), TypePath(), true);
    EXPECT_EQ(Connectors(lFrom), "onlyb.p@*");
    EXPECT_EQ(Connectors(lTo), "part.p@a");

    link(lPart, "p", lTo, "a");
    // whole reads and writes a as well as b through one connection at the root, so moving a alone
    // would cut that access in two.
    link(lWhole, "p", lTo);
    // The exception is caught here rather than turned into text, because its message and its data
    // ID are both checked; the ID must not be valid.
    try {
        lFrom->MoveConnections(*lTo, lTo->end(), lFrom->end(), PathIn(lTo, "a"), TypePath(), TypePath(), true);
        ADD_FAILURE() << "no error";
    } catch (const InternalError& lError) {
        EXPECT_EQ(lError.GetMessage(), "Connection could not be moved.");
        EXPECT_FALSE(lError.GetDataID().IsValid());
    }
    // Nothing moved.
    EXPECT_EQ(Connectors(lTo), "part.p@a | part.p@a | whole.p@*");
    EXPECT_EQ(Connectors(lFrom), "onlyb.p@*");
}

// Without the strict flag the root connection is split by member. The piece for a moves, the piece
// for b stays, and both operator ends get a path of their own, hence whole.p/a@a and whole.p/b@b.
TEST_F(ConnectorTest, NonStrictMoveSplitsAWiderAccess) {
    Data* lFrom = MakeData("from", "SAB");
    Data* lTo = MakeData("to", "SAB");
    TestOperator* lWhole = Op("whole", InOut("p", "SAB"));
    link(lWhole, "p", lFrom);
    lTo->MoveConnections(*lFrom, lFrom->end(), lTo->end(), PathIn(lFrom, "a"), TypePath(), TypePath(), false);
    EXPECT_EQ(Connectors(lFrom), "whole.p/b@b");
    EXPECT_EQ(Connectors(lTo), "whole.p/a@a");
    // Both pieces still end at the same operator port, though they now lead to different data.
    EXPECT_EQ(lWhole->GetPorts()[0]->size(), 2u);
}

TEST_F(ConnectorTest, SplitIntoElementsKeepsThePlace) {
    Data* lData = MakeData("d", "SAB");
    TestOperator* lW = Op("w", Out("p", "SAB"));
    TestOperator* lS = Op("s", InOut("p", "SAB"));
    TestOperator* lR = Op("r", In("p", "Int32"));
    link(lW, "p", lData);
    // s is linked between w and r so that the test sees whether the pieces take the place of the
    // connection they replace.
    Connection* lMiddle = link(lS, "p", lData);
    link(lR, "p", lData, "b");
    // The returned range is half open. Its end is the first entry behind the pieces, here r at
    // index 3.
    const Port::ConnectorRange lRange = Connection::SplitIntoElements(lMiddle->GetDataConnector());
    EXPECT_EQ(Connectors(lData), "w.p@* | s.p/a@a | s.p/b@b | r.p@b");
    ASSERT_EQ(std::distance(lRange.first, lRange.second), 2);
    EXPECT_EQ(ConnectorText(*lRange.first), "s.p/a@a");
    EXPECT_EQ(*lRange.second, *At(lData, 3));

    // The operator side answers with the operator ends.
    Data* lOther = MakeData("e", "SAB");
    Connection* lFromOperator = link(lS, "p", lOther);
    // s's port already holds the two pieces of the first split, so the distance of 2 also shows
    // that the range covers the new pieces alone.
    const Port::ConnectorRange lOperatorRange = Connection::SplitIntoElements(lFromOperator->GetOperatorConnector());
    ASSERT_EQ(std::distance(lOperatorRange.first, lOperatorRange.second), 2);
    EXPECT_TRUE(IsA<OperatorConnector>(*lOperatorRange.first));
    EXPECT_EQ((*lOperatorRange.first)->GetPath().ToString(), "a");
    EXPECT_EQ(Connectors(lOther), "s.p/a@a | s.p/b@b");

    // Nothing to split in a type without members.
    Connector* lLeaf = *At(lData, 3);
    // r is connected to the Int32 member b, which cannot be split. The result is an empty range
    // that points at the connector itself, and the list is unchanged.
    const Port::ConnectorRange lNone = Connection::SplitIntoElements(lLeaf);
    EXPECT_EQ(lNone.first, lNone.second);
    EXPECT_EQ(*lNone.first, lLeaf);
    EXPECT_EQ(Connectors(lData), "w.p@* | s.p/a@a | s.p/b@b | r.p@b");
}

TEST_F(ConnectorTest, IsWrittenBefore) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lWhole = Op("whole", Out("p", "Vec2"));
    TestOperator* lX = Op("x", Out("p", "Float"));
    TestOperator* lRead = Op("read", In("p", "Vec2"));
    link(lWhole, "p", lData);
    link(lX, "p", lData, "x");
    link(lRead, "p", lData);
    const Port::iterator lReader = At(lData, 2);
    // The search goes back from the given position, and the nearest write that touches the mask
    // decides. For x that is the entry at index 1; for the whole value it is the same entry, which
    // covers only part, so the answer is null although a full write stands earlier.
    EXPECT_EQ(lData->IsWrittenBefore(lReader, M("Vec2", "{x}")), *At(lData, 1));
    // The nearest write supplies only part of the whole value.
    EXPECT_EQ(lData->IsWrittenBefore(lReader, M("Vec2", "{(root)}")), nullptr);
    // y is not written at x: the whole write before it supplies it.
    EXPECT_EQ(lData->IsWrittenBefore(lReader, M("Vec2", "{y}")), *lData->begin());
    // Nothing stands before the first entry, and the write at that position itself does not count.
    EXPECT_EQ(lData->IsWrittenBefore(lData->begin(), M("Vec2", "{x}")), nullptr);

    ConstantData* lConstant = MakeConstant("c", "Vec2");
    link(lWhole, "p", lConstant);
    link(lRead, "p", lConstant);
    // On a constant the earlier write is not reported, although the same order on an ordinary
    // datum would give one.
    EXPECT_EQ(lConstant->IsWrittenBefore(At(lConstant, 1), M("Vec2", "{(root)}")), nullptr);
}

// A port states its masks relative to its own type, and the path of the data end is put in front
// of them: x at pos becomes pos.x, and the root at pts[1] becomes pts[1].
TEST_F(ConnectorTest, PortionsAreReRootedAtTheDataPath) {
    Data* lData = MakeData("d", "Shape");
    TestOperator* lPart = Op("part", Any("p", "Vec2", "{x}", "{y}"));
    TestOperator* lWhole = Op("whole", In("p", "Vec2"));
    Connection* lPartial = link(lPart, "p", lData, "pos");
    Connection* lFull = link(lWhole, "p", lData, "pts[1]");
    const PortionsAccessed lAccess = Connector::GetPortionsAccessed(lPartial->GetDataConnector());
    EXPECT_EQ(MaskText(lAccess.mReads), "{pos.x}");
    EXPECT_EQ(MaskText(lAccess.mWrites), "{pos.y}");
    EXPECT_EQ(MaskText(Connector::GetReadPortion(lFull->GetDataConnector())), "{pts[1]}");
    EXPECT_EQ(MaskText(Connector::GetWritePortion(lFull->GetDataConnector())), "{}");
    // Each end reports the type at its own path, so the data end gives Vec2 and not the Shape of
    // the datum.
    EXPECT_EQ(lFull->GetDataConnector()->GetType(), T("Vec2"));
    EXPECT_EQ(lFull->GetOperatorConnector()->GetType(), T("Vec2"));
    EXPECT_TRUE(lData->HasReaders());
    EXPECT_TRUE(lData->HasWriters());
}

TEST_F(ConnectorTest, ConnectedMaskIsSimplified) {
    Data* lData = MakeData("d", "Shape");
    TestOperator* lR = Op("r", In("p", "Float"));
    // pos.x is linked twice and pos.y once. The repeat drops out, and because x and y together
    // make up pos, the mask shrinks to {pos}.
    link(lR, "p", lData, "pos.x");
    link(lR, "p", lData, "pos.y");
    link(lR, "p", lData, "pos.x");
    Mask lMask;
    EXPECT_TRUE(lData->GetConnectedMask(lMask));
    EXPECT_EQ(MaskText(lMask), "{pos}");
    EXPECT_FALSE(lData->HasWriters());
}

} // namespace
} // namespace graphtest
