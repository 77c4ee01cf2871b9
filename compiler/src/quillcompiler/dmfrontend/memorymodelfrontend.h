// MemoryModelFrontEnd: builds one graph per function item from the item library.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/itemid.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/frontenddataid.h"
#include "quillcompiler/ifrontend.h"

namespace quill::compiler {
class CompileContext;
}

namespace quill::compiler::core {
class TypeTable;
}

namespace quill::compiler::backend::vmbackend {
class VMProgramDatabase;
}

namespace quill::compiler::dmfrontend {

class MemoryModelFrontEnd;

// A loop-feedback connection waiting to become a copy once every node of the compound is built.
struct LoopbackCopy {
    core::HData mSource;
    core::TypePath mSourcePath;
    core::HData mTarget;
    core::TypePath mTargetPath;
};

// The datum that stands for a port inside the function being compiled; the sub-path text is set
// when the datum stands for a part of the port only.
struct PortDatum {
    core::HData mData;
    std::string mSubPath;
};

// A port and an element index (0 for the port itself). Accessors order by the library's own
// numbering, never by addresses.
using PortDatumKey = std::pair<datamodel::PortAccessor, std::uint64_t>;

// The state the front end shares with every builder.
struct FrontEndState {
    ErrorReporter* mReporter = nullptr;
    datamodel::ItemLibraryAccessor mLibrary;
    backend::vmbackend::VMProgramDatabase* mProgramDatabase = nullptr;
    // One graph per function item, the root included; a new entry holds a null handle.
    std::map<datamodel::ItemID, core::HGraph> mFunctionGraphs;
    // Function items whose graph a call site created and which still have to be compiled.
    std::deque<datamodel::ItemID> mWorkList;
    // Filled while one function is compiled, emptied when it is done.
    std::map<PortDatumKey, PortDatum> mPortData;
    core::TypeTable* mTypeTable = nullptr;
    // Looked up once by the constructor; undefined when the library has no such type.
    core::Type mDefaultFunctorType;
    core::Type mBoolType;
    core::Type mUInt32Type;
    core::Type mBlackboardType;
    core::Type mDefaultExecuteType;
    core::Type mAnimationDeltaType;
    core::Type mAnimationDelta2Type;
};

// What every builder receives first while one function is compiled.
struct FunctionBuildState {
    MemoryModelFrontEnd* mFrontEnd = nullptr;
    FrontEndState* mState = nullptr;
    std::vector<LoopbackCopy> mLoopbackCopies;
};

// Reads one item of the item library and every function it uses, and builds one graph per
// function item. User errors are reported at level 0 and end the build with
// InvalidGraphDefinition; warnings go at level 2.
class MemoryModelFrontEnd : public IFrontEnd {
public:
    MemoryModelFrontEnd(const datamodel::ItemLibraryAccessor& in_rLibrary, core::TypeTable* in_pTypeTable,
                        ErrorReporter* in_pReporter);
    ~MemoryModelFrontEnd() override;
    MemoryModelFrontEnd(const MemoryModelFrontEnd&) = delete;
    MemoryModelFrontEnd& operator=(const MemoryModelFrontEnd&) = delete;

    // IFrontEnd. A name that cannot be composed falls back to the item's raw name: naming a
    // datum in a message never fails.
    core::sharedstring GetUserFriendlyName(const core::DataID& in_rDataID, const char* in_pSeparator,
                                           bool in_bWithTags) const override;
    core::sharedstring GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const override;

    // The data-model object a DataID leads to; invalid when it cannot be found.
    datamodel::UnspecifiedAccessor GetLibRefAccessor(const core::DataID& in_rDataID) const;

    // Must be set before BuildGraph; builders make graphs and build contexts through it.
    void SetCompileContext(CompileContext* in_pContext) { mCompileContext = in_pContext; }
    CompileContext* GetCompileContext() const { return mCompileContext; }
    FrontEndState& GetState() { return mState; }
    const FrontEndState& GetState() const { return mState; }

    // Builds the root graph and every graph it uses. out_rGraphs receives every graph made (the
    // caller clears and deletes them); the root's handle is returned, null when the root is no
    // usable function. A failure deletes the graphs made so far and rethrows.
    core::HGraph& BuildGraph(core::HGraph& out_rGraph, const datamodel::ItemID& in_rRoot,
                             std::vector<core::HGraph>& out_rGraphs,
                             backend::vmbackend::VMProgramDatabase* in_pDatabase);
    // Builds or fills the graph of one function item; null when the item is not a usable function
    // (reported).
    core::HGraph& CompileFunction(core::HGraph& out_rGraph, const datamodel::ItemID& in_rItem);

    // The identity of the item a typed accessor belongs to, with a postfix.
    dmfrontend::DataID& MakeFrontEndDataID(dmfrontend::DataID& out_rID, const datamodel::BaseAccessor& in_rAccessor,
                                           const std::string& in_rPostfix) const;
    // The same for an accessor that designates the item (or node) itself.
    dmfrontend::DataID& MakeFrontEndDataIDFromAccessor(dmfrontend::DataID& out_rID,
                                                       const datamodel::BaseAccessor& in_rAccessor,
                                                       const std::string& in_rPostfix) const;

    // Find-or-insert: the graph of a function item, the datum of a port.
    core::HGraph& GetFunctionGraph(const datamodel::ItemID& in_rItem);
    core::HData& GetPortDatum(const datamodel::PortAccessor& in_rPort, std::uint64_t in_uIndex);

    // The build context of a graph of this compile.
    core::GraphBuildContext MakeBuildContext(const core::HGraph& in_graph) const;
    // The core type of a port; undefined for an invalid, ambiguous or contradicting type.
    core::Type GetPortType(const datamodel::PortAccessor& in_rPort) const;
    // The core type of a descriptor; undefined for an invalid, ambiguous or contradicting one.
    core::Type GetDescriptorType(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor) const;
    bool IsLoopingCompound(const datamodel::CompoundAccessor& in_rCompound) const;

    // Turns the queued loop-feedback records into copies and empties the queue; always true.
    bool ResolveLoopbackCopies(FunctionBuildState& io_rState, const core::HGraph& in_graph);

    // Solver definition: the init, solve and term calls of a solver between the input and output
    // data, sharing one working space. Throws EmptyInstructionException for a polymorphic solver
    // and InvalidGraphDefinition after a reported error.
    bool BuildSolverDefinition(FunctionBuildState& io_rState, const core::DataID& in_rName,
                               const datamodel::SolverAccessor& in_rSolver, const core::HData& in_input,
                               const core::HData& in_output, const core::HGraph& in_graph);
    // Reads "name|group|group..." (each group "^"-prefixable, sub-paths separated by ","). Slots
    // with a null datum take no group. False when a sub-path does not parse in its datum's type or
    // the sub-paths of one group nest.
    static bool ParseFunctionSpecification(const std::string& in_rSignature, std::string& out_rFunctionName,
                                           std::size_t in_uSlotCount, const core::HData* in_pData,
                                           core::Mask* out_pMasks, std::uint8_t* out_pReferenceTokens,
                                           const std::string& in_rDefaultText);

    // Built by the node, connection, loop and adaptor builders.
    bool BuildNodes(FunctionBuildState& io_rState, const datamodel::CompoundAccessor& in_rCompound,
                    const core::HGraph& in_graph);
    bool BuildConnections(FunctionBuildState& io_rState, const datamodel::CompoundAccessor& in_rCompound,
                          const core::HGraph& in_graph);
    bool BuildLoop(FunctionBuildState& io_rState, const core::HGraph& in_graph);
    bool ConnectPortDefaults(FunctionBuildState& io_rState, const datamodel::PortAccessor& in_rPort,
                             std::uint64_t in_uIndex, const core::HData& in_data, const core::HGraph& in_graph);
    void AdaptRootParameters(FunctionBuildState& io_rState, const core::HGraph& in_rootGraph);

    // Messages. Reporting never throws for a name that cannot be composed.
    void ReportError(const std::string& in_rMessage) const;
    void ReportWarning(const std::string& in_rMessage) const;
    // The display path of an item for a message; its raw name when no path can be made.
    std::string DisplayPathForMessage(const datamodel::BaseAccessor& in_rAccessor) const;
    // The readable name of a DataID for a message, with the separator "|" and no tags.
    std::string DisplayNameForMessage(const core::DataID& in_rDataID) const;

private:
    void BuildInterface(FunctionBuildState& io_rState, const datamodel::FunctionAccessor& in_rFunction,
                        const dmfrontend::DataID& in_rIdentity, const core::HGraph& in_graph, bool in_bInputs,
                        core::HData& out_rLast);
    void DeleteGraphs();

    CompileContext* mCompileContext = nullptr;
    FrontEndState mState;
};

} // namespace quill::compiler::dmfrontend
