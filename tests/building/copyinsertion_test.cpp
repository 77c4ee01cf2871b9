// Tests of inserting copy operators into a graph: one copy, or one per portion of a mask.
#include <stdexcept>
#include <string>
#include <vector>

#include "building/buildingfixture.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/exceptions.h"

namespace buildingtest {
namespace {

using CopyInsertionTest = BuildingFixture;

// A new copy operator arrives half connected: each of its two ports already holds one connector,
// and the opposite ends come back detached through the two reference parameters. The test checks
// that state first, then places the ends itself, and last makes a copy whose ends stay unplaced.
TEST_F(CopyInsertionTest, InsertCopyOperatorLeavesTheDataEndsToTheCaller) {
    core::DataConnector* lReadEnd = nullptr;
    core::DataConnector* lWriteEnd = nullptr;
    core::CopyOperator* lCopy = core::InsertCopyOperator(*G(), Id("cp"), T("Vec2"), lReadEnd, lWriteEnd);
    ASSERT_NE(lCopy, nullptr);
    EXPECT_EQ(lCopy->GetGraph(), G());
    EXPECT_EQ(Tag(lCopy), "cp");
    EXPECT_FALSE(lCopy->IsInitOnly());
    ASSERT_EQ(lCopy->GetPorts().size(), 2u);
    const char* const kNames[] = {"read", "write"};
    core::DataConnector* const kEnds[] = {lReadEnd, lWriteEnd};
    // Names, ends and ports are matched by index: port 0 reads and port 1 writes.
    // PortionCopiesTest relies on the same port order.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(kNames[i]);
        core::OperatorPort* lPort = lCopy->GetPorts()[i];
        EXPECT_EQ(lPort->GetName(), kNames[i]);
        EXPECT_EQ(lPort->GetType(), T("Vec2"));
        ASSERT_EQ(lPort->size(), 1u);
        // An assertion rather than an expectation, because the next two lines dereference the end.
        ASSERT_NE(kEnds[i], nullptr);
        EXPECT_FALSE(kEnds[i]->IsAttached());
        EXPECT_EQ(kEnds[i]->GetOperatorPort(), lPort);
    }
    // The caller places the ends; the connections then join the copy to the data.
    core::Data* lSource = MakeData("src", "Vec2");
    core::Data* lTarget = MakeData("dst", "Shape");
    // The empty path attaches the read end to the whole Vec2, while the write end needs "pos" to
    // reach the matching part of the Shape. In the text given by Connectors these show as "@*" and
    // "@pos".
    lSource->InsertConnector(lSource->end(), lReadEnd, core::TypePath());
    lTarget->InsertConnector(lTarget->end(), lWriteEnd, P("Shape", "pos"));
    EXPECT_EQ(Connectors(lSource), "cp.read@*");
    EXPECT_EQ(Connectors(lTarget), "cp.write@pos");
    // A copy whose ends are never placed goes with its operator.
    core::InsertCopyOperator(*G(), Id("unplaced"), T("Int32"), lReadEnd, lWriteEnd);
    // Both "cp" and "unplaced" are counted, so a copy belongs to the graph from its creation, not
    // from the placing of its ends.
    EXPECT_EQ(All<core::CopyOperator>().size(), 2u);
}

// Supplies data that already have connectors, so that a test can tell insertion at a given
// position from appending at the end.
class PortionCopiesTest : public BuildingFixture {
protected:
    // Two readers on each datum; the copies go before the second.
    void Prepare(core::Data* in_pSource, core::Data* in_pTarget) {
        // Connectors are added in the order r0, r1, so std::next(begin()) is r1's connector and a
        // copy inserted there lands between the two readers.
        for (core::Data* lData : {in_pSource, in_pTarget})
            for (const char* lName : {"r0", "r1"}) {
                const std::string lTag = Tag(lData) + lName;
                // The port type is chosen by the datum's tag: "src" takes mSourceType and any
                // other tag takes mTargetType. Both strings must therefore be set before Prepare
                // is called, and the source must be named "src".
                core::CallSolverOperator* lCall = MakeCall(lTag.c_str(), {{"p", {"in", Tag(lData) == "src" ? mSourceType : mTargetType}}});
                core::Connection::Connect(new core::Connection(), lCall->GetPorts()[0], lData, core::TypePath());
            }
    }

    std::string mSourceType;
    std::string mTargetType;
};

// Every case runs the same steps on the shared graph: build two data with readers, insert the
// copies before r1, then compare the connector lists of both ends. The portions "c", "a" are added
// in that order but copied as a, then c, so the mask decides the order and not the calls to Add.
TEST_F(PortionCopiesTest, CopiesEachPortionInMaskOrderBeforeThePositions) {
    struct Case {
        const char* mName;
        // Selects the direction only. When false, the copies write the source and read the target,
        // yet their names still start with the source's tag.
        bool mFromSource;
        const char* mSourceType;
        std::vector<const char*> mPortions;
        // Removed from the front of each portion before the target prefix is added. Portion "a.x"
        // with source prefix "a" and no target prefix lands on "x"; portion "a" with no source
        // prefix and target prefix "inner" lands on "inner.a".
        const char* mSourcePrefix;
        const char* mTargetType;
        const char* mTargetPrefix;
        // Connectors in list order, each as operator.port@path. A copy's name joins the source
        // tag, the "_sh" suffix and the portion, as in "src_sha.x"; a whole datum adds no portion,
        // which leaves "src_sh".
        const char* mExpectedSource;
        const char* mExpectedTarget;
    };
    const Case kCases[] = {
        {"from the source, into a member of the target", true, "SABC", {"c", "a"}, "", "SABCHolder", "inner",
         "srcr0.p@* | src_sha.read@a | src_shc.read@c | srcr1.p@*",
         "dstr0.p@* | src_sha.write@inner.a | src_shc.write@inner.c | dstr1.p@*"},
        {"into the source, from a member of the target", false, "SABC", {"a", "c"}, "", "SABCHolder", "inner",
         "srcr0.p@* | src_sha.write@a | src_shc.write@c | srcr1.p@*",
         "dstr0.p@* | src_sha.read@inner.a | src_shc.read@inner.c | dstr1.p@*"},
        {"the source prefix is stripped", true, "SABC", {"a.y", "a.x"}, "a", "Vec2", "",
         "srcr0.p@* | src_sha.x.read@a.x | src_sha.y.read@a.y | srcr1.p@*",
         "dstr0.p@* | src_sha.x.write@x | src_sha.y.write@y | dstr1.p@*"},
        {"a whole datum", true, "Vec2", {"*"}, "", "Shape", "pos", "srcr0.p@* | src_sh.read@* | srcr1.p@*",
         "dstr0.p@* | src_sh.write@pos | dstr1.p@*"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        mSourceType = lCase.mSourceType;
        mTargetType = lCase.mTargetType;
        core::Data* lSource = MakeData("src", lCase.mSourceType);
        core::Data* lTarget = MakeData("dst", lCase.mTargetType);
        Prepare(lSource, lTarget);
        core::Mask lPortions(T(lCase.mSourceType));
        // "*" is this table's own mark for the whole datum and becomes the empty path; any other
        // text is resolved against the source type.
        for (const char* lPath : lCase.mPortions)
            lPortions.Add(std::string(lPath) == "*" ? core::TypePath() : P(lCase.mSourceType, lPath));
        const auto Prefix = [&](const char* in_pType, const char* in_pText) {
            return *in_pText == '\0' ? core::TypePath() : P(in_pType, in_pText);
        };
        // Both positions are taken before the insertion and must survive it: lTargetPosition is
        // compared with the end of the range afterwards.
        const core::Port::iterator lSourcePosition = std::next(lSource->begin());
        const core::Port::iterator lTargetPosition = std::next(lTarget->begin());
        // Receives a range over the target's connectors, whichever way the data flow.
        core::Port::ConnectorRange lRange;
        core::InsertPortionCopies(*G(), lRange, lCase.mFromSource, lPortions, "_sh", lSource, lSourcePosition,
                                  lTarget, lTargetPosition, Prefix(lCase.mSourceType, lCase.mSourcePrefix),
                                  Prefix(lCase.mTargetType, lCase.mTargetPrefix));
        EXPECT_EQ(Connectors(lSource), lCase.mExpectedSource);
        EXPECT_EQ(Connectors(lTarget), lCase.mExpectedTarget);
        // The range runs from the first inserted connector up to the given position.
        EXPECT_EQ(lRange.first, std::next(lTarget->begin()));
        EXPECT_EQ(lRange.second, lTargetPosition);
        // Each copy is of the source's type at its portion.
        for (core::CopyOperator* lCopy : All<core::CopyOperator>()) {
            // The source is joined to the read port when copying from it and to the write port
            // when copying into it. Crossing to the opposite connector gives the datum's side,
            // whose type is that of the portion.
            const core::Connector* lSourceEnd = lCase.mFromSource ? *lCopy->GetPorts()[0]->begin()
                                                                  : *lCopy->GetPorts()[1]->begin();
            const core::Connector* lDataEnd = lSourceEnd->GetOppositeConnector();
            EXPECT_EQ(lCopy->GetPorts()[0]->GetType(), lDataEnd->GetType());
            EXPECT_FALSE(lCopy->IsInitOnly());
        }
        // The next case reuses the names "src" and "dst" and again looks at all copy operators in
        // the graph, so nothing of this case may remain.
        G()->Clear();
    }
}

TEST_F(PortionCopiesTest, AnEmptyMaskMakesNothing) {
    core::Data* lSource = MakeData("src", "SABC");
    core::Data* lTarget = MakeData("dst", "SABC");
    // Starts out pointing into the source, so the checks below show that the range is set even
    // when nothing is inserted: both ends become the given target position.
    core::Port::ConnectorRange lRange{lSource->begin(), lSource->begin()};
    core::InsertPortionCopies(*G(), lRange, true, core::Mask(T("SABC")), "_sh", lSource, lSource->end(), lTarget,
                              lTarget->end(), core::TypePath(), core::TypePath());
    EXPECT_EQ(lRange.first, lTarget->end());
    EXPECT_EQ(lRange.second, lTarget->end());
    EXPECT_TRUE(All<core::CopyOperator>().empty());
}

// Some cases mix a good portion with a bad one: with source prefix "a", "a.x" is acceptable but
// "b" lies outside it. The empty graph and data checked afterwards show that the good portion was
// not copied before the bad one was found.
TEST_F(PortionCopiesTest, BadRequestsFailBeforeAnythingIsMade) {
    struct Case {
        const char* mName;
        const char* mMaskType;
        std::vector<const char*> mPortions;
        const char* mSourcePrefix;
        const char* mTargetType;
        const char* mTargetPrefix;
        // True where the portions do not fit the target, reported as a CompilerError; false where
        // the mask or source prefix does not fit the source, reported as a std::runtime_error.
        bool mCompilerError;
    };
    const Case kCases[] = {
        {"a mask of another type", "Shape", {"id"}, "", "SABC", "", false},
        {"a source prefix outside a portion", "SABC", {"b", "a.x"}, "a", "Vec2", "", false},
        // "a" joins the target's "a"; "b" lands on a Float.
        {"a target place of another type", "SABC", {"a", "b"}, "", "SABCHolder", "", true},
        {"a target path that does not exist", "SABC", {"a.x"}, "", "Int32", "", true},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        core::Data* lSource = MakeData("src", "SABC");
        core::Data* lTarget = MakeData("dst", lCase.mTargetType);
        core::Mask lPortions(T(lCase.mMaskType));
        for (const char* lPath : lCase.mPortions)
            lPortions.Add(P(lCase.mMaskType, lPath));
        const core::TypePath lSourcePrefix =
            *lCase.mSourcePrefix == '\0' ? core::TypePath() : P("SABC", lCase.mSourcePrefix);
        const core::TypePath lTargetPrefix =
            *lCase.mTargetPrefix == '\0' ? core::TypePath() : P(lCase.mTargetType, lCase.mTargetPrefix);
        core::Port::ConnectorRange lRange;
        const auto lInsert = [&] {
            core::InsertPortionCopies(*G(), lRange, true, lPortions, "_sh", lSource, lSource->end(), lTarget,
                                      lTarget->end(), lSourcePrefix, lTargetPrefix);
        };
        if (lCase.mCompilerError) {
            try {
                lInsert();
                // Without this line a call that throws nothing would pass the case unnoticed.
                ADD_FAILURE() << "no exception";
            } catch (const quill::compiler::CompilerError& lError) {
                EXPECT_EQ(lError.GetMessage(), "Cannot perform connection");
                // The error identifies the target datum, not the source.
                EXPECT_EQ(lError.GetDataID(), lTarget->GetName());
            }
        } else {
            EXPECT_THROW(lInsert(), std::runtime_error);
        }
        EXPECT_TRUE(All<core::CopyOperator>().empty());
        EXPECT_TRUE(lSource->empty());
        EXPECT_TRUE(lTarget->empty());
        G()->Clear();
    }
    core::Data* lData = MakeData("d", "SABC");
    core::Port::ConnectorRange lRange;
    // There is no source to take a position from, so the target's end stands in for it. The call
    // throws although its mask is empty.
    EXPECT_THROW(core::InsertPortionCopies(*G(), lRange, true, core::Mask(T("SABC")), "", nullptr, lData->end(), lData,
                                           lData->end(), core::TypePath(), core::TypePath()),
                 std::runtime_error);
}

} // namespace
} // namespace buildingtest
