// Giving an unconnected input port its default: per member, per array element or as one constant.
#include <vector>

#include <boost/format.hpp>

#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "quillcompiler/core/values/simdcontainertype.h"
#include "quillcompiler/core/graph/fixedportoperatorbuilders.h"
#include "quillcompiler/core/values/typerecord.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/connectionbuilders.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/dmfrontend/nodebuilders.h"
#include "quillcompiler/datavalue.h"
#include "quillcompiler/exceptions.h"
#include "rho4/values.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

// What became of one port. mOk false means a default could not be given, which ends the build in
// ConnectPortDefaults. mHandled means the port needs nothing more from its caller; mReference
// means it is, or contains, a reference, which gets no default here. With both of these false the
// port is untouched, and the caller must give it a default, alone or as part of a larger one.
struct DefaultOutcome {
    bool mOk = true;
    bool mHandled = false;
    bool mReference = false;
};

// Decides, for a port bound to a datum at a sub-path, how its default is given.
class PortDefaults {
public:
    // One object serves one datum: sub-paths handed to its methods start at the root of in_data.
    // The state is held by reference and must outlive the object.
    PortDefaults(FunctionBuildState& io_rState, const core::HData& in_data, const core::HGraph& in_graph)
        : mState(io_rState), mData(in_data), mGraph(in_graph) {}

    // Tests the port's state and type in a fixed order: connected, reference, dynamic array
    // pointer, aggregate or plain value, and last functor or SIMD container. in_rSub is the type
    // found at in_rPath, and in_rText is the same place as text.
    DefaultOutcome Dispatch(const dm::PortAccessor& in_rPort, std::uint64_t in_uIndex, const std::string& in_rText,
                            const core::Type& in_rSub, const core::TypePath& in_rPath) {
        bool lOnlyPartly = false;
        // A partly connected port goes on to the tests below, so that its unconnected members
        // still get their defaults.
        if (in_rPort.IsConnected(true, false, lOnlyPartly) && !lOnlyPartly)
            return {true, true, false};
        if (in_rSub.IsAReference())
            return {true, false, true};
        if (in_rSub.IsADynamicArrayPointer())
            return {BuildDynamicArrayBlock(in_rPort, in_uIndex, in_rText, in_rSub, in_rPath), true, false};
        // A port without members also goes this way: the member loop does nothing and the port
        // normally comes back unhandled, which leaves one default for the caller to give.
        if (!in_rSub.IsAFunctor() && !in_rSub.GetAsSIMDContainer().IsValid())
            return MemberPass(in_rPort, in_uIndex, in_rText, mData->GetType(), in_rSub, in_rPath, mData);
        // The default is a plain value, so functor and container layers are peeled off until
        // neither is left: a functor returning a SIMD container of float gives float. The path
        // still names the whole port.
        core::Type lValue = in_rSub;
        while (lValue.IsAFunctor() || lValue.GetAsSIMDContainer().IsValid())
            lValue = lValue.IsAFunctor() ? lValue.GetAsFunctor().GetReturnType()
                                         : lValue.GetAsSIMDContainer().GetElementType();
        return {Default(in_rPort, in_rText, lValue, mData, in_rPath), true, false};
    }

    bool Default(const dm::PortAccessor& in_rPort, const std::string& in_rText, const core::Type& in_rType,
                 const core::HData& in_data, const core::TypePath& in_rPath,
                 const core::Port::iterator* in_pPosition = nullptr) {
        // A null position leaves the place on the datum to be searched for; MemberPass passes one
        // when it has found the places of several siblings together.
        return ConnectPortDefaultValue(mState, in_rPort, in_rText, in_rType, in_data, in_rPath, mGraph, in_pPosition);
    }

    // Works in two passes. The first dispatches every member and marks those that were handled or
    // are references; the second gives the unmarked ones their own defaults. With members a, b, c
    // and only b connected, b is marked and a and c are defaulted. If none is marked, nothing is
    // written and the aggregate is returned unhandled, so that one default can cover it whole.
    DefaultOutcome MemberPass(const dm::PortAccessor& in_rPort, std::uint64_t in_uIndex, const std::string& in_rText,
                              const core::Type& in_rTop, const core::Type& in_rSub, const core::TypePath& in_rPath,
                              const core::HData& in_data) {
        DefaultOutcome lOutcome;
        bool lAll = true;
        bool lAnyMarked = false;
        const std::vector<dm::PortAccessor> lMembers = in_rPort.GetMemberPorts();
        std::vector<bool> lMarked(lMembers.size(), false);
        std::vector<std::pair<core::TypePath, std::string>> lPaths;
        const bool lIndexed = in_rSub.IsADynamicArrayPointer() || in_rSub.IsAStaticArray();
        for (std::size_t i = 0; i < lMembers.size(); ++i) {
            std::string lName = lMembers[i].GetDisplayName();
            if (lIndexed)
                lName = "[" + lName + "]";
            // Builds the text of the member below the port: "pos" and "x" give "pos.x", "arr" and
            // "2" give "arr[2]", and an empty text gives just "x". Only the text gets the dot; the
            // path is parsed from the bare name, relative to in_rSub.
            const std::string lRelative = in_rText.empty() || lIndexed ? lName : "." + lName;
            const core::TypePath lInside = in_rSub.ParsePath(lName.c_str());
            const core::TypePath lPath = in_rPath + lInside;
            lPaths.emplace_back(lPath, in_rText + lRelative);
            const core::Type lMemberType(in_rSub.GetTable(), in_rSub.GetSubType(lInside));
            const DefaultOutcome lMember = in_data == mData
                                               ? Dispatch(lMembers[i], in_uIndex, in_rText + lRelative, lMemberType, lPath)
                                               : DispatchOn(in_data, lMembers[i], in_uIndex, in_rText + lRelative,
                                                            lMemberType, lPath);
            // A failure is remembered but does not end the loop, so the remaining members are
            // still dispatched and can report their own errors.
            lOutcome.mOk = lOutcome.mOk && lMember.mOk;
            lOutcome.mReference = lOutcome.mReference || lMember.mReference;
            // A reference is marked although it was not handled, because the second pass would
            // otherwise write a default onto it.
            if (lMember.mHandled || lMember.mReference) {
                lMarked[i] = true;
                lAnyMarked = true;
            }
            lAll = lAll && lMember.mHandled && !lMember.mReference;
        }
        // A functor inside the type forces defaults member by member even when no member is
        // marked, so the aggregate is then not left to a single default.
        if (!lAnyMarked && !in_rSub.HasPropertyInside(core::ETypeProperty_Functor))
            return lOutcome;
        lOutcome.mHandled = true;
        if (lAll)
            return lOutcome;
        std::vector<std::size_t> lDefaulted;
        for (std::size_t i = 0; i < lMembers.size(); ++i)
            if (!lMarked[i])
                lDefaulted.push_back(i);
        // The positions are taken before the first default is written and run parallel to
        // lDefaulted, hence the index k below rather than the member index i.
        const std::vector<core::Port::iterator> lPositions = DefaultPositions(in_data, lPaths, lDefaulted);
        for (std::size_t k = 0; k < lDefaulted.size(); ++k) {
            const std::size_t i = lDefaulted[k];
            // Default stands left of the && so that it runs even after an earlier member has
            // failed. The paths start at the datum's root, so the member type is looked up in
            // in_rTop and not in in_rSub.
            lOutcome.mOk = Default(lMembers[i], lPaths[i].second,
                                   core::Type(in_rTop.GetTable(), in_rTop.GetSubType(lPaths[i].first)), in_data,
                                   lPaths[i].first, lPositions.empty() ? nullptr : &lPositions[k]) &&
                           lOutcome.mOk;
        }
        return lOutcome;
    }

private:
    // Where the defaults of the members go on the datum, found in one walk of its connectors
    // instead of one per member: the members' paths are siblings, so a default written at one
    // does not move where another goes. Empty (each default searches its own place) when a SIMD
    // container lies on a path, as its conversion may add accesses the siblings' paths reach.
    static std::vector<core::Port::iterator> DefaultPositions(
        const core::HData& in_data, const std::vector<std::pair<core::TypePath, std::string>>& in_rPaths,
        const std::vector<std::size_t>& in_rDefaulted) {
        // With no more than one default there is no repeated walk to save.
        if (in_rDefaulted.size() < 2)
            return {};
        std::vector<core::TypePath> lPaths;
        lPaths.reserve(in_rDefaulted.size());
        const core::Type& lType = in_data->GetType();
        for (const std::size_t i : in_rDefaulted) {
            core::TypePath lContainer;
            if (lType.FindPropertyPrefix(core::ETypeProperty_SIMDContainer, 0, in_rPaths[i].first, &lContainer))
                return {};
            lPaths.push_back(in_rPaths[i].first);
        }
        return core::WriterPositions(*in_data.Get(), lPaths);
    }

    DefaultOutcome DispatchOn(const core::HData& in_data, const dm::PortAccessor& in_rPort, std::uint64_t in_uIndex,
                              const std::string& in_rText, const core::Type& in_rSub, const core::TypePath& in_rPath) {
        PortDefaults lOther(mState, in_data, mGraph);
        return lOther.Dispatch(in_rPort, in_uIndex, in_rText, in_rSub, in_rPath);
    }

    // Gives the pointer a block to point at: a static array datum with one element per member
    // port, tied to the pointer by a GetReferenceOperator. The elements then get their defaults on
    // the block, or the block gives way to a constant. Returns false once an error was reported.
    bool BuildDynamicArrayBlock(const dm::PortAccessor& in_rPort, std::uint64_t in_uIndex, const std::string& in_rText,
                                const core::Type& in_rPointer, const core::TypePath& in_rPath) {
        MemoryModelFrontEnd& lFrontEnd = *mState.mFrontEnd;
        const core::GraphBuildContext lContext = lFrontEnd.MakeBuildContext(mGraph);
        const std::uint64_t lCount = in_rPort.GetMemberCount();
        // An array without elements needs no block; the pointer is initialised as a null dynamic
        // array.
        if (lCount == 0) {
            core::AddNullDynamicArrayInit(&lContext, mData->GetName(), in_rPointer, mData, in_rPath);
            return true;
        }
        const core::Type lElement(in_rPointer.GetTable(), in_rPointer.GetArrayElementType());
        const core::Type lArray = StaticArrayType(lElement, lCount);
        if (!lArray.IsDefined()) {
            lFrontEnd.ReportError(boost::str(boost::format("%1%: No static array type for the %2% elements of (%3%)") %
                                             lFrontEnd.DisplayNameForMessage(mData->GetName()) % lCount % in_rText));
            return false;
        }
        core::DataID lBlockName = mData->GetName().WithElement("__dynamicarraybloc__");
        // The port's text keeps the blocks of several array ports on one datum apart by name.
        if (!in_rText.empty())
            lBlockName.AppendElement(in_rText);
        const core::HData lBlock = core::CreateData(&lContext, lBlockName, lArray);
        auto* lFetch = new core::GetReferenceOperator(lBlock->GetName() + core::sharedstring("_fetch_"), lArray,
                                                      in_rPointer, mGraph.Get());
        core::ConnectPort(lFetch->GetPorts()[0], lBlock, core::TypePath::kRootPath, core::TypePath::kRootPath);
        core::ConnectPort(lFetch->GetPorts()[1], mData, core::TypePath::kRootPath, in_rPath);
        // A new object is needed because paths now start at the block's root instead of the
        // pointer's datum. The text still begins with the port's own, so element 0 of "arr" is
        // called "arr[0]" in messages and names.
        PortDefaults lOnBlock(mState, lBlock, mGraph);
        const DefaultOutcome lOutcome =
            lOnBlock.MemberPass(in_rPort, in_uIndex, in_rText, lArray, lArray, core::TypePath::kRootPath, lBlock);
        // Neither flag set means that no element was connected, a reference or otherwise handled.
        // This must return before the entry below is made, since the replacement deletes the block
        // the entry would hold.
        if (!lOutcome.mHandled && !lOutcome.mReference)
            return ReplaceByConstantBlock(in_rPort, in_rText, lBlock);
        // From here on the port leads to the block. The stored text is what gets taken off the
        // front of an element's path: "arr[1]" less "arr" leaves "[1]", which is valid in the
        // block's type.
        mState.mState->mPortData[PortDatumKey(in_rPort, in_uIndex)] = PortDatum{lBlock, GetPortPathText(in_rPort)};
        return lOutcome.mOk;
    }

    // The static array of that many elements, made by the library; undefined when it cannot be.
    core::Type StaticArrayType(const core::Type& in_rElement, std::uint64_t in_uCount) const {
        const dm::ItemLibraryAccessor& lLibrary = mState.mState->mLibrary;
        if (!in_rElement.IsDefined())
            return core::Type();
        // The library identifies the array by element item and count, and the type table turns the
        // result into a core type. An undefined type is the only sign of failure, so callers must
        // test IsDefined.
        const dm::ItemID lArrayID =
            lLibrary.QueryStaticArrayTypeID(in_rElement.GetDescriptor().GetDesignatedItem().GetItemID(), in_uCount);
        if (!lArrayID.IsValid())
            return core::Type();
        const core::Type lArray =
            mState.mState->mTypeTable->GetType(dm::LowLevelTypeDescriptorAccessor(lLibrary.GetModel(lArrayID)));
        return lArray.IsAStaticArray() ? lArray : core::Type();
    }

    // Every element of the block is a plain default: one constant of the whole block, assembled
    // from the elements' defaults, takes the block's place.
    bool ReplaceByConstantBlock(const dm::PortAccessor& in_rPort, const std::string& in_rText, const core::HData& in_block) {
        // Expects a block whose elements all came back unhandled. The value is assembled
        // completely before the graph is touched, so a failure leaves block and connectors as they
        // were.
        MemoryModelFrontEnd& lFrontEnd = *mState.mFrontEnd;
        const dm::ItemLibraryAccessor& lLibrary = mState.mState->mLibrary;
        const core::Type& lArray = in_block->GetType();
        // The library's value of the array type serves as the frame, and its elements are
        // overwritten one by one. The cast gives null when there is no value or it is not a static
        // array, and that counts as not assembled.
        const rho4::RHOPtr<rho4::IValue> lValue = lLibrary.GetTypeValue(lArray.GetDescriptor());
        auto* lElements = dynamic_cast<rho4::IStaticArrayVal*>(lValue.Get());
        const std::vector<dm::PortAccessor> lMembers = in_rPort.GetMemberPorts();
        bool lAssembled = lElements != nullptr && lElements->GetElementCount() == lMembers.size();
        for (std::size_t i = 0; lAssembled && i < lMembers.size(); ++i) {
            dm::CSimpleValue lDefault = lMembers[i].GetDefaultValue();
            // The default must resolve before its internal value is read, and its handle must
            // equal that of the element it replaces. The first element to fail either test ends
            // the loop.
            lAssembled = lLibrary.ResolveValue(lDefault) &&
                         lDefault.GetInternalValue()->GetHandle() == lElements->GetElement(i)->GetHandle();
            if (lAssembled)
                lElements->SetElement(i, *lDefault.GetInternalValue());
        }
        if (!lAssembled) {
            lFrontEnd.ReportError(boost::str(boost::format("%1%: Cannot connect default value on (%2%)") %
                                             lFrontEnd.DisplayNameForMessage(mData->GetName()) % in_rText));
            return false;
        }
        core::DataID lName = mData->GetName().WithElement("__dynamicarrayconstbloc__");
        if (!in_rText.empty())
            lName.AppendElement(in_rText);
        auto* lConstant = new core::ConstantData(lName, core::DataValue(lValue.Get()), lArray, mGraph.Get());
        // The order matters: the constant takes over the connectors first, so the fetch operator
        // stays connected, then the graph lets go of the block, and only then is it deleted.
        // Handles to the block are unusable afterwards.
        lConstant->TakeOverConnectors(*in_block.Get());
        mGraph->RemoveContainedData(in_block.Get());
        delete in_block.Get();
        return true;
    }

    FunctionBuildState& mState;
    core::HData mData;
    core::HGraph mGraph;
};

} // namespace

// Returns false only when there is no datum to write to. Otherwise it returns true, also for a
// port that is connected or a reference, or throws when a default failed.
bool MemoryModelFrontEnd::ConnectPortDefaults(FunctionBuildState& io_rState, const dm::PortAccessor& in_rPort,
                                              std::uint64_t in_uIndex, const core::HData& in_data,
                                              const core::HGraph& in_graph) {
    if (!in_data)
        return false;
    const std::string lText = GetPortPathText(in_rPort);
    // An empty path text means the port is the whole datum, so the root path is used without
    // parsing.
    const core::TypePath lPath =
        lText.empty() ? core::TypePath::kRootPath : in_data->GetType().ParsePath(lText.c_str());
    const core::Type lSub(in_data->GetType().GetTable(), in_data->GetType().GetSubType(lPath));
    PortDefaults lDefaults(io_rState, in_data, in_graph);
    DefaultOutcome lOutcome = lDefaults.Dispatch(in_rPort, in_uIndex, lText, lSub, lPath);
    // Nothing below the port needed separate treatment, so one default of the port's full type is
    // enough. This is the usual end for a plain unconnected value, and for an aggregate with no
    // connected member.
    if (lOutcome.mOk && !lOutcome.mHandled && !lOutcome.mReference)
        lOutcome.mOk = lDefaults.Default(in_rPort, lText, lSub, in_data, lPath);
    // A default that cannot be given has been reported; the build stops there.
    if (!lOutcome.mOk)
        throw InvalidGraphDefinition();
    return true;
}

} // namespace quill::compiler::dmfrontend
