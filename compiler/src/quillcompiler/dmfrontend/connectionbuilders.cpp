// Building a compound's connections as copies, loop feedbacks through registers, and port defaults.
#include "quillcompiler/dmfrontend/connectionbuilders.h"

#include <vector>

#include <boost/format.hpp>

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/datavalue.h"
#include "quillcompiler/dmfrontend/nodebuilders.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

// The operator port at the far end of a datum's connector; null for a connector without one.
core::OperatorPort* OperatorPortOf(core::Connector* in_pConnector) {
    // AsA gives null for a connector of another kind, so the result has to be tested before the
    // port is asked for.
    auto* lDataEnd = core::AsA<core::DataConnector>(in_pConnector);
    return lDataEnd != nullptr ? lDataEnd->GetOperatorPort() : nullptr;
}

// A write level of zero means the port does not write. The null test lets the result of
// OperatorPortOf be passed in directly. Reads and Writes are separate questions, so one port may
// answer true to both.
bool Writes(const core::OperatorPort* in_pPort) { return in_pPort != nullptr && in_pPort->GetWriteLevel() != 0; }
bool Reads(const core::OperatorPort* in_pPort) { return in_pPort != nullptr && in_pPort->GetReadLevel() != 0; }

// Moves the connectors the filter picks from one datum to the end of another, each at the path
// the filter gives.
template <class Filter>
void MoveConnectors(core::Data& io_rFrom, core::Data& io_rTo, Filter in_filter) {
    // The loop has no increment of its own: a kept connector is stepped over by hand, and a moved
    // one is replaced by the iterator the erase returns. With a, b, c and a filter picking a and
    // b, an extra increment after erasing a would skip b.
    for (auto lIt = io_rFrom.begin(); lIt != io_rFrom.end();) {
        core::Connector* lConnector = *lIt;
        // A fresh path for each connector, so nothing carries over from the one before. The filter
        // must set it whenever it answers true.
        core::TypePath lPath;
        if (!in_filter(lConnector, lPath)) {
            ++lIt;
            continue;
        }
        lIt = io_rFrom.EraseConnector(lIt);
        io_rTo.AppendConnector(lConnector, lPath);
    }
}

std::string EndPath(const MemoryModelFrontEnd& in_rFrontEnd, const dm::NodeAccessor& in_rEnd) {
    return in_rFrontEnd.DisplayPathForMessage(in_rEnd);
}

// The sub-paths of both ends of a connection in their data; false, after the message naming the
// connection and its ends, when a port's path does not name an element of its datum's type.
bool ConnectionSubPaths(const MemoryModelFrontEnd& in_rFrontEnd, const dm::ConnectionAccessor& in_rConnection,
                        const PortDatum& in_rSource, const PortDatum& in_rTarget, core::TypePath& out_rSource,
                        core::TypePath& out_rTarget) {
    // GetPortSubPath signals a bad path with InternalError, which becomes a message and false
    // here; another kind of exception passes through. If the target's path is the bad one,
    // out_rSource is already assigned, so callers must not use either path after false.
    try {
        out_rSource = GetPortSubPath(in_rConnection.GetSourcePort(), in_rSource);
        out_rTarget = GetPortSubPath(in_rConnection.GetTargetPort(), in_rTarget);
        return true;
    } catch (const InternalError&) {
        in_rFrontEnd.ReportError(boost::str(boost::format("Invalid path for connection %1% (source: %2%) (target: %3%)") %
                                            in_rConnection.GetID() % EndPath(in_rFrontEnd, in_rConnection.GetSourceEnd()) %
                                            EndPath(in_rFrontEnd, in_rConnection.GetTargetEnd())));
        return false;
    }
}

} // namespace

bool MemoryModelFrontEnd::BuildConnections(FunctionBuildState& io_rState, const dm::CompoundAccessor& in_rCompound,
                                           const core::HGraph& in_graph) {
    const std::vector<dm::ConnectionAccessor> lConnections = in_rCompound.GetConnections();
    bool lAllBuilt = true;
    // Ordinary connections come first because BuildLoopFeedback inspects the connectors already on
    // its target to choose a shape, and moves some of them. Run earlier, it would miss writers and
    // readers that are added later.
    for (const bool lFeedback : {false, true}) {
        for (const dm::ConnectionAccessor& lConnection : lConnections) {
            // A connection without the metadata value counts as an ordinary one.
            if (lConnection.GetMetadataValue("loopfeedback").GetBoolValueWithDefault(false) != lFeedback)
                continue;
            const bool lBuilt = lFeedback ? BuildLoopFeedback(io_rState, lConnection, in_graph)
                                          : BuildConnection(io_rState, lConnection, in_graph);
            // The builder has already run when its result is folded in, so one failure does not
            // stop the remaining connections from being built and reporting their own messages.
            lAllBuilt = lBuilt && lAllBuilt;
        }
    }
    return lAllBuilt;
}

bool BuildConnection(FunctionBuildState& io_rState, const dm::ConnectionAccessor& in_rConnection,
                     const core::HGraph& in_graph) {
    const MemoryModelFrontEnd& lFrontEnd = *io_rState.mFrontEnd;
    // The ends' display paths are composed only when a message needs them.
    const auto lSourceEnd = [&] { return EndPath(lFrontEnd, in_rConnection.GetSourceEnd()); };
    const auto lTargetEnd = [&] { return EndPath(lFrontEnd, in_rConnection.GetTargetEnd()); };
    const dm::PortAccessor lSourcePort = in_rConnection.GetSourcePort();
    const dm::PortAccessor lTargetPort = in_rConnection.GetTargetPort();
    PortDatum* lSource = nullptr;
    // The source is looked up first, so a connection with both ends missing gets just the message
    // about its source.
    if (!FindPortDatum(io_rState, lSourcePort, 0, lSource)) {
        lFrontEnd.ReportError(boost::str(boost::format("Invalid source for connection %1% (%2%) (target: %3%)") %
                                         in_rConnection.GetID() % lSourceEnd() % lTargetEnd()));
        return false;
    }
    PortDatum* lTarget = nullptr;
    if (!FindPortDatum(io_rState, lTargetPort, 0, lTarget)) {
        lFrontEnd.ReportError(boost::str(boost::format("Invalid target for connection %1% (%2%) (source: %3%)") %
                                         in_rConnection.GetID() % lTargetEnd() % lSourceEnd()));
        return false;
    }
    core::TypePath lSourcePath;
    core::TypePath lTargetPath;
    // No message is added on this exit, as ConnectionSubPaths has already reported the bad path.
    if (!ConnectionSubPaths(lFrontEnd, in_rConnection, *lSource, *lTarget, lSourcePath, lTargetPath))
        return false;
    const core::GraphBuildContext lContext = lFrontEnd.MakeBuildContext(in_graph);
    if (core::ConnectCopy(lSource->mData, lTarget->mData, lSourcePath, lTargetPath, &lContext, false, nullptr))
        return true;
    lFrontEnd.ReportError(boost::str(boost::format("Incompatible ports for connection %1% (source: %2%) (target: %3%)") %
                                     in_rConnection.GetID() % lSourceEnd() % lTargetEnd()));
    return false;
}

// Builds one of two shapes, depending on whether an operator writes an element that strictly
// encloses the fed-back one. If so, the target's readers move to a split datum; if not, the
// writers at or below the fed-back element move onto the register. Both shapes end with a copy
// from the register to the target or its split, and with the copy from the source queued for
// later.
bool BuildLoopFeedback(FunctionBuildState& io_rState, const dm::ConnectionAccessor& in_rConnection,
                       const core::HGraph& in_graph) {
    MemoryModelFrontEnd& lFrontEnd = *io_rState.mFrontEnd;
    const dm::PortAccessor lSourcePort = in_rConnection.GetSourcePort();
    const dm::PortAccessor lTargetPort = in_rConnection.GetTargetPort();
    PortDatum* lSourceEntry = nullptr;
    PortDatum* lTargetEntry = nullptr;
    if (!FindPortDatum(io_rState, lSourcePort, 0, lSourceEntry) || !FindPortDatum(io_rState, lTargetPort, 0, lTargetEntry))
        return false;
    const core::HData lSource = lSourceEntry->mData;
    // This is a handle of its own: pointing it at the split further down leaves the port's entry
    // unchanged.
    core::HData lTarget = lTargetEntry->mData;
    core::TypePath lSourcePath;
    core::TypePath lTargetPath;
    if (!ConnectionSubPaths(lFrontEnd, in_rConnection, *lSourceEntry, *lTargetEntry, lSourcePath, lTargetPath))
        return false;
    const core::GraphBuildContext lContext = lFrontEnd.MakeBuildContext(in_graph);

    dmfrontend::DataID lEndIdentity;
    lFrontEnd.MakeFrontEndDataIDFromAccessor(lEndIdentity, in_rConnection.GetTargetEnd(), "");
    // The name comes from the target end, not the source, and includes the port path, so two
    // fed-back ports of one node get registers with different names.
    const core::DataID lRegisterName =
        CoreName(lEndIdentity + core::sharedstring("_quill_loop") + core::sharedstring(GetPortPathText(lTargetPort)));
    // The register has the type of the target port alone, not of the whole datum, so its root
    // corresponds to lTargetPath on the target.
    const core::HData lRegister = core::CreateData(&lContext, lRegisterName, lFrontEnd.GetPortType(lTargetPort));
    lRegister->SetMemberData(true);

    // With lTargetPath at "A.B", a writer at "A" sets this, while writers at "A.B" or "A.B.C" do
    // not. Connectors that merely read are ignored.
    bool lWrittenAround = false;
    for (core::Connector* lConnector : *lTarget.Get())
        lWrittenAround = lWrittenAround || (Writes(OperatorPortOf(lConnector)) &&
                                            lConnector->GetPath().Compare(lTargetPath) == core::ETypePathRelation_Contains);
    if (lWrittenAround) {
        // The target is written as a whole around the fed-back part: its readers move to a split
        // datum that takes the fed-back part from the register and everything else from the target.
        const core::HData lSplit =
            core::CreateData(&lContext, lTarget->GetName().WithElement("_quill_loop_target_split"), lTarget->GetType());
        // Readers keep their paths because the split has the target's type. This must precede the
        // copies below: each adds a reader to the target, which would otherwise be moved too and
        // leave the split reading from itself.
        MoveConnectors(*lTarget.Get(), *lSplit.Get(), [](core::Connector* in_pConnector, core::TypePath& out_rPath) {
            out_rPath = in_pConnector->GetPath();
            return Reads(OperatorPortOf(in_pConnector));
        });
        if (!core::ConnectCopy(lTarget, lSplit, lTargetPath, lTargetPath, &lContext, true, nullptr))
            return false;
        // The mask starts as the whole type and then loses the fed-back element. For members A and
        // B with A fed back, this leaves B. Without the removal, this copy would also deliver A
        // from the target, alongside the register.
        core::Mask lRest(lTarget->GetType());
        lRest.Add(core::TypePath::kRootPath);
        lRest.Remove(lTargetPath);
        if (!core::ConnectCopies(lTarget, lSplit, lRest, &lContext, false, nullptr))
            return false;
        // The register is read before the loopback copy writes it: its first value is the
        // target's.
        if (!core::ConnectCopy(lTarget, lRegister, lTargetPath, core::TypePath::kRootPath, &lContext, true, nullptr))
            return false;
        // From here on the split stands in for the target, so the shared copy after the branches
        // reaches the moved readers.
        lTarget = lSplit;
    } else {
        // Only writers at or inside the fed-back element leave the target; its readers and the
        // writers of other elements stay where they are.
        MoveConnectors(*lTarget.Get(), *lRegister.Get(), [&](core::Connector* in_pConnector, core::TypePath& out_rPath) {
            core::OperatorPort* lPort = OperatorPortOf(in_pConnector);
            const auto lRelation = in_pConnector->GetPath().Compare(lTargetPath);
            // The test of Writes comes first because it also rejects a null port, which the next
            // statement dereferences.
            if (!Writes(lPort) || (lRelation != core::ETypePathRelation_Equal && lRelation != core::ETypePathRelation_Inside))
                return false;
            // These writers now supply the register's starting value. Without the init-only mark
            // they would go on writing a register that the loopback copy is meant to update.
            lPort->GetOperator()->SetInitOnly(true);
            // The path is made relative to the register: with lTargetPath "A", a writer at "A.X"
            // lands at "X", and a writer at "A" lands at the root.
            out_rPath = lTargetPath.StripPrefix(in_pConnector->GetPath());
            return true;
        });
    }
    // This has to follow the moves above. The copy is itself a writer at exactly lTargetPath, so
    // if it existed earlier the second branch would move it onto the register and mark it
    // init-only.
    if (!core::ConnectCopy(lRegister, lTarget, core::TypePath::kRootPath, lTargetPath, &lContext, false, nullptr))
        return false;
    // The copy is just recorded here, so a true result does not mean the loop is closed yet; that
    // happens when mLoopbackCopies is worked off.
    io_rState.mLoopbackCopies.push_back({lSource, lSourcePath, lRegister, core::TypePath::kRootPath});
    return true;
}

bool ConnectPortDefaultValue(FunctionBuildState& io_rState, const dm::PortAccessor& in_rPort,
                             const std::string& in_rPathText, const core::Type& in_rType, const core::HData& in_data,
                             const core::TypePath& in_rPath, const core::HGraph& in_graph,
                             const core::Port::iterator* in_pPosition) {
    // The port contributes nothing but its default value. The type, datum and sub-path come from
    // the caller and must fit one another.
    return ConnectDefaultValue(io_rState, in_rType, in_rPort.GetDefaultValue(), in_rPathText, in_data, in_rPath,
                               in_graph, in_pPosition);
}

bool ConnectDefaultValue(FunctionBuildState& io_rState, const core::Type& in_rType, dm::CSimpleValue in_value,
                         const std::string& in_rPathText, const core::HData& in_data, const core::TypePath& in_rPath,
                         const core::HGraph& in_graph, const core::Port::iterator* in_pPosition) {
    const MemoryModelFrontEnd& lFrontEnd = *io_rState.mFrontEnd;
    // Returns false so that both failure exits can report and leave in one statement.
    const auto lReport = [&] {
        lFrontEnd.ReportError(boost::str(boost::format("%1%: Cannot connect default value on (%2%)") %
                                         lFrontEnd.DisplayNameForMessage(in_data->GetName()) % in_rPathText));
        return false;
    };
    // The value is resolved in place, which is why the parameter is taken by value. One that still
    // has no internal value afterwards cannot become a constant.
    io_rState.mState->mLibrary.ResolveValue(in_value);
    if (!in_value.GetInternalValue())
        return lReport();
    core::DataID lName = in_data->GetName().WithElement("__valueoverride__");
    // A default for the whole datum has no path text, and its name then ends at the marker instead
    // of gaining an empty element.
    if (!in_rPathText.empty())
        lName.AppendElement(in_rPathText);
    // The constant gets the type the caller passed, not one derived from the value.
    auto* lConstant = new core::ConstantData(lName, core::DataValue(in_value.GetInternalValue().Get()), in_rType,
                                             in_graph.Get());
    const core::GraphBuildContext lContext = lFrontEnd.MakeBuildContext(in_graph);
    // The position is an iterator into the connectors of in_data, so it must still be valid at
    // this point; a caller that changes the datum first has to obtain it again.
    const bool lConnected =
        in_pPosition != nullptr
            ? core::ConnectCopyBefore(lConstant, in_data, core::TypePath::kRootPath, in_rPath, &lContext, false, nullptr,
                                      *in_pPosition)
            : core::ConnectCopy(lConstant, in_data, core::TypePath::kRootPath, in_rPath, &lContext, false, nullptr);
    if (lConnected)
        return true;
    return lReport();
}

} // namespace quill::compiler::dmfrontend
