// The bytecode generator's set-up, declarations, labels, lifetimes and end of class.
#include "quillcompiler/backend/vmbackend/bytecodegenerator.h"

#include <algorithm>
#include <stdexcept>

#include "quillcompiler/backend/backendgeneratorimpl.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend {
template class BackendGenerator<vmbackend::ByteCodeTypes>;
} // namespace quill::compiler::backend

namespace quill::compiler::backend::vmbackend {

using quillvm::Address;
using quillvm::SDataReq;

namespace {

void Require(bool in_bCondition, const char* in_pText) {
    if (!in_bCondition)
        throw std::runtime_error(in_pText);
}

std::uint32_t SizeOf(const core::Type& in_rType, const TargetPlatform& in_rPlatform) {
    return static_cast<std::uint32_t>(std::max<std::int32_t>(in_rType.GetSize(in_rPlatform), 0));
}

std::uint64_t AlignmentOf(const core::Type& in_rType, const TargetPlatform& in_rPlatform) {
    return static_cast<std::uint64_t>(std::max<std::int32_t>(in_rType.GetAlignment(in_rPlatform), 1));
}

} // namespace

ByteCodeGenerator::ByteCodeGenerator(const TargetPlatform& in_rPlatform, bool in_bDebug,
                                     const core::Type& in_rBoolType, IFrontEnd* in_pFrontEnd,
                                     ErrorReporter* in_pReporter)
    : BackendGenerator(in_rPlatform, in_bDebug, in_rBoolType, in_pFrontEnd, in_pReporter) {}

ByteCodeGenerator::~ByteCodeGenerator() = default;

void ByteCodeGenerator::Append(const core::DataID& in_rOrigin, const InstructionRecord& in_rRecord) {
    OnInstructionAppend();
    CurrentFunction().mInstructions.Append(in_rOrigin, in_rRecord);
}

void ByteCodeGenerator::AppendBind(const core::DataID& in_rOrigin, const InstructionRecord& in_rHead,
                                   const std::vector<BoundValue>& in_rValues,
                                   const std::vector<PreconditionEntry>& in_rPreconditions) {
    OnInstructionAppend();
    CurrentFunction().mInstructions.AppendBind(in_rOrigin, in_rHead.GetBytes(), in_rValues, in_rPreconditions);
}

// Declarations.

bool ByteCodeGenerator::DeclareConstant(const core::DataID& in_rName, const core::Type& in_rType,
                                        const core::DataValue& in_rValue, std::uint64_t* out_pBlock,
                                        SDataReq* out_pRequest) {
    MemoryCompiler& rMemory = Memory();
    Address lAddress;
    if (rMemory.HasName(in_rName)) {
        rMemory.GetAddress(lAddress, in_rName, core::TypePath::kRootPath);
        Database().AddReferenceToConstant(in_rName, lAddress);
        if (out_pBlock != nullptr)
            *out_pBlock = rMemory.GetBlockOfName(in_rName);
        if (out_pRequest != nullptr)
            *out_pRequest = {lAddress, SizeOf(in_rType, mPlatform)};
        return true;
    }
    // A value with a reference inside (a dynamic array) takes the size of its binary form.
    const std::uint64_t lSize = in_rType.HasPropertyInside(core::ETypeProperty_Reference)
                                    ? in_rValue.ComputeBinarizedSize(mPlatform)
                                    : SizeOf(in_rType, mPlatform);
    if (lSize == 0)
        throw CompilerError("Could not binarize constant", in_rName);
    const MemoryCompiler::BlockID lBlock = rMemory.AddBlock(Address::EConstant, lSize, AlignmentOf(in_rType, mPlatform));
    rMemory.SetBlockConstantValue(lBlock, in_rValue);
    rMemory.DeclareNamedVirtual(lAddress, in_rName, lBlock, in_rType);
    Database().AddReferenceToConstant(in_rName, lAddress);
    if (out_pBlock != nullptr)
        *out_pBlock = lBlock;
    if (out_pRequest != nullptr)
        *out_pRequest = {lAddress, static_cast<std::uint32_t>(lSize)};
    return true;
}

bool ByteCodeGenerator::DeclareVariable(const core::DataID& in_rName, const core::Type& in_rType,
                                        std::uint32_t in_register, bool, std::uint64_t* out_pBlock,
                                        SDataReq* out_pRequest, std::uint8_t) {
    MemoryCompiler& rMemory = Memory();
    Address lAddress;
    MemoryCompiler::BlockID lBlock = MemoryCompiler::INVALID_BLOCKID;
    if (rMemory.HasName(in_rName)) {
        rMemory.GetAddress(lAddress, in_rName, core::TypePath::kRootPath);
        lBlock = rMemory.GetBlockOfName(in_rName);
    } else {
        lBlock = rMemory.AddBlock(in_register, SizeOf(in_rType, mPlatform), AlignmentOf(in_rType, mPlatform));
        rMemory.DeclareNamedVirtual(lAddress, in_rName, lBlock, in_rType);
    }
    if (out_pBlock != nullptr)
        *out_pBlock = lBlock;
    if (out_pRequest != nullptr)
        *out_pRequest = {lAddress, SizeOf(in_rType, mPlatform)};
    return true;
}

bool ByteCodeGenerator::DeclareBlock(const core::DataID& in_rName, std::uint64_t in_size, std::uint64_t in_alignment,
                                     std::uint32_t in_register, std::uint64_t* out_pBlock, SDataReq* out_pRequest) {
    MemoryCompiler& rMemory = Memory();
    Address lAddress;
    MemoryCompiler::BlockID lBlock = MemoryCompiler::INVALID_BLOCKID;
    if (rMemory.HasName(in_rName)) {
        rMemory.GetAddress(lAddress, in_rName, core::TypePath::kRootPath);
        lBlock = rMemory.GetBlockOfName(in_rName);
    } else {
        lBlock = rMemory.AddBlock(in_register, in_size, in_alignment);
        rMemory.DeclareNamedVirtual(lAddress, in_rName, lBlock, core::Type());
    }
    if (out_pBlock != nullptr)
        *out_pBlock = lBlock;
    if (out_pRequest != nullptr)
        *out_pRequest = {lAddress, static_cast<std::uint32_t>(in_size)};
    return true;
}

bool ByteCodeGenerator::DeclareTypedBlock(const core::DataID& in_rName, const core::Type& in_rType,
                                          std::uint64_t in_size, std::uint32_t in_register, std::uint64_t* out_pBlock,
                                          SDataReq* out_pRequest) {
    MemoryCompiler& rMemory = Memory();
    Address lAddress;
    std::uint64_t lSize = in_size;
    MemoryCompiler::BlockID lBlock = MemoryCompiler::INVALID_BLOCKID;
    if (rMemory.HasName(in_rName)) {
        rMemory.GetAddress(lAddress, in_rName, core::TypePath::kRootPath);
        lBlock = rMemory.GetBlockOfName(in_rName);
        lSize = SizeOf(in_rType, mPlatform);
    } else {
        lBlock = rMemory.AddBlock(in_register, in_size, AlignmentOf(in_rType, mPlatform));
        rMemory.DeclareNamedVirtual(lAddress, in_rName, lBlock, in_rType);
    }
    if (out_pBlock != nullptr)
        *out_pBlock = lBlock;
    if (out_pRequest != nullptr)
        *out_pRequest = {lAddress, static_cast<std::uint32_t>(lSize)};
    return true;
}

bool ByteCodeGenerator::RegisterFunction(const core::DataID& in_rName, Function* in_pFunction) {
    Base::RegisterFunction(in_rName, in_pFunction);
    Address lAddress;
    Memory().DeclareFunctionVirtual(lAddress, in_rName, mFunctionRepo.GetItemId(in_rName));
    return true;
}

// Labels.

std::uint64_t ByteCodeGenerator::NewLabel() {
    std::vector<std::uint64_t>& rLabels = CurrentFunctionState().mLabels;
    rLabels.push_back(~std::uint64_t{0});
    return rLabels.size() - 1;
}

bool ByteCodeGenerator::PlaceLabel(std::uint64_t in_label) {
    std::vector<std::uint64_t>& rLabels = CurrentFunctionState().mLabels;
    Require(in_label < rLabels.size(), "in_label < rLabels.size()");
    rLabels[in_label] = CurrentFunction().mInstructions.size();
    return true;
}

void ByteCodeGenerator::ResolveLabels(CInstructionTable& io_rTable) {
    const std::vector<std::uint64_t>& rLabels = CurrentFunctionState().mLabels;
    for (CInstructionTable::Instruction lInstruction : io_rTable) {
        if (lInstruction.GetInfo().mGroup != InstructionGroup::Jump)
            continue;
        const auto lLabel = static_cast<std::uint64_t>(GetField(lInstruction.mRecord, FieldId::Target));
        Require(lLabel < rLabels.size() && rLabels[lLabel] != ~std::uint64_t{0},
                "the label of a jump is placed");
        StoreU32(lInstruction.mRecord + kOpcodeSize, static_cast<std::uint32_t>(rLabels[lLabel]));
    }
}

bool ByteCodeGenerator::EndFunction() {
    Class& rClass = CurrentClass();
    const SCompiledMemory& rLayout = rClass.GetMemoryCompiler().GetLayout();
    for (Function* lFunction : rClass.GetFunctions().GetItems())
        ResolveFunctionAddresses(*lFunction, rLayout);
    return true;
}

// Lifetimes.

bool ByteCodeGenerator::EmitSync() {
    if (mPlatform.GetMultithreaded() && !CurrentFunctionState().mPendingOperators.empty()) {
        InstructionRecord lSync(VMOpcode::Sync);
        lSync.Set(FieldId::SyncFirst, std::int64_t{0}).Set(FieldId::SyncSecond, std::int64_t{1});
        Append(CurrentFunction().GetName(), lSync);
    }
    return Base::EmitSync();
}

void ByteCodeGenerator::EndDataLifetimes(std::vector<SBlockInfo>& io_rBlocks) {
    MemoryCompiler& rMemory = Memory();
    for (const SBlockInfo& rInfo : io_rBlocks) {
        if (rMemory.GetRegister(rInfo.mBlockId) == Address::ETemporary) {
            rMemory.SetLifetimeEnd(Address::ETemporary, rInfo.mBlockId);
        } else {
            Require(rMemory.GetRegister(rInfo.mBlockId) == Address::EWeaklyConstant,
                    "m_pCurrCompState->mClass->GetMemoryCompiler().GetRegister(rInfo.mBlockId) == "
                    "quillvm::Address::EWeaklyConstant");
        }
    }
    io_rBlocks.clear();
}

bool ByteCodeGenerator::IsDataInBlockList(const core::DataID& in_rName, const std::vector<SBlockInfo>& in_rBlocks) {
    return std::any_of(in_rBlocks.begin(), in_rBlocks.end(),
                       [&](const SBlockInfo& in_rInfo) { return in_rInfo.mName == in_rName; });
}

bool ByteCodeGenerator::CheckScopeBlocks(const DependencySet& in_rSet) {
    if (!in_rSet)
        return false;
    MemoryCompiler& rMemory = Memory();
    bool lFound = false;
    DependencySets().VisitTree(in_rSet, [&](CSharedDependencySet& io_rSet) {
        for (core::Connection* lConnection : io_rSet.mLockedConnections) {
            core::Data* lData = lConnection->GetDataConnector()->GetData();
            if (lData == nullptr || core::IsA<core::ExternalDataReference>(lData) || core::IsA<core::Graph>(lData))
                continue;
            const MemoryCompiler::BlockID lBlock = rMemory.GetBlockOfName(lData->GetName());
            if (lBlock == MemoryCompiler::INVALID_BLOCKID)
                throw InternalError("Unknown data block found.", lData->GetName());
            if (rMemory.GetRegister(lBlock) == Address::ETemporary) {
                // Weakly-constant member data from the next attempt on.
                lData->SetMemberData(true);
                lData->SetWeaklyConstant(true);
                lFound = true;
            }
        }
        for (const auto& [lBind, lBlock] : io_rSet.mBindingTables) {
            if (rMemory.GetRegister(lBlock) == Address::ETemporary) {
                lBind->SetGeneratorFlag(true);
                lFound = true;
            }
        }
    });
    return lFound;
}

// Addresses.

Address ByteCodeGenerator::AddressThrough(const core::DataConnector* in_pDataEnd, const core::TypePath& in_rPath) {
    if (in_pDataEnd == nullptr || in_pDataEnd->GetData() == nullptr)
        return Address();
    Address lAddress;
    Memory().GetAddress(lAddress, in_pDataEnd->GetData()->GetName(), in_pDataEnd->GetPath() + in_rPath);
    return lAddress;
}

SDataReq ByteCodeGenerator::RequestOf(const core::OperatorPort* in_pPort) {
    if (in_pPort == nullptr || in_pPort->empty())
        return {};
    Require(in_pPort->size() == 1, "pSource->size() == 1");
    const core::DataConnector* lDataEnd = in_pPort->GetFirstDataConnector();
    return {AddressThrough(lDataEnd, core::TypePath::kRootPath), SizeOf(lDataEnd->GetType(), mPlatform)};
}

Address ByteCodeGenerator::AddressOfConnectedData(const core::OperatorPort* in_pPort) {
    const core::DataConnector* lDataEnd = in_pPort != nullptr ? in_pPort->GetFirstDataConnector() : nullptr;
    if (lDataEnd == nullptr || lDataEnd->GetData() == nullptr)
        return Address();
    Address lAddress;
    Memory().GetAddress(lAddress, lDataEnd->GetData()->GetName(), core::TypePath::kRootPath);
    return lAddress;
}

bool ByteCodeGenerator::IsTemporaryOrParameter(Address in_address) {
    // Only data addresses can be temporaries; a code address (EVirtual) is not.
    if (in_address.IsNull() || in_address.GetRegister() != Address::EUser)
        return false;
    MemoryCompiler& rMemory = Memory();
    const std::uint32_t lRegister = rMemory.GetRegister(rMemory.GetBlockOfVirtualAddress(in_address));
    return lRegister == Address::ETemporary || lRegister >= Address::EParamBase;
}

} // namespace quill::compiler::backend::vmbackend
