// Tests of connecting ports and adding copies: insertion places, type checks, messages and masks.
#include "building/buildingfixture.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/simdelementaccess.h"
#include "quillcompiler/exceptions.h"

namespace buildingtest {
namespace {

using ConnectionsTest = BuildingFixture;

// Calls Connection::Connect directly instead of ConnectPort, which would choose a place in the
// datum's list. Tests use it to lay down a known order of accesses first.
void Link(core::Operator* in_pOperator, std::size_t in_port, core::Data* in_pData, const core::TypePath& in_rPath) {
    core::Connection::Connect(new core::Connection(), in_pOperator->GetPorts()[in_port], in_pData, in_rPath);
}

// A solver call with one port "p" of the kind ("in", "out" or "inout"), typed by the datum at the
// path and connected there at the end of the datum's list.
void AddAccess(core::Graph* in_pGraph, core::Data* in_pData, const std::string& in_rName, const std::string& in_rKind,
               const core::TypePath& in_rPath) {
    // Taking the port's type from the datum makes each access fit its place: on a Shape, pos.x
    // gives a Float port and the root path a Shape port.
    const core::Type lPortType(in_pData->GetType().GetTable(), in_pData->GetType().GetSubType(in_rPath));
    auto* lCall = new core::CallSolverOperator(Id(in_rName.c_str()), true, false, false, "@fn", "", in_pGraph);
    core::OperatorPort* lPort = in_rKind == "in"    ? static_cast<core::OperatorPort*>(new core::OperatorInputPort("p", lPortType))
                                : in_rKind == "out" ? static_cast<core::OperatorPort*>(new core::OperatorOutputPort("p", lPortType))
                                                    : new core::OperatorInputOutputPort("p", lPortType);
    lCall->AddPort(lPort);
    Link(lCall, 0, in_pData, in_rPath);
}

// Lays down some accesses, connects one more port through ConnectPort and compares the resulting
// order as text. The order matters because it says which write a reader sees.
TEST_F(ConnectionsTest, ConnectPortInsertionPosition) {
    struct Case {
        const char* mName;
        // Existing accesses in order: (kind, path) with kind "in", "out" or "inout".
        std::vector<std::pair<const char*, const char*>> mExisting;
        const char* mNewKind;
        const char* mNewPath;
        const char* mExpected;
    };
    // A new reader goes to the end. A new writer goes before the first access that it would
    // disturb: a reader or read-write port whose path overlaps its own, or a writer of a part of
    // its path. It passes accesses to disjoint paths and writers of an enclosing path. Writing pos
    // after {out id, in *} passes id and stops at the reader of the whole value, which gives id,
    // pos, *.
    const Case kCases[] = {
        {"a reader goes after writers and readers", {{"out", "*"}, {"in", "pos"}}, "in", "pos",
         "e0.p@* | e1.p@pos | new.p@pos"},
        {"a writer goes before a narrower writer", {{"out", "pos.x"}, {"in", "pos"}}, "out", "pos",
         "new.p@pos | e0.p@pos.x | e1.p@pos"},
        {"a writer goes before a reader of an enclosing path", {{"out", "id"}, {"in", "*"}}, "out", "pos",
         "e0.p@id | new.p@pos | e1.p@*"},
        {"a writer goes before a reader inside it", {{"in", "pos.y"}}, "out", "pos", "new.p@pos | e0.p@pos.y"},
        {"a writer after disjoint and enclosing writers is appended", {{"out", "id"}, {"out", "*"}}, "out", "pos",
         "e0.p@id | e1.p@* | new.p@pos"},
        {"a reader of a disjoint path does not stop a writer", {{"in", "id"}}, "out", "pos",
         "e0.p@id | new.p@pos"},
        {"a read-write port stops a writer like a reader", {{"inout", "pos"}}, "out", "pos",
         "new.p@pos | e0.p@pos"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        core::Data* lShape = MakeData("shape", "Shape");
        // Numbers the accesses e0, e1 and so on in list order, the names that the expected texts
        // use.
        int lIndex = 0;
        for (const auto& [lKind, lPath] : lCase.mExisting)
            AddAccess(G(), lShape, "e" + std::to_string(lIndex++), lKind,
                      std::string(lPath) == "*" ? core::TypePath() : P("Shape", lPath));
        const core::TypePath lNewPath = P("Shape", lCase.mNewPath);
        // The port needs the type found at the new path, or ConnectPort throws: pos is a Vec2 and
        // id an Int32. A case that writes another member, such as pos.x, needs its own type here.
        const char* lNewType = std::string(lCase.mNewPath) == "id" ? "Int32" : "Vec2";
        core::CallSolverOperator* lNew = MakeCall("new", {{"p", {lCase.mNewKind, lNewType}}});
        // The third argument is the path within the port, here the whole of it, and the fourth the
        // path within the datum.
        EXPECT_TRUE(core::ConnectPort(lNew->GetPorts()[0], lShape, core::TypePath(), lNewPath));
        EXPECT_EQ(Connectors(lShape), lCase.mExpected);
        // Each case uses the same names again, so the graph has to be emptied first. The datum and
        // operator pointers of this round are dead afterwards.
        G()->Clear();
    }
}

TEST_F(ConnectionsTest, ConnectPortRefusesIncompatibleTypes) {
    core::Data* lVec = MakeData("vec", "Vec2");
    // Port 0 reads an Int32, which a Vec2 cannot supply; port 1 writes a Base, for the case of a
    // derived target.
    core::CallSolverOperator* lCall = MakeCall("c", {{"p", {"in", "Int32"}}, {"w", {"out", "Base"}}});
    try {
        core::ConnectPort(lCall->GetPorts()[0], lVec, core::TypePath(), core::TypePath());
        ADD_FAILURE() << "no exception";
    } catch (const quill::compiler::CompilerError& lError) {
        EXPECT_EQ(lError.GetMessage(), "Cannot perform connection");
        // The exception names the datum, not the operator whose port was refused.
        EXPECT_EQ(lError.GetDataID(), lVec->GetName());
    }
    // The types are checked before anything is linked, so a refused connection leaves both ends
    // empty.
    EXPECT_TRUE(lVec->empty());
    EXPECT_TRUE(lCall->GetPorts()[0]->empty());
    // A write of a base into a derived datum is refused as well.
    core::Data* lDerived = MakeData("derived", "Derived");
    EXPECT_THROW(core::ConnectPort(lCall->GetPorts()[1], lDerived, core::TypePath(), core::TypePath()),
                 quill::compiler::CompilerError);
    // A member of the right type connects; null handles are refused.
    EXPECT_TRUE(core::ConnectPort(MakeCall("x", {{"p", {"in", "Float"}}})->GetPorts()[0], lVec, core::TypePath(),
                                  P("Vec2", "x")));
    // A null handle is answered with false, while a clash of types throws; callers have to deal
    // with both.
    EXPECT_FALSE(core::ConnectPort(core::HOperatorPort(), lVec, core::TypePath(), core::TypePath()));
    EXPECT_FALSE(core::ConnectPort(lCall->GetPorts()[0], core::HData(), core::TypePath(), core::TypePath()));
}

// A copy that cannot be made returns false with one error message and leaves the graph as it was,
// unlike ConnectPort, which throws.
TEST_F(ConnectionsTest, CopyMessages) {
    struct Case {
        const char* mName;
        const char* mSourceType;
        const char* mSourcePathType; // the type the source path is parsed in; null: root path
        const char* mSourcePath;
        const char* mTargetType;
        const char* mTargetPathType;
        const char* mTargetPath;
        const char* mExpected;
    };
    // Messages join a datum's tag and its path with nothing between them, so src and pos.x read
    // "srcpos.x", and a root path adds nothing. In the path cases the path is parsed in Shape but
    // applied to a Float or an Int32, which has no such member. In the type mismatch case both
    // paths are valid, but pos is a Vec2 and the target a Float.
    const Case kCases[] = {
        {"source path", "Float", "Shape", "pos.x", "Float", nullptr, nullptr,
         "Invalid source path while connecting a copy from srcpos.x to dst"},
        {"target path", "Vec2", "Vec2", "y", "Int32", "Shape", "pos",
         "Invalid target path while connecting a copy from srcy to dstpos"},
        {"type mismatch", "Shape", "Shape", "pos", "Float", nullptr, nullptr,
         "Cannot connect a copy from srcpos to dst; type mismatch"},
        // Readable as a base but not writable into one: refused up front, not by the connection.
        {"derived into base", "Derived", nullptr, nullptr, "Base", nullptr, nullptr,
         "Cannot connect a copy from src to dst; type mismatch"},
        {"base into derived", "Base", nullptr, nullptr, "Derived", nullptr, nullptr,
         "Cannot connect a copy from src to dst; type mismatch"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        // The reporter is optional: without one the result must be the same false.
        for (bool lWithReporter : {true, false}) {
            core::Data* lSource = MakeData("src", lCase.mSourceType);
            core::Data* lTarget = MakeData("dst", lCase.mTargetType);
            const core::TypePath lSourcePath =
                lCase.mSourcePathType != nullptr ? P(lCase.mSourcePathType, lCase.mSourcePath) : core::TypePath();
            const core::TypePath lTargetPath =
                lCase.mTargetPathType != nullptr ? P(lCase.mTargetPathType, lCase.mTargetPath) : core::TypePath();
            // Counted once both data exist, so an equal count afterwards means that no copy
            // operator was left behind.
            const std::size_t lDataBefore = G()->GetContainedData().size();
            // A new reporter for each round, since the check below expects exactly one message.
            RecordingReporter lReporter;
            EXPECT_FALSE(core::ConnectCopy(lSource, lTarget, lSourcePath, lTargetPath, B(), false,
                                           lWithReporter ? &lReporter : nullptr));
            EXPECT_EQ(G()->GetContainedData().size(), lDataBefore);
            if (lWithReporter) {
                EXPECT_EQ(lReporter.Texts(), std::vector<std::string>{lCase.mExpected});
                EXPECT_TRUE(lReporter.AllErrors());
            } else {
                EXPECT_TRUE(lReporter.mMessages.empty());
            }
            G()->Clear();
        }
    }
}

TEST_F(ConnectionsTest, CopiesRefuseNullHandles) {
    core::Data* lData = MakeData("d", "Float");
    EXPECT_FALSE(core::ConnectCopy(core::HData(), lData, {}, {}, B(), false, &mReporter));
    EXPECT_FALSE(core::ConnectCopy(lData, core::HData(), {}, {}, B(), false, &mReporter));
    // Both data are valid here; the missing build context alone is enough to be refused.
    EXPECT_FALSE(core::ConnectCopy(lData, lData, {}, {}, nullptr, false, &mReporter));
    EXPECT_FALSE(core::MakeCopyOperator(core::HData(), lData, {}, {}, B(), false));
    EXPECT_FALSE(core::AddCopyOperator(B(), lData, core::HData(), {}, {}, false));
    core::HData lOut;
    core::TypePath lPath;
    EXPECT_FALSE(core::AccessSIMDElement(core::HData(), {}, T("Float"), lOut, lPath, B(), false, true));
    // Null handles are refused without a message, unlike wrong paths and types, even where a
    // reporter was passed.
    EXPECT_TRUE(mReporter.mMessages.empty());
    // The one datum left is d itself, so none of the refused calls added an operator.
    EXPECT_EQ(G()->GetContainedData().size(), 1u);
}

TEST_F(ConnectionsTest, PlainCopyMakesOneCopyOperator) {
    core::Data* lSource = MakeData("src", "Shape");
    core::Data* lTarget = MakeData("dst", "Vec2");
    // The types match at the paths and not as a whole: pos of a Shape is a Vec2, and so is the
    // entire target. The true asks for an init-only copy, as checked below.
    ASSERT_TRUE(core::ConnectCopy(lSource, lTarget, P("Shape", "pos"), {}, B(), true, &mReporter));
    EXPECT_TRUE(mReporter.mMessages.empty());
    ASSERT_EQ(All<core::CopyOperator>().size(), 1u);
    // Neither side is a SIMD container, so the copy needs no converter next to it.
    EXPECT_TRUE(All<core::SIMDScopeConverter>().empty());
    core::CopyOperator* lCopy = All<core::CopyOperator>()[0];
    // The source's elements, then the target's, the last extended by the path and "_copy_".
    EXPECT_EQ(Tag(lCopy), "dstpos_copy_");
    // Tag shows the last name element alone, so the source's part has to be looked for in the full
    // name.
    EXPECT_NE(static_cast<const std::string&>(lCopy->GetName().GetCompilerTag("|")).find("src"), std::string::npos);
    EXPECT_TRUE(lCopy->IsInitOnly());
    EXPECT_EQ(lCopy->GetPorts()[0]->GetType(), T("Vec2"));
    // The paths end up on the data's side: the read sits at pos of the source and the write at the
    // whole target.
    EXPECT_EQ(Connectors(lSource), "dstpos_copy_.read@pos");
    EXPECT_EQ(Connectors(lTarget), "dstpos_copy_.write@*");
}

TEST_F(ConnectionsTest, AddCopyOperatorNamesByTheTargetTag) {
    core::Data* lSource = MakeData("src", "Float");
    core::Data* lTarget = MakeData("dst", "Vec2");
    // A Float fits neither the whole Vec2 nor a Derived, and both calls return false without
    // creating an operator.
    EXPECT_FALSE(core::AddCopyOperator(B(), lSource, lTarget, {}, {}, false));
    EXPECT_FALSE(core::AddCopyOperator(B(), lSource, MakeData("derived", "Derived"), {}, {}, false));
    EXPECT_TRUE(All<core::CopyOperator>().empty());
    // With the path y the target is a Float and the same copy is accepted.
    ASSERT_TRUE(core::AddCopyOperator(B(), lSource, lTarget, {}, P("Vec2", "y"), false));
    ASSERT_EQ(All<core::CopyOperator>().size(), 1u);
    // The name is the source's last element, the target's compiler tag and "_copy_". The target
    // path y does not appear in it, whereas ConnectCopy works a path into the name.
    const std::string lExpected = static_cast<const std::string&>(lSource->GetName().GetPostfix()) +
                                  static_cast<const std::string&>(lTarget->GetName().GetCompilerTag("|")) + "_copy_";
    EXPECT_EQ(Tag(All<core::CopyOperator>()[0]), lExpected);
    EXPECT_FALSE(All<core::CopyOperator>()[0]->IsInitOnly());
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// ConnectCopies takes a whole mask at once and must give the same graph as a ConnectCopy for each
// path in turn. No expected order is written down; the two ways are compared with each other.
TEST_F(ConnectionsTest, CopiesOfAMaskBuildWhatOneCopyPerPathBuilds) {
    struct Case {
        const char* mName;
        // Accesses of the target before the copies, in order: (kind, path) as for AddAccess.
        std::vector<std::pair<const char*, const char*>> mExisting;
        // The mask: the whole value minus these paths, then these paths added.
        std::vector<const char*> mRemoved;
        std::vector<const char*> mAdded;
        bool mSourceIsTarget = false;
    };
    // Taking inner.a.x out of the whole value leaves a, b, inner.a.y, inner.b and inner.c to copy,
    // so paths of different depth meet the existing accesses. In the nesting case inner stays in
    // the mask whole and inner.a is added within it.
    const Case kCases[] = {
        {"one reader of the whole value", {{"in", "*"}}, {"inner.a.x"}, {}},
        {"an empty target", {}, {"a"}, {}},
        {"readers inside, around and beside the paths",
         {{"out", "*"}, {"in", "inner"}, {"in", "a.y"}, {"inout", "inner.c"}, {"in", "b"}, {"in", "a"}},
         {"inner.a.x"}, {}},
        {"writers inside, at and around the paths",
         {{"out", "a.x"}, {"out", "inner.b"}, {"out", "*"}, {"in", "inner.a"}, {"out", "inner.a.y"}},
         {"a.y", "inner.a.x"}, {}},
        {"paths that nest", {{"in", "inner.a"}, {"out", "inner.a.y"}}, {"b"}, {"inner.a"}},
        {"copies that also read the target", {{"in", "a"}, {"out", "inner"}}, {"b"}, {}, true},
    };
    // Builds one case from nothing, either together or path by path, and returns the outcome as
    // text.
    const auto lBuild = [&](const Case& in_rCase, bool in_bTogether) {
        core::Data* lTarget = MakeData("dst", "SABCHolder");
        // When source and target are one datum, each copy adds a reader to the very list in which
        // the writers look for their place.
        core::Data* lSource = in_rCase.mSourceIsTarget ? lTarget : MakeData("src", "SABCHolder");
        int lIndex = 0;
        for (const auto& [lKind, lPath] : in_rCase.mExisting)
            AddAccess(G(), lTarget, "e" + std::to_string(lIndex++), lKind,
                      std::string(lPath) == "*" ? core::TypePath() : P("SABCHolder", lPath));
        core::Mask lPaths(T("SABCHolder"));
        // The order of these steps matters: the removed paths are cut out of the whole value
        // first, and the added ones go in last so that no removal touches them.
        lPaths.Add(core::TypePath::kRootPath);
        for (const char* lPath : in_rCase.mRemoved)
            lPaths.Remove(P("SABCHolder", lPath));
        for (const char* lPath : in_rCase.mAdded)
            lPaths.Add(P("SABCHolder", lPath));
        // Path by path, the first failed copy stops the ones after it, and the check below then
        // fails.
        bool lBuilt = true;
        if (in_bTogether)
            lBuilt = core::ConnectCopies(lSource, lTarget, lPaths, B(), false, &mReporter);
        else
            for (const auto& lEntry : lPaths)
                lBuilt = lBuilt && core::ConnectCopy(lSource, lTarget, lEntry.first, lEntry.first, B(), false, &mReporter);
        EXPECT_TRUE(lBuilt);
        // Holds the order of accesses on both data and, after them, the tags of everything in the
        // graph, so a misplaced, missing or extra copy shows up as a difference. It has to be read
        // before the graph is cleared.
        std::string lText = Connectors(lTarget) + " || " + Connectors(lSource);
        for (const auto& lEntry : G()->GetContainedData())
            lText += " " + Tag(lEntry.second);
        // Lets the next build start from an empty graph with the same names.
        G()->Clear();
        return lText;
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        // The two calls may run in either order, which does no harm because each one clears the
        // graph behind it.
        EXPECT_EQ(lBuild(lCase, true), lBuild(lCase, false));
    }
    EXPECT_TRUE(mReporter.mMessages.empty());
}

TEST_F(ConnectionsTest, WriterPositionsOfABatchOfPaths) {
    core::Data* lShape = MakeData("shape", "Shape");
    AddAccess(G(), lShape, "w", "out", P("Shape", "pos.x"));
    AddAccess(G(), lShape, "r", "in", P("Shape", "pos"));
    AddAccess(G(), lShape, "all", "in", core::TypePath());
    // The three places in list order: the writer of pos.x, the reader of pos and the reader of the
    // whole value.
    const std::vector<core::Port::iterator> lEntries{lShape->begin(), std::next(lShape->begin()),
                                                     std::prev(lShape->end())};
    // id passes the member writer and the reader of pos; pos.y passes the writer of pos.x; pos
    // stops at the writer inside it.
    EXPECT_EQ(core::WriterPositions(*lShape, {P("Shape", "id"), P("Shape", "pos.y")}),
              (std::vector<core::Port::iterator>{lEntries[2], lEntries[1]}));
    EXPECT_EQ(core::WriterPositions(*lShape, {P("Shape", "pos")}), std::vector<core::Port::iterator>{lEntries[0]});
    core::Data* lFree = MakeData("free", "Shape");
    // With no accesses there is nothing to stop at, so the place is the end of the list.
    EXPECT_EQ(core::WriterPositions(*lFree, {core::TypePath()}), std::vector<core::Port::iterator>{lFree->end()});
    // The paths of one batch must not overlap: the same path twice throws, and so does a path
    // together with one that encloses it.
    EXPECT_THROW(core::WriterPositions(*lShape, {P("Shape", "pos"), P("Shape", "pos")}), std::runtime_error);
    EXPECT_THROW(core::WriterPositions(*lShape, {P("Shape", "pos.x"), P("Shape", "pos")}), std::runtime_error);
}

} // namespace
} // namespace buildingtest
