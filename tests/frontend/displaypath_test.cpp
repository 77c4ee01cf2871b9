// Tests of display paths: the names of nodes, compounds and DataIDs that messages show.
#include <stdexcept>
#include <string>

#include "frontendfixture.h"
#include "quill/datamodel/libref.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/core/values/displaypath.h"

namespace frontendtest {
namespace {

class DisplayPathTest : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Solver("Add").Input("a", "Float").Output("r", "Float").Solve("add");
        dm::ItemBuilder lFoo = b.Compound("Foo").Input("x", "Float").Output("y", "Float");
        lFoo.Node(12, "Add", "Add");
        lFoo.Node(5, "Label", "String").Default("String", "\"\"");
        lFoo.Node(6, "Named", "StringConstant").Default("String", "\"hi\"");
        lFoo.Node(7, "Pick", "Slot").Default("Slot", "\"pos\"");
        b.Compound("Main").Folder("Top").Node(3, "Bar", "Foo");
        b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
        ASSERT_NO_FATAL_FAILURE(Load(b));
        mMain = dm::FunctionAccessor(Item("Top/Main")).GetCompoundAccessor();
        mBar = NodeOf(mMain, "Bar");
        mFoo = mBar.GetFunctionAccessor().GetCompoundAccessor();
        ASSERT_TRUE(mFoo.IsValid());
    }

    static std::string Path(const dm::BaseAccessor& in_rAccessor) {
        std::string lPath;
        return fe::GetItemDisplayPath(lPath, in_rAccessor, "|");
    }

    const std::string mFooText = "Compounds{Foo}";
    const std::string mBarText = "Compounds{Top/Main}.Nodes{ Bar (id=3) }";
    dm::CompoundAccessor mMain;
    dm::NodeAccessor mBar;
    dm::CompoundAccessor mFoo;
};

TEST_F(DisplayPathTest, NodesReadFromTheInnermostOutwards) {
    EXPECT_EQ(Path(NodeOf(mFoo, "Add")), mFooText + ".Nodes{ Add (id=12) }|" + mBarText);
    EXPECT_EQ(Path(mBar), mBarText);
    // A compound seen through the node that instantiates it is named by that node.
    EXPECT_EQ(Path(mBar.GetFunctionAccessor()), mBarText);
    EXPECT_EQ(Path(Item("Top/Main")), "Compounds{Top/Main}");
    EXPECT_EQ(Path(Item("Add")), "Solvers{Add}");
    // Another separator joins the segments.
    std::string lPath;
    EXPECT_EQ(fe::GetItemDisplayPath(lPath, NodeOf(mFoo, "Add"), " / "),
              mFooText + ".Nodes{ Add (id=12) } / " + mBarText);
}

TEST_F(DisplayPathTest, InterfaceNodesAndKindTexts) {
    EXPECT_EQ(Path(mMain.GetInputNode()), "Compounds{Top/Main}.Nodes{ Inputs (id=1) }.Inputs");
    EXPECT_EQ(Path(mFoo.GetOutputNode()), mFooText + ".Nodes{ Outputs (id=2) }.Outputs|" + mBarText);
    EXPECT_EQ(Path(NodeOf(mFoo, "Label")), mFooText + ".Nodes{ Label::<invalid> (id=5) }|" + mBarText);
    EXPECT_EQ(Path(NodeOf(mFoo, "Named")), mFooText + ".Nodes{ Named::hi (id=6) }|" + mBarText);
    EXPECT_EQ(Path(NodeOf(mFoo, "Pick")), mFooText + ".Nodes{ Pick::pos (id=7) }|" + mBarText);
}

// The datum of a port is named by its item's path with the port after the innermost segment.
TEST_F(DisplayPathTest, DataOfPortsNameTheirPort) {
    const auto lDataPath = [](const dm::BaseAccessor& in_rAccessor, const std::string& in_rPort) {
        std::string lPath;
        return fe::GetDataDisplayPath(lPath, in_rAccessor, in_rPort, "|");
    };
    EXPECT_EQ(lDataPath(NodeOf(mFoo, "Add"), "r"), mFooText + ".Nodes{ Add (id=12) }.Ports{ r }|" + mBarText);
    // Interface ports: of the compound compiled at the root, and of its input node.
    EXPECT_EQ(lDataPath(Item("Foo"), "y"), mFooText + ".Ports{ y }");
    EXPECT_EQ(lDataPath(dm::FunctionAccessor(Item("Foo")).GetCompoundAccessor().GetInputNode(), "x"),
              mFooText + ".Nodes{ Inputs (id=1) }.Inputs.Ports{ x }");
    // A compound seen through its node names the port on that node.
    EXPECT_EQ(lDataPath(mBar.GetFunctionAccessor(), "x"), "Compounds{Top/Main}.Nodes{ Bar (id=3) }.Ports{ x }");
    EXPECT_EQ(lDataPath(Item("Add"), "a"), "Solvers{Add}.Ports{ a }");
    // A postfix that names no port, or none, leaves the item's path.
    EXPECT_EQ(lDataPath(NodeOf(mFoo, "Add"), "_quill_loop"), Path(NodeOf(mFoo, "Add")));
    EXPECT_EQ(lDataPath(Item("Foo"), ""), mFooText);
}

TEST_F(DisplayPathTest, ObjectsWithoutAPath) {
    EXPECT_EQ(Path(dm::UnspecifiedAccessor()), "");
    EXPECT_EQ(Path(dm::FunctionAccessor(Item("Add")).GetInputPorts().front()), "");
    // A type item is an item of no kind that has a path.
    try {
        Path(Item("Vec2"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& lError) {
        EXPECT_STREQ(lError.what(), "0");
    }
}

TEST_F(DisplayPathTest, UserFriendlyNamesOfDataIDs) {
    const dm::ItemLibraryAccessor lLibrary = mLibrary->GetAccessor();
    const dm::NodeAccessor lAdd = NodeOf(mFoo, "Add");
    fe::DataID lOuter;
    mFrontEnd->MakeFrontEndDataIDFromAccessor(lOuter, mBar, "");
    const fe::DataID lInner(lLibrary.GetLibRefFromAccessor(lAdd, mFoo, true), core::sharedstring("a"));
    const core::DataID lID = core::DataID(lOuter, core::sharedstring::kEmptyString) +
                             core::DataID(lInner, core::sharedstring::kEmptyString);

    const dm::NodeAccessor lFound(lID.GetLibRefAccessor(lLibrary));
    EXPECT_TRUE(lFound == lAdd);
    // The datum of port a of Add names the port after Add's own segment.
    const std::string lNested = mFooText + ".Nodes{ Add (id=12) }.Ports{ a }|" + mBarText;
    EXPECT_EQ(static_cast<const std::string&>(lID.GetUserFriendlyName(lLibrary, "|", false)), lNested);
    // With tags the element names are longer than the item's path.
    EXPECT_EQ(static_cast<const std::string&>(lID.GetUserFriendlyName(lLibrary, "|", true)),
              mFooText + ".Nodes{ Add (id=12) }[FrontEndTag: a] [CompilerCoreTag: _0]|" + mBarText +
                  "[FrontEndTag: ] [CompilerCoreTag: _0]");
    EXPECT_EQ(static_cast<const std::string&>(mFrontEnd->GetUserFriendlyName(lID, "|", false)), lNested);

    // A compiler-made element has no item: its composite postfix names it.
    const core::DataID lTemp(core::sharedstring("tmp"));
    EXPECT_EQ(static_cast<const std::string&>(lTemp.GetUserFriendlyName(lLibrary, "|", false)), "tmp_0");
    EXPECT_EQ(static_cast<const std::string&>((lID + core::sharedstring("_x")).GetUserFriendlyName(lLibrary, "|", false)),
              lNested);

    // A conduit leads nowhere.
    const fe::DataID lConduit(lOuter.GetLibRef(), core::sharedstring("_conduit"));
    EXPECT_FALSE(core::DataID(lConduit, core::sharedstring::kEmptyString).GetLibRefAccessor(lLibrary).IsValid());
}

TEST_F(DisplayPathTest, NamesForMessagesNeverFail) {
    const dm::ItemLibraryAccessor lLibrary = mLibrary->GetAccessor();
    // Two elements of which the first leads to no node or compound: the walk's invariant breaks.
    const core::DataID lBroken = core::DataID(core::sharedstring("x")) + core::DataID(core::sharedstring("y"));
    EXPECT_THROW(lBroken.GetUserFriendlyName(lLibrary, "|", false), std::runtime_error);
    EXPECT_EQ(static_cast<const std::string&>(mFrontEnd->GetUserFriendlyName(lBroken, "|", false)), "y_0");
    EXPECT_EQ(mFrontEnd->DisplayPathForMessage(Item("Vec2")), "Vec2");
}

} // namespace
} // namespace frontendtest
