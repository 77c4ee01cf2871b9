// VMProgramDatabase: recording, resolving and looking up a VM program's symbols and debug addresses.
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"

#include <stdexcept>
#include <utility>

#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"

namespace quill::compiler::backend::vmbackend {

namespace dm = quill::datamodel;
using quillvm::Address;

namespace {

// A node as its library resolves it from the root, and the function it instantiates there.
struct ResolvedNode {
    dm::ItemLibraryAccessor mLibrary;
    dm::NodeAccessor mNode;
    dm::FunctionAccessor mFunction;
};

ResolvedNode ResolveNode(const dm::NodeAccessor& in_rNode) {
    ResolvedNode lResolved;
    dm::ItemAccessor lOwner;
    dm::GetOwnerItemAccessor(in_rNode, lOwner);
    lResolved.mLibrary = dm::GetItemLibraryAccessor(lOwner);
    const dm::LibRef lRef = lResolved.mLibrary.GetLibRefFromAccessor(in_rNode, dm::BaseAccessor(), false);
    lResolved.mNode = dm::NodeAccessor(lResolved.mLibrary.GetAccessorFromLibRef(lRef));
    dm::GetNodeFunctionAccessor(lResolved.mNode, lResolved.mFunction);
    return lResolved;
}

// The library object of an entry's DataID; without a context when it does not resolve.
dm::UnspecifiedAccessor ResolveEntry(const core::DataID& in_rDataID, const dm::ItemLibraryAccessor& in_rLibrary) {
    dm::UnspecifiedAccessor lAccessor;
    VMProgramDatabase::GetAccessorForDataID(in_rDataID, in_rLibrary, lAccessor);
    return lAccessor;
}

// The function an entry's object stands for: the object as a function, else the function of the
// object as a node; invalid when it is neither.
dm::FunctionAccessor EntryFunction(const dm::UnspecifiedAccessor& in_rEntry) {
    dm::FunctionAccessor lFunction(in_rEntry);
    if (lFunction.IsValid())
        return lFunction;
    const dm::NodeAccessor lNode(in_rEntry);
    if (lNode.IsValid())
        dm::GetNodeFunctionAccessor(lNode, lFunction);
    return lFunction;
}

// The first address of the last entry, in DataID order, whose object stands for the function the
// node instantiates; 0 when there is none.
Address LastAddressOfNodeFunction(const VMProgramDatabase::AddressListMap& in_rEntries,
                                  const dm::NodeAccessor& in_rNode) {
    const ResolvedNode lNode = ResolveNode(in_rNode);
    Address lResult;
    // Without a function every entry without one would match.
    if (!lNode.mFunction.IsValid())
        return lResult;
    for (const auto& [lDataID, lAddresses] : in_rEntries) {
        if (lAddresses.empty())
            continue;
        const dm::UnspecifiedAccessor lEntry = ResolveEntry(lDataID, lNode.mLibrary);
        if (lEntry.GetContext() == nullptr)
            continue;
        const dm::FunctionAccessor lFunction = EntryFunction(lEntry);
        if (lFunction.IsValid() && lFunction == lNode.mFunction)
            lResult = lAddresses.front();
    }
    return lResult;
}

} // namespace

void EmptyErrorReporter::Report(ELevel /*in_Level*/, const char* /*in_pMessage*/) {}

VMProgramDatabase::FunctionDefinition::FunctionDefinition() = default;
VMProgramDatabase::FunctionDefinition::FunctionDefinition(const core::DataID& in_rDataID, std::uint64_t in_size)
    : mDataID(in_rDataID), mSize(in_size) {}
VMProgramDatabase::FunctionDefinition::FunctionDefinition(const FunctionDefinition& in_rOther) = default;
VMProgramDatabase::FunctionDefinition&
VMProgramDatabase::FunctionDefinition::operator=(const FunctionDefinition& in_rOther) = default;
VMProgramDatabase::FunctionDefinition::~FunctionDefinition() = default;

void VMProgramDatabase::FunctionDefinition::swap(FunctionDefinition& io_rOther) {
    std::swap(mDataID, io_rOther.mDataID);
    std::swap(mSize, io_rOther.mSize);
}

VMProgramDatabase::WatchTagInfo::WatchTagInfo() = default;
VMProgramDatabase::WatchTagInfo::WatchTagInfo(const core::DataID& in_rDataID) : mDataID(in_rDataID) {}
VMProgramDatabase::WatchTagInfo::WatchTagInfo(const WatchTagInfo& in_rOther) = default;
VMProgramDatabase::WatchTagInfo& VMProgramDatabase::WatchTagInfo::operator=(const WatchTagInfo& in_rOther) = default;
VMProgramDatabase::WatchTagInfo::~WatchTagInfo() = default;

VMProgramDatabase::VMProgramDatabase() = default;
VMProgramDatabase::VMProgramDatabase(const VMProgramDatabase& in_rOther) = default;
VMProgramDatabase& VMProgramDatabase::operator=(const VMProgramDatabase& in_rOther) = default;
VMProgramDatabase::~VMProgramDatabase() = default;

void VMProgramDatabase::AddReferenceToFunction(const core::DataID& in_rDataID, Address in_codeAddress) {
    mFunctionCalls.emplace(in_rDataID, FuncCall{in_codeAddress, Address()});
    mCallsAtAddress.emplace(in_codeAddress, in_rDataID);
}

void VMProgramDatabase::AddReferenceToSolver(const core::DataID& in_rDataID, Address in_debugAddress,
                                             Address in_codeAddress) {
    mSolverCalls.emplace(in_rDataID, SolverCall{in_codeAddress, in_debugAddress});
    mCallsAtAddress.emplace(in_codeAddress, in_rDataID);
}

void VMProgramDatabase::AddDebugAddressForSolverCall(const core::DataID& in_rDataID, Address in_address) {
    mSolverCallDebugAddresses[in_rDataID].push_back(in_address);
}

void VMProgramDatabase::AddReferenceToConstant(const core::DataID& in_rDataID, Address in_address) {
    mConstantReferences[in_rDataID].push_back(in_address);
}

void VMProgramDatabase::AddFunctionDefinition(const core::DataID& in_rDataID, quillvm::SDataReq in_codeRegion) {
    mFunctionDefinitions[in_codeRegion.mAddress] = FunctionDefinition(in_rDataID, in_codeRegion.mSize);
}

void VMProgramDatabase::PromoteSolverCallsDebugAddresses(const VMProgramDatabase& in_rOther, Address in_base) {
    // Promoting a database into itself reads a copy, not the lists being appended to.
    AddressListMap lCopy;
    if (&in_rOther == this)
        lCopy = mSolverCallDebugAddresses;
    const AddressListMap& lSource = &in_rOther == this ? lCopy : in_rOther.mSolverCallDebugAddresses;
    for (const auto& [lDataID, lAddresses] : lSource) {
        for (const Address lAddress : lAddresses)
            mSolverCallDebugAddresses[lDataID].push_back(AddOffset(in_base, lAddress.GetOffset()));
    }
}

void VMProgramDatabase::ResolveVirtualAddresses(const SCompiledMemory& in_rCompiledMemory) {
    TrashInvertedTables();
    for (auto& [lDataID, lAddresses] : mSolverCallDebugAddresses) {
        for (Address& lAddress : lAddresses)
            in_rCompiledMemory.ResolveVirtualAddress(lAddress);
    }
    for (auto& [lDataID, lAddresses] : mConstantReferences) {
        for (Address& lAddress : lAddresses)
            in_rCompiledMemory.ResolveVirtualAddress(lAddress);
    }
}

void VMProgramDatabase::IntegrateConstants(const VMProgramDatabase& in_rOther,
                                           const AddressRelocationMap& in_rRelocation) {
    TrashInvertedTables();
    // Integrating a database into itself reads a copy, not the lists being appended to.
    AddressListMap lCopy;
    if (&in_rOther == this)
        lCopy = mConstantReferences;
    const AddressListMap& lSource = &in_rOther == this ? lCopy : in_rOther.mConstantReferences;
    for (const auto& [lDataID, lAddresses] : lSource) {
        for (const Address lAddress : lAddresses) {
            const auto lMapped = in_rRelocation.find(lAddress);
            if (lMapped != in_rRelocation.end())
                AddReferenceToConstant(lDataID, lMapped->second);
        }
    }
}

void VMProgramDatabase::SetTargetPlatform(const TargetPlatform& in_rPlatform) { mTargetPlatform = in_rPlatform; }

void VMProgramDatabase::Clear() {
    TrashInvertedTables();
    mFunctionCalls.clear();
    mConstantReferences.clear();
}

bool VMProgramDatabase::FindAddressOfCall(const core::DataID& in_rDataID, Address& out_rAddress) const {
    if (const auto lCall = mFunctionCalls.find(in_rDataID); lCall != mFunctionCalls.end()) {
        out_rAddress = lCall->second.mAddress;
        return true;
    }
    if (const auto lCall = mSolverCalls.find(in_rDataID); lCall != mSolverCalls.end()) {
        out_rAddress = lCall->second.mAddress;
        return true;
    }
    return false;
}

bool VMProgramDatabase::FindAbsoluteDebugAddressOfCall(const core::DataID& in_rDataID, Address& out_rAddress) const {
    if (const auto lCall = mFunctionCalls.find(in_rDataID); lCall != mFunctionCalls.end()) {
        out_rAddress = lCall->second.mDebugAddress;
        return true;
    }
    if (const auto lCall = mSolverCalls.find(in_rDataID); lCall != mSolverCalls.end()) {
        out_rAddress = lCall->second.mDebugAddress;
        return true;
    }
    return false;
}

bool VMProgramDatabase::FindCallAtAddress(Address in_address, core::DataID& out_rDataID) const {
    const auto lCall = mCallsAtAddress.find(in_address);
    if (lCall == mCallsAtAddress.end())
        return false;
    out_rDataID = lCall->second;
    return true;
}

bool VMProgramDatabase::FindFunctionDefinitionAtAddress(Address in_address, core::DataID& out_rDataID) const {
    const auto lDefinition = mFunctionDefinitions.find(in_address);
    if (lDefinition == mFunctionDefinitions.end())
        return false;
    out_rDataID = lDefinition->second.mDataID;
    return true;
}

bool VMProgramDatabase::FindConstantAtAddress(Address in_address, core::DataID& out_rDataID,
                                              std::uint64_t* out_pOffset) const {
    if (out_pOffset == nullptr)
        throw std::invalid_argument("out_pOffset != nullptr");
    InvertConstantTable();
    auto lFound = mConstantsAtAddress.upper_bound(in_address);
    if (lFound == mConstantsAtAddress.begin())
        return false;
    --lFound;
    // Register kinds are separate spaces: a constant of a lower kind does not extend into this one.
    if (lFound->first.GetRegister() != in_address.GetRegister())
        return false;
    out_rDataID = lFound->second;
    *out_pOffset = in_address.GetOffset() - lFound->first.GetOffset();
    return true;
}

bool VMProgramDatabase::FindBinAddressesOfConstant(const core::DataID& in_rDataID,
                                                   std::vector<Address>& out_rAddresses) const {
    const auto lReferences = mConstantReferences.find(in_rDataID);
    if (lReferences == mConstantReferences.end())
        return false;
    out_rAddresses.insert(out_rAddresses.begin(), lReferences->second.begin(), lReferences->second.end());
    return true;
}

bool VMProgramDatabase::FindBreakpointInformation(const core::DataID& in_rDataID, Address& out_rFirst,
                                                  Address& out_rSecond) const {
    std::vector<Address> lAddresses;
    if (!FindBinAddressesOfConstant(in_rDataID, lAddresses) || lAddresses.empty())
        return false;
    out_rFirst = lAddresses.back();
    const auto lDebug = mSolverCallDebugAddresses.find(in_rDataID);
    if (lDebug == mSolverCallDebugAddresses.end() || lDebug->second.empty())
        return false;
    out_rSecond = lDebug->second.front();
    return true;
}

bool VMProgramDatabase::GetAccessorForDataID(const core::DataID& in_rDataID, const dm::ItemLibraryAccessor& in_rLibrary,
                                             dm::UnspecifiedAccessor& out_rAccessor) {
    core::TypeTable lTypes;
    EmptyErrorReporter lReporter;
    const dmfrontend::MemoryModelFrontEnd lFrontEnd(in_rLibrary, &lTypes, &lReporter);
    dm::UnspecifiedAccessor lFound;
    try {
        lFound = lFrontEnd.GetLibRefAccessor(in_rDataID);
    } catch (const std::exception&) {
        // A walk that breaks off leads nowhere.
        lFound = dm::UnspecifiedAccessor();
    }
    if (lFound.GetContext() != nullptr)
        out_rAccessor = lFound;
    return out_rAccessor.GetContext() != nullptr;
}

bool VMProgramDatabase::FindAbsoluteAddressForAccessor(const dm::NodeAccessor& in_rNode, Address& out_rAddress) const {
    out_rAddress = LastAddressOfNodeFunction(mConstantReferences, in_rNode);
    return !out_rAddress.IsNull();
}

bool VMProgramDatabase::FindAbsoluteDebugAddressOfCall(const dm::NodeAccessor& in_rNode, Address& out_rAddress) const {
    out_rAddress = LastAddressOfNodeFunction(mSolverCallDebugAddresses, in_rNode);
    return !out_rAddress.IsNull();
}

bool VMProgramDatabase::FindBreakpointInformationForAccessor(const dm::NodeAccessor& in_rNode, Address& out_rFirst,
                                                             Address& out_rSecond) const {
    out_rFirst = Address();
    out_rSecond = Address();
    const ResolvedNode lNode = ResolveNode(in_rNode);
    if (!lNode.mNode.IsValid())
        return false;
    for (const auto& [lDataID, lAddresses] : mConstantReferences) {
        if (lAddresses.empty())
            continue;
        const dm::UnspecifiedAccessor lEntry = ResolveEntry(lDataID, lNode.mLibrary);
        if (lEntry.GetContext() == nullptr)
            continue;
        const dm::NodeAccessor lEntryNode(lEntry);
        const dm::FunctionAccessor lEntryFunction(lEntry);
        const bool lCandidate =
            (lEntryNode.IsValid() && lEntryNode == lNode.mNode) ||
            (lEntryFunction.IsValid() && lNode.mFunction.IsValid() && lEntryFunction == lNode.mFunction);
        if (!lCandidate)
            continue;
        const auto lDebug = mSolverCallDebugAddresses.find(lDataID);
        if (lDebug == mSolverCallDebugAddresses.end() || lDebug->second.empty())
            continue;
        out_rFirst = lAddresses.front();
        out_rSecond = lDebug->second.front();
        break;
    }
    return !out_rFirst.IsNull() && !out_rSecond.IsNull();
}

bool VMProgramDatabase::Disassemble(const void* in_pBytes, std::uint64_t in_size,
                                    const datamodel::ItemLibraryAccessor& in_rLibrary, std::string& out_rText,
                                    bool in_instructionsOnly, bool /*in_unused*/) const {
    return DisassembleProgram(*this, in_pBytes, in_size, in_rLibrary, out_rText, in_instructionsOnly);
}

bool VMProgramDatabase::Disassemble(const DataStorage* in_pStorage, const datamodel::ItemLibraryAccessor& in_rLibrary,
                                    std::string& out_rText, bool in_instructionsOnly, bool in_unused) const {
    if (in_pStorage == nullptr)
        return false;
    return Disassemble(in_pStorage->GetBuffer(0), in_pStorage->GetNeededSize(), in_rLibrary, out_rText,
                       in_instructionsOnly, in_unused);
}

VMProgramDatabase::WatchTagMap& VMProgramDatabase::GetWatchTags() { return mWatchTags; }
const VMProgramDatabase::WatchTagMap& VMProgramDatabase::GetWatchTags() const { return mWatchTags; }
const VMProgramDatabase::FunctionCallMap& VMProgramDatabase::GetFunctionCalls() const { return mFunctionCalls; }
const VMProgramDatabase::SolverCallMap& VMProgramDatabase::GetSolverCalls() const { return mSolverCalls; }
const VMProgramDatabase::AddressToDataIDMap& VMProgramDatabase::GetCallsAtAddress() const { return mCallsAtAddress; }
const VMProgramDatabase::AddressListMap& VMProgramDatabase::GetConstantReferences() const {
    return mConstantReferences;
}
const VMProgramDatabase::FunctionDefinitionMap& VMProgramDatabase::GetFunctionDefinitions() const {
    return mFunctionDefinitions;
}
const VMProgramDatabase::AddressListMap& VMProgramDatabase::GetSolverCallDebugAddresses() const {
    return mSolverCallDebugAddresses;
}
const TargetPlatform& VMProgramDatabase::GetTargetPlatform() const { return mTargetPlatform; }

void VMProgramDatabase::InvertConstantTable() const {
    if (mConstantTableInverted)
        return;
    mConstantsAtAddress.clear();
    for (const auto& [lDataID, lAddresses] : mConstantReferences) {
        for (const Address lAddress : lAddresses)
            mConstantsAtAddress[lAddress] = lDataID;
    }
    mConstantTableInverted = true;
}

void VMProgramDatabase::TrashInvertedTables() {
    mConstantsAtAddress.clear();
    mConstantTableInverted = false;
}

} // namespace quill::compiler::backend::vmbackend
