// A small library of nested nodes and the DataIDs the front end gives them, for the VM backend tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "quill/datamodel/itemid.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/frontenddataid.h"

// A small item library of nested nodes, and the DataIDs the front end gives them:
//   Main: Direct (id 5, the solver Add), Bar (id 3) and Baz (id 4), both the compound Foo
//   Foo:  Add (id 12, the solver Add)
namespace quill::compiler::vmtest {

namespace dm = quill::datamodel;

class NodeLibrary {
public:
    NodeLibrary() {
        dm::LibraryBuilder lBuilder;
        lBuilder.Solver("Add").Input("a", "Float").Output("r", "Float").Solve("add");
        lBuilder.Compound("Foo").Input("x", "Float").Output("y", "Float").Node(12, "Add", "Add");
        dm::ItemBuilder lMain = lBuilder.Compound("Main");
        lMain.Node(5, "Direct", "Add");
        lMain.Node(3, "Bar", "Foo");
        lMain.Node(4, "Baz", "Foo");
        auto lResult = lBuilder.Build();
        EXPECT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
        mAccessor = mLibrary->GetAccessor();
        for (const dm::ItemAccessor& lItem : mAccessor.GetTOC(dm::QuillType::gCompound)) {
            std::string lName;
            if (mAccessor.GetItemName(lItem, lName, true, nullptr) && lName == "Main")
                mMain = dm::FunctionAccessor(lItem).GetCompoundAccessor();
        }
        EXPECT_TRUE(mMain.IsValid());
    }

    // The node of that name among a compound's nodes (its input node for "Inputs").
    static dm::NodeAccessor NodeOf(const dm::CompoundAccessor& in_rCompound, const std::string& in_rName) {
        if (in_rName == "Inputs")
            return in_rCompound.GetInputNode();
        for (const dm::NodeAccessor& lNode : in_rCompound.GetNodes())
            if (lNode.GetName() == in_rName)
                return lNode;
        return dm::NodeAccessor();
    }
    dm::NodeAccessor MainNode(const std::string& in_rName) const { return NodeOf(mMain, in_rName); }
    // Foo as the node of Main instantiates it.
    dm::CompoundAccessor FooThrough(const std::string& in_rNode) const {
        return MainNode(in_rNode).GetFunctionAccessor().GetCompoundAccessor();
    }
    // Foo's Add as seen through the node of Main.
    dm::NodeAccessor InnerAdd(const std::string& in_rNode) const { return NodeOf(FooThrough(in_rNode), "Add"); }

    // One element for the object, its reference relative to in_rWithin when that is valid.
    core::DataID Element(const dm::BaseAccessor& in_rObject, const dm::BaseAccessor& in_rWithin = {}) const {
        const dm::LibRef lRef = mAccessor.GetLibRefFromAccessor(in_rObject, in_rWithin, in_rWithin.IsValid());
        return core::DataID(dmfrontend::DataID(lRef, core::sharedstring("")), core::sharedstring::kEmptyString);
    }
    core::DataID MainID() const { return Element(dm::ItemAccessor(mMain)); }
    core::DataID MainNodeID(const std::string& in_rName) const { return Element(MainNode(in_rName)); }
    // Foo's Add inside the node of Main.
    core::DataID InnerAddID(const std::string& in_rNode) const {
        return MainNodeID(in_rNode) + Element(InnerAdd(in_rNode), FooThrough(in_rNode));
    }
    // Foo itself inside the node of Main: the function the node instantiates.
    core::DataID FooID(const std::string& in_rNode) const {
        return MainNodeID(in_rNode) + Element(dm::ItemAccessor(FooThrough(in_rNode)), FooThrough(in_rNode));
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
    dm::ItemLibraryAccessor mAccessor;
    dm::CompoundAccessor mMain;
};

} // namespace quill::compiler::vmtest
