/*
 * Works from the outside in, each step filling the tables that the next one reads. The text header
 * gives the sizes of the root's parameters, the program header the byte order and the section
 * bounds, and from these follow the register sizes, the job name offsets and the map of function
 * starts. With all of that known, each function is decoded and its instructions, binds and address
 * operands are compared with the tables. A problem is noted and checking goes on, except where the
 * next step would read bytes whose bounds are in doubt.
 */
#pragma once

// Checks a compiled VM output (text header, container, program) against the rules every program
// must keep: header words that agree with the sections and checksums that match, functions in the
// code section that end with a return, jumps onto instruction starts, job names onto names, data
// operands inside their register spaces where the program tells the sizes (every register of the
// root graph's functions, the temporaries of every function by its setstack), a setstack equal to
// the temporaries, well-formed bind tables, and every code reference onto a function's start.
// Answers the problems found, one line each; none for a sound program.

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quillcompiler/backend/crc32.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionoperands.h"
#include "quillcompiler/backend/vmbackend/instructiontable.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "quillcompiler/datastorage.h"

namespace quill::compiler::vmverify {

using namespace backend::vmbackend;
using quillvm::Address;

// The container header the host's writer puts before the program.
inline constexpr std::uint64_t kContainerHeaderSize = 48;

// Holds references to the output and the database, so both must outlive it. Its tables only grow,
// so one object serves for one call of Verify(); a second call would append the parameter sizes
// again and report a wrong count.
class ProgramVerifier {
public:
    ProgramVerifier(const backend::DataStorage& in_rOutput, const VMProgramDatabase& in_rDatabase)
        : mOutput(in_rOutput), mDatabase(in_rDatabase) {}

    // The order matters: the two header readers set mProgram and the bounds that the other steps
    // rely on, so a failure there ends the check. CheckSections() and ReadNames() must run before
    // CheckFunctions(), which looks up register sizes and name offsets.
    std::vector<std::string> Verify() {
        if (!ReadTextHeader() || !ReadProgramHeader())
            return mProblems;
        CheckSections();
        ReadNames();
        CheckFunctions();
        return mProblems;
    }

private:
    // Streams its arguments one after another into a single line. A byte would be printed as a
    // character, so callers widen it with int{...} first.
    template <class... TParts>
    void Problem(const TParts&... in_parts) {
        std::ostringstream lText;
        (lText << ... << in_parts);
        mProblems.push_back(lText.str());
    }

    bool ReadTextHeader() {
        const std::uint64_t lSize = mOutput.GetHeaderSize();
        const std::uint8_t* lBytes = mOutput.GetBuffer(0);
        if (lBytes == nullptr || lSize == 0) {
            Problem("no text header");
            return false;
        }
        const std::string lText(reinterpret_cast<const char*>(lBytes), lSize);
        const std::string kEnd = "<<BEGIN BINARY>>\n";
        // The length is compared first, because the subtraction would wrap around for a text
        // shorter than the marker.
        if (lText.size() < kEnd.size() || lText.compare(lText.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
            Problem("the text header does not end with <<BEGIN BINARY>>");
            return false;
        }
        std::istringstream lLines(lText);
        for (std::string lLine; std::getline(lLines, lLine);) {
            // Reads a count and then that many sizes, each after a comma. "Exported function:
            // main, 2, 64, 128" yields the sizes 64 and 128; with "2, 64" the loop stops at the
            // missing comma and the line is reported as listing 1 of 2. Without such a line the
            // list stays empty and parameter registers have no known size.
            const std::string kExported = "Exported function: main, ";
            if (lLine.rfind(kExported, 0) != 0)
                continue;
            std::istringstream lNumbers(lLine.substr(kExported.size()));
            std::uint64_t lCount = 0;
            char lComma = 0;
            lNumbers >> lCount;
            for (std::uint64_t i = 0; i < lCount && lNumbers >> lComma; ++i) {
                std::uint64_t lParameterSize = 0;
                lNumbers >> lParameterSize;
                mRootParameterSizes.push_back(lParameterSize);
            }
            if (mRootParameterSizes.size() != lCount)
                Problem("the exported function lists ", mRootParameterSizes.size(), " of ", lCount, " parameter sizes");
        }
        return true;
    }

    // Reads a header word by its index, so index 3 means bytes 12 to 15. It needs mProgram set and
    // the header known to be complete, and mBigEndian decided, since the bytes are swapped
    // according to it.
    std::uint32_t Word(std::uint32_t in_index) const {
        std::uint32_t lValue = 0;
        std::memcpy(&lValue, mProgram + 4 * in_index, 4);
        return mBigEndian ? __builtin_bswap32(lValue) : lValue;
    }

    bool ReadProgramHeader() {
        const std::uint64_t lStart = mOutput.GetHeaderSize() + kContainerHeaderSize;
        // The length is tested before the buffer is asked for the program, so the header words can
        // be read without passing the end.
        if (mOutput.GetNeededSize() < lStart + programformat::kHeaderSize) {
            Problem("the output is too short for a program header");
            return false;
        }
        mProgram = mOutput.GetBuffer(lStart);
        mAvailable = mOutput.GetNeededSize() - lStart;
        std::uint32_t lMark = 0;
        std::memcpy(&lMark, mProgram, 4);
        // A mark that does not read as expected is first taken to be in the opposite byte order.
        // Reading it again through Word() settles the matter: if it is still wrong after the swap,
        // the bytes are no mark in either order.
        mBigEndian = lMark != programformat::kByteOrderMarkValue;
        if (Word(programformat::kByteOrderMark) != programformat::kByteOrderMarkValue) {
            Problem("byte-order mark ", lMark);
            return false;
        }
        // Added in 64 bits, so a huge size word cannot wrap around and pass the comparison with
        // mAvailable. The names are the last section, which makes their end the end of the
        // program.
        mNamesEnd = programformat::kHeaderSize + std::uint64_t{Word(programformat::kSizeAfterHeader)};
        mCodeStart = Word(programformat::kCodeStart);
        mCodeEnd = Word(programformat::kCodeEnd);
        if (mNamesEnd > mAvailable) {
            Problem("the program runs past the output: ", mNamesEnd, " of ", mAvailable, " bytes");
            return false;
        }
        // Later steps rely on this order: it keeps the lengths handed to the checksums from going
        // negative and every section inside the output.
        if (mCodeStart % programformat::kSectionAlignment != 0 || mCodeStart < programformat::kHeaderSize ||
            mCodeEnd < mCodeStart || mCodeEnd > mNamesEnd) {
            Problem("sections out of order: code [", mCodeStart, ", ", mCodeEnd, "), names end ", mNamesEnd);
            return false;
        }
        return true;
    }

    void CheckSections() {
        if (Word(programformat::kConstantsOffset) != 0 || Word(programformat::kDependenciesOffset) != 0)
            Problem("constants or dependencies offset not 0");
        if (Word(programformat::kNamesOffset) != mCodeEnd)
            Problem("names offset ", Word(programformat::kNamesOffset), " is not the code end ", mCodeEnd);
        // Covers what lies between the header and the code; with no constants the length is 0.
        const std::uint32_t lConstants =
            backend::Crc32(backend::Crc32Table, mProgram + programformat::kHeaderSize, mCodeStart - programformat::kHeaderSize);
        if (lConstants != Word(programformat::kConstantChecksum))
            Problem("constant checksum ", Word(programformat::kConstantChecksum), ", computed ", lConstants);
        // Runs on to the end of the names, so a changed job name shows up in the code checksum
        // too.
        const std::uint32_t lCode = backend::Crc32(backend::Crc32Table, mProgram + mCodeStart, mNamesEnd - mCodeStart);
        if (lCode != Word(programformat::kCodeChecksum))
            Problem("code checksum ", Word(programformat::kCodeChecksum), ", computed ", lCode);
        mRegisterSizes[Address::EStatic] = Word(programformat::kStaticSpace);
        mRegisterSizes[Address::EWeaklyConstant] = Word(programformat::kWeaklyConstantSpace);
        mRegisterSizes[Address::ETemporary] = Word(programformat::kMaxTemporarySize);
        mRegisterSizes[Address::EDebug] = Word(programformat::kDebugBufferSize);
        // Parameter i of the root lives in register EParamBase + i. Parameters not listed get no
        // entry, and CheckOperand() takes a missing entry as an unknown size.
        for (std::size_t i = 0; i < mRootParameterSizes.size(); ++i)
            mRegisterSizes[Address::EParamBase + static_cast<std::uint32_t>(i)] = mRootParameterSizes[i];
    }

    // Collects where each zero-terminated name begins, counted from the end of the code, as job
    // instructions refer to them. A first name of 4 characters puts the second at offset 5.
    void ReadNames() {
        std::uint64_t lOffset = mCodeEnd;
        while (lOffset < mNamesEnd) {
            // The search is limited to the section. Once a zero is found, building a string from
            // the name's start cannot run past it.
            const void* lZero = std::memchr(mProgram + lOffset, 0, mNamesEnd - lOffset);
            if (lZero == nullptr) {
                Problem("the names section ends inside a name");
                return;
            }
            const std::uint64_t lEnd = static_cast<const std::uint8_t*>(lZero) - mProgram;
            if (lOffset == mCodeEnd &&
                std::string(reinterpret_cast<const char*>(mProgram + lOffset)) != programformat::kNoFunctionName)
                Problem("the first job name is not ", programformat::kNoFunctionName);
            mNameOffsets.insert(lOffset - mCodeEnd);
            lOffset = lEnd + 1;
        }
    }

    // Builds the complete map of functions and the set of root entry points before it checks a
    // single function, because code may refer to a function that lies further on.
    void CheckFunctions() {
        const auto& rDefinitions = mDatabase.GetFunctionDefinitions();
        if (rDefinitions.empty())
            Problem("the database defines no function");
        std::uint64_t lPreviousEnd = mCodeStart;
        for (const auto& [lAddress, lDefinition] : rDefinitions) {
            const std::uint64_t lStart = lAddress.GetOffset();
            // Offsets count from the start of the program, header included. Definitions must come
            // in ascending order without overlap; gaps left by alignment are fine. The first
            // misfit ends the check, as the bytes of such a function could not be read within
            // bounds.
            if (lAddress.GetRegister() != Address::EConstant || lStart % programformat::kSectionAlignment != 0 ||
                lStart < lPreviousEnd || lStart + lDefinition.mSize > mCodeEnd) {
                Problem("function at ", lStart, " of ", lDefinition.mSize, " bytes does not fit the code section");
                return;
            }
            lPreviousEnd = lStart + lDefinition.mSize;
            mFunctions[lStart] = lDefinition.mSize;
        }
        const std::pair<std::uint32_t, std::uint32_t> kEntries[] = {
            {programformat::kInitAddress, programformat::kInitSize},
            {programformat::kTermAddress, programformat::kTermSize},
            {programformat::kEvaluateAddress, programformat::kEvaluateSize}};
        for (const auto& [lAddressWord, lSizeWord] : kEntries) {
            const Address lEntry(Word(lAddressWord));
            // Init and term may be absent, with a null address and size 0. The evaluate function
            // may not, so an empty entry for it falls through to the lookup and is reported.
            if (lEntry.IsNull() && Word(lSizeWord) == 0 && lAddressWord != programformat::kEvaluateAddress)
                continue;
            const auto lFunction = mFunctions.find(lEntry.GetOffset());
            if (lEntry.GetRegister() != Address::EConstant || lFunction == mFunctions.end() ||
                lFunction->second != Word(lSizeWord)) {
                Problem("entry point word ", lAddressWord, " names no function");
                continue;
            }
            mRootFunctions.insert(lFunction->first);
        }
        for (const auto& [lStart, lSize] : mFunctions)
            CheckFunction(lStart, lSize);
    }

    // Decodes a copy of the function's bytes and checks it instruction by instruction. Bytes the
    // table refuses with an exception become one problem of this function, and the remaining
    // functions are still checked.
    void CheckFunction(std::uint64_t in_start, std::uint64_t in_size) {
        std::vector<std::uint8_t> lBytes(mProgram + in_start, mProgram + in_start + in_size);
        std::optional<CInstructionTable> lTable;
        try {
            lTable.emplace(lBytes.data(), lBytes.size(), mBigEndian);
        } catch (const std::exception& lError) {
            Problem("function at ", in_start, ": ", lError.what());
            return;
        }
        const bool lRoot = mRootFunctions.count(in_start) != 0;
        // All starts are gathered before any jump is looked at, since a jump may lead forward.
        std::set<std::int64_t> lStarts;
        std::vector<CInstructionTable::Instruction> lInstructions;
        for (CInstructionTable::Instruction lInstruction : *lTable) {
            lStarts.insert(static_cast<std::int64_t>(lInstruction.mPosition));
            lInstructions.push_back(lInstruction);
        }
        if (lInstructions.empty() || lInstructions.back().GetOpcode() != ToU32(VMOpcode::Return))
            Problem("function at ", in_start, " does not end with a return");
        std::optional<std::uint64_t> lStackSize;
        // The first setstack counts; later ones are not compared.
        for (const CInstructionTable::Instruction& rInstruction : lInstructions)
            if (rInstruction.GetOpcode() == ToU32(VMOpcode::SetStack) && !lStackSize)
                lStackSize = static_cast<std::uint64_t>(GetField(rInstruction.mRecord, FieldId::StackSize));
        // Root functions are measured by the header's temporary size, other functions by their own
        // setstack. Without a setstack the size is 0, so a plain temporary address at offset 0 is
        // already outside.
        const std::uint64_t lTemporaries = lRoot ? mRegisterSizes[Address::ETemporary] : lStackSize.value_or(0);
        // A missing setstack counts as 0 bytes, so a root function whose empty setstack was
        // removed passes when the header asks for no temporaries.
        if (lRoot && lStackSize.value_or(0) != lTemporaries)
            Problem("function at ", in_start, " sets a stack of ", lStackSize.value_or(0), " bytes for ", lTemporaries,
                    " bytes of temporaries");
        for (const CInstructionTable::Instruction& rInstruction : lInstructions) {
            const std::string lWhere = "instruction at " + std::to_string(in_start + rInstruction.mPosition);
            const InstructionInfo& rInfo = rInstruction.GetInfo();
            if (!rInfo.mValid) {
                Problem(lWhere, ": invalid opcode ", rInstruction.GetOpcode());
                continue;
            }
            if (rInfo.mGroup == InstructionGroup::Jump) {
                // Here the target is relative to the jump itself: at position 28 with a target of
                // 80 it leads to 108. The sum is signed, so a jump to before the function gives a
                // negative number, which is not among the starts.
                const std::int64_t lTarget =
                    static_cast<std::int64_t>(rInstruction.mPosition) + GetField(rInstruction.mRecord, FieldId::Target);
                if (lStarts.count(lTarget) == 0)
                    Problem(lWhere, ": jumps to ", lTarget, ", no instruction start");
                // The else target is relative too, so falling through to the next instruction
                // means exactly the jump's own size.
                if ((rInstruction.GetOpcode() == ToU32(VMOpcode::JumpIfTrue) ||
                     rInstruction.GetOpcode() == ToU32(VMOpcode::JumpIfFalse)) &&
                    GetField(rInstruction.mRecord, FieldId::ElseTarget) != static_cast<std::int64_t>(rInstruction.mSize))
                    Problem(lWhere, ": else target is not the next instruction");
            }
            if (rInfo.mGroup == InstructionGroup::Job &&
                mNameOffsets.count(static_cast<std::uint64_t>(GetField(rInstruction.mRecord, FieldId::JobName))) == 0)
                Problem(lWhere, ": job name offset ", GetField(rInstruction.mRecord, FieldId::JobName), " names nothing");
            if (rInfo.mGroup == InstructionGroup::Bind)
                CheckBind(rInstruction, lWhere);
            ForEachAddressOperand(rInstruction.mRecord, OperandScope::All, [&](const AddressOperand& in_operand) {
                CheckOperand(in_operand, lRoot, lTemporaries, lWhere);
            });
        }
    }

    // Sorts an operand by its register: null passes, virtual addresses must be gone by now,
    // constants are judged by the section they point into, and the rest is compared with the size
    // of its register where that is known.
    void CheckOperand(const AddressOperand& in_rOperand, bool in_bRoot, std::uint64_t in_temporaries,
                      const std::string& in_rWhere) {
        const Address lAddress = in_rOperand.Get();
        if (lAddress.IsNull())
            return;
        const std::uint64_t lSize = in_rOperand.IsDataReq() ? in_rOperand.GetDataReq().mSize : 0;
        const std::uint64_t lOffset = lAddress.GetOffset();
        const std::string lField = std::string(" (") + GetFieldName(in_rOperand.GetLocation().mField) + ")";
        switch (lAddress.GetRegister()) {
        case Address::EUser:
            Problem(in_rWhere, lField, ": unresolved virtual address ", lAddress.GetValue());
            return;
        case Address::EVirtual:
            Problem(in_rWhere, lField, ": unlinked function reference ", lAddress.GetValue());
            return;
        case Address::EConstant:
            // One register serves both constants and code, and the code's start divides them.
            // Below it a datum must end at or before that start; from there on the offset must be
            // exactly a function's start.
            if (lOffset < mCodeStart) {
                if (lOffset < programformat::kHeaderSize || lOffset + lSize > mCodeStart)
                    Problem(in_rWhere, lField, ": constant at ", lOffset, " of ", lSize, " bytes outside the constants");
            } else {
                const auto lFunction = mFunctions.find(lOffset);
                if (lFunction == mFunctions.end())
                    Problem(in_rWhere, lField, ": code reference ", lOffset, " is no function's start");
                else if (in_rOperand.IsDataReq() && lSize != lFunction->second)
                    Problem(in_rWhere, lField, ": code reference of ", lSize, " bytes to a function of ",
                            lFunction->second);
            }
            return;
        default:
            break;
        }
        // Stays empty when the size is unknown, and then nothing is compared. Outside the root
        // functions that holds for every register but the temporaries.
        std::optional<std::uint64_t> lSpace;
        if (lAddress.GetRegister() == Address::ETemporary)
            lSpace = in_temporaries;
        else if (in_bRoot && mRegisterSizes.count(lAddress.GetRegister()) != 0)
            lSpace = mRegisterSizes[lAddress.GetRegister()];
        // A plain address must point at a byte of its register; a data request covers its size, and
        // one of no bytes (a SIMD container instance, which takes no storage) covers nothing. A bound
        // value is the base the callee reads its register through, so it may be that of such a datum.
        const bool lBase = in_rOperand.GetLocation().mField == FieldId::BoundValue;
        // In a register of 64 bytes, 4 bytes at 60 fit and at 61 do not. A plain address at 64 is
        // reported, as its extent counts as 1, while an empty data request or a bound value at 64
        // passes.
        const std::uint64_t lExtent = in_rOperand.IsDataReq() || lBase ? lSize : std::max<std::uint64_t>(lSize, 1);
        if (lSpace && lOffset + lExtent > *lSpace)
            Problem(in_rWhere, lField, ": ", quillvm::FormatRegisterKind(lAddress.GetRegister()), "+", lOffset, " of ",
                    lSize, " bytes outside its register of ", *lSpace);
    }

    // Checks the bind's own tables; the addresses in them go through CheckOperand() like those of
    // any other instruction.
    void CheckBind(const CInstructionTable::Instruction& in_rBind, const std::string& in_rWhere) {
        const std::uint8_t* lRecord = in_rBind.mRecord;
        const BindCounts lCounts = GetBindCounts(lRecord);
        if (lRecord[kBindFillOffset] != kBindFillByte)
            Problem(in_rWhere, ": bind fill byte ", int{lRecord[kBindFillOffset]});
        const std::int64_t lFirstFree = GetField(lRecord, FieldId::FirstFreeParameter);
        const std::int64_t lPreconditions = GetField(lRecord, FieldId::BindPreconditionCount);
        // Equality with EParamBase is allowed, which is a bind that fills no parameter register.
        if (lFirstFree < Address::EParamBase || lFirstFree > 255)
            Problem(in_rWhere, ": first free parameter register ", lFirstFree);
        // Each register receives one value, the code address comes first; the order of the others is
        // free (the post-bytecode optimiser moves a merged value into its group's first slot).
        std::set<std::int64_t> lKinds;
        for (std::uint32_t i = 0; i < lCounts.mValues; ++i) {
            const std::int64_t lKind = GetField(lRecord, FieldId::BoundValueKind, i);
            // Besides the parameter registers below the first free one, kinds 0, 3, 4 and 5 are
            // accepted. With a first free register of 10, kind 9 passes and kind 10 is reported.
            const bool lBlock = lKind == 0 || lKind == 3 || lKind == 4 || lKind == 5;
            if (!lBlock && (lKind < Address::EParamBase || lKind >= lFirstFree))
                Problem(in_rWhere, ": bound value kind ", lKind, " outside the bound registers");
            if (!lKinds.insert(lKind).second)
                Problem(in_rWhere, ": bound value kind ", lKind, " twice");
            if (lKind == 0 && i != 0)
                Problem(in_rWhere, ": code address as bound value ", i, ", not the first");
        }
        for (std::uint32_t j = 0; j < lCounts.mPreconditions; ++j) {
            // Ids count from 0, so a bind with 3 preconditions allows 0 to 2. The lower limit of 1
            // lets id 0 pass when the count is 0. Entries may share an id.
            if (GetField(lRecord, FieldId::PreconditionId, j) >= std::max<std::int64_t>(lPreconditions, 1))
                Problem(in_rWhere, ": precondition id beyond the bind's ", lPreconditions);
            for (const std::uint8_t lRegister : GetByteQuadField(lRecord, FieldId::PreconditionParameters, j))
                if (lRegister != quillvm::kUnusedParameterRegister &&
                    (lRegister < Address::EParamBase || lRegister >= lFirstFree))
                    Problem(in_rWhere, ": precondition parameter register ", int{lRegister});
        }
    }

    const backend::DataStorage& mOutput;
    const VMProgramDatabase& mDatabase;
    // Points into the buffer of mOutput and is not owned. ReadProgramHeader() sets it, and the
    // section bounds below are offsets from it.
    const std::uint8_t* mProgram = nullptr;
    std::uint64_t mAvailable = 0;
    bool mBigEndian = false;
    std::uint64_t mNamesEnd = 0;
    std::uint64_t mCodeStart = 0;
    std::uint64_t mCodeEnd = 0;
    std::vector<std::uint64_t> mRootParameterSizes;
    // Register number to size in bytes. Look up with count() first where a missing entry has to
    // mean an unknown size, because operator[] would add one of 0.
    std::map<std::uint32_t, std::uint64_t> mRegisterSizes;
    std::set<std::uint64_t> mNameOffsets;
    std::map<std::uint64_t, std::uint64_t> mFunctions; // start -> size
    std::set<std::uint64_t> mRootFunctions;
    std::vector<std::string> mProblems;
};

// Makes a fresh verifier for each program, so nothing gathered from one output reaches the next.
inline std::vector<std::string> VerifyVMProgram(const backend::DataStorage& in_rOutput,
                                                const VMProgramDatabase& in_rDatabase) {
    return ProgramVerifier(in_rOutput, in_rDatabase).Verify();
}

} // namespace quill::compiler::vmverify
