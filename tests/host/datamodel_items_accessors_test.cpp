// Tests of the item accessors of a library: nodes, ports, defaults, connections, LibRefs and solvers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quill/datamodel/items.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/libraryloader.h"
#include "quill/datamodel/prelude.h"

namespace {

using namespace quill::datamodel;

// Types, a solver with a working space, a polymorphic solver, a compound used by two nodes of
// another, an If node, a proxy and a constant.
LibraryResult BuildItemsFixture() {
    // Connections below name ports by node ID. IDs 1 and 2 are the interface input and output
    // nodes that a compound has without a Node call, so the nodes added here start at higher
    // numbers.
    LibraryBuilder builder;
    builder.Struct("Vec3").Member("x", "Float").Member("y", "Float").Member("z", "Float");
    // Vec3x2 inside Pair gives the port tests a chain of struct, static array, struct and float,
    // reached as p.list[1].x.
    builder.StaticArray("Vec3x2", "Vec3", 2);
    builder.Struct("Pair").Member("a", "Vec3").Member("list", "Vec3x2");
    builder.DynamicArray("Floats", "Float");
    // A struct that holds a dynamic array, which has no values.
    builder.Struct("ScaleIn").Member("value", "Vec3").Member("factor", "Float").Member("weights", "Floats");
    builder.Struct("Operands").Member("a", "Float").Member("b", "Float");
    // The default gives only x of value. The tests expect y to read as 0 and weights to have two
    // elements, so changing this JSON changes what DefaultsAndNodeOverrides must expect.
    builder.Solver("Scale")
        .Input("in", "ScaleIn", R"({"value": {"x": 1}, "factor": 2.0, "weights": [0.5, 0.25]})")
        .Output("result", "Vec3")
        .Init("init|.|.")
        .Solve("solve|^.|.|x,y")
        .Solve("solve2")
        .Term("term|.")
        .Library("mylib")
        .WorkingSpace("Pair")
        .Metadata("deterministic", "false");
    builder.Solver("AddFloat").Input("in", "Operands").Output("sum", "Float").Solve("add");
    // The input is called operands here but in on AddFloat, so MapPort ties the two together. The
    // output is called sum on both sides and needs no mapping.
    builder.PolymorphicSolver("AddAny")
        .Input("operands", "AmbiguousType")
        .Output("sum", "AmbiguousType")
        .Specialization("AddFloat")
        .MapPort("operands", "in");
    // With no specialization to choose, this solver is the case where GetResolvedSpecialization
    // has to answer an invalid accessor.
    builder.PolymorphicSolver("Unresolved").Input("a", "AmbiguousType").Output("b", "AmbiguousType");
    ItemBuilder inner = builder.Compound("Inner").Input("in", "Vec3").Output("out", "Vec3").IncludeFile("inner.h");
    // The node's default covers factor only, which lets the tests tell a member the node overrides
    // (3.0 instead of 2.0) from members that fall back to the function's default.
    inner.Node(10, "scale", "Scale").Default("in", R"({"factor": 3.0})");
    // The fields are the connection ID, the source end, the target end and the loop feedback flag.
    // An end is a node ID, a port name and a member path, so this one feeds the interface input
    // into in.value of node 10.
    inner.Connect({1, {1, "in", ""}, {10, "in", "value"}, false});
    inner.Connect({2, {10, "result", ""}, {2, "out", ""}, false});
    ItemBuilder main = builder.Compound("Main")
                           .Input(PortSpec{"p", "Pair", "", "Pair in", false})
                           .Input("flag", "Bool")
                           .Output("q", "Vec3")
                           .IncludeFile("main.h")
                           .IncludePath("include/main");
    main.Node(5, "first", "Inner");
    main.Node(6, "second", "Inner");
    // The value ports of If are ambiguous in the function itself. The types given here hold for
    // node 7 alone, so the function If must still report them as ambiguous.
    main.Node(7, "choose", "If").PortType("then", "Vec3").PortType("else", "Vec3").PortType("result", "Vec3");
    main.Connect({1, {1, "p", "a"}, {5, "in", ""}, false});
    main.Connect({2, {5, "out", ""}, {6, "in", ""}, false});
    main.Connect({3, {6, "out", ""}, {7, "then", ""}, false});
    // Only member y of else is the target, which leaves the port partly connected. The IsConnected
    // checks depend on this, and on then being fed as a whole.
    main.Connect({4, {5, "out", ""}, {7, "else", "y"}, false});
    main.Connect({5, {1, "flag", ""}, {7, "condition", ""}, false});
    main.Connect({6, {7, "result", ""}, {2, "q", ""}, false});
    // Connection 2 runs from node 5 to node 6 and this one runs back, closing a loop. It is the
    // one connection in Main with the feedback flag set.
    main.Connect({7, {6, "out", "x"}, {5, "in", "x"}, true});
    builder.Proxy("Ctl").Input(PortSpec{"asset", "ControllerAsset", "", "", true}).Output("o", "Float");
    builder.GlobalConstant("Pi", "Float").Value("3.25");
    return builder.Build();
}

// GoogleTest makes a new fixture object for each test, so each one builds its own library and
// can't see changes made by another. The tests look items up by the names used in
// BuildItemsFixture, so renaming an item there means changing the lookups here.
class DataModelItems : public ::testing::Test {
protected:
    void SetUp() override {
        auto result = BuildItemsFixture();
        // A failed build leaves SetUp here with its error text and mLibrary still null. GoogleTest
        // then skips the test body, so Library() is not reached with a null pointer.
        ASSERT_TRUE(result) << result.mError.ToString();
        mLibrary = std::move(result.mLibrary);
    }

    ItemLibraryAccessor Library() const { return mLibrary->GetAccessor(); }

    // Walks the table of contents one kind at a time and returns the first item with this name. A
    // name used under two kinds would give the one whose kind is listed first; an unknown name
    // gives an empty accessor.
    FunctionAccessor Function(const std::string& in_name) const {
        for (ItemType kind : {QuillType::gSolver, QuillType::gPolymorphicSolver, QuillType::gCompound, QuillType::gProxy,
                              QuillType::gBuiltinFunction})
            for (const ItemAccessor& item : Library().GetTOC(kind))
                if (ItemName(item) == in_name)
                    return FunctionAccessor(item);
        return {};
    }

    // The lookup's result is not checked here. The name starts out empty, so a lookup that writes
    // nothing compares unequal to the names the tests search for.
    std::string ItemName(const BaseAccessor& in_rItem) const {
        std::string name;
        Library().GetItemName(in_rItem, name, false, nullptr);
        return name;
    }

    // Starts at Main itself, so the accessor's chain has no outer node. The interface nodes are
    // not among GetNodes(), so IDs 1 and 2 give an empty accessor, as an unknown ID does.
    NodeAccessor MainNode(std::uint64_t in_id) const {
        for (const NodeAccessor& node : Function("Main").GetCompoundAccessor().GetNodes())
            if (node.GetID() == in_id)
                return node;
        return {};
    }

    // Compares the full internal name, so a member must be asked for as "p.a" and not as "a". When
    // nothing matches, the result is an empty accessor.
    static PortAccessor Named(const std::vector<PortAccessor>& in_rPorts, const std::string& in_name) {
        for (const PortAccessor& port : in_rPorts)
            if (port.GetNameText(true) == in_name)
                return port;
        return {};
    }

    // Sole owner of the library that the accessors in the tests come from; it is released with the
    // fixture at the end of the test.
    std::unique_ptr<ItemLibrary> mLibrary;
};

TEST_F(DataModelItems, NodesOfACompound) {
    struct Row {
        std::uint64_t mID;
        const char* mName;
        const char* mFunction;
        std::size_t mInputs;
        std::size_t mOutputs;
    };
    // Rows follow the order in which the nodes were added to Main. The three inputs of If are
    // condition, then and else, in that order; later tests index them as 0, 1 and 2.
    const Row rows[] = {{5, "first", "Inner", 1, 1}, {6, "second", "Inner", 1, 1}, {7, "choose", "If", 3, 1}};
    const auto nodes = Function("Main").GetCompoundAccessor().GetNodes();
    // Must stop the test on a mismatch, because the loop indexes rows with positions taken from
    // nodes.
    ASSERT_EQ(nodes.size(), std::size(rows));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(rows[i].mName);
        EXPECT_EQ(nodes[i].GetID(), rows[i].mID);
        EXPECT_EQ(nodes[i].GetName(), rows[i].mName);
        EXPECT_FALSE(nodes[i].IsInputNode() || nodes[i].IsOutputNode());
        FunctionAccessor function;
        ASSERT_TRUE(GetNodeFunctionAccessor(nodes[i], function));
        EXPECT_EQ(ItemName(function.GetItemAccessor()), rows[i].mFunction);
        EXPECT_EQ(nodes[i].GetInputPorts().size(), rows[i].mInputs);
        EXPECT_EQ(nodes[i].GetOutputPorts().size(), rows[i].mOutputs);
        ItemAccessor owner;
        // The owner is the compound that contains the node, here Main, and not the function the
        // node runs, such as Inner.
        ASSERT_TRUE(GetOwnerItemAccessor(nodes[i], owner));
        EXPECT_EQ(ItemName(owner), "Main");
        EXPECT_EQ(GetItemLibraryAccessor(nodes[i]), Library());
    }
    const CompoundAccessor main = Function("Main").GetCompoundAccessor();
    EXPECT_TRUE(main.GetInputNode().IsInputNode());
    EXPECT_TRUE(main.GetOutputNode().IsOutputNode());
    EXPECT_EQ(main.GetInputNode().GetName(), "Inputs");
    EXPECT_EQ(main.GetOutputNode().GetID(), 2u);
    FunctionAccessor none;
    // An interface node stands for the compound's own ports and runs no function, so the lookup
    // has to report failure.
    EXPECT_FALSE(GetNodeFunctionAccessor(main.GetInputNode(), none));
    // The input node offers the interface inputs as its outputs.
    EXPECT_EQ(main.GetInputNode().GetOutputPorts(), main.GetInputPorts());
    EXPECT_EQ(main.GetOutputNode().GetInputPorts(), main.GetOutputPorts());
}

TEST_F(DataModelItems, PortQueries) {
    struct Row {
        const char* mInternal;
        const char* mPath;
        const char* mDisplay;
        ETypeDescriptorKind mKind;
        std::uint64_t mMembers;
    };
    const FunctionAccessor main = Function("Main");
    const PortAccessor p = main.GetInputPorts()[0];
    // Goes down one level at a time: p, then its list member, then element 1, then x of that
    // element. Array elements are member ports too and are reached by index.
    const PortAccessor list = Named(p.GetMemberPorts(), "p.list");
    const PortAccessor element = list.GetMemberPorts()[1];
    const PortAccessor x = element.GetMemberPorts()[0];
    // The internal name starts at the port and the path starts below it, so x has the path
    // "list[1].x" and p has an empty one. The display name is the last step alone, except for p,
    // which was given a label.
    const std::pair<PortAccessor, Row> rows[] = {
        {p, {"p", "", "Pair in", ETypeDescriptorKind_Struct, 2}},
        {Named(p.GetMemberPorts(), "p.a"), {"p.a", "a", "a", ETypeDescriptorKind_Struct, 3}},
        {list, {"p.list", "list", "list", ETypeDescriptorKind_StaticArray, 2}},
        {element, {"p.list[1]", "list[1]", "1", ETypeDescriptorKind_Struct, 3}},
        {x, {"p.list[1].x", "list[1].x", "x", ETypeDescriptorKind_Simple, 0}},
    };
    for (const auto& [port, row] : rows) {
        SCOPED_TRACE(row.mInternal);
        ASSERT_TRUE(port.IsValid());
        EXPECT_EQ(port.GetNameText(true), row.mInternal);
        EXPECT_EQ(port.GetNameText(false), row.mPath);
        EXPECT_EQ(port.GetDisplayName(), row.mDisplay);
        EXPECT_EQ(port.GetTypeDescriptor().GetKind(), row.mKind);
        // The count depends on the kind: fields for a struct (Pair has 2, Vec3 has 3), elements
        // for the static array (2) and 0 for a plain float.
        EXPECT_EQ(port.GetMemberCount(), row.mMembers);
        EXPECT_TRUE(port.IsInput());
        // Member ports answer with the node of the port they belong to. Interface inputs seen from
        // the function belong to the compound's input node.
        EXPECT_EQ(port.GetNode(), main.GetCompoundAccessor().GetInputNode());
    }
    EXPECT_FALSE(p.GetParentPort().IsValid());
    EXPECT_EQ(x.GetParentPort(), element);
    EXPECT_EQ(element.GetParentPort().GetParentPort(), p);
    // Member ports are made once: asking again answers equal accessors.
    EXPECT_EQ(p.GetMemberPorts()[1].GetMemberPorts()[1].GetMemberPorts()[0], x);
    EXPECT_EQ(main.GetOutputPorts()[0].GetNode(), main.GetCompoundAccessor().GetOutputNode());
}

TEST_F(DataModelItems, DefaultsAndNodeOverrides) {
    const PortAccessor in = Function("Scale").GetInputPorts()[0];
    // The whole struct gets no internal value because ScaleIn contains the dynamic array weights.
    // Its members can still be read one by one, as factor shows.
    EXPECT_FALSE(in.GetDefaultValue().GetInternalValue());
    const PortAccessor factor = Named(in.GetMemberPorts(), "in.factor");
    EXPECT_FLOAT_EQ(factor.GetDefaultValue().GetFloatValueWithDefault(0), 2.0f);
    // Through node 10 of Inner the node's own default holds for the member it gives; the other
    // members keep the function's.
    const NodeAccessor node = Function("Inner").GetCompoundAccessor().GetNodes()[0];
    const PortAccessor nodeIn = node.GetInputPorts()[0];
    const PortAccessor nodeFactor = Named(nodeIn.GetMemberPorts(), "in.factor");
    EXPECT_FLOAT_EQ(nodeFactor.GetDefaultValue().GetFloatValueWithDefault(0), 3.0f);
    const PortAccessor value = Named(nodeIn.GetMemberPorts(), "in.value");
    const auto members = value.GetMemberPorts();
    // The fallback of -1 differs from both expected values. The 0 read for y below must therefore
    // come from the default itself and can't be a missing value hidden by the fallback.
    EXPECT_FLOAT_EQ(members[0].GetDefaultValue().GetFloatValueWithDefault(-1), 1.0f);
    EXPECT_FLOAT_EQ(members[1].GetDefaultValue().GetFloatValueWithDefault(-1), 0.0f);
    // A dynamic array has the elements its default gives.
    const PortAccessor weights = Named(nodeIn.GetMemberPorts(), "in.weights");
    EXPECT_EQ(weights.GetTypeDescriptor().GetKind(), ETypeDescriptorKind_DynamicArrayPointer);
    ASSERT_EQ(weights.GetMemberCount(), 2u);
    EXPECT_EQ(weights.GetMemberPorts()[1].GetNameText(false), "weights[1]");
    EXPECT_FLOAT_EQ(weights.GetMemberPorts()[1].GetDefaultValue().GetFloatValueWithDefault(0), 0.25f);
    // The array as a whole has no internal value although its elements do, so its default has to
    // be read element by element.
    EXPECT_FALSE(weights.GetDefaultValue().GetInternalValue());
    // The If node resolves its ambiguous ports; the function keeps them ambiguous.
    EXPECT_EQ(Function("If").GetInputPorts()[1].GetTypeDescriptor().GetKind(), ETypeDescriptorKind_Ambiguous);
    EXPECT_EQ(MainNode(7).GetInputPorts()[1].GetTypeDescriptor().GetKind(), ETypeDescriptorKind_Struct);
    EXPECT_EQ(MainNode(7).GetInputPorts()[1].GetMemberCount(), 3u);
}

// Nodes 5 and 6 both instantiate Inner, so their input is the same object in the library. The
// accessors differ only in the node they were reached through, and equality and order must take
// that into account.
TEST_F(DataModelItems, APortSeenThroughTwoNodesIsTwoAccessors) {
    const PortAccessor first = MainNode(5).GetInputPorts()[0];
    const PortAccessor second = MainNode(6).GetInputPorts()[0];
    const PortAccessor plain = Function("Inner").GetInputPorts()[0];
    EXPECT_EQ(first.GetObjectIndex(), second.GetObjectIndex());
    EXPECT_NE(first, second);
    EXPECT_NE(first, plain);
    EXPECT_EQ(first, MainNode(5).GetFunctionAccessor().GetInputPorts()[0]);
    // Exactly one of the two may come first. If neither did, an ordered set or map would treat the
    // two ports as the same key.
    EXPECT_TRUE((first < second) != (second < first));
    EXPECT_FALSE(first < first);
    EXPECT_EQ(first.GetNode(), MainNode(5));
    // The same holds for nodes inside the compound the two nodes instantiate.
    const NodeAccessor viaFirst = MainNode(5).GetFunctionAccessor().GetCompoundAccessor().GetNodes()[0];
    const NodeAccessor viaSecond = MainNode(6).GetFunctionAccessor().GetCompoundAccessor().GetNodes()[0];
    EXPECT_NE(viaFirst, viaSecond);
    EXPECT_EQ(viaFirst.GetID(), 10u);
    EXPECT_EQ(viaFirst.GetOwnerCompound().GetInstantiatingNode(), MainNode(5));
}

TEST_F(DataModelItems, AccessorsCompareByTheirChainsWhereverTheyWereMade) {
    // A chain made by resolving a reference against one made by walking the nodes.
    const NodeAccessor inner10 = MainNode(6).GetFunctionAccessor().GetCompoundAccessor().GetNodes()[0];
    const UnspecifiedAccessor resolved =
        Library().GetAccessorFromLibRef(Library().GetLibRefFromAccessor(inner10, BaseAccessor(), false));
    EXPECT_EQ(resolved, inner10);
    EXPECT_FALSE(resolved < inner10);
    EXPECT_FALSE(inner10 < resolved);
    // One-node chains: a connection's end against the node's own port.
    const PortAccessor viaEnd = Function("Main").GetCompoundAccessor().GetConnections()[1].GetSourcePort();
    const PortAccessor viaNode = MainNode(5).GetOutputPorts()[0];
    EXPECT_EQ(viaEnd, viaNode);
    EXPECT_FALSE(viaEnd < viaNode);
    EXPECT_FALSE(viaNode < viaEnd);
    // Node 5 comes before node 6 in the library.
    EXPECT_TRUE(MainNode(5).GetInputPorts()[0] < MainNode(6).GetInputPorts()[0]);
    EXPECT_FALSE(MainNode(6).GetInputPorts()[0] < MainNode(5).GetInputPorts()[0]);
}

TEST_F(DataModelItems, LibRefsRoundTrip) {
    const ItemLibraryAccessor library = Library();
    const FunctionAccessor main = Function("Main");
    const NodeAccessor inner10 = MainNode(6).GetFunctionAccessor().GetCompoundAccessor().GetNodes()[0];
    const FunctionAccessor scaleAt10 = inner10.GetFunctionAccessor();
    // Covers a function, a node directly in Main, a node one compound deeper, the function of that
    // node and a plain item. Each must come back equal, including the nodes it was reached
    // through.
    for (const BaseAccessor& accessor :
         std::vector<BaseAccessor>{main, MainNode(5), inner10, scaleAt10, ItemAccessor(Function("Scale"))}) {
        const LibRef ref = library.GetLibRefFromAccessor(accessor, BaseAccessor(), false);
        ASSERT_FALSE(ref.IsEmpty());
        EXPECT_EQ(library.GetAccessorFromLibRef(ref), accessor) << ref.Serialize();
    }
    // The reference holds one step per compound on the way down: Main with node 6, then Inner with
    // node 10.
    const LibRef ref = library.GetLibRefFromAccessor(inner10, BaseAccessor(), false);
    ASSERT_EQ(ref.GetRefCount(), 2u);
    EXPECT_EQ(ref.GetRef(0).mItemID, main.GetItemAccessor().GetItemID());
    EXPECT_EQ(ref.GetRef(0).mLocalID, 6u);
    EXPECT_EQ(ref.GetRef(1).mLocalID, 10u);
    // Within a compound: the reference made when Inner is compiled on its own.
    const FunctionAccessor innerAt6 = MainNode(6).GetFunctionAccessor();
    const NodeAccessor standalone = Function("Inner").GetCompoundAccessor().GetNodes()[0];
    // Reached from Inner directly, node 10 needs a single step. Such a reference doesn't say which
    // instance of Inner is meant, so that has to be supplied when it is resolved.
    const LibRef local = library.GetLibRefFromAccessor(standalone, BaseAccessor(), false);
    ASSERT_EQ(local.GetRefCount(), 1u);
    // Giving Inner as seen through node 6 as the starting point turns the short reference into the
    // full chain. The next line goes the other way and must produce the same short reference.
    EXPECT_EQ(library.GetAccessorFromLibRef(local, innerAt6), inner10);
    EXPECT_EQ(LibRef::Compare(library.GetLibRefFromAccessor(inner10, innerAt6, true), local), 0);
    // The step names Inner, so it can't be resolved starting from Main.
    EXPECT_FALSE(library.GetAccessorFromLibRef(local, main).IsValid());
    // References that lead nowhere.
    LibRef bad;
    // Main has no node 99, so a valid item ID with an unknown local ID must still fail.
    bad.Push(main.GetItemAccessor().GetItemID(), 99);
    EXPECT_FALSE(library.GetAccessorFromLibRef(bad).IsValid());
    EXPECT_FALSE(library.GetAccessorFromLibRef(LibRef()).IsValid());
}

TEST_F(DataModelItems, TableOfContentsAndNames) {
    std::vector<std::string> compounds;
    for (const ItemAccessor& item : Library().GetTOC(QuillType::gCompound))
        compounds.push_back(ItemName(item));
    // The comparison is exact, in content and order. A compound added to the built-in items would
    // show up here, and so would another one in the fixture.
    EXPECT_EQ(compounds, (std::vector<std::string>{"Inner", "Main"}));
    std::vector<std::string> polymorphic;
    for (const ItemAccessor& item : Library().GetTOC(QuillType::gPolymorphicSolver))
        polymorphic.push_back(ItemName(item));
    EXPECT_EQ(polymorphic, (std::vector<std::string>{"AddAny", "Unresolved"}));
    const auto constants = Library().GetTOC(QuillType::gGlobalConstant);
    ASSERT_EQ(constants.size(), 1u);
    const GlobalConstantAccessor pi(constants[0]);
    EXPECT_FLOAT_EQ(pi.GetValue().GetFloatValueWithDefault(0), 3.25f);
    EXPECT_EQ(pi.GetTypeDescriptor().GetKind(), ETypeDescriptorKind_Simple);
    // The model of a solver is found under the compound kinds too, not a constant.
    const ItemID scale = Function("Scale").GetItemAccessor().GetItemID();
    // The kind is changed on a clone, so scale keeps its own kind for the comparison with the
    // looked-up ID further down. The UID stays the same, and the model is found through it.
    ItemID asCompound = scale.Clone();
    asCompound.ConvertToType(QuillType::gCompoundInterface);
    EXPECT_EQ(Library().GetModel(asCompound), Function("Scale"));
    ItemID constantAsCompound = constants[0].GetItemID();
    constantAsCompound.ConvertToType(QuillType::gCompound);
    EXPECT_FALSE(Library().GetModel(constantAsCompound).IsValid());
    // The UID text alone is enough to get back the full ID, kind included.
    EXPECT_EQ(Library().GetItemID(scale.GetUIDString().c_str()), scale);
    EXPECT_FALSE(Library().GetItemID("00000000-0000-0000-0000-000000000001").IsValid());
    // The includes are gathered through the nodes as well: inner.h comes from Inner, which Main
    // uses. Inner is used twice, but the set holds its header once.
    EXPECT_EQ(Library().GetCppIncludeFiles(Function("Main").GetItemAccessor().GetItemID()),
              (std::set<std::string>{"inner.h", "main.h"}));
    EXPECT_EQ(Library().GetCppIncludePaths(Function("Main").GetItemAccessor().GetItemID()),
              (std::set<std::string>{"include/main"}));
}

TEST_F(DataModelItems, PreludeItemsArePresent) {
    const ItemLibraryAccessor library = Library();
    const std::pair<const char*, const char*> functions[] = {
        {"Passthrough", kPassthroughUID}, {"If", kIfUID}, {"GetData", kGetDataUID}, {"SetData", kSetDataUID},
        {"EvalWithLocal", kEvalWithLocalUID}, {"ShareLocal", kShareLocalUID}, {"Slot", kSlotUID},
        {"SlotInput", kSlotInputUID}, {"SlotOutput", kSlotOutputUID}, {"String", kStringNodeUID},
        {"StringConstant", kStringConstantUID}, {"AnimationDeltaToAnimationDelta2", kAnimationDeltaToDelta2UID},
        {"AnimationDelta2ToAnimationDelta", kAnimationDelta2ToDeltaUID}};
    // Follows each UID to an ID, then to the name, then to a model that must be a function. An
    // item with the right UID under another name fails here.
    for (const auto& [name, uid] : functions) {
        SCOPED_TRACE(name);
        const ItemID id = library.GetItemID(uid);
        ASSERT_TRUE(id.IsValid());
        std::string found;
        ASSERT_TRUE(library.GetItemName(id, found, true, nullptr));
        EXPECT_EQ(found, name);
        EXPECT_TRUE(FunctionAccessor(library.GetModel(id)).IsValid());
    }
    const LowLevelTypeDescriptorAccessor instance(library.GetModel(library.GetItemID(kControllerInstanceTypeUID)));
    EXPECT_TRUE(instance.GetMemberDescriptor("BindingTable").IsValid());
    EXPECT_TRUE(library.GetModel(library.GetItemID(kControllerAssetTypeUID)).IsValid());
    EXPECT_EQ(Function("Slot").GetInputPorts()[0].GetDisplayName(), "Slot");
    const FunctionAccessor convert(library.GetModel(library.GetItemID(kAnimationDeltaToDelta2UID)));
    EXPECT_EQ(convert.GetInputPorts()[0].GetNameText(true), "input");
    EXPECT_EQ(convert.GetOutputPorts()[0].GetNameText(true), "output");

    LibraryBuilder withoutDelta;
    // Has to be set before Build. It removes the AnimationDelta type together with the conversion
    // function that uses it, while unrelated items such as If stay.
    withoutDelta.SetAnimationDelta(false);
    const LibraryResult result = withoutDelta.Build();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result.mLibrary->FindTypeID("AnimationDelta").IsValid());
    EXPECT_FALSE(result.mLibrary->GetAccessor().GetItemID(kAnimationDeltaToDelta2UID).IsValid());
    EXPECT_TRUE(result.mLibrary->GetAccessor().GetItemID(kIfUID).IsValid());

    LibraryBuilder withoutControllers;
    // The two switches are independent: without the controller types, AnimationDelta must still be
    // there.
    withoutControllers.SetControllerTypes(false);
    const LibraryResult bare = withoutControllers.Build();
    ASSERT_TRUE(bare);
    for (const char* uid : {kControllerAssetTypeUID, kControllerBindingTableTypeUID, kControllerInstanceTypeUID})
        EXPECT_FALSE(bare.mLibrary->GetAccessor().GetItemID(uid).IsValid()) << uid;
    EXPECT_TRUE(bare.mLibrary->FindTypeID("AnimationDelta").IsValid());
    // The same switch, this time read from the controllerTypes key of a library text.
    EXPECT_FALSE(LoadItemLibraryText(R"({"controllerTypes": false, "items": []})").mLibrary->FindTypeID("ControllerAsset").IsValid());
}

TEST_F(DataModelItems, Connections) {
    const CompoundAccessor main = Function("Main").GetCompoundAccessor();
    const auto connections = main.GetConnections();
    ASSERT_EQ(connections.size(), 7u);
    // From a member of an interface input to a node's input.
    EXPECT_EQ(connections[0].GetID(), 1u);
    // The source was given as port p with member path a, so it must resolve to the member port p.a
    // and not to p.
    EXPECT_EQ(connections[0].GetSourcePort(), Named(main.GetInputPorts()[0].GetMemberPorts(), "p.a"));
    EXPECT_EQ(connections[0].GetSourcePort().GetNameText(false), "a");
    EXPECT_EQ(connections[0].GetTargetPort(), MainNode(5).GetInputPorts()[0]);
    EXPECT_EQ(connections[0].GetSourceEnd(), main.GetInputNode());
    EXPECT_EQ(connections[0].GetTargetEnd(), MainNode(5));
    // Into a member of a node input, and out to the interface.
    EXPECT_EQ(connections[3].GetTargetPort().GetNameText(true), "else.y");
    EXPECT_EQ(connections[5].GetTargetPort(), main.GetOutputPorts()[0]);
    EXPECT_EQ(connections[5].GetTargetEnd(), main.GetOutputNode());
    // Indices run one below the IDs, so index 6 is connection 7, the one built with the feedback
    // flag.
    for (std::size_t i = 0; i < connections.size(); ++i)
        EXPECT_EQ(connections[i].GetMetadataValue("loopfeedback").GetBoolValueWithDefault(false), i == 6) << i;
    // Inside Inner seen through node 5, the interface ends are node 5's ports.
    const auto inner = MainNode(5).GetFunctionAccessor().GetCompoundAccessor().GetConnections();
    // Seen through node 5, an end at Inner's interface is the port of that node. This is how a
    // value can be followed from Main into Inner and back out.
    EXPECT_EQ(inner[0].GetSourcePort(), MainNode(5).GetInputPorts()[0]);
    EXPECT_EQ(inner[1].GetTargetPort(), MainNode(5).GetOutputPorts()[0]);
    // Fed ports: a whole input, one member only, an unfed input, an output fed from inside.
    bool partly = true;
    EXPECT_TRUE(MainNode(7).GetInputPorts()[1].IsConnected(true, false, partly));
    EXPECT_FALSE(partly);
    // With the first argument true, a connection to a member counts for the whole port and is
    // reported as partial. With false, as two lines below, the same port counts as unconnected.
    EXPECT_TRUE(MainNode(7).GetInputPorts()[2].IsConnected(true, false, partly));
    EXPECT_TRUE(partly);
    EXPECT_FALSE(MainNode(7).GetInputPorts()[2].IsConnected(false, false, partly));
    EXPECT_TRUE(MainNode(7).GetInputPorts()[2].GetMemberPorts()[1].IsConnected(true, false, partly));
    EXPECT_FALSE(MainNode(7).GetInputPorts()[2].GetMemberPorts()[0].IsConnected(true, false, partly));
    EXPECT_TRUE(MainNode(7).GetInputPorts()[2].GetMemberPorts()[0].IsConnected(true, true, partly) == false);
    const auto scaleInputs = Function("Inner").GetCompoundAccessor().GetNodes()[0].GetInputPorts();
    // Inside Inner only in.value is fed, so the whole input is partly connected while its member
    // in.factor is not connected.
    EXPECT_TRUE(scaleInputs[0].IsConnected(true, true, partly));
    EXPECT_TRUE(partly);
    EXPECT_FALSE(Named(scaleInputs[0].GetMemberPorts(), "in.factor").IsConnected(true, true, partly));
    EXPECT_TRUE(Function("Inner").GetOutputPorts()[0].IsConnected(true, true, partly));
}

TEST_F(DataModelItems, SolversAndPolymorphicSolvers) {
    const SolverAccessor scale = Function("Scale").GetSolverAccessor();
    ASSERT_TRUE(scale.IsConcrete());
    EXPECT_EQ(scale.GetInitSignature(), "init|.|.");
    ASSERT_EQ(scale.GetSolveFunctionCount(), 2u);
    EXPECT_EQ(scale.GetSolveSignature(0), "solve|^.|.|x,y");
    EXPECT_EQ(scale.GetSolveSignature(1), "solve2");
    // Scale has two solve functions, so index 2 is past the end and must answer an empty text.
    EXPECT_EQ(scale.GetSolveSignature(2), "");
    EXPECT_EQ(scale.GetTermSignature(), "term|.");
    EXPECT_EQ(scale.GetLibraryText(), "mylib");
    EXPECT_EQ(scale.GetWorkingSpaceType(), mLibrary->FindTypeID("Pair"));
    // The fallback is the opposite of the stored value. Getting false proves that the text "false"
    // was found and read as a bool.
    EXPECT_FALSE(scale.GetMetadataValue("deterministic").GetBoolValueWithDefault(true));
    EXPECT_FALSE(scale.GetMetadataValue("required").IsSet());
    EXPECT_FALSE(Function("AddFloat").GetSolverAccessor().GetWorkingSpaceType().IsValid());
    // Asking a compound for its solver view is allowed and gives an invalid accessor.
    EXPECT_FALSE(Function("Main").GetSolverAccessor().IsValid());
    EXPECT_TRUE(Function("Ctl").IsProxy());
    EXPECT_TRUE(Function("Ctl").GetInputPorts()[0].IsSkipped());

    const SolverAccessor any = Function("AddAny").GetSolverAccessor();
    ASSERT_TRUE(any.IsValid());
    // A polymorphic solver is a valid solver but not a concrete one; the concrete one is reached
    // through its resolved specialization.
    EXPECT_FALSE(any.IsConcrete());
    const SolverAccessor resolved = any.GetResolvedSpecialization();
    EXPECT_EQ(resolved, Function("AddFloat"));
    const auto inputs = any.GetInputPorts();
    // The names differ here, operands against in, so the match must come from the MapPort entry.
    // The output on the next line matches by its shared name.
    EXPECT_EQ(any.GetMatchingPort(inputs[0]), resolved.GetInputPorts()[0]);
    EXPECT_EQ(any.GetMatchingPort(any.GetOutputPorts()[0]), resolved.GetOutputPorts()[0]);
    EXPECT_FALSE(Function("Unresolved").GetSolverAccessor().GetResolvedSpecialization().IsValid());
}

TEST(DataModelSimpleValue, TypedSettersAndGetters) {
    CSimpleValue value;
    EXPECT_FALSE(value.IsSet());
    EXPECT_EQ(value.GetStringValueWithDefault("none"), "none");
    value.SetInt32Value(-7);
    EXPECT_EQ(value.GetInt32ValueWithDefault(0), -7);
    EXPECT_EQ(value.GetUInt32ValueWithDefault(5), 5u); // another type answers the default
    value.SetUInt32Value(7);
    EXPECT_EQ(value.GetUInt32ValueWithDefault(0), 7u);
    value.SetFloatValue(1.5f);
    EXPECT_FLOAT_EQ(value.GetFloatValueWithDefault(0), 1.5f);
    value.SetBoolValue(true);
    EXPECT_TRUE(value.GetBoolValueWithDefault(false));
    // This value needs more than 32 bits. Cut down to 32 bits it would read as 0, so the check
    // catches a narrowing on the way in or out.
    value.SetUInt64Value(std::uint64_t{1} << 40);
    EXPECT_EQ(value.GetUInt64ValueWithDefault(0), std::uint64_t{1} << 40);
    value.SetStringValue("Speed");
    EXPECT_EQ(value.GetStringValueWithDefault(""), "Speed");
    // The setters store the typed value only. The internal value doesn't exist until a library
    // resolves it.
    EXPECT_FALSE(value.GetInternalValue());

    LibraryBuilder builder;
    const LibraryResult result = builder.Build();
    ASSERT_TRUE(result);
    const ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    ASSERT_TRUE(library.ResolveValue(value));
    ASSERT_TRUE(value.GetInternalValue());
    // A cast to a reference throws std::bad_cast when the type is wrong, so an internal value of
    // another type fails the test here.
    EXPECT_EQ(dynamic_cast<const rho4::IStringVal&>(*value.GetInternalValue()).GetValue(), "Speed");
    // Setting a new value after resolving needs another ResolveValue before the internal value is
    // read. The type changes too, from string to float.
    value.SetFloatValue(2.5f);
    ASSERT_TRUE(library.ResolveValue(value));
    EXPECT_FLOAT_EQ(dynamic_cast<const rho4::INumericVal<float>&>(*value.GetInternalValue()).GetValue(), 2.5f);
    CSimpleValue empty;
    // Nothing was set, so there is nothing to resolve and the call must report failure.
    EXPECT_FALSE(library.ResolveValue(empty));
    // Read from the internal value alone.
    EXPECT_FLOAT_EQ(CSimpleValue(value.GetInternalValue()).GetFloatValueWithDefault(0), 2.5f);
}

} // namespace
