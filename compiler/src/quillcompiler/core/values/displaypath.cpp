// Building the readable display paths of data-model nodes, functions and compounds.
#include "quillcompiler/core/values/displaypath.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "quill/datamodel/itemid.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/prelude.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

// Sorts an accessor into node, function or plain item and writes its text in segments.
// GetItemDisplayPath and GetDataDisplayPath choose the form, the Write helpers stream it, and the
// public path functions return the caller's own string, filled from the finished stream.
// WriteNodePath walks outwards through the instantiating nodes; WriteCompoundPath and
// WriteFunctionItemPath write a single segment. The two UID tables decide which nodes get a kind
// text.
constexpr const char* kSlotNodeUIDs[] = {dm::kSlotUID, dm::kSlotInputUID, dm::kSlotOutputUID};
constexpr const char* kStringNodeUIDs[] = {dm::kStringNodeUID, dm::kStringConstantUID};

std::string StringDefault(const dm::PortAccessor& in_rPort) {
    return in_rPort.GetDefaultValue().GetStringValueWithDefault("");
}

std::string FunctionItemName(const dm::BaseAccessor& in_rItem) {
    std::string lName;
    dm::ItemLibraryAccessor(in_rItem).GetItemName(in_rItem, lName, true, "compound_specialization");
    return lName;
}

void WriteFunctionItemPath(std::ostream& io_rStream, const dm::BaseAccessor& in_rItem) {
    const dm::ItemAccessor lItem(in_rItem);
    const dm::ItemType lKind = lItem.GetItemID().GetType();
    if (lKind == dm::QuillType::gSolver || lKind == dm::QuillType::gPolymorphicSolver)
        io_rStream << "Solvers";
    else if (lKind == dm::QuillType::gCompound || lKind == dm::QuillType::gCompoundInterface)
        io_rStream << "Compounds";
    else
        throw std::runtime_error("0");
    io_rStream << "{" << FunctionItemName(lItem) << "}";
}

void WriteCompoundPath(std::ostream& io_rStream, const dm::BaseAccessor& in_rItem) {
    const dm::FunctionAccessor lFunction(in_rItem);
    if (!lFunction.IsValid())
        throw std::runtime_error("l_funcAcc.IsValid()");
    // A function backed by a compound is named after the compound's item, any other after its own
    // item, so prefix and name come from the same item.
    const dm::CompoundAccessor lCompound = lFunction.GetCompoundAccessor();
    if (lCompound.IsValid())
        WriteFunctionItemPath(io_rStream, lCompound.GetItemAccessor());
    else
        WriteFunctionItemPath(io_rStream, lFunction.GetItemAccessor());
}

// in_rInnerSuffix follows the innermost node's segment (a port segment).
void WriteNodePath(std::ostream& io_rStream, const dm::NodeAccessor& in_rNode, const char* in_pSeparator,
                   const std::string& in_rInnerSuffix = {}) {
    // The walk goes outwards one chain entry per step, so it ends at the root.
    dm::NodeAccessor lNode = in_rNode;
    bool lFirst = true;
    while (lNode.IsValid()) {
        // A null separator is replaced by the empty text, because streaming a null char pointer is
        // undefined.
        if (!lFirst)
            io_rStream << (in_pSeparator != nullptr ? in_pSeparator : "");
        // The owner serves twice: it names this segment, and the node that instantiates it is the
        // next step of the walk. With the separator "/", node Add (12) in Inner, which node Use
        // (3) in Main instantiates, gives "Compounds{Inner}.Nodes{ Add (id=12)
        // }/Compounds{Main}.Nodes{ Use (id=3) }".
        dm::ItemAccessor lOwner;
        dm::GetOwnerItemAccessor(lNode, lOwner);
        WriteCompoundPath(io_rStream, lOwner);
        io_rStream << ".Nodes{ " << lNode.GetName();
        std::string lKind;
        // GetNodeKindText returns lKind itself, so the test and the output read the same string;
        // an empty kind leaves out the "::".
        if (!GetNodeKindText(lNode, lKind).empty())
            io_rStream << "::" << lKind;
        io_rStream << " (id=" << static_cast<std::uint64_t>(lNode.GetID()) << ") }";
        if (lNode.IsInputNode())
            io_rStream << ".Inputs";
        else if (lNode.IsOutputNode())
            io_rStream << ".Outputs";
        // Written after ".Inputs" or ".Outputs" and only in the first round, since the port
        // belongs to the node where the walk starts.
        if (lFirst)
            io_rStream << in_rInnerSuffix;
        lFirst = false;
        lNode = dm::FunctionAccessor(lOwner).GetInstantiatingNode();
    }
}

// The ports a datum of the item may stand for: a node's, or a function's interface ports.
std::vector<dm::PortAccessor> PortsOf(const dm::BaseAccessor& in_rAccessor) {
    // Both views are made from the one accessor, and the node view wins. Inputs go in before
    // outputs, so PortSegment picks the input when an output has the same internal name.
    const dm::NodeAccessor lNode(in_rAccessor);
    const dm::FunctionAccessor lFunction(in_rAccessor);
    std::vector<dm::PortAccessor> lPorts = lNode.IsValid() ? lNode.GetInputPorts() : lFunction.GetInputPorts();
    for (const dm::PortAccessor& lPort : lNode.IsValid() ? lNode.GetOutputPorts() : lFunction.GetOutputPorts())
        lPorts.push_back(lPort);
    return lPorts;
}

// ".Ports{ name }" for the port whose internal name is the text, "name (internal name)" when the
// two differ; empty when no port of the item has that name.
std::string PortSegment(const dm::BaseAccessor& in_rAccessor, const std::string& in_rPortName) {
    if (in_rPortName.empty())
        return {};
    for (const dm::PortAccessor& lPort : PortsOf(in_rAccessor)) {
        // Only the internal name is matched; the display name is just for the text. Internal "in0"
        // shown as "Position" gives ".Ports{ Position (in0) }", while "X" shown as "X" gives
        // ".Ports{ X }".
        if (lPort.GetNameText(true) != in_rPortName)
            continue;
        const std::string lDisplay = lPort.GetDisplayName();
        return ".Ports{ " + (lDisplay == in_rPortName ? lDisplay : lDisplay + " (" + in_rPortName + ")") + " }";
    }
    return {};
}

} // namespace

std::string& GetDataDisplayPath(std::string& out_rPath, const dm::BaseAccessor& in_rAccessor,
                                const std::string& in_rPortName, const char* in_pSeparator) {
    const std::string lPort = PortSegment(in_rAccessor, in_rPortName);
    if (lPort.empty())
        return GetItemDisplayPath(out_rPath, in_rAccessor, in_pSeparator);
    dm::NodeAccessor lNode(in_rAccessor);
    const dm::FunctionAccessor lFunction(in_rAccessor);
    // The port was looked up on the compound's own interface, but the path is that of the node
    // instantiating the compound, the same choice GetItemDisplayPath makes.
    if (!lNode.IsValid() && lFunction.IsCompound())
        lNode = lFunction.GetInstantiatingNode();
    // With no node the path is a single segment, so appending at its end still puts the port after
    // the innermost one. An empty path stays empty rather than becoming a lone port segment.
    if (!lNode.IsValid()) {
        GetItemDisplayPath(out_rPath, in_rAccessor, in_pSeparator);
        if (!out_rPath.empty())
            out_rPath += lPort;
        return out_rPath;
    }
    std::ostringstream lStream;
    WriteNodePath(lStream, lNode, in_pSeparator, lPort);
    out_rPath = lStream.str();
    return out_rPath;
}

std::string& GetItemDisplayPath(std::string& out_rPath, const dm::BaseAccessor& in_rAccessor,
                                const char* in_pSeparator) {
    // Cleared first, so an accessor that is neither node, function nor item returns empty text
    // instead of the caller's old content.
    out_rPath.clear();
    const dm::NodeAccessor lNode(in_rAccessor);
    if (lNode.IsValid())
        return GetNodeDisplayPath(out_rPath, lNode, in_pSeparator);
    const dm::FunctionAccessor lFunction(in_rAccessor);
    if (lFunction.IsValid()) {
        if (!lFunction.IsCompound())
            return GetFunctionDisplayPath(out_rPath, lFunction, in_pSeparator);
        // An instantiated compound is shown as its node, which places it in the chain of outer
        // compounds; without such a node it has just its own segment.
        const dm::NodeAccessor lInstantiating = lFunction.GetInstantiatingNode();
        if (lInstantiating.IsValid())
            return GetNodeDisplayPath(out_rPath, lInstantiating, in_pSeparator);
        return GetCompoundDisplayPath(out_rPath, lFunction, in_pSeparator);
    }
    const dm::ItemAccessor lItem(in_rAccessor);
    if (lItem.IsValid())
        return GetFunctionItemPath(out_rPath, lItem, in_pSeparator);
    return out_rPath;
}

std::string& GetNodeDisplayPath(std::string& out_rPath, const dm::NodeAccessor& in_rNode, const char* in_pSeparator) {
    std::ostringstream lStream;
    // An invalid node writes nothing and gives the empty text. The string is assigned only after
    // the walk, so an exception in between leaves it as this function received it.
    WriteNodePath(lStream, in_rNode, in_pSeparator);
    out_rPath = lStream.str();
    return out_rPath;
}

std::string& GetFunctionItemPath(std::string& out_rPath, const dm::BaseAccessor& in_rItem, const char*) {
    std::ostringstream lStream;
    WriteFunctionItemPath(lStream, in_rItem);
    out_rPath = lStream.str();
    return out_rPath;
}

std::string& GetFunctionDisplayPath(std::string& out_rPath, const dm::FunctionAccessor& in_rFunction,
                                    const char* in_pSeparator) {
    if (!in_rFunction.IsValid())
        throw std::runtime_error("0");
    if (in_rFunction.IsCompound())
        return GetCompoundDisplayPath(out_rPath, in_rFunction, in_pSeparator);
    return GetFunctionItemPath(out_rPath, in_rFunction.GetItemAccessor(), in_pSeparator);
}

std::string& GetCompoundDisplayPath(std::string& out_rPath, const dm::BaseAccessor& in_rItem, const char*) {
    std::ostringstream lStream;
    WriteCompoundPath(lStream, in_rItem);
    out_rPath = lStream.str();
    return out_rPath;
}

std::string& GetNodeKindText(const dm::NodeAccessor& in_rNode, std::string& out_rText) {
    out_rText.clear();
    dm::FunctionAccessor lFunction;
    if (!dm::GetNodeFunctionAccessor(in_rNode, lFunction) || !lFunction.IsValid())
        return out_rText;
    const std::string lUID = lFunction.GetItemAccessor().GetItemID().GetUIDString();
    for (const char* lSlotUID : kSlotNodeUIDs) {
        if (lUID != lSlotUID)
            continue;
        // The first input of a slot node must be shown as "Slot", and its default string is the
        // kind text. A default of "Color" makes WriteNodePath write "::Color"; an empty one is
        // returned as it is.
        const std::vector<dm::PortAccessor> lInputs = in_rNode.GetInputPorts();
        if (lInputs.empty())
            throw std::runtime_error("!l_iterInputs.IsEnd()");
        const dm::PortAccessor& lFirstInput = lInputs.front();
        if (!(lFirstInput.IsValid() && lFirstInput.GetDisplayName() == "Slot"))
            throw std::runtime_error("l_firstInput.IsValid() && l_firstInput.GetDisplayName() == \"Slot\"");
        const dm::PortAccessor lSlotPort(lFirstInput);
        if (!lSlotPort.IsValid())
            throw std::runtime_error("l_slotPort.IsValid()");
        out_rText = StringDefault(lSlotPort);
        return out_rText;
    }
    for (const char* lStringUID : kStringNodeUIDs) {
        if (lUID != lStringUID)
            continue;
        // String nodes are treated more leniently than slot nodes: a missing input or an empty
        // default gives a marker text rather than an exception or an empty kind.
        const std::vector<dm::PortAccessor> lInputs = in_rNode.GetInputPorts();
        if (!lInputs.empty())
            out_rText = StringDefault(lInputs.front());
        if (out_rText.empty())
            out_rText = "<invalid>";
        return out_rText;
    }
    return out_rText;
}

} // namespace quill::compiler::dmfrontend
