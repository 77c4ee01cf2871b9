// Bad items, one small library each: the exact messages in order and how the build ends.

#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quill/datamodel/platforms.h"
#include "quill/datamodel/prelude.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/dmfrontend/connectionbuilders.h"
#include "rho4/uids.h"

namespace frontendtest {
namespace {

using quill::compiler::CompilerError;
using quill::compiler::InvalidGraphDefinition;

// Declares small faulty libraries, builds their compound C and compares the reported messages and
// the final exception with what is expected. Most cases are rows of a table: a function fills a
// library builder, the fixture loads it and builds C, and one loop checks the outcome and that the
// front end's state is empty again. The last two tests reach states that are set up by hand: they
// enter port data themselves and call the connection builders directly.
const std::string kInputs = "Compounds{C}.Nodes{ Inputs (id=1) }.Inputs";
// Node ids 1 and 2 stand for the compound's own inputs and outputs in every connection below. The
// text names the node but not the port, so two connections to different outputs print the same
// target.
const std::string kOutputs = "Compounds{C}.Nodes{ Outputs (id=2) }.Outputs";

// A solver that sums a list of elements of the given dynamic-array type into a Float, called by
// node 10 "sum" of the compound C.
void SumNode(dm::LibraryBuilder& io_rBuilder, const std::string& in_rList, const std::string& in_rDefault) {
    // Input v is never connected in C, so the build has to make its list from the default text.
    io_rBuilder.Solver("Sum").Input("v", in_rList, in_rDefault).Output("r", "Float").Solve("sum");
    dm::ItemBuilder lCompound = io_rBuilder.Compound("C").Output("r", "Float");
    lCompound.Node(10, "sum", "Sum");
    lCompound.Connect({1, {10, "r", ""}, {2, "r", ""}, false});
}

// A compound C passing a value of the type through, from input a to output o.
void PassThrough(dm::LibraryBuilder& io_rBuilder, const std::string& in_rType) {
    // A single connection and no nodes, so the type itself is the only thing that can go wrong.
    io_rBuilder.Compound("C").Input("a", in_rType).Output("o", in_rType).Connect({1, {1, "a", ""}, {2, "o", ""}, false});
}

// A compound C with node 10 "p" of the proxy P, whose skipped first input has the type.
void ControllerProxy(dm::LibraryBuilder& io_rBuilder, const std::string& in_rAssetType) {
    // The trailing true marks the proxy's input as skipped. C's own input of the same name is an
    // ordinary one, so the connection between them has a proper source.
    io_rBuilder.Proxy("P").Input(dm::PortSpec{"asset", in_rAssetType, "", "", true}).Output("o", "Float");
    dm::ItemBuilder lCompound = io_rBuilder.Compound("C").Input("asset", in_rAssetType).Output("o", "Float");
    lCompound.Node(10, "p", "P");
    lCompound.Connect({1, {1, "asset", ""}, {10, "asset", ""}, false});
    lCompound.Connect({2, {10, "o", ""}, {2, "o", ""}, false});
}

// One row of the table. A failure is expected either as messages followed by
// InvalidGraphDefinition, or as a CompilerError whose full text is mCompilerError.
struct BadItem {
    const char* mWhat;
    // A plain function pointer, so a row's lambda can't capture anything and has only the builder
    // to work on.
    void (*mDeclare)(dm::LibraryBuilder&);
    std::vector<std::string> mErrors; // "Failed to compile C" follows them
    std::string mCompilerError;       // empty: the build ends with InvalidGraphDefinition
};

// Some rows concatenate kInputs and kOutputs during static initialisation, which runs from top to
// bottom within a file, so those strings must stay defined above this table.
const BadItem kBadItems[] = {
    {"a connection from a skipped input has no source",
     [](dm::LibraryBuilder& b) {
         // The skipped input gets no datum, so both connections that start at it fail. Their ids 7
         // and 8 are the only difference between the two messages.
         dm::ItemBuilder lCompound = b.Compound("C").Input(dm::PortSpec{"s", "Float", "", "", true}).Output("o", "Float");
         lCompound.Output("p", "Float");
         lCompound.Connect({7, {1, "s", ""}, {2, "o", ""}, false});
         lCompound.Connect({8, {1, "s", ""}, {2, "p", ""}, false});
     },
     // Every connection is tried before the compound fails.
     {"Invalid source for connection 7 (" + kInputs + ") (target: " + kOutputs + ")",
      "Invalid source for connection 8 (" + kInputs + ") (target: " + kOutputs + ")"},
     ""},
    {"a connection between incompatible ports",
     [](dm::LibraryBuilder& b) {
         // Only the String to Float connection is at fault; the result of neg is simply left
         // unconnected.
         b.Solver("Neg").Input("a", "Float").Output("r", "Float").Solve("neg");
         dm::ItemBuilder lCompound = b.Compound("C").Input("s", "String");
         lCompound.Node(10, "neg", "Neg");
         lCompound.Connect({1, {1, "s", ""}, {10, "a", ""}, false});
     },
     {"Incompatible ports for connection 1 (source: " + kInputs + ") (target: Compounds{C}.Nodes{ neg (id=10) })"},
     ""},
    {"a default that the port's type has no value for",
     [](dm::LibraryBuilder& b) {
         // The port named default has neither a connection nor a default, so the build must find a
         // value for the functor type. The empty brackets in the message mean the whole port,
         // where the next row's (f) names a member.
         b.Functor("Fn", "Float");
         dm::ItemBuilder lCompound = b.Compound("C").Output("r", "Fn");
         lCompound.Node(10, "get", "GetData").Default("name", R"("k")").PortType("default", "Fn").PortType("result", "Fn");
         lCompound.Connect({1, {10, "result", ""}, {2, "r", ""}, false});
     },
     {"Compounds{C}.Nodes{ get (id=10) }.Ports{ default }: Cannot connect default value on ()"},
     ""},
    {"defaults on members that have no value",
     [](dm::LibraryBuilder& b) {
         // Pair mixes a member that can't have a value with one that can, which shows that the
         // message names f alone and x raises none.
         b.Functor("Fn", "Float");
         b.Struct("Pair").Member("f", "Fn").Member("x", "Float");
         b.Solver("Use").Input("p", "Pair").Output("r", "Float").Solve("use");
         dm::ItemBuilder lCompound = b.Compound("C").Output("r", "Float");
         lCompound.Node(10, "use", "Use");
         lCompound.Connect({1, {10, "r", ""}, {2, "r", ""}, false});
     },
     // The struct holds a functor, so it has no values: the functor cannot be given a default,
     // the number takes its type's.
     {"Compounds{C}.Nodes{ use (id=10) }.Ports{ p }: Cannot connect default value on (f)"},
     ""},
    {"a dynamic array too long for a static-array type",
     [](dm::LibraryBuilder& b) {
         // Each element takes 2^30 bytes, so the two in the default list come to 2^31 =
         // 2147483648, one more than a signed 32-bit integer can hold.
         b.Simple("Huge").Size(dm::kDefaultPlatformCode, std::int64_t{1} << 30, 8);
         b.DynamicArray("Huges", "Huge");
         SumNode(b, "Huges", "[null, null]");
     },
     {"Compounds{C}.Nodes{ sum (id=10) }.Ports{ v }: No static array type for the 2 elements of ()"},
     ""},
    {"a library without the animation-delta conversion functions",
     [](dm::LibraryBuilder& b) {
         // Both types are declared by hand under names of this row's choosing and are recognised
         // by their Uid. With the types present, the build gets as far as the conversion
         // functions, and just one message results.
         b.SetAnimationDelta(false);
         b.Simple("Delta").Uid(rho4::UID_QuillAnimationDelta.GetStr()).Size(dm::kDefaultPlatformCode, 8, 8);
         b.Simple("Delta2").Uid(rho4::UID_QuillAnimationDelta2.GetStr()).Size(dm::kDefaultPlatformCode, 8, 8);
         PassThrough(b, "Delta");
     },
     {"Animation delta conversion function 801EADB3-309C-9B42-BA93-6F06028671AC not found"},
     ""},
    {"a library without the animation-delta-2 type",
     [](dm::LibraryBuilder& b) {
         // The conversion functions are absent here as well, yet only the missing type is
         // reported, so the type is looked up first and its absence ends the check.
         b.SetAnimationDelta(false);
         b.Simple("Delta").Uid(rho4::UID_QuillAnimationDelta.GetStr()).Size(dm::kDefaultPlatformCode, 8, 8);
         PassThrough(b, "Delta");
     },
     {"Animation delta conversion type 234B6D1E-147E-4868-9B21-874D0814DC20 not found"},
     ""},
    {"a controller proxy in a library without the controller instance type",
     [](dm::LibraryBuilder& b) {
         b.SetControllerTypes(false);
         // The asset type has its Uid, so the instance type is the only one missing. This ends in
         // a CompilerError, and the reporter gets no message but the closing one.
         b.Simple("ControllerAsset").Uid(dm::kControllerAssetTypeUID).Size(dm::kDefaultPlatformCode, 8, 8);
         ControllerProxy(b, "ControllerAsset");
     },
     {},
     "ControllerInstance type 8696317B-ED28-4B4B-B92A-EC990DD6493A not found. This could be due to a factory "
     "database installation error."},
    {"a controller proxy in a library without the controller asset type",
     [](dm::LibraryBuilder& b) {
         b.SetControllerTypes(false);
         // An ordinary type without the controller asset's Uid; the proxy's input needs some type,
         // and this one must not be taken for the real one.
         b.Simple("Asset").Size(dm::kDefaultPlatformCode, 8, 8);
         b.Struct("Instance").Uid(dm::kControllerInstanceTypeUID).Member("BindingTable", "UInt64");
         ControllerProxy(b, "Asset");
     },
     {},
     "ControllerAsset type 48E50750-4AED-42BD-8A64-457E4BF99FC5 not found. This could be due to a factory database "
     "installation error."},
    {"a controller proxy in a library without any controller type",
     [](dm::LibraryBuilder& b) {
         // With both types missing the text is that of the instance type alone, which fixes the
         // order of the two lookups.
         b.SetControllerTypes(false);
         b.Simple("Asset").Size(dm::kDefaultPlatformCode, 8, 8);
         ControllerProxy(b, "Asset");
     },
     {},
     "ControllerInstance type 8696317B-ED28-4B4B-B92A-EC990DD6493A not found. This could be due to a factory "
     "database installation error."},
};

class BadItems : public FrontEndFixture {};

TEST_F(BadItems, EachReportsItsMessagesThenFails) {
    for (const BadItem& lCase : kBadItems) {
        // Adds the row's description to any failure inside the loop, since all rows share the same
        // checks.
        SCOPED_TRACE(lCase.mWhat);
        dm::LibraryBuilder b;
        lCase.mDeclare(b);
        // A fatal assertion inside Reload would return only from Reload. The wrapper ends the test
        // instead of building C from a library that was not loaded.
        ASSERT_NO_FATAL_FAILURE(Reload(b));
        // Stays in place if Build returns normally. It matches no row's expected text, so a build
        // that wrongly succeeds fails the comparison instead of passing as an empty string.
        std::string lThrown = "nothing";
        try {
            Build("C");
        } catch (const InvalidGraphDefinition&) {
            // The empty string is how a row asks for this exception, whose details are already in
            // the reported messages.
            lThrown = "";
        } catch (const CompilerError& lError) {
            lThrown = lError.GetMessage();
            // An internal error must also say which datum it concerns, whatever its text.
            EXPECT_TRUE(lError.GetDataID().IsValid());
        }
        EXPECT_EQ(lThrown, lCase.mCompilerError);
        std::vector<std::string> lExpected = lCase.mErrors;
        // Added for every row, including those that end in a CompilerError and list no messages of
        // their own.
        lExpected.push_back("Failed to compile C");
        // Compares the whole list, so a surplus message, a missing one or a changed order fails,
        // as would one left over from the row before.
        EXPECT_EQ(mReporter.Errors(), lExpected);
        EXPECT_TRUE(mReporter.Texts(ErrorReporter::ELevel_Warning).empty());
        // Nothing of the failed build is left.
        EXPECT_TRUE(mGraphs.empty());
        // Checked within the loop so that leftovers are blamed on the row that caused them.
        EXPECT_TRUE(mFrontEnd->GetState().mFunctionGraphs.empty());
        EXPECT_TRUE(mFrontEnd->GetState().mPortData.empty());
    }
}

// No library item leaves a connection's target without a datum: the connection builder is asked
// directly, with the target port's datum never entered.
TEST_F(BadItems, ConnectionToAPortWithoutDatumHasNoTarget) {
    dm::LibraryBuilder b;
    b.Solver("Neg").Input("a", "Float").Output("r", "Float").Solve("neg");
    dm::ItemBuilder lCompound = b.Compound("C").Input("x", "Float");
    lCompound.Node(10, "neg", "Neg");
    lCompound.Connect({4, {1, "x", ""}, {10, "a", ""}, false});
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const dm::CompoundAccessor lC = dm::FunctionAccessor(Item("C")).GetCompoundAccessor();
    // The compound has just one connection, so the first is the one under test.
    const dm::ConnectionAccessor lConnection = lC.GetConnections().front();
    const core::GraphBuildContext lBuild = mContext->CreateGraph(core::DataID(core::sharedstring("g")));
    mGraphs.push_back(lBuild.GetGraph());
    fe::FunctionBuildState lState{mFrontEnd.get(), &mFrontEnd->GetState(), {}};
    // Only the source is entered. Were it missing too, the test could not tell which end the
    // builder objects to.
    mFrontEnd->GetPortDatum(lConnection.GetSourcePort(), 0) =
        core::CreateData(&lBuild, core::DataID(core::sharedstring("x")), core::GetTypeByName(&lBuild, "Float"));
    // The builder answers false and reports; it is not expected to throw.
    EXPECT_FALSE(fe::BuildConnection(lState, lConnection, lBuild.GetGraph()));
    EXPECT_EQ(mReporter.Errors(), std::vector<std::string>{"Invalid target for connection 4 (Compounds{C}.Nodes{ neg "
                                                           "(id=10) }) (source: " + kInputs + ")"});
    // The entry was made by hand and no build cleans up after it, so the test removes it itself.
    mFrontEnd->GetState().mPortData.clear();
}

// A port whose path names no element of its datum's type is a user error naming the connection,
// not an internal one: the source port's datum is entered as a Float, its path "x" a member.
TEST_F(BadItems, APortPathOutsideItsDatumNamesTheConnection) {
    dm::LibraryBuilder b;
    b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
    b.Solver("Neg").Input("a", "Float").Output("r", "Float").Solve("neg");
    dm::ItemBuilder lCompound = b.Compound("C").Input("v", "Vec2");
    lCompound.Node(10, "neg", "Neg");
    // The source is member x of input v, written as port v with path x.
    lCompound.Connect({4, {1, "v", "x"}, {10, "a", ""}, false});
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const dm::CompoundAccessor lC = dm::FunctionAccessor(Item("C")).GetCompoundAccessor();
    const dm::ConnectionAccessor lConnection = lC.GetConnections().front();
    const core::GraphBuildContext lBuild = mContext->CreateGraph(core::DataID(core::sharedstring("g")));
    mGraphs.push_back(lBuild.GetGraph());
    fe::FunctionBuildState lState{mFrontEnd.get(), &mFrontEnd->GetState(), {}};
    const core::Type lFloat = core::GetTypeByName(&lBuild, "Float");
    // The connection's source port is v.x, so its parent v is the key. The Float entered there
    // contradicts the declared Vec2 and leaves x with nothing to resolve to.
    mFrontEnd->GetPortDatum(lConnection.GetSourcePort().GetParentPort(), 0) =
        core::CreateData(&lBuild, core::DataID(core::sharedstring("v")), lFloat);
    // The target is present and has a matching type, so the path is the only fault left to report.
    mFrontEnd->GetPortDatum(lConnection.GetTargetPort(), 0) =
        core::CreateData(&lBuild, core::DataID(core::sharedstring("a")), lFloat);
    // Ordinary connections and loop feedback go through separate builders, and both must give the
    // same message for the same fault.
    for (const bool lFeedback : {false, true}) {
        // Without this the second pass would still see the first pass's message and the list would
        // have two entries.
        mReporter.mMessages.clear();
        EXPECT_FALSE(lFeedback ? fe::BuildLoopFeedback(lState, lConnection, lBuild.GetGraph())
                               : fe::BuildConnection(lState, lConnection, lBuild.GetGraph()));
        EXPECT_EQ(mReporter.Errors(), std::vector<std::string>{"Invalid path for connection 4 (source: " + kInputs +
                                                               ") (target: Compounds{C}.Nodes{ neg (id=10) })"});
    }
    mFrontEnd->GetState().mPortData.clear();
}

} // namespace
} // namespace frontendtest
