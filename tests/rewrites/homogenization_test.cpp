// Tests of splitting a datum shared by a bound graph and its outer graph: copies, references, temporaries.
#include <string>

#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/homogenization.h"
#include "rewritesfixture.h"

namespace rewritestest {
namespace {

// Builds a datum in G, links it to operators in G and in B, splits it with HomogenizeSharedData
// and compares connectors, new data and new bind ports with expected text. The order of the link
// calls is the order of the accesses, so swapping two of them changes the case. Connector text
// reads operator.port@path, with * for the whole datum.
class HomogenizationTest : public RewritesFixture {
protected:
    // in_rResult holds the portions that count as read after the bound graph; the overload below
    // passes none.
    RewriteOutcome Homogenize(Data* in_pData, const Mask& in_rResult) {
        RewriteOutcome lOutcome = HomogenizeSharedData(G(), B(), Bind(), in_pData, in_rResult, false, 0);
        ExpectWellFormed();
        return lOutcome;
    }
    RewriteOutcome Homogenize(Data* in_pData) { return Homogenize(in_pData, Mask(in_pData->GetType())); }

    // The bind operator's ports after the five fixed ones, as "name:read/write".
    std::string BindingPorts() {
        std::string lText;
        // Starting after the fixed ports keeps the text empty when the split added no port.
        for (std::size_t i = BindOperator::kFixedPortCount; i < Bind()->GetPorts().size(); ++i) {
            const OperatorPort* lPort = Bind()->GetPorts()[i];
            Mask lScratch;
            lText += (lText.empty() ? "" : ", ") + lPort->GetName() + ":" +
                     quill::compiler::core::testing::MaskText(lPort->GetReadMask(lScratch)) + "/" +
                     quill::compiler::core::testing::MaskText(lPort->GetWriteMask(lScratch));
        }
        return lText;
    }
};

// r reads only what w wrote in B, and no outside access follows, so B can work on its own d and no
// value has to pass through the bind operator.
TEST_F(HomogenizationTest, AccessesAfterAllOutsideOnesGetAPrivateCopy) {
    Data* lData = MakeData("d", "Float");
    link(MakeOperator("r0", {In("v", "Float")}), "v", lData);
    link(MakeOperator("w", {Out("v", "Float")}, B()), "v", lData);
    link(MakeOperator("r", {In("v", "Float")}, B()), "v", lData);
    ASSERT_TRUE(Homogenize(lData));
    EXPECT_EQ(Connectors(lData), "r0.v@*");
    const Data* lCopy = Find(B(), "d");
    ASSERT_NE(lCopy, nullptr);
    EXPECT_EQ(Connectors(lCopy), "w.v@* | r.v@*");
    EXPECT_EQ(BindingPorts(), "");
}

// The reference in G can still reach d, so w's write has to leave B: the new port reads nothing
// and writes the whole datum.
TEST_F(HomogenizationTest, AReferenceRulesOutThePrivateCopy) {
    Data* lData = MakeData("d", "Float");
    new ExternalDataReference(Id("ref"), lData, G());
    link(MakeOperator("w", {Out("v", "Float")}, B()), "v", lData);
    ASSERT_TRUE(Homogenize(lData));
    EXPECT_EQ(Find(B(), "d"), nullptr);
    EXPECT_EQ(Connectors(lData), "p.parameterref@*");
    EXPECT_EQ(Connectors(Find(B(), "d_externalreference")), "w.v@*");
    EXPECT_EQ(BindingPorts(), "parameterref:{}/{(root)}");
}

TEST_F(HomogenizationTest, ReadingWhatTheOutsideWroteGoesThroughAnExternalReference) {
    Data* lData = MakeData("d", "Float");
    link(MakeOperator("w", {Out("v", "Float")}), "v", lData);
    link(MakeOperator("r", {In("v", "Float")}, B()), "v", lData);
    ASSERT_TRUE(Homogenize(lData));
    EXPECT_EQ(Connectors(lData), "w.v@* | p.parameterref@*");
    auto* lParameter = AsA<ParameterData>(Find(B(), "d_externalreference"));
    ASSERT_NE(lParameter, nullptr);
    EXPECT_EQ(Connectors(lParameter), "r.v@*");
    // Seen from inside B, the caller fills the parameter, so the root is in its write mask, while
    // the port that feeds it has the root in its read mask.
    EXPECT_EQ(quill::compiler::core::testing::MaskText(lParameter->GetWriteMask()), "{(root)}");
    EXPECT_TRUE(lParameter->GetReadMask().empty());
    EXPECT_TRUE(lParameter->IsMemberData());
    ASSERT_EQ(B()->GetParameters().size(), 1u);
    EXPECT_EQ(BindingPorts(), "parameterref:{(root)}/{}");
    EXPECT_TRUE(Bind()->GetPorts().back()->IsOptional());
}

// No operator in G reads d; only the mask {b} asks for w's write. The parameter stands for member
// b alone, so w, linked at b of d, ends up at * of the parameter, while the bind port stays at b.
TEST_F(HomogenizationTest, TheResultCountsAsReadAfterTheBoundGraph) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("w", {Out("v", "Int32")}, B()), "v", lData, "b");
    ASSERT_TRUE(Homogenize(lData, M("SAB", "{b}")));
    EXPECT_EQ(Connectors(lData), "p.bparameterref@b");
    EXPECT_EQ(Connectors(Find(B(), "d_externalreference")), "w.v@*");
    EXPECT_EQ(BindingPorts(), "bparameterref:{}/{(root)}");
}

TEST_F(HomogenizationTest, ASharedConstantIsAlwaysCopied) {
    ConstantData* lConstant = MakeConstant("c", "Float");
    link(MakeOperator("r0", {In("v", "Float")}), "v", lConstant);
    link(MakeOperator("r", {In("v", "Float")}, B()), "v", lConstant);
    ASSERT_TRUE(Homogenize(lConstant));
    EXPECT_EQ(Connectors(lConstant), "r0.v@*");
    EXPECT_TRUE(IsA<ConstantData>(Find(B(), "c")));
    EXPECT_EQ(Connectors(Find(B(), "c")), "r.v@*");
}

// The graph h is itself the datum here. The reference in B points at h without a connector, so h's
// own list ends empty.
TEST_F(HomogenizationTest, ASharedGraphIsReachedThroughAConstantReference) {
    auto* lCompound = new Graph(Id("h"), G());
    link(MakeOperator("r", {In("v", "Job")}, B()), "v", lCompound);
    ASSERT_TRUE(Homogenize(lCompound));
    auto* lReference = AsA<ExternalDataReference>(Find(B(), "hconstref"));
    ASSERT_NE(lReference, nullptr);
    EXPECT_EQ(lReference->GetReferencedData(), lCompound);
    EXPECT_EQ(Connectors(lReference), "r.v@*");
    EXPECT_EQ(Connectors(lCompound), "");
}

TEST_F(HomogenizationTest, WritingASharedGraphStopsTheCompile) {
    auto* lCompound = new Graph(Id("h"), G());
    new ExternalDataReference(Id("ref"), lCompound, G());
    link(MakeOperator("w", {Out("v", "Job")}, B()), "v", lCompound);
    // The expected text is the failed condition itself, so renaming a variable in it changes this
    // test too.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { HomogenizeSharedData(G(), B(), Bind(), lCompound, Mask(T("Job")), false, 0); }),
              "lPortionsAccessed.mWrites.empty()");
}

// The call of B is one step for G, so x cannot run between r1 and r2. It fills d_temp_ ahead of
// the call, and a copy operator in B stores that value in B's d only after r1 has read the old
// one.
TEST_F(HomogenizationTest, AnOutsideWriterBetweenPackedAccessesMovesToATemporary) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("r1", {In("v", "Vec2")}, B()), "v", lData, "a");
    link(MakeOperator("x", {Out("v", "Vec2")}), "v", lData, "a");
    link(MakeOperator("r2", {In("v", "Vec2")}, B()), "v", lData, "a");
    ASSERT_TRUE(Homogenize(lData));
    // x now writes a temporary of G; a copy in B brings its value where x wrote it.
    const Data* lTemp = Find(G(), "d_temp_");
    ASSERT_NE(lTemp, nullptr);
    EXPECT_EQ(Connectors(lTemp), "x.v@a | p.aparameterref@a");
    EXPECT_EQ(Connectors(Find(B(), "d_temp__externalreference")), "d_badconnfix_write_a.read@*");
    EXPECT_EQ(Connectors(Find(B(), "d")), "r1.v@a | d_badconnfix_write_a.write@a | r2.v@a");
    EXPECT_EQ(Connectors(lData), "");
}

// The value flows outwards here: a copy operator saves member a after w1 and before w2 overwrites
// it, and x reads the saved value from d_temp_ after the call. The reference keeps d in use, so
// w2's value still goes back to d.
TEST_F(HomogenizationTest, AnOutsideReaderBetweenPackedAccessesReadsACopy) {
    Data* lData = MakeData("d", "SAB");
    new ExternalDataReference(Id("ref"), lData, G());
    link(MakeOperator("w1", {Out("v", "Vec2")}, B()), "v", lData, "a");
    link(MakeOperator("x", {In("v", "Vec2")}), "v", lData, "a");
    link(MakeOperator("w2", {Out("v", "Vec2")}, B()), "v", lData, "a");
    ASSERT_TRUE(Homogenize(lData));
    EXPECT_EQ(Connectors(Find(G(), "d_temp_")), "p.aparameterref@a | x.v@a");
    EXPECT_EQ(Connectors(lData), "p.aparameterref@a");
    EXPECT_EQ(Connectors(Find(B(), "d_externalreference")), "w1.v@* | d_badconnfix_read_a.read@* | w2.v@*");
}

// x is reader and writer at once, so neither a temporary filled before the call nor one read after
// it covers its access.
TEST_F(HomogenizationTest, AnOutsideAccessThatReadsAndWritesBetweenPackedOnesIsRefused) {
    Data* lData = MakeData("d", "SAB");
    link(MakeOperator("r1", {In("v", "Vec2")}, B()), "v", lData, "a");
    link(MakeOperator("x", {InOut("v", "Vec2")}), "v", lData, "a");
    link(MakeOperator("r2", {In("v", "Vec2")}, B()), "v", lData, "a");
    // Called directly, without the well-formedness check: after a refusal r1 and r2 in B are still
    // connected to d in G.
    const RewriteOutcome lOutcome = HomogenizeSharedData(G(), B(), Bind(), lData, Mask(T("SAB")), false, 0);
    EXPECT_FALSE(lOutcome);
    EXPECT_EQ(lOutcome.mMessage, "Cannot separate the accesses of " + std::string(lData->GetName().GetCompilerTag("|")) +
                                     " by b_1: x_4 reads and writes it between them");
    EXPECT_EQ(Connectors(lData), "r1.v@a | x.v@a | r2.v@a");
}

} // namespace
} // namespace rewritestest
