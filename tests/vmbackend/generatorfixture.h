/*
 * SetUp builds the library and a type table, and type names are resolved through both. Tests
 * create graphs with NewGraph, fill them with data and operators, and connect these through ports.
 * Generate then has to run before Fn, ClassOf or Ops, because they read the generator it stores.
 * ErrorOf instead turns an exception thrown on the way into one line of text. The fixture deletes
 * the graphs themselves and keeps no list of the data and operators made in them, so pointers to
 * those must not be used after a graph is cleared.
 */
#pragma once

// Graphs ready for code generation built by hand over a small library, the bytecode generator run
// on them, and their functions printed as opcode lines ("job Add(*,*)", "jump if false").

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/backend/vmbackend/bytecodegenerator.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/ifrontend.h"
#include "rho4/database.h"
#include "rho4/uids.h"

namespace quill::compiler::generatortest {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
using namespace backend::vmbackend;
using quillvm::Address;
using quillvm::SDataReq;

inline core::DataID Id(const std::string& in_tag) { return core::DataID(core::sharedstring(in_tag)); }

// The internal tag of a DataID's last element ("x" for x_3, "g_EVALUATE").
inline std::string TagOf(const core::DataID& in_rID) { return static_cast<const std::string&>(in_rID.GetPostfix()); }

// Names data by their tags.
class TagFrontEnd : public IFrontEnd {
public:
    core::sharedstring GetUserFriendlyName(const core::DataID& in_rDataID, const char*, bool) const override {
        // An invalid ID has no element to take a tag from, so it becomes a question mark. The
        // other two arguments are ignored, which keeps names in messages short and predictable.
        return core::sharedstring(in_rDataID.IsValid() ? TagOf(in_rDataID) : std::string("?"));
    }
    core::sharedstring GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
};

// Keeps the text of the messages in the order they arrive and drops their level. The using
// declaration is needed because the override would otherwise hide the base class's other Report
// overloads.
class KeepingReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel, const char* in_pMessage) override { mMessages.emplace_back(in_pMessage); }
    std::vector<std::string> mMessages;
};

inline dm::LibraryResult BuildGeneratorLibrary() {
    dm::LibraryBuilder b;
    b.Functor("Job", "DefaultExecute");
    // The Fn types differ in their number of parameters (1, 2, 4 and 5), so that calls with short
    // and long argument lists can be built.
    b.Functor("Fn", "Float", {{"t", "Float"}});
    b.Functor("Fn2", "Float", {{"t", "Float"}, {"u", "Float"}});
    b.Functor("Fn4", "Float", {{"a", "Float"}, {"b", "Float"}, {"c", "Float"}, {"d", "Float"}});
    b.Functor("Fn5", "Float", {{"a", "Float"}, {"b", "Float"}, {"c", "Float"}, {"d", "Float"}, {"e", "Float"}});
    // Managed is declared further down. Types refer to each other by name, so the order of these
    // lines is free as long as the names exist when Build runs.
    b.Functor("FnMakeManaged", "Managed");
    b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
    // The nested Vec2 gives tests a member that has members itself, with a plain Int32 behind it.
    b.Struct("Pair").Member("a", "Vec2").Member("n", "Int32");
    b.Reference("FloatRef", "Float");
    b.StaticArray("Float4", "Float", 4);
    b.DynamicArray("Floats", "Float");
    b.Functor("ManagedLife", "DefaultExecute").NameParts("ns::Managed", "Managed");
    b.Struct("Managed").Member("v", "Float").Lifespan("ManagedLife", "ManagedLife", "", "ManagedLife");
    // Two members with a lifespan next to a plain one allow tests on a struct that has a lifespan
    // only through its parts.
    b.Struct("HasManaged").Member("k", "Int32").Member("m", "Managed").Member("w", "Managed");
    return b.Build();
}

// How an operator uses a datum through one of its ports.
struct Use {
    enum Kind { In, Out, InOut };
    Kind mKind;
    std::string mPort;
    core::Data* mData;
    // A star stands for the whole datum; anything else is a member path that P parses against the
    // datum's type.
    std::string mPath = "*";
};
// These three helpers make a port list read like a signature: In("a", lA, "x") feeds port a from
// member x of lA.
inline Use In(std::string in_port, core::Data* in_pData, std::string in_path = "*") {
    return {Use::In, std::move(in_port), in_pData, std::move(in_path)};
}
inline Use Out(std::string in_port, core::Data* in_pData, std::string in_path = "*") {
    return {Use::Out, std::move(in_port), in_pData, std::move(in_path)};
}
inline Use InOut(std::string in_port, core::Data* in_pData, std::string in_path = "*") {
    return {Use::InOut, std::move(in_port), in_pData, std::move(in_path)};
}

class GeneratorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto lResult = BuildGeneratorLibrary();
        // If the library cannot be built, googletest skips the test body but still runs TearDown,
        // which copes with the members being empty.
        ASSERT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
        mTypes = std::make_unique<core::TypeTable>();
    }

    // Generators before graphs, graphs before the types they use.
    void TearDown() override {
        // The generator refers to the graphs, and the graphs refer to types and to values from the
        // library, so each is released before what it relies on.
        mGenerator.reset();
        // Two passes are needed because a bind in one graph refers to another graph. All graphs
        // drop their contents first, and only then is the first one deleted.
        for (core::Graph* lGraph : mGraphs)
            lGraph->Clear();
        for (core::Graph* lGraph : mGraphs)
            delete lGraph;
        mGraphs.clear();
        mTypes.reset();
        mLibrary.reset();
    }

    // Goes from the name to the item's ID, then to its model and finally to the type table. An
    // unknown name is recorded as a failure that quotes it, which makes a typo in a test easy to
    // find.
    core::Type T(const std::string& in_name) {
        const dm::ItemID lID = mLibrary->FindTypeID(in_name);
        EXPECT_TRUE(lID.IsValid()) << "no type " << in_name;
        return mTypes->GetType(dm::LowLevelTypeDescriptorAccessor(mLibrary->GetAccessor().GetModel(lID)));
    }
    core::FunctorType F(const std::string& in_name) { return T(in_name).GetAsFunctor(); }
    core::TypePath P(core::Data* in_pData, const std::string& in_path) {
        // The star is caught here and never reaches the parser. For a Vec2, the path "x" leads to
        // its first Float.
        return in_path == "*" ? core::TypePath::kRootPath : in_pData->GetType().ParsePath(in_path.c_str());
    }

    core::Graph* NewGraph(const std::string& in_name) {
        // The tag given here is also the key for later lookups: the functions of "root" are found
        // as "root_EVALUATE" or "root_TERM". The graph belongs to the fixture, so a test may clear
        // it but must not delete it.
        mGraphs.push_back(new core::Graph(Id(in_name), T("Job")));
        return mGraphs.back();
    }

    core::Data* Datum(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type) {
        // The datum is created into the graph, and the fixture keeps no pointer of its own.
        return new core::Data(Id(in_name), T(in_type), in_pGraph);
    }
    // Member data keeps its value between evaluations; weakly constant in the second register.
    core::Data* Member(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type,
                       bool in_bWeaklyConstant = false) {
        core::Data* lData = Datum(in_pGraph, in_name, in_type);
        lData->SetMemberData(true);
        lData->SetWeaklyConstant(in_bWeaklyConstant);
        return lData;
    }
    core::ParameterData* Parameter(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type,
                                   bool in_bInput) {
        // The two masks are opposites: an input has the first one off and the second one on, an
        // output the reverse.
        const core::Type lType = T(in_type);
        auto* lParameter = new core::ParameterData(Id(in_name), in_name,
                                                   {core::Mask(lType, !in_bInput), core::Mask(lType, in_bInput)},
                                                   lType, in_pGraph);
        // Creating the datum in the graph does not make it a parameter; this call does. The order
        // of these calls is the order of the graph's parameters, and so of the buffers a caller
        // passes.
        in_pGraph->AddParameter(lParameter);
        return lParameter;
    }
    core::ParameterData* Input(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type) {
        return Parameter(in_pGraph, in_name, in_type, true);
    }
    core::ParameterData* Output(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type) {
        return Parameter(in_pGraph, in_name, in_type, false);
    }

    // Creates a value of the given type and leaves its content as the database made it; Int32 and
    // Float below also set a number.
    core::DataValue Value(const rho4::DbObjectId& in_type) {
        auto lValue = mLibrary->GetAccessor().GetDataModelMgr()->GetDatabase().CreateValue(in_type);
        return core::DataValue(lValue.Get());
    }
    core::DataValue Int32(std::int32_t in_value) {
        auto lValue = mLibrary->GetAccessor().GetDataModelMgr()->GetDatabase().CreateValue(rho4::UID_Int32Type);
        // The interface cast to must match the type the value was created with, here INumericVal
        // of a 32-bit integer for UID_Int32Type. The value comes from the library's database, so
        // it can be made only while mLibrary is alive.
        rho4::DynamicPtrCast<rho4::INumericVal<std::int32_t>>(lValue)->SetValue(in_value);
        return core::DataValue(lValue.Get());
    }
    core::DataValue Float(float in_value) {
        auto lValue = mLibrary->GetAccessor().GetDataModelMgr()->GetDatabase().CreateValue(rho4::UID_FloatType);
        rho4::DynamicPtrCast<rho4::INumericVal<float>>(lValue)->SetValue(in_value);
        return core::DataValue(lValue.Get());
    }
    core::ConstantData* Constant(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type,
                                 const core::DataValue& in_rValue) {
        // The value and the type name are passed separately and are not compared here, so the
        // caller has to keep them in step, as with "Float" and Float(2.0f).
        return new core::ConstantData(Id(in_name), in_rValue, T(in_type), in_pGraph);
    }

    // A new port of the kind over the type, appended to the operator and connected to the datum
    // (appended at both ends: uses made in program order give the data their access order).
    core::OperatorPort* Connect(core::Operator* io_pOperator, const Use& in_rUse, const core::Type* in_pType = nullptr) {
        // Without an explicit type the port takes the type found at the path and not that of the
        // whole datum: a use of "x" of a Vec2 gets a Float port.
        const core::TypePath lPath = P(in_rUse.mData, in_rUse.mPath);
        const core::Type lType = in_pType != nullptr
                                     ? *in_pType
                                     : core::Type(in_rUse.mData->GetType().GetTable(),
                                                  in_rUse.mData->GetType().GetSubType(lPath));
        core::OperatorPort* lPort = nullptr;
        const char* lName = in_rUse.mPort.c_str();
        if (in_rUse.mKind == Use::In)
            lPort = new core::OperatorInputPort(lName, lType);
        else if (in_rUse.mKind == Use::Out)
            lPort = new core::OperatorOutputPort(lName, lType);
        else
            lPort = new core::OperatorInputOutputPort(lName, lType);
        // Ports are appended in the order of the uses, and this order becomes the argument order
        // of a solver call: In a, In b, Out r are arguments 0, 1 and 2.
        io_pOperator->AppendPort(lPort);
        Link(lPort, in_rUse.mData, in_rUse.mPath);
        // The port is returned so that a test can go on to adjust it, for instance with
        // SetOptional.
        return lPort;
    }
    // A connection from an existing port to the datum at the path.
    void Link(core::OperatorPort* in_pPort, core::Data* in_pData, const std::string& in_path = "*") {
        // The path applies to the datum's side of the connection; the port always takes part as a
        // whole.
        core::Connection::Connect(new core::Connection(), in_pPort, in_pData, P(in_pData, in_path));
    }

    // A solver call of the function ("Add" is called as "Add(*,...)").
    core::CallSolverOperator* Call(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_function,
                                   const std::vector<Use>& in_uses, const std::string& in_module = "") {
        // The function name is handed over with a leading @, which does not show in the job's
        // name: "Finish" with a single use is printed as "Finish(*)".
        auto* lCall = new core::CallSolverOperator(Id(in_name), true, false, false, "@" + in_function, in_module,
                                                   in_pGraph);
        for (const Use& lUse : in_uses)
            Connect(lCall, lUse);
        return lCall;
    }
    core::CopyOperator* Copy(core::Graph* in_pGraph, const std::string& in_name, core::Data* in_pFrom,
                             core::Data* in_pTo, const std::string& in_fromPath = "*", const std::string& in_toPath = "*") {
        auto* lCopy = new core::CopyOperator(Id(in_name), in_pFrom->GetType(), in_pGraph);
        // A copy has its ports from the start, 0 for the source and 1 for the target, so they are
        // linked here and not appended with Connect.
        Link(lCopy->GetPorts()[0], in_pFrom, in_fromPath);
        Link(lCopy->GetPorts()[1], in_pTo, in_toPath);
        return lCopy;
    }

    // A call-flagged bind of the bound graph (its functor datum, the three memory blocks of the
    // bound graph and a reference to it) or, with a null graph, a functor bind of nothing.
    core::BindOperator* Bind(core::Graph* in_pGraph, const std::string& in_name, core::Graph* in_pBound) {
        const core::GraphBuildContext lContext{in_pGraph, nullptr};
        // The callee's own inputs and outputs are not connected here. Tests add them with Connect
        // under the names of the callee's parameters, as in In("x", lValue).
        const core::OperatorBuildResult lResult =
            in_pBound != nullptr ? core::CreateBindOperator(&lContext, Id(in_name), core::HGraph(in_pBound), {}, {})
                                 : core::CreateFunctorBindOperator(&lContext, Id(in_name), {}, {});
        return lResult.GetBindOperator().Get();
    }
    // The functor datum a bind writes.
    static core::Data* FunctorOf(core::BindOperator* in_pBind) { return in_pBind->GetPorts()[1]->GetConnectedData(); }

    // Runs a new generator over the root graph; the generator lives until the next call.
    ByteCodeGenerator& Generate(core::Graph* in_pRoot, const TargetPlatform& in_rPlatform = TargetPlatform()) {
        // The assignment destroys the previous generator, and references obtained earlier through
        // Fn or ClassOf end with it. Exceptions are not caught here, so a graph that is expected
        // to fail belongs inside ErrorOf.
        mGenerator = std::make_unique<ByteCodeGenerator>(in_rPlatform, true, T("Bool"), &mFrontEnd, &mReporter);
        EXPECT_TRUE(mGenerator->Generate(in_pRoot));
        return *mGenerator;
    }

    // The function registered under graph tag + postfix; fails the test when there is none.
    const Function& Fn(const std::string& in_graph, const std::string& in_postfix) {
        const Function* lFunction = mGenerator->GetFunctionRepository().FindItem(Id(in_graph + in_postfix));
        EXPECT_NE(lFunction, nullptr) << in_graph << in_postfix;
        static const Function kNone(Id("none"), backend::FUNCTION_TYPE_NONE);
        return lFunction != nullptr ? *lFunction : kNone;
    }
    const Class& ClassOf(const std::string& in_graph) {
        // Classes are registered under the tag of the graph alone, without the postfix that
        // functions carry.
        const Class* lClass = mGenerator->GetClassRepository().FindItem(Id(in_graph));
        EXPECT_NE(lClass, nullptr) << in_graph;
        return *lClass;
    }

    // One line per instruction: the mnemonic, with the job's name for a job.
    std::vector<std::string> Ops(const Function& in_rFunction) {
        std::vector<std::string> lLines;
        for (const CInstructionTable::ConstInstruction lInstruction : in_rFunction.mInstructions) {
            std::string lLine = lInstruction.GetInfo().mMnemonic;
            // The instruction stores a number for the job, which the generator's name table turns
            // back into text such as "job Finish(*)". The function must therefore come from the
            // generator currently held in mGenerator.
            if (lInstruction.GetInfo().mGroup == InstructionGroup::Job)
                lLine += " " + mGenerator->GetJobNames().GetName(
                                   static_cast<std::uint64_t>(GetField(lInstruction.mRecord, FieldId::JobName)));
            lLines.push_back(lLine);
        }
        return lLines;
    }
    std::vector<std::string> Ops(const std::string& in_graph, const std::string& in_postfix) {
        return Ops(Fn(in_graph, in_postfix));
    }
    // The origin tag of every instruction.
    static std::vector<std::string> Origins(const Function& in_rFunction) {
        std::vector<std::string> lTags;
        for (const core::DataID& lOrigin : in_rFunction.mInstructions.GetOrigins())
            lTags.push_back(TagOf(lOrigin));
        return lTags;
    }
    // The instruction at the index.
    static CInstructionTable::ConstInstruction At(const Function& in_rFunction, std::size_t in_index) {
        auto lIt = in_rFunction.mInstructions.begin();
        for (std::size_t i = 0; i < in_index && lIt != in_rFunction.mInstructions.end(); ++i)
            ++lIt;
        EXPECT_NE(lIt, in_rFunction.mInstructions.end()) << "no instruction " << in_index;
        return *lIt;
    }
    // The register a datum of the class was laid out in.
    static std::uint32_t RegisterOf(const Class& in_rClass, const core::DataID& in_rName) {
        const MemoryCompiler& rMemory = in_rClass.GetMemoryCompiler();
        const MemoryCompiler::BlockID lBlock = rMemory.GetBlockOfName(in_rName);
        EXPECT_NE(lBlock, MemoryCompiler::INVALID_BLOCKID) << TagOf(in_rName);
        // An unknown name is reported above and gives the largest unsigned value, so GetRegister
        // is not asked about an invalid block.
        return lBlock == MemoryCompiler::INVALID_BLOCKID ? ~0u : rMemory.GetRegister(lBlock);
    }

    // The message of the compiler exception a call raises, prefixed "compiler: " or "internal: "
    // and followed by " @tag" of its DataID; "<none>" when it raises none.
    template <class Call>
    static std::string ErrorOf(Call&& in_call) {
        // The handler for std::exception comes last, because placed first it would also take the
        // two compiler exceptions if they derive from it. It uses the prefix "runtime: " and adds
        // no tag. The other two add a tag only when their DataID is valid, as in "internal: ...
        // @root".
        try {
            in_call();
        } catch (const CompilerError& lError) {
            return "compiler: " + lError.GetMessage() + (lError.GetDataID().IsValid() ? " @" + TagOf(lError.GetDataID()) : "");
        } catch (const InternalError& lError) {
            return "internal: " + lError.GetMessage() + (lError.GetDataID().IsValid() ? " @" + TagOf(lError.GetDataID()) : "");
        } catch (const std::exception& lError) {
            return std::string("runtime: ") + lError.what();
        }
        return "<none>";
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<core::TypeTable> mTypes;
    // These are plain pointers that the fixture owns; TearDown is the one place that deletes them.
    std::vector<core::Graph*> mGraphs;
    TagFrontEnd mFrontEnd;
    KeepingReporter mReporter;
    // Declared last because it holds pointers to the front end and the reporter above: members are
    // destroyed in reverse order, so it would go first even without TearDown.
    std::unique_ptr<ByteCodeGenerator> mGenerator;
};

} // namespace quill::compiler::generatortest
