// VMBinaryBuilder: writing the constant, code and names sections and the program header.
#include "quillcompiler/backend/vmbackend/vmbinarybuilder.h"

#include <cstring>
#include <map>
#include <tuple>

#include "quillcompiler/backend/crc32.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/backend/vmbackend/instructionoperands.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/core/values/platformbinarywriter.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "quillcompiler/datavalue.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

namespace pf = programformat;
using quillvm::Address;
using quillvm::SDataReq;

namespace {

constexpr std::uint64_t AlignUp(std::uint64_t in_value, std::uint64_t in_alignment) {
    return (in_value + in_alignment - 1) / in_alignment * in_alignment;
}

// Constants are shared by type and value: two values that compare equal but are of different
// types (and so may differ in size) keep a copy each.
struct ConstantKey {
    rho4::TypeHandle mType;
    core::DataValue mValue;

    bool operator<(const ConstantKey& in_rOther) const {
        const auto lMine = std::make_tuple(mType.mObjectId, mType.mCacheIndex, mType.mInstanceNumber);
        const auto lTheirs =
            std::make_tuple(in_rOther.mType.mObjectId, in_rOther.mType.mCacheIndex, in_rOther.mType.mInstanceNumber);
        if (lMine != lTheirs)
            return lMine < lTheirs;
        return mValue < in_rOther.mValue;
    }
};

// Where a class's constant blocks were laid out and where their copies went.
struct ConstantPlacement {
    std::uint64_t mSize;
    Address mWritten;
};
using ConstantRelocation = std::map<Address, ConstantPlacement>;

void Check(rho4::rhoResult in_result, const char* in_pWhat) {
    if (!in_result.IsSuccess())
        throw InternalError(in_pWhat, core::DataID());
}

// The written program address of an offset, which must lie in the constant register's space.
Address ProgramAddressOf(std::uint64_t in_offset, const core::DataID& in_rName) {
    if (in_offset >= Address::kRegisterSpaceSize)
        throw CompilerError("The program is too large for the address space of the VM", in_rName);
    return pf::ProgramAddress(static_cast<std::uint32_t>(in_offset));
}

// Moves every constant operand of the function to the written copy of its block.
void RelocateConstants(Function& io_rFunction, const ConstantRelocation& in_rRelocation) {
    for (CInstructionTable::Instruction lInstruction : io_rFunction.mInstructions) {
        ForEachAddressOperand(lInstruction.mRecord, OperandScope::All, [&](const AddressOperand& in_operand) {
            const Address lAddress = in_operand.Get();
            if (lAddress.GetRegister() != Address::EConstant)
                return;
            auto lBlock = in_rRelocation.upper_bound(lAddress);
            const std::uint64_t lDistance =
                lBlock == in_rRelocation.begin() ? 0 : lAddress.GetOffset() - std::prev(lBlock)->first.GetOffset();
            if (lBlock == in_rRelocation.begin() || lDistance >= std::max<std::uint64_t>(std::prev(lBlock)->second.mSize, 1))
                throw InternalError("A constant operand lies outside the constants of its graph",
                                    lInstruction.mOrigin != nullptr ? *lInstruction.mOrigin : core::DataID());
            --lBlock;
            in_operand.Set(AddOffset(lBlock->second.mWritten, static_cast<std::int64_t>(lDistance)));
        });
    }
}

void StoreWord(std::uint8_t* out_pBytes, std::uint32_t in_value, bool in_bigEndian) {
    StoreU32(out_pBytes, in_bigEndian ? __builtin_bswap32(in_value) : in_value);
}

} // namespace

VMBinaryBuilder::VMBinaryBuilder(const Repository<Function>& in_rFunctions, const ClassRepository& in_rClasses,
                                 const StringTable& in_rJobNames, const TargetPlatform& in_rPlatform,
                                 VMProgramDatabase* io_pDatabase)
    : mFunctions(in_rFunctions), mClasses(in_rClasses), mJobNames(in_rJobNames), mDatabase(io_pDatabase),
      mPlatform(in_rPlatform) {
    if (mDatabase != nullptr)
        mDatabase->Clear();
}

std::uint64_t WriteNamesSection(const StringTable& in_rJobNames, DataStorage& io_rStorage,
                                JobNameOffsets& out_rOffsets) {
    const std::uint64_t lStart = io_rStorage.GetNeededSize();
    for (std::uint64_t i = 0; i < in_rJobNames.GetCount(); ++i) {
        const std::string& lName = in_rJobNames.GetName(i);
        const std::uint64_t lOffset = io_rStorage.AllocateChunk(lName.size() + 1, 1, kChunkFillByte);
        std::memcpy(io_rStorage.GetBuffer(lOffset), lName.c_str(), lName.size() + 1);
        out_rOffsets[static_cast<std::uint32_t>(i)] = static_cast<std::uint32_t>(lOffset - lStart);
    }
    return lStart;
}

void VMBinaryBuilder::WriteConstantSection(PlatformBinaryWriter& io_rWriter) {
    std::map<ConstantKey, Address> lWritten;
    for (const Class* lClass : mClasses.GetItems()) {
        Check(io_rWriter.WriteAlignmentPadding(pf::kSectionAlignment, pf::kClassConstantsFill),
              "Cannot pad the constant section");
        const MemoryCompiler& lMemory = lClass->GetMemoryCompiler();
        // The generator laid the memory out already; that layout serves unless it changed.
        const SCompiledMemory& lCompiled = lMemory.GetLayout();

        ConstantRelocation lRelocation;
        for (const MemoryCompiler::BlockID lBlock : lMemory.GetBlock(lMemory.GetRootBlock(Address::EConstant)).mSubBlocks) {
            const core::DataValue& lValue = lMemory.GetValue(lBlock);
            if (!lValue.IsDefined())
                throw InternalError("A constant has no value", lClass->GetName());
            const ConstantKey lKey{lValue.GetInternalValue()->GetHandle(), lValue};
            auto lCopy = lWritten.find(lKey);
            if (lCopy == lWritten.end()) {
                Check(io_rWriter.WriteAlignmentPadding(static_cast<std::uint32_t>(lMemory.GetAlignment(lBlock)),
                                                       pf::kConstantFill),
                      "Cannot align a constant");
                const Address lAddress = ProgramAddressOf(io_rWriter.GetSize(), lClass->GetName());
                Check(io_rWriter.WriteValue(lValue), "Cannot write a constant");
                lCopy = lWritten.emplace(lKey, lAddress).first;
            }
            lRelocation[lCompiled.mBlockAddresses.at(lBlock)] = {lMemory.GetSize(lBlock), lCopy->second};
        }
        for (Function* lFunction : lClass->GetFunctions().GetItems())
            RelocateConstants(*lFunction, lRelocation);
    }
    const std::uint32_t lEnd = pf::kConstantSectionEnd;
    Check(io_rWriter.WriteBinaryBlock(&lEnd, sizeof lEnd), "Cannot end the constant section");
    Check(io_rWriter.WriteAlignmentPadding(pf::kSectionAlignment, pf::kCodeFill), "Cannot pad the constant section");
}

void VMBinaryBuilder::LinkFunction(Function& io_rFunction, const FunctionTable& in_rFunctionTable) const {
    for (CInstructionTable::Instruction lInstruction : io_rFunction.mInstructions) {
        ForEachAddressOperand(lInstruction.mRecord, OperandScope::FunctionReferences,
                              [&](const AddressOperand& in_operand) {
                                  const Address lAddress = in_operand.Get();
                                  if (lAddress.GetRegister() != Address::EVirtual)
                                      return;
                                  if (lAddress.GetOffset() >= in_rFunctionTable.size())
                                      throw InternalError("A function reference names no function",
                                                          *lInstruction.mOrigin);
                                  const SDataReq& lEntry = in_rFunctionTable[lAddress.GetOffset()];
                                  if (in_operand.IsDataReq())
                                      in_operand.SetDataReq(lEntry);
                                  else
                                      in_operand.Set(lEntry.mAddress);
                              });
    }
}

std::uint64_t VMBinaryBuilder::WriteCodeSection(PlatformBinaryWriter& io_rWriter,
                                                const JobNameOffsets& in_rJobNameOffsets,
                                                FunctionTable& out_rFunctionTable) {
    const std::vector<Function*>& lFunctions = mFunctions.GetItems();
    out_rFunctionTable.assign(lFunctions.size(), SDataReq{});

    WriteConstantSection(io_rWriter);
    const std::uint64_t lCodeStart = io_rWriter.GetSize();

    std::uint64_t lRunning = lCodeStart;
    for (std::size_t i = 0; i < lFunctions.size(); ++i) {
        Function& lFunction = *lFunctions[i];
        FinalizeFunctionCode(lFunction.mInstructions, in_rJobNameOffsets);
        const std::uint64_t lAddress = AlignUp(lRunning, pf::kSectionAlignment);
        lRunning = lAddress + lFunction.mInstructions.size();
        ProgramAddressOf(lRunning, lFunction.GetName());
        out_rFunctionTable[i] = {ProgramAddressOf(lAddress, lFunction.GetName()),
                                 static_cast<std::uint32_t>(lFunction.mInstructions.size())};
    }

    DataStorage lCode;
    const bool lBigEndian = IsBigEndianPlatform(mPlatform.mPlatform.mCode);
    for (std::size_t i = 0; i < lFunctions.size(); ++i) {
        Function& lFunction = *lFunctions[i];
        LinkFunction(lFunction, out_rFunctionTable);
        const SDataReq lEntry = out_rFunctionTable[i];
        if (mDatabase != nullptr) {
            mDatabase->AddFunctionDefinition(lFunction.GetName(), lEntry);
            for (const CInstructionTable::ConstInstruction lInstruction :
                 static_cast<const CInstructionTable&>(lFunction.mInstructions)) {
                mDatabase->AddReferenceToConstant(*lInstruction.mOrigin,
                                                  AddOffset(lEntry.mAddress, static_cast<std::int64_t>(lInstruction.mPosition)));
            }
        }
        const std::uint64_t lOffset = lCode.AllocateChunk(lEntry.mSize, pf::kSectionAlignment, pf::kCodeFill);
        if (lCodeStart + lOffset != lEntry.mAddress.GetOffset())
            throw InternalError("Function code is not where its entry says", lFunction.GetName());
        if (lEntry.mSize != 0)
            lFunction.mInstructions.Serialize({lCode.GetBuffer(lOffset), lEntry.mSize}, lBigEndian);
    }
    Check(io_rWriter.WriteBinaryBlock(lCode.GetBuffer(0), lCode.GetNeededSize()), "Cannot write the code");
    return lCodeStart;
}

bool VMBinaryBuilder::Build(const core::DataID& in_rRootGraph, const QlwUID& in_rFirstUID,
                            const QlwUID& /*in_rSecondUID*/, DataStorage& io_rOutput, const core::Type& in_rRootType) {
    const bool lBigEndian = IsBigEndianPlatform(mPlatform.mPlatform.mCode);

    const Class* lRootClass = mClasses.FindItem(in_rRootGraph);
    if (lRootClass == nullptr)
        return false;
    const Function* lInit = lRootClass->FindFunction(in_rRootGraph + core::sharedstring(GetInitFunctionName(false)));
    const Function* lTerm = lRootClass->FindFunction(in_rRootGraph + core::sharedstring(GetTermFunctionName(false)));
    const Function* lEvaluate =
        lRootClass->FindFunction(in_rRootGraph + core::sharedstring(GetEvaluateFunctionName(false)));
    if (lEvaluate == nullptr)
        return false;
    for (const Function* lFunction : {lInit, lTerm, lEvaluate}) {
        if (lFunction != nullptr && mFunctions.FindItem(lFunction->GetName()) != lFunction)
            throw InternalError("An entry function of the root graph is not in the function repository",
                                lFunction->GetName());
    }

    DataStorage lNames;
    JobNameOffsets lJobNameOffsets;
    WriteNamesSection(mJobNames, lNames, lJobNameOffsets);

    const core::DataValue lRootValue = in_rRootType.GetLibraryValue();
    if (!lRootValue.IsDefined())
        throw InternalError("The root graph's type has no data-model value", in_rRootGraph);
    PlatformBinaryWriter lWriter(mPlatform.mPlatform, lRootValue.GetInternalValue()->GetDataModelMgr().Get());

    Check(lWriter.WriteBegin(), "Cannot start the binary");
    Check(lWriter.WriteHeaderAndFooter(in_rFirstUID, QlwUID(pf::kBinaryTypeUID, false), QlwUID(nullptr, false),
                                       pf::kSectionAlignment),
          "Cannot start the binary");
    const std::uint8_t lPlaceholder[pf::kHeaderSize] = {};
    Check(lWriter.WriteBinaryBlock(lPlaceholder, sizeof lPlaceholder), "Cannot write the program header");

    FunctionTable lFunctionTable;
    const std::uint64_t lCodeStart = WriteCodeSection(lWriter, lJobNameOffsets, lFunctionTable);
    const auto EntryOf = [&](const Function* in_pFunction) {
        return in_pFunction == nullptr ? SDataReq{} : lFunctionTable[mFunctions.GetItemId(in_pFunction->GetName())];
    };

    if (mDatabase != nullptr) {
        for (const Function* lFunction : {lInit, lEvaluate, lTerm}) {
            if (lFunction == nullptr)
                continue;
            const VMProgramDatabase& lOwn = lFunction->GetProgramDatabase();
            mDatabase->GetWatchTags().insert(lOwn.GetWatchTags().begin(), lOwn.GetWatchTags().end());
            mDatabase->PromoteSolverCallsDebugAddresses(lOwn, Address::Make(Address::EDebug, 0));
        }
    }

    const std::uint64_t lCodeEnd = lWriter.GetSize();
    Check(lWriter.WriteBinaryBlock(lNames.GetBuffer(0), lNames.GetNeededSize()), "Cannot write the names");
    const std::uint64_t lNamesEnd = lWriter.GetSize();
    ProgramAddressOf(lNamesEnd, in_rRootGraph);
    Check(lWriter.WriteEnd(), "Cannot end the binary");

    const std::uint64_t lStreamSize = lWriter.GetSize();
    const std::uint64_t lChunk = io_rOutput.AllocateChunk(lStreamSize, 1, kChunkFillByte);
    std::uint8_t* lStream = io_rOutput.GetBuffer(lChunk);
    std::memcpy(lStream, lWriter.GetBuffer(0), lStreamSize);

    std::uint8_t* lProgram = lStream + lWriter.GetHeaderSize();
    const auto Word = [&](pf::HeaderWord in_word, std::uint64_t in_value) {
        StoreWord(lProgram + 4 * in_word, static_cast<std::uint32_t>(in_value), lBigEndian);
    };
    const SDataReq lInitEntry = EntryOf(lInit);
    const SDataReq lTermEntry = EntryOf(lTerm);
    const SDataReq lEvaluateEntry = EntryOf(lEvaluate);
    Word(pf::kByteOrderMark, pf::kByteOrderMarkValue);
    Word(pf::kSizeAfterHeader, lNamesEnd - pf::kHeaderSize);
    Word(pf::kConstantsOffset, 0);
    Word(pf::kCodeStart, lCodeStart);
    Word(pf::kCodeEnd, lCodeEnd);
    Word(pf::kDependenciesOffset, 0);
    Word(pf::kStaticSpace, lEvaluate->GetRegisterSize(Address::EStatic));
    Word(pf::kWeaklyConstantSpace, lEvaluate->GetRegisterSize(Address::EWeaklyConstant));
    Word(pf::kMaxTemporarySize, lEvaluate->GetRegisterSize(Address::ETemporary));
    Word(pf::kDebugBufferSize, lEvaluate->GetRegisterSize(Address::EDebug));
    Word(pf::kNamesOffset, lCodeEnd);
    Word(pf::kConstantChecksum, Crc32(Crc32Table, lProgram + pf::kHeaderSize, lCodeStart - pf::kHeaderSize));
    const std::uint32_t lCodeCrc = Crc32(Crc32Table, lProgram + lCodeStart, lCodeEnd - lCodeStart);
    Word(pf::kCodeChecksum, Crc32(Crc32Table, lNames.GetBuffer(0), lNames.GetNeededSize(), lCodeCrc));
    Word(pf::kInitAddress, lInitEntry.mAddress.GetValue());
    Word(pf::kInitSize, lInitEntry.mSize);
    Word(pf::kTermAddress, lTermEntry.mAddress.GetValue());
    Word(pf::kTermSize, lTermEntry.mSize);
    Word(pf::kEvaluateAddress, lEvaluateEntry.mAddress.GetValue());
    Word(pf::kEvaluateSize, lEvaluateEntry.mSize);
    return true;
}

} // namespace quill::compiler::backend::vmbackend
