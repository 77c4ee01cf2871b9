// Tests of replacing the packed accesses of a datum with one external reference.
#include <string>

#include "quillcompiler/core/graph/externalreferences.h"
#include "quillcompiler/core/graph/segregation.h"
#include "rewritesfixture.h"

namespace rewritestest {
namespace {

// Packed accesses of a datum d (SAB) that are replaced by one external reference.
class ExternalReferencesTest : public RewritesFixture {
protected:
    // Treats all connectors of the datum as one run. The accessed portions are the union over that
    // run, because the reference must cover what each of them touches.
    void Replace(Data* in_pData, bool in_bWritesNeededAfter, bool in_bAllowTemporary) {
        PortionsAccessed lAccessed = NoPortions(in_pData->GetType());
        for (const Connector* lConnector : *in_pData)
            AddPortions(lAccessed, Connector::GetPortionsAccessed(static_cast<const DataConnector*>(lConnector)));
        Port::ConnectorRange lRun{in_pData->begin(), in_pData->end()};
        CreateExternalReferences(B(), Bind(), in_pData, lAccessed, Mask(in_pData->GetType()), in_bWritesNeededAfter,
                                 in_bAllowTemporary, lRun);
        // An empty run means that no connector of the old accesses is left in it; a new reference
        // connector on the datum lies outside.
        EXPECT_TRUE(lRun.first == lRun.second);
        ExpectWellFormed();
    }
};

TEST_F(ExternalReferencesTest, MembersThatFoldIntoTheirParentAreReachedAtTheParent) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("rx", {In("v", "Float")}, B()), "v", lData, "a.x");
    link(MakeOperator("ry", {In("v", "Float")}, B()), "v", lData, "a.y");
    Replace(lData, false, false);
    // The accesses a.x and a.y together cover a, so a single port at a replaces both, and the
    // paths on the new parameter are shortened from a.x to x.
    EXPECT_EQ(Connectors(lData), "p.aparameterref@a");
    const Data* lParameter = Find(B(), "d_externalreference");
    EXPECT_EQ(lParameter->GetType(), T("Vec2"));
    EXPECT_EQ(Connectors(lParameter), "rx.v@x | ry.v@y");
}

TEST_F(ExternalReferencesTest, MembersThatDoNotFoldAreReachedAtTheRoot) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("rx", {In("v", "Float")}, B()), "v", lData, "a.x");
    // With a.x and b accessed but not a.y, the portions do not join into one member. The reference
    // is made at the root, and the paths on the parameter stay complete.
    link(MakeOperator("rb", {In("v", "Int32")}, B()), "v", lData, "b");
    Replace(lData, false, false);
    EXPECT_EQ(Connectors(lData), "p.parameterref@*");
    EXPECT_EQ(Connectors(Find(B(), "d_externalreference")), "rx.v@a.x | rb.v@b");
}

TEST_F(ExternalReferencesTest, WritesNobodyNeedsStayInATemporaryFilledFromTheParameter) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("rx", {In("v", "Float")}, B()), "v", lData, "a.x");
    // The write covers all of a, but it is not needed afterwards. Only the read of a.x has to
    // reach the outer datum, which is why the reference stands at a.x.
    link(MakeOperator("w", {Out("v", "Vec2")}, B()), "v", lData, "a");
    Replace(lData, false, true);
    EXPECT_EQ(Connectors(lData), "p.aparameterref@a.x");
    const Data* lTemp = Find(B(), "d_externalreference_temp");
    ASSERT_NE(lTemp, nullptr);
    // The copy comes first, so rx finds the outer value in the temporary before w overwrites it.
    // The temporary stands for a, so a.x becomes x and the write goes to its root.
    EXPECT_EQ(Connectors(lTemp), "d_externalreference_temp_externalrefcopy.write@x | rx.v@x | w.v@*");
    EXPECT_EQ(Connectors(Find(B(), "d_externalreference")), "d_externalreference_temp_externalrefcopy.read@*");
    EXPECT_EQ(Find(B(), "d_externalreference")->GetType(), T("Float"));
}

TEST_F(ExternalReferencesTest, ARunThatOnlyWritesWhatNobodyNeedsBecomesPrivate) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("w", {Out("v", "Vec2")}, B()), "v", lData, "a");
    // Counted before the replacement, to show that a run without reads adds no port to the bind
    // operator.
    const std::size_t lPorts = Bind()->GetPorts().size();
    Replace(lData, false, true);
    EXPECT_EQ(Connectors(lData), "");
    EXPECT_EQ(Connectors(Find(B(), "d_externalreference_temp")), "w.v@*");
    EXPECT_EQ(Find(B(), "d_externalreference"), nullptr);
    EXPECT_EQ(Bind()->GetPorts().size(), lPorts);
}

} // namespace
} // namespace rewritestest
