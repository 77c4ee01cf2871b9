// Lookups of the program database that go through the item library: a DataID to its library
// object, and a library node to its addresses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "vmbackend/nodelibrary.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;
using quill::compiler::vmtest::NodeLibrary;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
namespace dm = quill::datamodel;
namespace fe = quill::compiler::dmfrontend;

Address C(std::uint32_t in_offset) { return Address::Make(Address::EConstant, in_offset); }
Address D(std::uint32_t in_offset) { return Address::Make(Address::EDebug, in_offset); }

class NodeLookups : public ::testing::Test, public NodeLibrary {};

TEST_F(NodeLookups, DataIDsResolveToTheirLibraryObjects) {
    struct Case {
        const char* mName;
        DataID mDataID;
        dm::UnspecifiedAccessor mExpected;
    };
    const Case kCases[] = {
        {"a node of the root", MainNodeID("Direct"), MainNode("Direct")},
        {"a node inside a compound", InnerAddID("Bar"), InnerAdd("Bar")},
        {"the same node through another node", InnerAddID("Baz"), InnerAdd("Baz")},
        {"the function a node instantiates", FooID("Bar"), MainNode("Bar").GetFunctionAccessor()},
        {"the root item", MainID(), mMain},
    };
    for (const Case& lCase : kCases) {
        dm::UnspecifiedAccessor lFound;
        EXPECT_TRUE(VMProgramDatabase::GetAccessorForDataID(lCase.mDataID, mAccessor, lFound)) << lCase.mName;
        EXPECT_TRUE(lFound == lCase.mExpected) << lCase.mName;
    }
    EXPECT_FALSE(InnerAdd("Bar") == InnerAdd("Baz"));
}

TEST_F(NodeLookups, UnknownDataIDsLeaveTheAccessorUnchanged) {
    const dm::LibRef lDirect = mAccessor.GetLibRefFromAccessor(MainNode("Direct"), {}, false);
    const DataID lConduit(fe::DataID(lDirect, sharedstring("_conduit")), sharedstring::kEmptyString);
    struct Case {
        const char* mName;
        DataID mDataID;
        dm::ItemLibraryAccessor mLibrary;
    };
    const Case kCases[] = {
        {"a compiler-made element", Origin("tmp"), mAccessor},
        {"a walk that breaks off", Origin("x") + Origin("y"), mAccessor},
        {"a conduit", lConduit, mAccessor},
        {"no library", MainNodeID("Direct"), dm::ItemLibraryAccessor()},
    };
    for (const Case& lCase : kCases) {
        dm::UnspecifiedAccessor lEmpty;
        EXPECT_FALSE(VMProgramDatabase::GetAccessorForDataID(lCase.mDataID, lCase.mLibrary, lEmpty)) << lCase.mName;
        EXPECT_TRUE(lEmpty == dm::UnspecifiedAccessor()) << lCase.mName;
        // An accessor found before stays, and counts as found.
        dm::UnspecifiedAccessor lKept = MainNode("Baz");
        EXPECT_TRUE(VMProgramDatabase::GetAccessorForDataID(lCase.mDataID, lCase.mLibrary, lKept)) << lCase.mName;
        EXPECT_TRUE(lKept == MainNode("Baz")) << lCase.mName;
    }
}

// Constant references and debug addresses of the nodes of Main and of Foo inside Bar and Baz.
class NodeAddressLookups : public NodeLookups {
protected:
    void SetUp() override {
        mDatabase.AddReferenceToConstant(Origin("tmp"), C(8)); // resolves to nothing
        mDatabase.AddReferenceToConstant(MainNodeID("Direct"), C(16));
        mDatabase.AddReferenceToConstant(MainNodeID("Direct"), C(24));
        mDatabase.AddDebugAddressForSolverCall(MainNodeID("Direct"), D(8));
        mDatabase.AddDebugAddressForSolverCall(MainNodeID("Direct"), D(16));
        mDatabase.AddReferenceToConstant(InnerAddID("Bar"), C(40));
        // Bar: the node without debug addresses, the function it instantiates with them.
        mDatabase.AddReferenceToConstant(MainNodeID("Bar"), C(64));
        mDatabase.AddReferenceToConstant(FooID("Bar"), C(80));
        mDatabase.AddDebugAddressForSolverCall(FooID("Bar"), D(40));
        // Baz: both with debug addresses.
        mDatabase.AddReferenceToConstant(MainNodeID("Baz"), C(96));
        mDatabase.AddDebugAddressForSolverCall(MainNodeID("Baz"), D(48));
        mDatabase.AddReferenceToConstant(FooID("Baz"), C(112));
        mDatabase.AddDebugAddressForSolverCall(FooID("Baz"), D(56));
        // Foo's Add inside Baz has a debug address only.
        mDatabase.AddDebugAddressForSolverCall(InnerAddID("Baz"), D(64));
        // Input nodes instantiate no function.
        mDatabase.AddReferenceToConstant(MainNodeID("Inputs"), C(128));
        mDatabase.AddDebugAddressForSolverCall(MainNodeID("Inputs"), D(72));
    }

    VMProgramDatabase mDatabase;
};

TEST_F(NodeAddressLookups, NodesFindTheFirstAddressOfTheLastMatchingElement) {
    struct Case {
        const char* mName;
        dm::NodeAccessor mNode;
        Address mConstant;
        Address mDebug;
    };
    const Case kCases[] = {
        {"a solver node", MainNode("Direct"), C(16), D(8)},
        // The node and the function it instantiates match; the function's DataID orders last.
        {"a compound node", MainNode("Bar"), C(80), D(40)},
        {"another compound node", MainNode("Baz"), C(112), D(56)},
        {"a node inside a compound", InnerAdd("Bar"), C(40), Address()},
        {"a node with a debug address only", InnerAdd("Baz"), Address(), D(64)},
        // No function to match, not even the missing one of another input node.
        {"an input node", MainNode("Inputs"), Address(), Address()},
        {"an input node inside a compound", FooThrough("Bar").GetInputNode(), Address(), Address()},
        {"no node", dm::NodeAccessor(), Address(), Address()},
    };
    for (const Case& lCase : kCases) {
        Address lConstant = C(1), lDebug = C(1);
        EXPECT_EQ(mDatabase.FindAbsoluteAddressForAccessor(lCase.mNode, lConstant), !lCase.mConstant.IsNull())
            << lCase.mName;
        EXPECT_EQ(lConstant, lCase.mConstant) << lCase.mName;
        EXPECT_EQ(mDatabase.FindAbsoluteDebugAddressOfCall(lCase.mNode, lDebug), !lCase.mDebug.IsNull()) << lCase.mName;
        EXPECT_EQ(lDebug, lCase.mDebug) << lCase.mName;
    }
}

TEST_F(NodeAddressLookups, BreakpointIsTheFirstCandidateWithDebugAddresses) {
    struct Case {
        const char* mName;
        dm::NodeAccessor mNode;
        Address mFirst;
        Address mSecond;
    };
    const Case kCases[] = {
        {"a solver node", MainNode("Direct"), C(16), D(8)},
        {"the node has no debug address: the function", MainNode("Bar"), C(80), D(40)},
        {"the node comes first in DataID order", MainNode("Baz"), C(96), D(48)},
        {"no debug address", InnerAdd("Bar"), Address(), Address()},
        {"no constant reference", InnerAdd("Baz"), Address(), Address()},
        {"an input node is its own candidate", MainNode("Inputs"), C(128), D(72)},
        {"an input node inside a compound", FooThrough("Bar").GetInputNode(), Address(), Address()},
        {"no node", dm::NodeAccessor(), Address(), Address()},
    };
    for (const Case& lCase : kCases) {
        Address lFirst = C(1), lSecond = C(1);
        EXPECT_EQ(mDatabase.FindBreakpointInformationForAccessor(lCase.mNode, lFirst, lSecond),
                  !lCase.mFirst.IsNull())
            << lCase.mName;
        EXPECT_EQ(lFirst, lCase.mFirst) << lCase.mName;
        EXPECT_EQ(lSecond, lCase.mSecond) << lCase.mName;
    }
}

} // namespace
