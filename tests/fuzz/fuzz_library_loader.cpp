// Feeds arbitrary bytes to the item-library loader; a library that loads is read through every
// accessor and asked for derived types; its items' nodes, ports and connections are walked and
// their references resolved back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quill/datamodel/items.h"
#include "quill/datamodel/libraryloader.h"
#include "quill/datamodel/platforms.h"
#include "quill/datamodel/typedescriptor.h"
#include "rho4/cppservice.h"
#include "rho4/values.h"

using namespace quill::datamodel;

namespace {

// Reads one type through the accessors and traps where its answers contradict each other. Results
// that are merely discarded still matter, since the call itself has to survive whatever type was
// loaded.
void ReadType(ItemLibraryAccessor in_library, const LowLevelTypeDescriptorAccessor& in_rType) {
    std::string text;
    in_library.GetItemName(in_rType, text, true, "#");
    in_rType.GetNamePart(text, true);
    // Runs one code past the last platform on purpose: even there the size may not be negative and
    // the alignment must be positive.
    for (std::uint32_t code = 0; code <= kLastPlatformCode + 1; ++code)
        if (in_rType.GetSize(code) < 0 || in_rType.GetAlignment(code) <= 0)
            __builtin_trap();
    // Static arrays are left out of the lookup by name; for other kinds, each member's name must
    // lead back to a valid descriptor.
    const std::uint64_t members = in_rType.GetKind() == ETypeDescriptorKind_StaticArray ? 0 : in_rType.GetMemberCount();
    for (std::uint64_t i = 0; i < members; ++i)
        if (!in_rType.GetMemberDescriptor(in_rType.GetMemberName(i)).IsValid())
            __builtin_trap();
    // Asked of every type, whatever its kind, so these accessors must also cope with types that
    // have no element, reference, parameters or iterator.
    in_rType.GetElementDescriptor().GetKind();
    in_rType.GetReferencedDescriptor().IsReference();
    const FunctionPointerAccessor functor(in_rType);
    for (std::uint64_t i = 0; i < functor.GetParameterCount(); ++i)
        functor.GetParameterTypeItem(i);
    const SIMDContainerInstanceAccessor container(in_rType);
    container.GetIteratorDescriptor().GetMemberDescriptor("m_id");
    ObjectLifeSpanAccessor(in_rType).GetConstructor();
    in_rType.IsA(in_rType);
    // A value's type is laid out as the data model says.
    if (const auto value = in_library.GetTypeValue(in_rType)) {
        // Compares two independent answers for size and alignment, platform by platform. The loop
        // above has already ruled out negative values, so the casts to unsigned lose nothing.
        const auto service = rho4::ICppService::GetCppService(in_library.GetDataModelMgr().Get());
        for (std::uint32_t code = 0; code <= kLastPlatformCode; ++code) {
            rho4::consoleInfosType platform;
            platform.mPlatformCode = code;
            const rho4::TypeLayout layout = service->GetTypeLayout(*value->GetTypeAsset(), platform);
            if (layout.mSize != static_cast<std::uint64_t>(in_rType.GetSize(code)) ||
                layout.mAlignment != static_cast<std::uint64_t>(in_rType.GetAlignment(code)))
                __builtin_trap();
        }
    }
    // The type's own id is the element of an array of two and the type of a functor's parameter.
    // The results are not looked at, so a refusal is acceptable.
    const ItemID id = in_rType.GetDesignatedItem().GetItemID();
    in_library.QueryStaticArrayTypeID(id, 2);
    in_library.QueryFunctorTypeID(id, {{"p", id}});
}

// A port and a bounded part of its member ports.
void ReadPort(const PortAccessor& in_rPort, int in_depth) {
    in_rPort.GetDisplayName();
    in_rPort.GetNameText(true);
    in_rPort.GetNameText(false);
    in_rPort.GetTypeDescriptor().GetKind();
    in_rPort.GetDefaultValue().GetStringValueWithDefault("");
    bool partly = false;
    in_rPort.IsConnected(true, false, partly);
    in_rPort.GetNode().GetName();
    // The port itself has been read by now; this limits the descent. From depth 0, one port leads
    // to at most 1 + 16 + 256 + 4096 = 4369 reads, however deeply its type nests.
    if (in_depth >= 3 || in_rPort.GetMemberCount() > 16)
        return;
    for (const PortAccessor& member : in_rPort.GetMemberPorts()) {
        if (!(member.GetParentPort() == in_rPort))
            __builtin_trap();
        ReadPort(member, in_depth + 1);
    }
}

// Takes both a solver and a compound view of the same function, whatever its kind, so a view that
// does not fit must still answer the calls below.
void ReadFunction(ItemLibraryAccessor in_library, const FunctionAccessor& in_rFunction) {
    for (const auto& ports : {in_rFunction.GetInputPorts(), in_rFunction.GetOutputPorts()})
        for (const PortAccessor& port : ports)
            ReadPort(port, 0);
    const SolverAccessor solver = in_rFunction.GetSolverAccessor();
    solver.GetResolvedSpecialization().GetInitSignature();
    for (const PortAccessor& port : solver.GetInputPorts())
        solver.GetMatchingPort(port).GetTypeDescriptor();
    const CompoundAccessor compound = in_rFunction.GetCompoundAccessor();
    for (const NodeAccessor& node : compound.GetNodes()) {
        // A reference made from a node must resolve to that same node.
        const LibRef ref = in_library.GetLibRefFromAccessor(node, BaseAccessor(), false);
        if (!(in_library.GetAccessorFromLibRef(ref) == node))
            __builtin_trap();
        // Nodes without a function are skipped. The ports of the others start at depth 1, one
        // level less than the function's own ports, which keeps large graphs affordable.
        FunctionAccessor function;
        if (GetNodeFunctionAccessor(node, function))
            for (const PortAccessor& port : node.GetInputPorts())
                ReadPort(port, 1);
    }
    // A connection with a missing end has to be refused while loading, so finding one here is a
    // trap.
    for (const ConnectionAccessor& connection : compound.GetConnections()) {
        if (!connection.GetSourcePort().IsValid() || !connection.GetTargetPort().IsValid())
            __builtin_trap();
        connection.GetSourceEnd().GetName();
        connection.GetMetadataValue("loopfeedback").GetBoolValueWithDefault(false);
    }
    in_library.GetCppIncludeFiles(in_rFunction.GetItemAccessor().GetItemID());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_pData, std::size_t in_size) {
    const LibraryResult result = LoadItemLibraryText(std::string_view(reinterpret_cast<const char*>(in_pData), in_size));
    if (result.mLibrary == nullptr) {
        // A refused library must say why; an empty message counts as a failure of the loader.
        if (result.mError.mMessage.empty())
            __builtin_trap();
        return 0;
    }
    // The result stays in scope until the end, which keeps the library alive while the accessors
    // read it.
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    for (const ItemAccessor& item : library.GetTOC(LibType::gType))
        ReadType(library, LowLevelTypeDescriptorAccessor(item));
    for (ItemType kind : {QuillType::gSolver, QuillType::gPolymorphicSolver, QuillType::gCompound, QuillType::gProxy,
                          QuillType::gForwardingFunction})
        for (const ItemAccessor& item : library.GetTOC(kind))
            ReadFunction(library, FunctionAccessor(item));
    for (const ItemAccessor& item : library.GetTOC(QuillType::gGlobalConstant))
        GlobalConstantAccessor(item).GetValue();
    return 0;
}
