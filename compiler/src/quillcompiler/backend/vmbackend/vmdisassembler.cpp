// Checked text disassembly of a VM output: header, functions, instructions and job names.
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"

#include <cstring>
#include <iomanip>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "quill/compute/quillbinary.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionswap.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::vmbackend {

namespace pf = programformat;
using quillvm::Address;
using quillvm::SDataReq;

namespace {

constexpr std::uint32_t kContainerHeaderSize = 48;
constexpr const char* kFailureLine = "***** Failure during disassembly *****";

// Input that cannot be disassembled; the text says why.
class MalformedProgram : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Hex(std::uint32_t in_value) {
    std::ostringstream lText;
    lText << "0x" << std::hex << std::setw(8) << std::setfill('0') << in_value;
    return lText.str();
}

std::string CodeAddressText(Address in_address) {
    return quillvm::FormatRegisterKind(in_address.GetRegister()) + "+" + Hex(in_address.GetOffset());
}

// The name of a graph element in the text: its user-friendly name in the library; without a
// library, where every element would be named by its postfix alone, the elements' compiler tags
// from the last to the first. Both joined by "|".
std::string DisplayName(const core::DataID& in_rDataID, const datamodel::ItemLibraryAccessor& in_rLibrary) {
    if (!in_rDataID.IsValid())
        return "InvalidData";
    if (!in_rLibrary.IsValid())
        return in_rDataID.GetCompilerTag("|").c_str();
    return in_rDataID.GetUserFriendlyName(in_rLibrary, "|", false).c_str();
}

// The program inside a container, checked so that every later read stays inside it.
class Program {
public:
    Program(const std::uint8_t* in_pPayload, std::uint64_t in_size) : mBytes(in_pPayload, in_pPayload + in_size) {
        if (in_size < kContainerHeaderSize + pf::kHeaderSize) {
            throw MalformedProgram("The payload holds " + std::to_string(in_size) +
                                   " bytes, fewer than the container header and the program header (" +
                                   std::to_string(kContainerHeaderSize + pf::kHeaderSize) + ").");
        }
        mAvailable = in_size - kContainerHeaderSize;
        mSwapped = LoadU32(Header()) != pf::kByteOrderMarkValue;
        mNamesEnd = std::uint64_t{pf::kHeaderSize} + Word(pf::kSizeAfterHeader);
        if (mNamesEnd > mAvailable) {
            throw MalformedProgram("The program size in the header (" + std::to_string(Word(pf::kSizeAfterHeader)) +
                                   " bytes after the header) runs past the payload.");
        }
        for (const auto& [lWord, lName] : {std::pair{pf::kConstantsOffset, "constants offset"},
                                           std::pair{pf::kCodeStart, "code start"},
                                           std::pair{pf::kCodeEnd, "code end"},
                                           std::pair{pf::kNamesOffset, "names offset"}}) {
            if (Word(lWord) > mNamesEnd) {
                throw MalformedProgram(std::string("The ") + lName + " in the header (" + std::to_string(Word(lWord)) +
                                       ") lies past the end of the program (" + std::to_string(mNamesEnd) + ").");
            }
        }
        if (Word(pf::kCodeStart) > Word(pf::kCodeEnd))
            throw MalformedProgram("The code start in the header lies after the code end.");
    }

    bool IsSwapped() const { return mSwapped; }
    std::uint32_t Word(std::uint32_t in_word) const {
        const std::uint32_t lValue = LoadU32(Header() + 4 * in_word);
        return mSwapped ? __builtin_bswap32(lValue) : lValue;
    }

    // A copy of a function's code in host order, checked record by record.
    std::vector<std::uint8_t> FunctionCode(Address in_address, std::uint64_t in_size, const std::string& in_rName) const {
        const std::uint64_t lStart = std::uint64_t{Word(pf::kConstantsOffset)} + in_address.GetOffset();
        if (in_address.GetRegister() != Address::EConstant || lStart < Word(pf::kCodeStart) ||
            in_size > Word(pf::kCodeEnd) || lStart > Word(pf::kCodeEnd) - in_size) {
            throw MalformedProgram("The function " + in_rName + " at " + CodeAddressText(in_address) + " (length " +
                                   std::to_string(in_size) + ") does not lie in the code section [" +
                                   Hex(Word(pf::kCodeStart)) + ", " + Hex(Word(pf::kCodeEnd)) + ").");
        }
        std::vector<std::uint8_t> lCode(Header() + lStart, Header() + lStart + in_size);
        const StoredOrder lOrder = mSwapped ? StoredOrder::Swapped : StoredOrder::Host;
        for (std::size_t k = 0; k < lCode.size();) {
            const std::optional<std::size_t> lSize = ProbeInstructionSize(lCode.data() + k, lCode.size() - k, lOrder);
            if (!lSize) {
                throw MalformedProgram("The instruction at " + CodeAddressText(AddOffset(in_address, std::int64_t(k))) +
                                       " runs past the end of the function " + in_rName + ".");
            }
            if (mSwapped)
                UnswapInstructionBytes(lCode.data() + k);
            k += *lSize;
        }
        return lCode;
    }

    // The NUL-terminated name at an offset of the names section.
    std::string Name(std::uint64_t in_offset) const {
        const std::uint64_t lStart = std::uint64_t{Word(pf::kNamesOffset)} + in_offset;
        if (lStart >= mNamesEnd)
            throw MalformedProgram("The name offset " + std::to_string(in_offset) + " lies past the names section.");
        const void* lEnd = std::memchr(Header() + lStart, 0, mNamesEnd - lStart);
        if (lEnd == nullptr)
            throw MalformedProgram("The name at offset " + std::to_string(in_offset) + " has no terminating 0.");
        return std::string(reinterpret_cast<const char*>(Header() + lStart));
    }
    // The bytes of the names section.
    std::uint64_t NamesSize() const { return mNamesEnd - Word(pf::kNamesOffset); }

private:
    const std::uint8_t* Header() const { return mBytes.data() + kContainerHeaderSize; }

    std::vector<std::uint8_t> mBytes; // the payload, copied
    std::uint64_t mAvailable = 0;     // bytes from the header's first byte on
    std::uint64_t mNamesEnd = 0;
    bool mSwapped = false;
};

class Printer {
public:
    Printer(std::ostream& io_rOut, const VMProgramDatabase& in_rDatabase, const datamodel::ItemLibraryAccessor& in_rLibrary,
            const Program& in_rProgram)
        : mOut(io_rOut), mDatabase(in_rDatabase), mLibrary(in_rLibrary), mProgram(in_rProgram) {}

    void Header() {
        const auto Line = [&](const char* in_pLabel, std::uint32_t in_value) { mOut << in_pLabel << in_value << '\n'; };
        mOut << "# Platform endianness: " << (mProgram.IsSwapped() ? "big" : "little") << '\n';
        Line("# Size               : ", mProgram.Word(pf::kSizeAfterHeader));
        Line("# Constants offset   : ", mProgram.Word(pf::kConstantsOffset));
        Line("# Names Offset       : ", mProgram.Word(pf::kNamesOffset));
        Line("# Dependencies offset: ", mProgram.Word(pf::kDependenciesOffset));
        mOut << "# Entry point        : ";
        PrintDataReq({Address(mProgram.Word(pf::kEvaluateAddress)), mProgram.Word(pf::kEvaluateSize)});
        mOut << '\n';
        Line("# Req'd static space : ", mProgram.Word(pf::kStaticSpace));
        Line("# Req'd static weakly-constant space : ", mProgram.Word(pf::kWeaklyConstantSpace));
        Line("# Maximum temp size  : ", mProgram.Word(pf::kMaxTemporarySize));
        Line("# Debug buffer size  : ", mProgram.Word(pf::kDebugBufferSize));
        Line("# Constant checksum  : ", mProgram.Word(pf::kConstantChecksum));
        Line("# Code checksum      : ", mProgram.Word(pf::kCodeChecksum));
        mOut << '\n'
             << "# CONSTANT SECTION\n"
             << "# (disabled due to size, go change the #if in programdatabase\n"
             << '\n'
             << "# INSTRUCTIONS SECTION\n";
    }

    void Function(Address in_address, const VMProgramDatabase::FunctionDefinition& in_rDefinition) {
        mFunctionName = DisplayName(in_rDefinition.mDataID, mLibrary);
        mOut << '\n'
             << "#### " << mFunctionName << " #################### (length:" << in_rDefinition.mSize << " bytes) "
             << '\n';
        std::vector<std::uint8_t> lCode = mProgram.FunctionCode(in_address, in_rDefinition.mSize, mFunctionName);
        for (std::size_t k = 0; k < lCode.size();) {
            const std::uint8_t* lRecord = lCode.data() + k;
            const std::size_t lSize = GetInstructionSize(lRecord);
            mAddress = AddOffset(in_address, static_cast<std::int64_t>(k));
            mNext = AddOffset(mAddress, static_cast<std::int64_t>(lSize));
            PrintAddress(mAddress, false);
            mPendingTargets.erase(mAddress);
            for (std::size_t i = 0; i <= mPendingTargets.size(); ++i)
                mOut << "  ";
            Instruction(lRecord);
            mOut << '\n';
            k += lSize;
        }
    }

    void SymbolTable() {
        mOut << '\n' << "# SYMBOL TABLE" << '\n';
        for (std::uint64_t lOffset = 0; lOffset < mProgram.NamesSize();) {
            const std::string lName = mProgram.Name(lOffset);
            mOut << "#" << std::setw(5) << std::setfill(' ') << lOffset << "  " << lName << '\n';
            lOffset += lName.size() + 1;
        }
    }

private:
    void PrintAddress(Address in_address, bool in_annotate) {
        if (in_address.GetRegister() == Address::EUser) {
            if (in_address.GetOffset() == 0)
                mOut << "NULL";
            return;
        }
        PrintRegisterKind(in_address.GetRegister());
        mOut << "+";
        if (in_address.GetRegister() == Address::EConstant)
            mOut << Hex(in_address.GetOffset());
        else
            mOut << in_address.GetOffset();
        if (!in_annotate)
            return;
        core::DataID lConstant;
        std::uint64_t lDistance = 0;
        mOut << " (";
        if (mDatabase.FindConstantAtAddress(in_address, lConstant, &lDistance)) {
            mOut << "'" << DisplayName(lConstant, mLibrary);
            if (lDistance != 0)
                mOut << "+" << lDistance;
            mOut << "'";
        } else {
            mOut << "unknown constant";
        }
        mOut << ")";
    }
    void PrintRegisterKind(std::uint32_t in_kind) { mOut << quillvm::FormatRegisterKind(in_kind); }
    void PrintDataReq(SDataReq in_dataReq) {
        if (in_dataReq.mAddress.IsNull()) {
            mOut << "NULL";
            return;
        }
        mOut << "(";
        PrintAddress(in_dataReq.mAddress, true);
        mOut << "," << in_dataReq.mSize << ")";
    }
    void PrintCodeReference(Address in_address) {
        if (in_address.IsNull()) {
            mOut << "NULL";
            return;
        }
        core::DataID lFunction;
        mOut << "(";
        if (mDatabase.FindFunctionDefinitionAtAddress(in_address, lFunction))
            mOut << DisplayName(lFunction, mLibrary);
        else
            mOut << "undefined";
        mOut << ")";
    }
    // A functor record: the functor instruction's fields, or a bind's embedded ones.
    void PrintFunctor(const std::uint8_t* in_pRecord) {
        mOut << "*(";
        PrintAddress(GetAddressField(in_pRecord, FieldId::Destination), true);
        mOut << ") = functor(";
        PrintAddress(GetAddressField(in_pRecord, FieldId::Function), true);
        const Address lResult = GetAddressField(in_pRecord, FieldId::Result);
        if (!lResult.IsNull()) {
            mOut << ", r=";
            PrintAddress(lResult, true);
        }
        for (const std::uint8_t lByte : GetByteQuadField(in_pRecord, FieldId::ParameterRegisters)) {
            const int lRegister = static_cast<std::int8_t>(lByte);
            if (lRegister >= static_cast<int>(Address::EParamBase))
                mOut << ", ->p[" << lRegister - static_cast<int>(Address::EParamBase) << "]";
        }
        mOut << ")";
    }
    void PrintJobArguments(const std::uint8_t* in_pRecord, const InstructionInfo& in_rInfo) {
        static constexpr FieldId kArguments[] = {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2,
                                                 FieldId::Argument3};
        mOut << "(";
        for (std::uint32_t i = 0; i < in_rInfo.mJobArguments; ++i) {
            PrintDataReq(GetDataReqField(in_pRecord, kArguments[i]));
            mOut << ", ";
        }
        mOut << "d=";
        PrintAddress(GetAddressField(in_pRecord, FieldId::Debug), true);
        mOut << ")";
    }
    void PrintBindTable(const std::uint8_t* in_pRecord) {
        const BindCounts lCounts = GetBindCounts(in_pRecord);
        mOut << "( ";
        for (std::uint32_t i = 0; i < lCounts.mValues; ++i) {
            if (i != 0)
                mOut << ", ";
            const auto lKind = static_cast<std::uint32_t>(GetField(in_pRecord, FieldId::BoundValueKind, i));
            const Address lValue = GetAddressField(in_pRecord, FieldId::BoundValue, i);
            if (lKind != 0) {
                PrintRegisterKind(lKind);
                mOut << "=";
                PrintAddress(lValue, true);
            } else {
                mOut << "code=";
                PrintCodeReference(lValue);
            }
        }
        mOut << " )";
        if (lCounts.mPreconditions == 0)
            return;
        mOut << " pre=( ";
        for (std::uint32_t j = 0; j < lCounts.mPreconditions; ++j) {
            if (j != 0)
                mOut << ", ";
            mOut << GetField(in_pRecord, FieldId::PreconditionId, j) << ": *(";
            PrintAddress(GetAddressField(in_pRecord, FieldId::PreconditionFunctor, j), true);
            mOut << ")(";
            bool lFirst = true;
            for (const std::uint8_t lByte : GetByteQuadField(in_pRecord, FieldId::PreconditionParameters, j)) {
                if (lByte == quillvm::kUnusedParameterRegister)
                    continue;
                if (!lFirst)
                    mOut << ", ";
                lFirst = false;
                PrintRegisterKind(lByte);
            }
            mOut << ")";
        }
        mOut << " )";
    }
    // A jump displacement: its offset with a sign, and the target it reaches.
    Address PrintJump(std::int64_t in_displacement, bool in_pending) {
        const Address lTarget = AddOffset(mAddress, in_displacement);
        mOut << (in_displacement >= 0 ? "+" : "") << in_displacement << "  (";
        PrintAddress(lTarget, false);
        mOut << ")";
        if (in_pending)
            mPendingTargets.insert(lTarget);
        return lTarget;
    }

    void PrintMove(const std::uint8_t* in_pRecord, const InstructionInfo& in_rInfo) {
        mOut << in_rInfo.mMnemonic << " [in]";
        PrintAddress(GetAddressField(in_pRecord, FieldId::In), true);
        mOut << ", [out]";
        PrintAddress(GetAddressField(in_pRecord, FieldId::Out), true);
        if (in_rInfo.mGroup != InstructionGroup::Move)
            return; // move_ptr
        if (in_rInfo.mStrided) {
            mOut << ", " << GetField(in_pRecord, FieldId::ElementCount) << "x(inc "
                 << GetField(in_pRecord, FieldId::SourceStride) << ", inc "
                 << GetField(in_pRecord, FieldId::DestinationStride) << ")";
        }
        if (in_rInfo.mFixedElementSize == 0)
            mOut << ", " << GetField(in_pRecord, FieldId::ElementSize);
    }

    void Instruction(const std::uint8_t* in_pRecord) {
        const InstructionInfo& lInfo = GetRecordInfo(in_pRecord);
        if (!lInfo.mValid) {
            mOut << lInfo.mMnemonic;
            return;
        }
        const auto A = [&](FieldId in_id) { PrintAddress(GetAddressField(in_pRecord, in_id), true); };
        const auto P = [&](FieldId in_id) { PrintDataReq(GetDataReqField(in_pRecord, in_id)); };
        const char* lJump = GetInstructionInfo(VMOpcode::Jump).mMnemonic;
        switch (static_cast<VMOpcode>(lInfo.mOpcode)) {
        case VMOpcode::Noop:
        case VMOpcode::Sync:
            mOut << lInfo.mMnemonic;
            break;
        case VMOpcode::Job0:
        case VMOpcode::Job1:
        case VMOpcode::Job2:
        case VMOpcode::Job3:
        case VMOpcode::Job4: {
            const std::int64_t lName = GetField(in_pRecord, FieldId::JobName);
            mOut << lInfo.mMnemonic << " " << (lName == 0 ? std::string("NOOP") : mProgram.Name(lName));
            PrintJobArguments(in_pRecord, lInfo);
            break;
        }
        case VMOpcode::Return:
            mOut << lInfo.mMnemonic << "  # " << mFunctionName;
            break;
        case VMOpcode::Move:
        case VMOpcode::Move4:
        case VMOpcode::MoveStrided:
        case VMOpcode::Move4Strided:
        case VMOpcode::MovePtr:
            PrintMove(in_pRecord, lInfo);
            break;
        case VMOpcode::InitArray:
            mOut << lInfo.mMnemonic << " ";
            A(FieldId::Target);
            mOut << " = { #=" << GetField(in_pRecord, FieldId::ElementCount) << ", off=";
            A(FieldId::OffsetSource);
            mOut << " }";
            break;
        case VMOpcode::Jump:
            mOut << lJump << " ";
            PrintJump(GetField(in_pRecord, FieldId::Target), true);
            break;
        case VMOpcode::JumpIfTrue:
        case VMOpcode::JumpIfFalse: {
            mOut << "if ( " << (lInfo.mOpcode == ToU32(VMOpcode::JumpIfFalse) ? "! " : "");
            P(FieldId::Flag);
            mOut << " ) " << lJump << " ";
            PrintJump(GetField(in_pRecord, FieldId::Target), true);
            const Address lElse = AddOffset(mAddress, GetField(in_pRecord, FieldId::ElseTarget));
            if (lElse != mNext) {
                mOut << " else (";
                PrintAddress(lElse, true);
                mOut << ")";
            }
            break;
        }
        case VMOpcode::SwitchCase:
            mOut << lInfo.mMnemonic << " ";
            P(FieldId::Expression);
            mOut << " == " << GetField(in_pRecord, FieldId::CaseValue) << " elsejump ";
            PrintJump(GetField(in_pRecord, FieldId::Target), true);
            break;
        case VMOpcode::SetBool:
            mOut << lInfo.mMnemonic << " ";
            A(FieldId::Target);
            mOut << " = " << (GetField(in_pRecord, FieldId::BoolValue) != 0 ? "true;" : "false;");
            break;
        case VMOpcode::InitRef:
            mOut << lInfo.mMnemonic << " ";
            A(FieldId::Reference);
            mOut << " = ";
            A(FieldId::Target);
            break;
        case VMOpcode::Functor:
            PrintFunctor(in_pRecord);
            break;
        case VMOpcode::ReinterpretFunctor: {
            A(FieldId::Destination);
            mOut << " = " << lInfo.mMnemonic << "(";
            A(FieldId::Source);
            const Address lResult = GetAddressField(in_pRecord, FieldId::Result);
            if (!lResult.IsNull()) {
                mOut << ", r=";
                PrintAddress(lResult, true);
            }
            for (const std::uint8_t lByte : GetByteQuadField(in_pRecord, FieldId::ParameterMapping)) {
                const int lValue = static_cast<std::int8_t>(lByte);
                if (lValue >= 0)
                    mOut << ", " << lValue;
                else
                    mOut << ", -";
            }
            mOut << ")";
            break;
        }
        case VMOpcode::Dirty:
            mOut << lInfo.mMnemonic << "(";
            A(FieldId::Target);
            mOut << ")";
            break;
        case VMOpcode::FunctorCall: {
            const SDataReq lResult = GetDataReqField(in_pRecord, FieldId::Result);
            if (!lResult.mAddress.IsNull()) {
                PrintDataReq(lResult);
                mOut << " = ";
            }
            mOut << "*(";
            A(FieldId::Functor);
            mOut << ")(";
            static constexpr FieldId kArguments[] = {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2,
                                                     FieldId::Argument3};
            for (std::size_t i = 0; i < std::size(kArguments); ++i) {
                const Address lArgument = GetAddressField(in_pRecord, kArguments[i]);
                if (lArgument.IsNull())
                    break;
                if (i != 0)
                    mOut << ", ";
                PrintAddress(lArgument, true);
            }
            mOut << ")";
            break;
        }
        case VMOpcode::GetData:
            P(FieldId::Result);
            mOut << " = " << lInfo.mMnemonic << "(" << Hex(static_cast<std::uint32_t>(GetField(in_pRecord, FieldId::NameHash)))
                 << ")" << ", default=";
            A(FieldId::Default);
            mOut << ", blackboard=";
            A(FieldId::Blackboard);
            mOut << ", d=";
            A(FieldId::Debug);
            break;
        case VMOpcode::SetData:
            A(FieldId::Result);
            mOut << " = " << lInfo.mMnemonic << "(" << Hex(static_cast<std::uint32_t>(GetField(in_pRecord, FieldId::NameHash)))
                 << ")" << ", inputvalue=";
            P(FieldId::Input);
            mOut << ", blackboard=";
            A(FieldId::Blackboard);
            mOut << ", d=";
            A(FieldId::Debug);
            break;
        case VMOpcode::Bind:
        case VMOpcode::Rebind: {
            const bool lBind = lInfo.mOpcode == ToU32(VMOpcode::Bind);
            mOut << lInfo.mMnemonic << " {";
            if (lBind && GetField(in_pRecord, FieldId::ControllerFlag) != 0)
                mOut << "*";
            P(FieldId::Target);
            mOut << (lBind ? "} " : "}");
            PrintBindTable(in_pRecord);
            if (!GetAddressField(in_pRecord, FieldId::Destination).IsNull())
                PrintFunctor(in_pRecord);
            break;
        }
        case VMOpcode::Mark:
            switch (GetField(in_pRecord, FieldId::MarkState)) {
            case 0xAE: mOut << lInfo.mMnemonic << " AllocatedButEmpty (0xae) "; break;
            case 0xAF: mOut << lInfo.mMnemonic << " AllocatedAndFull (0xaf) "; break;
            case 0xDE: mOut << lInfo.mMnemonic << " Deallocated (0xde) "; break;
            default: break;
            }
            P(FieldId::Block);
            break;
        case VMOpcode::Validate:
            mOut << lInfo.mMnemonic << " ";
            P(FieldId::Block);
            break;
        case VMOpcode::SetStack:
            mOut << lInfo.mMnemonic << " " << GetField(in_pRecord, FieldId::StackSize);
            break;
        }
    }

    std::ostream& mOut;
    const VMProgramDatabase& mDatabase;
    const datamodel::ItemLibraryAccessor& mLibrary;
    const Program& mProgram;
    std::string mFunctionName;
    Address mAddress;
    Address mNext;
    // Jump targets not reached yet, over all functions; each one indents the lines by a step.
    std::multiset<Address> mPendingTargets;
};

void DisassembleBody(std::ostream& io_rOut, const VMProgramDatabase& in_rDatabase, const void* in_pBytes,
                     std::uint64_t in_size, const datamodel::ItemLibraryAccessor& in_rLibrary,
                     bool in_instructionsOnly) {
    compute::QuillBinary lBinary;
    if (!lBinary.Attach(in_pBytes, in_size)) {
        io_rOut << "Failure while reading binary." << '\n' << lBinary.GetLastError() << '\n';
        return;
    }
    if (lBinary.GetType() != compute::QuillBinaryKind::VMProgram) {
        io_rOut << "Cannot disassemble " << TargetLanguage::ToPrettyString(static_cast<TargetLanguage::Enum>(lBinary.GetType()))
                << '\n';
        return;
    }
    const Program lProgram(lBinary.GetBinaryPayload(), lBinary.GetBinaryPayloadSize());
    Printer lPrinter(io_rOut, in_rDatabase, in_rLibrary, lProgram);
    if (!in_instructionsOnly)
        lPrinter.Header();
    for (const auto& [lAddress, lDefinition] : in_rDatabase.GetFunctionDefinitions())
        lPrinter.Function(lAddress, lDefinition);
    if (!in_instructionsOnly)
        lPrinter.SymbolTable();
}

} // namespace

std::vector<std::pair<std::string, SDataReq>> ReadEntryPoints(const void* in_pBytes, std::uint64_t in_size) {
    compute::QuillBinary lBinary;
    if (!lBinary.Attach(in_pBytes, in_size) || lBinary.GetType() != compute::QuillBinaryKind::VMProgram)
        return {};
    try {
        const Program lProgram(lBinary.GetBinaryPayload(), lBinary.GetBinaryPayloadSize());
        std::vector<std::pair<std::string, SDataReq>> lEntries;
        for (const auto& [lName, lWord] : {std::pair{"_INIT", pf::kInitAddress}, std::pair{"_EVALUATE", pf::kEvaluateAddress},
                                           std::pair{"_TERM", pf::kTermAddress}}) {
            const SDataReq lEntry{Address(lProgram.Word(lWord)), lProgram.Word(lWord + 1)};
            if (!lEntry.mAddress.IsNull())
                lEntries.emplace_back(lName, lEntry);
        }
        return lEntries;
    } catch (const MalformedProgram&) {
        return {};
    }
}

bool DisassembleProgram(const VMProgramDatabase& in_rDatabase, const void* in_pBytes, std::uint64_t in_size,
                        const datamodel::ItemLibraryAccessor& in_rLibrary, std::string& out_rText,
                        bool in_instructionsOnly) {
    if (in_pBytes == nullptr)
        return false;
    std::ostringstream lOut;
    std::string lReason;
    try {
        DisassembleBody(lOut, in_rDatabase, in_pBytes, in_size, in_rLibrary, in_instructionsOnly);
        out_rText = lOut.str();
        return true;
    } catch (const std::exception& lError) {
        lReason = lError.what();
    } catch (const Exception& lError) {
        if (const auto* lInternal = dynamic_cast<const InternalError*>(&lError))
            lReason = lInternal->GetMessage();
        else if (const auto* lCompiler = dynamic_cast<const CompilerError*>(&lError))
            lReason = lCompiler->GetMessage();
    } catch (...) {
    }
    lOut << '\n' << kFailureLine << '\n';
    if (!lReason.empty())
        lOut << lReason << '\n';
    out_rText = lOut.str();
    return false;
}

} // namespace quill::compiler::backend::vmbackend
