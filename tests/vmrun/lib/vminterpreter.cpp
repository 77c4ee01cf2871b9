// The interpreter: regions and windows, the call stack, and one step per instruction.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "quill/runtime/hash.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "vmrun/vmrun.h"

namespace quill::vmrun {

namespace vb = compiler::backend::vmbackend;
namespace pf = compiler::backend::vmbackend::programformat;
using quillvm::Address;
using quillvm::SDataReq;
using vb::FieldId;
using vb::VMOpcode;

namespace {

// WriteFunctor puts this in the first word of a functor value and ReadFunctor demands it. Its four
// bytes differ from each other, so memory still holding one repeated fill byte cannot pass for a
// functor.
constexpr std::uint32_t kFunctorMagic = 0x4E554651; // "QFUN"
// NewTable stamps this and the table's serial into the first 8 bytes of a table that is not a
// controller. CheckStamp compares both before the table is rebound or called.
constexpr std::uint32_t kTableMagic = 0x444E4251;   // "QBND"
constexpr std::uint8_t kUnused = quillvm::kUnusedParameterRegister;
constexpr std::size_t kRegisterCount = Address::kMaxRegisterCount;

// Stops a run; the text says why.
class Fault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Eight digits, zero-padded: 0x2a becomes "0x0000002a". That is 10 characters and a terminator,
// which fits the 16-byte buffer.
std::string Hex(std::uint32_t in_value) {
    char lText[16];
    std::snprintf(lText, sizeof lText, "0x%08x", in_value);
    return lText;
}

// Constant offsets are printed in hex because they are program addresses, and offsets in the other
// registers are printed in decimal.
std::string AddressText(Address in_address) {
    const std::uint32_t lKind = in_address.GetRegister();
    return quillvm::FormatRegisterKind(lKind) + "+" +
           (lKind == Address::EConstant ? Hex(in_address.GetOffset()) : std::to_string(in_address.GetOffset()));
}

std::uint32_t LoadWord(const std::uint8_t* in_pBytes) { return vb::LoadU32(in_pBytes); }
void StoreWord(std::uint8_t* out_pBytes, std::uint32_t in_value) { vb::StoreU32(out_pBytes, in_value); }

// One block of interpreter memory with its own bounds. Since each region is a separate vector, an
// access past its end is reported instead of reaching a neighbour's data. mWhat names the region
// in fault texts and is not owned, so it must outlive the region; the callers pass string
// literals.
struct Region {
    std::vector<std::uint8_t> mBytes;
    bool mWritable = true;
    const char* mWhat = "";
};

// A precondition of a binding table: a functor and the callee's registers that feed it.
struct Precondition {
    // This is where the functor lies, not a copy of its value. It is read when the precondition
    // starts, so a functor rewritten after the bind is called in its new form.
    Location mFunctor;
    vb::ByteQuad mRegisters{};
};

// The interpreter's own picture of a table, kept in Memory::mTables under the location of the
// table's target. Except for the 8-byte stamp, its content is not written into program memory, so
// copying the target's bytes elsewhere does not make a second table.
struct BindingTable {
    // Unique for each NewTable call, so the stamp of an earlier table at the same place does not
    // match a later one.
    std::uint32_t mSerial = 0;
    bool mController = false;
    std::map<std::uint8_t, Location> mValues; // by kind: 0 code, 3 d, 4 s, 5 k, 8 + i bindings
    // The map is ordered, so preconditions run by ascending id whatever order the binds named them
    // in: ids 2 and 0 run as 0, then 2.
    std::map<std::uint8_t, Precondition> mPreconditions; // by id
};

// The decoded form of a functor datum. It refers to its table by location, so a rebind, or a fresh
// bind at the same place, also changes what functors made earlier will call.
struct FunctorValue {
    Location mTable;
    std::uint32_t mTableSize = 0;
    // Entry j is the callee register that receives argument j, and kUnused drops that argument.
    vb::ByteQuad mRegisters{kUnused, kUnused, kUnused, kUnused};
    // Where the callee leaves its result. It is resolved in the frame that made the functor, and
    // Return copies from here to the caller's result.
    Location mResult;
};

} // namespace

// Every region of an instance: its own memory, and the parameters and temporaries of the run.
struct Memory {
    std::map<std::uint32_t, Region> mRegions;
    // Starts at 1 because region 0 stands for "not mapped". The counter only goes up, so a
    // location kept from a finished call finds no region and faults instead of silently reading
    // whatever was allocated later.
    std::uint32_t mNextRegion = 1;
    std::uint32_t mProgram = 0;
    std::uint32_t mStatic = 0;
    std::uint32_t mWeaklyConstant = 0;
    std::uint32_t mDebug = 0;
    // Keyed by location, with the order running by region first. Remove depends on that to take
    // all tables of one region as a single range.
    std::map<Location, BindingTable> mTables;
    std::uint32_t mNextTableSerial = 1;

    // Returns the id, not a reference, because locations, windows and frames refer to regions by
    // id. Callers that already have the bytes add an empty region and then replace mBytes.
    std::uint32_t Add(std::size_t in_size, std::uint8_t in_fill, bool in_writable, const char* in_pWhat) {
        const std::uint32_t lId = mNextRegion++;
        Region& lRegion = mRegions[lId];
        lRegion.mBytes.assign(in_size, in_fill);
        lRegion.mWritable = in_writable;
        lRegion.mWhat = in_pWhat;
        return lId;
    }

    // The region goes, and every binding table that lived in it.
    void Remove(std::uint32_t in_id) {
        mRegions.erase(in_id);
        // For region 7 the range runs from {7,0} up to but not including {8,0}, so a table at
        // {7,16} goes and one at {8,0} stays.
        mTables.erase(mTables.lower_bound(Location{in_id, 0}), mTables.lower_bound(Location{in_id + 1, 0}));
    }

    // The single gate for data access: it checks that the region exists, that the range fits and
    // that writing is allowed. The span points into the region's vector. Adding or removing other
    // regions leaves it valid, since map nodes stay put, but removing this region or replacing its
    // bytes ends it.
    std::span<std::uint8_t> At(Location in_location, std::size_t in_size, bool in_write) {
        if (in_location.IsNull())
            throw Fault("access through an empty location");
        const auto lFound = mRegions.find(in_location.mRegion);
        if (lFound == mRegions.end())
            throw Fault("access to memory of a call that has returned (region " + std::to_string(in_location.mRegion) + ")");
        Region& lRegion = lFound->second;
        // The offset is tested first so that the subtraction cannot wrap. In a 16-byte region,
        // offset 12 leaves 4 bytes, so a size of 8 faults, while offset 16 with size 0 passes and
        // gives an empty span.
        if (in_location.mOffset > lRegion.mBytes.size() || in_size > lRegion.mBytes.size() - in_location.mOffset)
            throw Fault("access of " + std::to_string(in_size) + " bytes at offset " + std::to_string(in_location.mOffset) +
                        " runs past the " + std::to_string(lRegion.mBytes.size()) + " bytes of the " + lRegion.mWhat);
        if (in_write && !lRegion.mWritable)
            throw Fault(std::string("write into the ") + lRegion.mWhat);
        return {lRegion.mBytes.data() + in_location.mOffset, in_size};
    }
};

namespace {

// Where a register of the current call points: an address with offset 8 in a window of base 16
// means byte 24 of the region. Region 0 marks a register that is not mapped, and Locate faults on
// it.
struct Window {
    std::uint32_t mRegion = 0;
    std::uint32_t mBase = 0;
};

// A functor call waiting to be started: the functor's location, each argument's location, and
// where its result goes.
struct PendingCall {
    Location mFunctor;
    std::array<Location, 4> mArguments{};
    std::size_t mArgumentCount = 0;
    // An empty location means that the caller wants no result, and then Start arranges no copy.
    Location mResult;
    std::uint32_t mResultSize = 0;
};

// One call on the stack. Its preconditions run first, each as a frame pushed above it. Then its
// code runs, if it has any, and Return finishes it.
struct Frame {
    std::array<Window, kRegisterCount> mRegisters{};
    // False for a table that has preconditions but no code. Such a frame returns as soon as its
    // preconditions are done.
    bool mHasCode = false;
    std::uint32_t mPc = 0;
    // Jumps and instruction fetches must stay within mBegin and mEnd, with mEnd exclusive.
    std::uint32_t mBegin = 0;
    std::uint32_t mEnd = 0;
    std::uint32_t mTemporary = 0; // region id, 0 before setstack
    std::vector<PendingCall> mBefore; // preconditions still to run before the code
    std::size_t mNextBefore = 0;
    Location mResultFrom; // copied to mResultTo when the call returns
    Location mResultTo;
    std::uint32_t mResultSize = 0;
};

} // namespace

// One run of an entry point.
class Machine {
public:
    // Keeps references into the instance, which must outlive the machine. Several machines can
    // work on one instance at a time, as when a stub solver calls a functor; they share its memory
    // but have separate call stacks.
    Machine(Instance& io_rInstance) : mInstance(io_rInstance), mMemory(*io_rInstance.mMemory), mProgram(*io_rInstance.mProgram) {}

    // Runs an entry point until its frame and those it started have returned. Parameter i becomes
    // register EParamBase + i with base 0, and in_size gives the end of the entry function. A
    // failure leaves as an exception with frames still on the stack, so Instance::Run clears their
    // temporaries.
    void Run(Address in_entry, std::uint32_t in_size, const std::vector<std::uint32_t>& in_parameterRegions) {
        Frame lFrame;
        MapInstance(lFrame);
        if (in_parameterRegions.size() > kRegisterCount - Address::EParamBase)
            throw Fault("too many parameters");
        for (std::size_t i = 0; i < in_parameterRegions.size(); ++i)
            lFrame.mRegisters[Address::EParamBase + i] = {in_parameterRegions[i], 0};
        lFrame.mHasCode = true;
        lFrame.mBegin = lFrame.mPc = in_entry.GetOffset();
        lFrame.mEnd = in_entry.GetOffset() + in_size;
        mFrames.push_back(std::move(lFrame));
        while (!mFrames.empty())
            Step();
    }

    // Runs one functor call to its end: a stub solver's call of a functor it was handed.
    void RunCall(const PendingCall& in_rCall) {
        // A functor bound to nothing pushes no frame, so the loop ends at once and the call does
        // nothing.
        Start(in_rCall);
        while (!mFrames.empty())
            Step();
    }

    // Where the run stopped: the instruction being executed, when there was one.
    std::string Where() const {
        // Step sets the opcode to -1 until a whole record has been fetched. A fault raised during
        // the fetch therefore gets no prefix here, and its own text gives the address.
        if (mCurrentOpcode < 0)
            return "";
        return "at " + AddressText(Address::Make(Address::EConstant, mCurrentPc)) + " (" +
               vb::GetInstructionInfo(static_cast<std::uint32_t>(mCurrentOpcode)).mMnemonic + "): ";
    }

private:
    // Only an entry point gets all four instance registers. A called function starts with the
    // constant register and whatever its binding table supplies, and the temporary register stays
    // unmapped until setstack.
    void MapInstance(Frame& io_rFrame) {
        io_rFrame.mRegisters[Address::EConstant] = {mMemory.mProgram, 0};
        io_rFrame.mRegisters[Address::EDebug] = {mMemory.mDebug, 0};
        io_rFrame.mRegisters[Address::EStatic] = {mMemory.mStatic, 0};
        io_rFrame.mRegisters[Address::EWeaklyConstant] = {mMemory.mWeaklyConstant, 0};
    }

    // The location of an address in the current call.
    Location Locate(const Frame& in_rFrame, Address in_address) const {
        const std::uint32_t lKind = in_address.GetRegister();
        if (in_address.IsNull())
            throw Fault("use of the null address");
        if (lKind == Address::EUser || lKind == Address::EVirtual || lKind == 7)
            throw Fault("address " + AddressText(in_address) + " is not a final data address");
        const Window& lWindow = in_rFrame.mRegisters[lKind];
        if (lWindow.mRegion == 0)
            throw Fault("register " + quillvm::FormatRegisterKind(lKind) + " of " + AddressText(in_address) +
                        " is not mapped in this call");
        return {lWindow.mRegion, lWindow.mBase + in_address.GetOffset()};
    }
    // For operands where the null address is a legal "nothing", such as an empty reference. Locate
    // itself treats null as a fault.
    Location LocateOrNull(const Frame& in_rFrame, Address in_address) const {
        return in_address.IsNull() ? Location{} : Locate(in_rFrame, in_address);
    }

    // Read and Write differ in the permission check alone: Write faults on the program region, the
    // only one added as not writable.
    std::span<std::uint8_t> Read(const Frame& in_rFrame, Address in_address, std::size_t in_size) {
        return mMemory.At(Locate(in_rFrame, in_address), in_size, false);
    }
    std::span<std::uint8_t> Write(const Frame& in_rFrame, Address in_address, std::size_t in_size) {
        return mMemory.At(Locate(in_rFrame, in_address), in_size, true);
    }
    void Copy(Location in_from, Location in_to, std::size_t in_size) {
        const std::span<std::uint8_t> lFrom = mMemory.At(in_from, in_size, false);
        const std::span<std::uint8_t> lTo = mMemory.At(in_to, in_size, true);
        // The ranges may overlap within one region, hence memmove. A size of 0 still passes both
        // checks above, but the pointers are not used, as an empty region's data pointer may be
        // null.
        if (in_size != 0)
            std::memmove(lTo.data(), lFrom.data(), in_size);
    }

    // Does one unit of work for the top frame: it starts a waiting precondition, returns from a
    // frame without code, or runs one instruction. Only the last counts against the step limit.
    void Step() {
        Frame& lFrame = mFrames.back();
        if (lFrame.mNextBefore < lFrame.mBefore.size()) {
            // Taken by value, with the index advanced first, because Start pushes a frame. That
            // may move the frames in memory and leave lFrame and its list dangling.
            const PendingCall lCall = lFrame.mBefore[lFrame.mNextBefore++];
            Start(lCall);
            return;
        }
        if (!lFrame.mHasCode) {
            Return();
            return;
        }
        // Functor calls of stub solvers run on machines of their own and share the run's budget.
        if (++mInstance.mRunSteps > mInstance.mOptions.mMaxSteps)
            throw Fault("the step limit of " + std::to_string(mInstance.mOptions.mMaxSteps) + " instructions is reached");
        mCurrentPc = lFrame.mPc;
        mCurrentOpcode = -1;
        if (lFrame.mPc < lFrame.mBegin)
            throw Fault("execution left its function at " + AddressText(Address::Make(Address::EConstant, lFrame.mPc)));
        // The end of the function is passed along so that a record reaching past it is not
        // accepted. Running off the last instruction ends in the fault below.
        const std::vector<std::uint8_t>* lRecord = mProgram.Instruction(lFrame.mPc, lFrame.mEnd);
        if (lRecord == nullptr)
            throw Fault("no whole instruction at " + AddressText(Address::Make(Address::EConstant, lFrame.mPc)) +
                        " inside its function");
        mCurrentOpcode = vb::GetOpcode(lRecord->data());
        Execute(lRecord->data(), static_cast<std::uint32_t>(lRecord->size()));
    }

    // Displacements count from the start of the jumping instruction, not from the next one. In a
    // function from 0x100 to 0x140, a jump at 0x120 by 24 goes to 0x138, and one by 32 faults
    // because the end is exclusive. A displacement of 0 repeats the instruction until the step
    // limit stops it.
    void Jump(std::int64_t in_displacement) {
        Frame& lFrame = mFrames.back();
        const std::int64_t lTarget = std::int64_t{mCurrentPc} + in_displacement;
        if (lTarget < lFrame.mBegin || lTarget >= lFrame.mEnd)
            throw Fault("jump by " + std::to_string(in_displacement) + " leaves its function");
        lFrame.mPc = static_cast<std::uint32_t>(lTarget);
    }

    void Execute(const std::uint8_t* in_pRecord, std::uint32_t in_size) {
        Frame& lFrame = mFrames.back();
        // Moves on before the instruction acts. A jump then overwrites this value, and a functor
        // call finds it as the place to resume. Calls and returns change mFrames, so lFrame must
        // not be used after them.
        lFrame.mPc = mCurrentPc + in_size;
        // Shorthands for reading the record: A gives an address, F an integer, P an address with
        // its size. The index picks an entry in repeated fields.
        const auto A = [&](FieldId in_id, std::size_t in_index = 0) { return vb::GetAddressField(in_pRecord, in_id, in_index); };
        const auto F = [&](FieldId in_id, std::size_t in_index = 0) { return vb::GetField(in_pRecord, in_id, in_index); };
        const auto P = [&](FieldId in_id) { return vb::GetDataReqField(in_pRecord, in_id); };

        switch (static_cast<VMOpcode>(mCurrentOpcode)) {
        case VMOpcode::Noop:
        case VMOpcode::Sync:
            return;
        case VMOpcode::SetStack: {
            const auto lSize = static_cast<std::uint64_t>(F(FieldId::StackSize));
            if (lSize > Address::kRegisterSpaceSize)
                throw Fault("a temporary register of " + std::to_string(lSize) + " bytes is larger than a register space");
            // A second setstack replaces the temporary register instead of growing it: the old
            // bytes are lost, and so are the binding tables in them. Locations still pointing
            // there fault when used.
            if (lFrame.mTemporary != 0)
                mMemory.Remove(lFrame.mTemporary);
            lFrame.mTemporary = mMemory.Add(static_cast<std::size_t>(lSize), mInstance.mOptions.mFillByte,
                                            true, "temporary register");
            // The window has to follow the new region, or temporary addresses would still lead to
            // the removed one.
            lFrame.mRegisters[Address::ETemporary] = {lFrame.mTemporary, 0};
            return;
        }
        case VMOpcode::Return:
            Return();
            return;
        case VMOpcode::Move:
        case VMOpcode::Move4:
        case VMOpcode::MoveStrided:
        case VMOpcode::Move4Strided:
            Move(lFrame, in_pRecord);
            return;
        case VMOpcode::Jump:
            Jump(F(FieldId::Target));
            return;
        case VMOpcode::JumpIfTrue:
        case VMOpcode::JumpIfFalse: {
            const SDataReq lFlag = P(FieldId::Flag);
            if (lFlag.mSize == 0)
                throw Fault("the flag has no bytes");
            // Only the first byte of the flag counts, and any value other than 0 is true.
            const bool lSet = Read(lFrame, lFlag.mAddress, 1)[0] != 0;
            const bool lWhen = static_cast<VMOpcode>(mCurrentOpcode) == VMOpcode::JumpIfTrue;
            // Both outcomes are explicit jumps from this instruction, so the advanced program
            // counter is not used here.
            Jump(lSet == lWhen ? F(FieldId::Target) : F(FieldId::ElseTarget));
            return;
        }
        case VMOpcode::SwitchCase: {
            const SDataReq lExpression = P(FieldId::Expression);
            const std::span<std::uint8_t> lBytes = Read(lFrame, lExpression.mAddress, lExpression.mSize);
            if (lExpression.mSize != 1 && lExpression.mSize != 2 && lExpression.mSize != 4 && lExpression.mSize != 8)
                throw Fault("a switch expression of " + std::to_string(lExpression.mSize) + " bytes");
            std::uint64_t lValue = 0;
            // Builds the value in the program's byte order, not the host's. The bytes 00 00 00 05
            // of a big-endian program are taken from the last to the first and give 5. The value
            // is zero-extended, so a single byte 0xFF compares as 255.
            for (std::size_t i = 0; i < lBytes.size(); ++i) {
                const std::size_t lByte = mProgram.IsBigEndian() ? lBytes.size() - 1 - i : i;
                lValue |= std::uint64_t{lBytes[lByte]} << (8 * i);
            }
            // A match falls through to the next instruction, and a mismatch jumps to Target.
            if (lValue != static_cast<std::uint64_t>(F(FieldId::CaseValue)))
                Jump(F(FieldId::Target));
            return;
        }
        case VMOpcode::SetBool:
            Write(lFrame, A(FieldId::Target), 1)[0] = F(FieldId::BoolValue) != 0 ? 1 : 0;
            return;
        case VMOpcode::InitRef: {
            // A reference is stored as region id and offset, not as a host pointer, so a stale one
            // can be detected. JobCall::DereferenceReference reads the same two words at bytes 0
            // and 4.
            const Location lTarget = LocateOrNull(lFrame, A(FieldId::Target));
            const std::span<std::uint8_t> lReference = Write(lFrame, A(FieldId::Reference), kReferenceValueSize);
            StoreWord(lReference.data(), lTarget.mRegion);
            StoreWord(lReference.data() + 4, lTarget.mOffset);
            return;
        }
        case VMOpcode::InitArray: {
            const Location lFirst = LocateOrNull(lFrame, A(FieldId::OffsetSource));
            const std::span<std::uint8_t> lArray = Write(lFrame, A(FieldId::Target), kArrayValueSize);
            StoreWord(lArray.data(), lFirst.mRegion);
            StoreWord(lArray.data() + 4, lFirst.mOffset);
            // The words are region, offset and element count. An array without a first element is
            // stored with count 0, whatever the record says. JobCall::DereferenceArray reads this
            // layout.
            StoreWord(lArray.data() + 8, lFirst.IsNull() ? 0 : static_cast<std::uint32_t>(F(FieldId::ElementCount)));
            return;
        }
        case VMOpcode::Job0:
        case VMOpcode::Job1:
        case VMOpcode::Job2:
        case VMOpcode::Job3:
        case VMOpcode::Job4:
            Job(lFrame, in_pRecord);
            return;
        case VMOpcode::GetData:
        case VMOpcode::SetData:
            BlackboardAccess(lFrame, in_pRecord);
            return;
        case VMOpcode::Functor:
            // Skips the 4-byte opcode, as MakeFunctor expects only the functor part of the record.
            MakeFunctor(lFrame, in_pRecord + 4);
            return;
        case VMOpcode::ReinterpretFunctor: {
            // The source is decoded in full before the destination is written, so both may be the
            // same datum.
            FunctorValue lValue = ReadFunctor(Locate(lFrame, A(FieldId::Source)));
            const vb::ByteQuad lMapping = vb::GetByteQuadField(in_pRecord, FieldId::ParameterMapping);
            vb::ByteQuad lRegisters{kUnused, kUnused, kUnused, kUnused};
            for (std::size_t j = 0; j < lMapping.size(); ++j) {
                // Entry j names the source parameter that takes position j, and a negative entry
                // leaves it unused. With source registers {8, 9, unused, unused}, the mapping {1,
                // 0, -1, -1} gives {9, 8, unused, unused}.
                const auto lFrom = static_cast<std::int8_t>(lMapping[j]);
                if (lFrom >= 0 && lFrom < 4)
                    lRegisters[j] = lValue.mRegisters[static_cast<std::size_t>(lFrom)];
                else if (lFrom >= 4)
                    throw Fault("parameter mapping names source parameter " + std::to_string(lFrom));
            }
            lValue.mRegisters = lRegisters;
            // A null result address keeps the result location of the source functor.
            if (!A(FieldId::Result).IsNull())
                lValue.mResult = Locate(lFrame, A(FieldId::Result));
            WriteFunctor(Locate(lFrame, A(FieldId::Destination)), lValue);
            return;
        }
        case VMOpcode::FunctorCall: {
            PendingCall lCall;
            lCall.mFunctor = Locate(lFrame, A(FieldId::Functor));
            for (const FieldId lField : {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2, FieldId::Argument3}) {
                const Address lArgument = A(lField);
                // The first null address ends the argument list: with Argument1 null, Argument2 is
                // not looked at even if it is set.
                if (lArgument.IsNull())
                    break;
                lCall.mArguments[lCall.mArgumentCount++] = Locate(lFrame, lArgument);
            }
            const SDataReq lResult = P(FieldId::Result);
            if (!lResult.mAddress.IsNull()) {
                lCall.mResult = Locate(lFrame, lResult.mAddress);
                lCall.mResultSize = lResult.mSize;
            }
            // Only pushes the callee's frame. The following steps run it, and this frame goes on
            // when it is on top again.
            Start(lCall);
            return;
        }
        case VMOpcode::Bind:
        case VMOpcode::Rebind:
            Bind(lFrame, in_pRecord);
            return;
        default:
            throw Fault("the instruction is not modelled");
        }
    }

    // A plain move is treated as a strided one with a single element and no stride. With element
    // size 4, count 3 and strides 16 and 4, bytes at 0, 16 and 32 are gathered to 0, 4 and 8. Each
    // element is located and checked by itself, and a count of 0 copies nothing. The whole move is
    // one step of the budget.
    void Move(const Frame& in_rFrame, const std::uint8_t* in_pRecord) {
        const vb::InstructionInfo& lInfo = vb::GetRecordInfo(in_pRecord);
        const std::uint32_t lSize =
            lInfo.mFixedElementSize != 0 ? lInfo.mFixedElementSize : static_cast<std::uint32_t>(vb::GetField(in_pRecord, FieldId::ElementSize));
        Address lIn = vb::GetAddressField(in_pRecord, FieldId::In);
        Address lOut = vb::GetAddressField(in_pRecord, FieldId::Out);
        const std::int64_t lCount = lInfo.mStrided ? vb::GetField(in_pRecord, FieldId::ElementCount) : 1;
        const std::int64_t lInStride = lInfo.mStrided ? vb::GetField(in_pRecord, FieldId::SourceStride) : 0;
        const std::int64_t lOutStride = lInfo.mStrided ? vb::GetField(in_pRecord, FieldId::DestinationStride) : 0;
        for (std::int64_t i = 0; i < lCount; ++i) {
            Copy(Locate(in_rFrame, lIn), Locate(in_rFrame, lOut), lSize);
            lIn += lInStride;
            lOut += lOutStride;
        }
    }

    void Job(const Frame& in_rFrame, const std::uint8_t* in_pRecord) {
        const vb::InstructionInfo& lInfo = vb::GetRecordInfo(in_pRecord);
        const auto lNameOffset = static_cast<std::uint32_t>(vb::GetField(in_pRecord, FieldId::JobName));
        // Name offset 0 marks a job with nothing to run, so no solver is looked up and the debug
        // copy is skipped too.
        if (lNameOffset == 0)
            return;
        const std::optional<std::string> lName = mProgram.JobName(lNameOffset);
        if (!lName)
            throw Fault("job name offset " + std::to_string(lNameOffset) + " lies outside the names");
        const Solver* lSolver = mInstance.mSolvers.Find(*lName);
        if (lSolver == nullptr)
            throw Fault("no stub solver is registered for the job \"" + *lName + "\"");

        // Arguments in the constant section are handed over as copies, checked afterwards.
        const FieldId lFields[] = {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2, FieldId::Argument3};
        std::vector<std::span<std::uint8_t>> lArguments;
        std::vector<Location> lLocations(lInfo.mJobArguments);
        std::vector<std::vector<std::uint8_t>> lConstantCopies(lInfo.mJobArguments);
        for (std::size_t i = 0; i < lInfo.mJobArguments; ++i) {
            const SDataReq lArgument = vb::GetDataReqField(in_pRecord, lFields[i]);
            // A null argument still takes its place, as an empty span and an empty location, so
            // that solver argument i stays operand i of the record.
            if (lArgument.mAddress.IsNull()) {
                lArguments.emplace_back();
                continue;
            }
            const Location lLocation = Locate(in_rFrame, lArgument.mAddress);
            lLocations[i] = lLocation;
            const std::span<std::uint8_t> lBytes = mMemory.At(lLocation, lArgument.mSize, false);
            // Solvers get writable spans, but the program region is read-only. The copy keeps a
            // stray write away from the program bytes and allows the comparison after the call.
            if (lLocation.mRegion == mMemory.mProgram) {
                lConstantCopies[i].assign(lBytes.begin(), lBytes.end());
                lArguments.emplace_back(lConstantCopies[i]);
            } else {
                // Other arguments are handed over in place, so the solver's writes are the job's
                // output. The span stays valid while functors called by the solver add and remove
                // regions of their own.
                lArguments.push_back(lBytes);
            }
        }
        const auto lResultPort = static_cast<std::uint32_t>(vb::GetField(in_pRecord, FieldId::ResultPort));
        const std::optional<std::size_t> lResult =
            lResultPort == vb::kNoResultPort ? std::nullopt : std::optional<std::size_t>(lResultPort);
        JobCall lCall(mInstance, *lName, lArguments, lLocations, lResult);
        // A fault inside a functor that the solver called arrives here as well. It gains the job's
        // name, and Where later points to this job instruction, not to one inside the functor.
        try {
            (*lSolver)(lCall);
        } catch (const std::exception& lError) {
            throw Fault("the stub solver of \"" + *lName + "\" failed: " + lError.what());
        }
        for (std::size_t i = 0; i < lConstantCopies.size(); ++i) {
            if (!lConstantCopies[i].empty() &&
                std::memcmp(lConstantCopies[i].data(), Read(in_rFrame, vb::GetDataReqField(in_pRecord, lFields[i]).mAddress,
                                                              lConstantCopies[i].size()).data(),
                            lConstantCopies[i].size()) != 0)
                throw Fault("the job \"" + *lName + "\" wrote into its constant argument " + std::to_string(i));
        }
        // Runs after the solver, so the debug register receives the finished result. It needs a
        // result port that is one of this job's arguments; otherwise nothing is copied.
        const Address lDebug = vb::GetAddressField(in_pRecord, FieldId::Debug);
        if (!lDebug.IsNull() && lResult && *lResult < lInfo.mJobArguments) {
            const SDataReq lArgument = vb::GetDataReqField(in_pRecord, lFields[*lResult]);
            if (!lArgument.mAddress.IsNull())
                Copy(Locate(in_rFrame, lArgument.mAddress), Locate(in_rFrame, lDebug), lArgument.mSize);
        }
    }

    // Serves both getdata and setdata. The entries belong to the instance and are not cleared
    // between runs, so a value set in one run can be read in the next.
    void BlackboardAccess(const Frame& in_rFrame, const std::uint8_t* in_pRecord) {
        const bool lGet = vb::GetOpcode(in_pRecord) == vb::ToU32(VMOpcode::GetData);
        if (!vb::GetAddressField(in_pRecord, FieldId::Blackboard).IsNull())
            throw Fault("a blackboard operand is not modelled");
        const auto lHash = static_cast<std::uint32_t>(vb::GetField(in_pRecord, FieldId::NameHash));
        const SDataReq lValue = vb::GetDataReqField(in_pRecord, lGet ? FieldId::Result : FieldId::Input);
        const Address lDebug = vb::GetAddressField(in_pRecord, FieldId::Debug);
        if (lValue.mAddress.IsNull())
            throw Fault(lGet ? "getdata without a result" : "setdata without an input value");
        if (lGet) {
            const auto lEntry = mInstance.mBlackboard.find(lHash);
            // An existing entry must have exactly the size read. Without an entry the default is
            // copied, and without a default the result keeps the bytes it had, which is not a
            // fault.
            if (lEntry != mInstance.mBlackboard.end()) {
                if (lEntry->second.size() != lValue.mSize)
                    throw Fault("the blackboard entry " + Hex(lHash) + " holds " + std::to_string(lEntry->second.size()) +
                                " bytes, getdata reads " + std::to_string(lValue.mSize));
                const std::span<std::uint8_t> lOut = Write(in_rFrame, lValue.mAddress, lValue.mSize);
                if (!lEntry->second.empty())
                    std::memcpy(lOut.data(), lEntry->second.data(), lEntry->second.size());
            } else if (const Address lDefault = vb::GetAddressField(in_pRecord, FieldId::Default); !lDefault.IsNull()) {
                Copy(Locate(in_rFrame, lDefault), Locate(in_rFrame, lValue.mAddress), lValue.mSize);
            }
        } else {
            const std::span<std::uint8_t> lIn = Read(in_rFrame, lValue.mAddress, lValue.mSize);
            // Replaces the whole entry, so setdata may change its size.
            mInstance.mBlackboard[lHash].assign(lIn.begin(), lIn.end());
        }
        if (!lDebug.IsNull())
            Copy(Locate(in_rFrame, lValue.mAddress), Locate(in_rFrame, lDebug), lValue.mSize);
    }

    // Layout by byte: magic at 0, table region at 4 and offset at 8, table size at 12, four
    // register bytes at 16, result region at 20 and offset at 24. WriteFunctor must keep to the
    // same layout.
    FunctorValue ReadFunctor(Location in_location) {
        const std::span<std::uint8_t> lBytes = mMemory.At(in_location, kFunctorValueSize, false);
        if (LoadWord(lBytes.data()) != kFunctorMagic)
            throw Fault("the datum holds no functor (no functor, bind or reinterpret_functor wrote it)");
        FunctorValue lValue;
        lValue.mTable = {LoadWord(lBytes.data() + 4), LoadWord(lBytes.data() + 8)};
        lValue.mTableSize = LoadWord(lBytes.data() + 12);
        std::memcpy(lValue.mRegisters.data(), lBytes.data() + 16, 4);
        lValue.mResult = {LoadWord(lBytes.data() + 20), LoadWord(lBytes.data() + 24)};
        return lValue;
    }
    void WriteFunctor(Location in_location, const FunctorValue& in_rValue) {
        const std::span<std::uint8_t> lBytes = mMemory.At(in_location, kFunctorValueSize, true);
        // Clears the whole datum first, so bytes beyond the 28 used ones do not keep old content.
        std::memset(lBytes.data(), 0, lBytes.size());
        StoreWord(lBytes.data(), kFunctorMagic);
        StoreWord(lBytes.data() + 4, in_rValue.mTable.mRegion);
        StoreWord(lBytes.data() + 8, in_rValue.mTable.mOffset);
        StoreWord(lBytes.data() + 12, in_rValue.mTableSize);
        std::memcpy(lBytes.data() + 16, in_rValue.mRegisters.data(), 4);
        StoreWord(lBytes.data() + 20, in_rValue.mResult.mRegion);
        StoreWord(lBytes.data() + 24, in_rValue.mResult.mOffset);
    }

    // The 20 bytes of a functor record: function {address, size}, destination, parameter
    // registers, result.
    void MakeFunctor(const Frame& in_rFrame, const std::uint8_t* in_pFunctorRecord) {
        FunctorValue lValue;
        const Address lFunction(LoadWord(in_pFunctorRecord));
        // A null function makes a functor bound to nothing, which Start accepts and ignores.
        lValue.mTable = LocateOrNull(in_rFrame, lFunction);
        lValue.mTableSize = LoadWord(in_pFunctorRecord + 4);
        std::memcpy(lValue.mRegisters.data(), in_pFunctorRecord + 12, 4);
        for (const std::uint8_t lRegister : lValue.mRegisters) {
            // Arguments may land only in parameter registers. A lower number would let Start
            // replace the callee's constant, static or temporary window with an argument.
            if (lRegister != kUnused && lRegister < Address::EParamBase)
                throw Fault("functor parameter register byte " + std::to_string(lRegister));
        }
        lValue.mResult = LocateOrNull(in_rFrame, Address(LoadWord(in_pFunctorRecord + 16)));
        WriteFunctor(Locate(in_rFrame, Address(LoadWord(in_pFunctorRecord + 8))), lValue);
    }

    // Bind makes a new table, while rebind changes just the values and preconditions it lists and
    // keeps the others. Addresses are resolved here, in the binder's frame, so the callee later
    // sees the binder's data and faults if that data has gone by then.
    void Bind(const Frame& in_rFrame, const std::uint8_t* in_pRecord) {
        const bool lRebind = vb::GetOpcode(in_pRecord) == vb::ToU32(VMOpcode::Rebind);
        const bool lController = vb::GetField(in_pRecord, FieldId::ControllerFlag) != 0;
        const SDataReq lTarget = vb::GetDataReqField(in_pRecord, FieldId::Target);
        const Location lWhere = Locate(in_rFrame, lTarget.mAddress);
        // The stamp takes 8 bytes. Controllers are not stamped, so their size does not matter
        // here.
        if (!lController && lTarget.mSize < 8)
            throw Fault("a binding table of " + std::to_string(lTarget.mSize) + " bytes");
        // Called for its checks alone: the whole target must exist and be writable, even for a
        // controller, where nothing is written to it.
        mMemory.At(lWhere, lTarget.mSize, true);

        BindingTable* lTable = nullptr;
        if (lRebind) {
            const auto lFound = mMemory.mTables.find(lWhere);
            if (lFound != mMemory.mTables.end() && lFound->second.mController == lController)
                lTable = &lFound->second;
            else if (lController)
                lTable = &NewTable(lWhere, true);
            else
                throw Fault("rebind of a binding table that no bind has made");
            if (!lController)
                CheckStamp(lWhere, *lTable);
        } else {
            lTable = &NewTable(lWhere, lController);
        }

        const vb::BindCounts lCounts = vb::GetBindCounts(in_pRecord);
        for (std::size_t i = 0; i < lCounts.mValues; ++i) {
            const auto lKind = static_cast<std::uint8_t>(vb::GetField(in_pRecord, FieldId::BoundValueKind, i));
            const Address lValue = vb::GetAddressField(in_pRecord, FieldId::BoundValue, i);
            // Kind 0 is the code to run. It is stored as an offset in the program region, and a
            // null address gives a table that runs its preconditions only.
            if (lKind == 0) {
                if (!lValue.IsNull() && lValue.GetRegister() != Address::EConstant)
                    throw Fault("the code address " + AddressText(lValue) + " of a binding is not in the program");
                lTable->mValues[0] = lValue.IsNull() ? Location{} : Location{mMemory.mProgram, lValue.GetOffset()};
            } else if (lKind == Address::EDebug || lKind == Address::EStatic || lKind == Address::EWeaklyConstant ||
                       lKind >= Address::EParamBase) {
                // Kinds double as register numbers, so Start can use them as an index when it
                // fills the callee's windows. A null value leaves that register unmapped in the
                // callee.
                lTable->mValues[lKind] = LocateOrNull(in_rFrame, lValue);
            } else {
                throw Fault("a bound value of kind " + std::to_string(lKind));
            }
        }
        for (std::size_t j = 0; j < lCounts.mPreconditions; ++j) {
            const auto lId = static_cast<std::uint8_t>(vb::GetField(in_pRecord, FieldId::PreconditionId, j));
            // An id that is already there is overwritten, so a rebind replaces that precondition
            // instead of adding another.
            Precondition& lPrecondition = lTable->mPreconditions[lId];
            lPrecondition.mFunctor = Locate(in_rFrame, vb::GetAddressField(in_pRecord, FieldId::PreconditionFunctor, j));
            lPrecondition.mRegisters = vb::GetByteQuadField(in_pRecord, FieldId::PreconditionParameters, j);
        }
        if (!vb::GetAddressField(in_pRecord, FieldId::Destination).IsNull())
            MakeFunctor(in_rFrame, in_pRecord + 4);
    }

    // Discards what was bound at this location before and takes a fresh serial. The returned
    // reference stays valid until the table's region is removed.
    BindingTable& NewTable(Location in_where, bool in_controller) {
        BindingTable& lTable = mMemory.mTables[in_where];
        lTable = BindingTable{};
        lTable.mSerial = mMemory.mNextTableSerial++;
        lTable.mController = in_controller;
        if (!in_controller) {
            const std::span<std::uint8_t> lStamp = mMemory.At(in_where, 8, true);
            StoreWord(lStamp.data(), kTableMagic);
            StoreWord(lStamp.data() + 4, lTable.mSerial);
        }
        return lTable;
    }
    // Finds a table whose first 8 bytes were overwritten by other data, or that now carry the
    // stamp of another table. Changes behind those bytes are not noticed.
    void CheckStamp(Location in_where, const BindingTable& in_rTable) {
        const std::span<std::uint8_t> lStamp = mMemory.At(in_where, 8, false);
        if (LoadWord(lStamp.data()) != kTableMagic || LoadWord(lStamp.data() + 4) != in_rTable.mSerial)
            throw Fault("the memory of the binding table was overwritten since its bind");
    }

    // Starts a functor call: its frame goes on the stack, its preconditions run first.
    void Start(const PendingCall& in_rCall) {
        const FunctorValue lValue = ReadFunctor(in_rCall.mFunctor);
        if (lValue.mTable.IsNull())
            return; // bound to nothing
        // The table is looked up at the exact location the functor holds. The two faults below
        // tell a region that has gone from a region that exists but has no table at that place.
        const auto lFound = mMemory.mTables.find(lValue.mTable);
        if (lFound == mMemory.mTables.end()) {
            if (mMemory.mRegions.count(lValue.mTable.mRegion) == 0)
                throw Fault("the functor's binding table belongs to a call that has returned");
            throw Fault("the functor refers to memory that holds no binding table");
        }
        const BindingTable& lTable = lFound->second;
        if (lTable.mController)
            throw Fault("calling a functor of a controller is not modelled");
        CheckStamp(lValue.mTable, lTable);
        // Limits the frames of this machine, with waiting callers and running preconditions
        // counted in. Functor calls made by solvers have a limit of their own in CallFunctor.
        if (mFrames.size() >= mInstance.mOptions.mMaxCallDepth)
            throw Fault("the call depth limit of " + std::to_string(mInstance.mOptions.mMaxCallDepth) + " is reached");

        Frame lFrame;
        lFrame.mRegisters[Address::EConstant] = {mMemory.mProgram, 0};
        // The order matters: bound values are mapped first, arguments then override them where
        // both name a register, and preconditions read the windows that result.
        for (const auto& [lKind, lLocation] : lTable.mValues) {
            if (lKind != 0)
                lFrame.mRegisters[lKind] = {lLocation.mRegion, lLocation.mOffset};
        }
        for (std::size_t j = 0; j < in_rCall.mArgumentCount; ++j) {
            // Positions count here, unlike in the precondition loop: with registers {8, unused, 9,
            // unused} and three arguments, the first goes to 8, the second is dropped and the
            // third goes to 9.
            const std::uint8_t lRegister = lValue.mRegisters[j];
            if (lRegister != kUnused)
                lFrame.mRegisters[lRegister] = {in_rCall.mArguments[j].mRegion, in_rCall.mArguments[j].mOffset};
        }
        for (const auto& [lId, lPrecondition] : lTable.mPreconditions) {
            PendingCall lBefore;
            lBefore.mFunctor = lPrecondition.mFunctor;
            // The first unused byte ends the list. Each register of the new frame is passed on by
            // location, so the precondition and the code after it share the same data and not
            // copies.
            for (const std::uint8_t lRegister : lPrecondition.mRegisters) {
                if (lRegister == kUnused)
                    break;
                const Window& lWindow = lFrame.mRegisters[lRegister];
                lBefore.mArguments[lBefore.mArgumentCount++] = {lWindow.mRegion, lWindow.mBase};
            }
            lFrame.mBefore.push_back(lBefore);
        }
        const auto lCode = lTable.mValues.find(0);
        if (lCode != lTable.mValues.end() && !lCode->second.IsNull()) {
            lFrame.mHasCode = true;
            lFrame.mBegin = lFrame.mPc = lCode->second.mOffset;
            // The table holds only a start address and no length, so a callee's range reaches to
            // the end of the program's code. An entry point has the narrower range given by its
            // size.
            lFrame.mEnd = mProgram.Word(pf::kCodeEnd);
        }
        // A result is copied only if the caller wants one and the functor has one. If either is
        // missing, the caller's memory stays as it was.
        if (!in_rCall.mResult.IsNull() && !lValue.mResult.IsNull()) {
            lFrame.mResultFrom = lValue.mResult;
            lFrame.mResultTo = in_rCall.mResult;
            lFrame.mResultSize = in_rCall.mResultSize;
        }
        mFrames.push_back(std::move(lFrame));
    }

    // The frame is taken off the stack first, then its result is copied, then its temporary
    // register goes together with the tables bound in it. If the copy faults, the temporary stays
    // until Instance::Run cleans up.
    void Return() {
        Frame lFrame = std::move(mFrames.back());
        mFrames.pop_back();
        if (!lFrame.mResultTo.IsNull())
            Copy(lFrame.mResultFrom, lFrame.mResultTo, lFrame.mResultSize);
        if (lFrame.mTemporary != 0)
            mMemory.Remove(lFrame.mTemporary);
    }

    Instance& mInstance;
    Memory& mMemory;
    const Program& mProgram;
    std::vector<Frame> mFrames;
    std::uint32_t mCurrentPc = 0;
    std::int64_t mCurrentOpcode = -1;
};

// Instance

Instance::Instance(std::shared_ptr<const Program> in_program, const SolverTable& in_rSolvers, Options in_options)
    : mProgram(std::move(in_program)), mSolvers(in_rSolvers), mOptions(in_options), mMemory(std::make_unique<Memory>()) {
    if (mProgram == nullptr)
        throw std::invalid_argument("an instance needs a program");
    // The check text gives the reason: memory that nobody wrote must not look like a cleared flag,
    // or a missing initialisation would go unnoticed.
    if (mOptions.mFillByte == 0)
        throw std::invalid_argument("a fill byte of 0 would leave the block-initialised flags clear");
    // The program is the one region that is not writable. It starts empty and takes the program's
    // bytes, so constant addresses are plain offsets into it.
    mMemory->mProgram = mMemory->Add(0, 0, false, "program");
    mMemory->mRegions[mMemory->mProgram].mBytes = mProgram->GetBytes();
    mMemory->mStatic = mMemory->Add(mProgram->Word(pf::kStaticSpace), mOptions.mFillByte, true, "static register");
    mMemory->mWeaklyConstant =
        mMemory->Add(mProgram->Word(pf::kWeaklyConstantSpace), mOptions.mFillByte, true, "weakly-constant register");
    // Must stay the last of the four regions made here: Instance::Run takes any region with a
    // higher id for leftovers of a run.
    mMemory->mDebug = mMemory->Add(mProgram->Word(pf::kDebugBufferSize), mOptions.mFillByte, true, "debug register");
}

Instance::~Instance() = default;

// The three entry points work on the same static, weakly-constant and debug regions and the same
// blackboard, so what Init stores there is still there for Evaluate and Term.
RunResult Instance::Init(std::vector<std::vector<std::uint8_t>>& io_rParameters) { return Run(pf::kInitAddress, io_rParameters); }
RunResult Instance::Evaluate(std::vector<std::vector<std::uint8_t>>& io_rParameters) {
    return Run(pf::kEvaluateAddress, io_rParameters);
}
RunResult Instance::Term(std::vector<std::vector<std::uint8_t>>& io_rParameters) { return Run(pf::kTermAddress, io_rParameters); }

// in_addressWord names the program word with the entry address, and the word after it holds the
// function's size. Each parameter is copied into a region for the run, and its bytes are moved
// back afterwards, also when the run failed.
RunResult Instance::Run(std::uint32_t in_addressWord, std::vector<std::vector<std::uint8_t>>& io_rParameters) {
    RunResult lResult;
    const Address lEntry(mProgram->Word(in_addressWord));
    // A program without this entry point is no error: the run succeeds without an instruction, and
    // the parameters are left alone.
    if (lEntry.IsNull()) {
        lResult.mOk = true;
        return lResult;
    }
    std::vector<std::uint32_t> lRegions;
    for (std::size_t i = 0; i < io_rParameters.size(); ++i) {
        lRegions.push_back(mMemory->Add(0, 0, true, "parameter"));
        mMemory->mRegions[lRegions.back()].mBytes = io_rParameters[i];
    }
    mRunSteps = 0;
    Machine lMachine(*this);
    try {
        lMachine.Run(lEntry, mProgram->Word(in_addressWord + 1), lRegions);
        lResult.mOk = true;
    } catch (const std::exception& lError) {
        lResult.mError = lMachine.Where() + lError.what();
    }
    lResult.mSteps = mRunSteps;
    // The run's temporaries and parameters go; the parameters' bytes go back to the host.
    for (auto lRegion = mMemory->mRegions.begin(); lRegion != mMemory->mRegions.end();) {
        const std::uint32_t lId = lRegion->first;
        // Advanced before Remove, because erasing the region invalidates the iterator that points
        // to it.
        ++lRegion;
        // After a failed run, the temporaries of frames that did not return are still here.
        // Parameter regions are spared, since their bytes are moved out below.
        if (lId > mMemory->mDebug && std::find(lRegions.begin(), lRegions.end(), lId) == lRegions.end())
            mMemory->Remove(lId);
    }
    for (std::size_t i = 0; i < lRegions.size(); ++i) {
        io_rParameters[i] = std::move(mMemory->mRegions[lRegions[i]].mBytes);
        mMemory->Remove(lRegions[i]);
    }
    return lResult;
}

// The span shows the live register memory, not a copy, so a later run changes what it shows.
std::span<const std::uint8_t> Instance::GetStatic() const { return mMemory->mRegions.at(mMemory->mStatic).mBytes; }
std::span<const std::uint8_t> Instance::GetWeaklyConstant() const {
    return mMemory->mRegions.at(mMemory->mWeaklyConstant).mBytes;
}
std::span<const std::uint8_t> Instance::GetDebug() const { return mMemory->mRegions.at(mMemory->mDebug).mBytes; }

void Instance::SetBlackboardEntry(const std::string& in_name, std::vector<std::uint8_t> in_bytes) {
    // Entries are kept by the hash of their name, the key that getdata and setdata use, so the
    // name itself is not stored. Setting an entry again replaces it.
    mBlackboard[Utils::hashString(in_name.data(), in_name.size(), false)] = std::move(in_bytes);
}

// Returns a copy, which later runs do not change, or nothing if no entry has that name's hash.
std::optional<std::vector<std::uint8_t>> Instance::GetBlackboardEntry(const std::string& in_name) const {
    const auto lFound = mBlackboard.find(Utils::hashString(in_name.data(), in_name.size(), false));
    return lFound == mBlackboard.end() ? std::nullopt : std::optional(lFound->second);
}

std::span<std::uint8_t> Instance::Resolve(Location in_location, std::size_t in_size) {
    // Checked as a write because the caller receives a mutable span. A reference or array that
    // points into the constant section therefore faults, even if the solver would only read it.
    return mMemory->At(in_location, in_size, true);
}

// JobCall

std::span<std::uint8_t> JobCall::GetArgument(std::size_t in_index) const {
    if (in_index >= mArguments.size())
        throw std::out_of_range("the job has no argument " + std::to_string(in_index));
    return mArguments[in_index];
}

std::uint8_t* JobCall::Bytes(std::size_t in_index, std::size_t in_offset, std::size_t in_size) const {
    const std::span<std::uint8_t> lArgument = GetArgument(in_index);
    // The offset is tested first so that the subtraction cannot wrap: for a 12-byte argument,
    // offset 8 with size 8 throws because only 4 bytes are left.
    if (in_offset > lArgument.size() || in_size > lArgument.size() - in_offset)
        throw std::out_of_range("argument " + std::to_string(in_index) + " holds " + std::to_string(lArgument.size()) +
                                " bytes, not " + std::to_string(in_size) + " at offset " + std::to_string(in_offset));
    return lArgument.data() + in_offset;
}

// Follows the region and offset that initref wrote. The reference carries no size, so in_size
// comes from the solver and is checked against the region, not against the datum it points to.
std::span<std::uint8_t> JobCall::DereferenceReference(std::size_t in_index, std::size_t in_size) const {
    const Location lTarget{Read<std::uint32_t>(in_index, 0), Read<std::uint32_t>(in_index, 4)};
    if (lTarget.IsNull())
        throw std::runtime_error("argument " + std::to_string(in_index) + " is an empty reference");
    return mInstance.Resolve(lTarget, in_size);
}

std::span<std::uint8_t> JobCall::DereferenceArray(std::size_t in_index, std::size_t in_elementSize) const {
    const Location lFirst{Read<std::uint32_t>(in_index, 0), Read<std::uint32_t>(in_index, 4)};
    const std::uint32_t lCount = Read<std::uint32_t>(in_index, 8);
    if (lFirst.IsNull())
        return {};
    // Elements lie one after another from the first: 3 elements of 8 bytes need 24 bytes, all
    // within one region.
    return mInstance.Resolve(lFirst, std::size_t{lCount} * in_elementSize);
}

std::span<std::uint8_t> JobCall::GetControllerBinding(std::size_t in_index, std::size_t in_binding,
                                                      std::size_t in_size) const {
    // Called for its range check only, before the index is used on mLocations, which has one entry
    // per argument.
    GetArgument(in_index);
    const auto lTable = mInstance.mMemory->mTables.find(mLocations[in_index]);
    if (lTable == mInstance.mMemory->mTables.end() || !lTable->second.mController)
        throw std::runtime_error("argument " + std::to_string(in_index) + " is no bound controller");
    // The bound keeps the cast to one byte honest. With parameters starting at kind 8, binding 248
    // would otherwise wrap to kind 0, the code entry.
    const auto lValue = in_binding < kRegisterCount - Address::EParamBase
                            ? lTable->second.mValues.find(static_cast<std::uint8_t>(Address::EParamBase + in_binding))
                            : lTable->second.mValues.end();
    if (lValue == lTable->second.mValues.end() || lValue->second.IsNull())
        throw std::runtime_error("the controller has no binding " + std::to_string(in_binding));
    return mInstance.Resolve(lValue->second, in_size);
}

// Runs the functor to its end on a machine of its own, with the instance's memory and step budget.
// Arguments are passed as copies, so the callee's writes to them do not come back. A fault leaves
// as an exception, which Job reports under the solver's name.
std::vector<std::uint8_t> JobCall::CallFunctor(std::size_t in_functorArgument,
                                               const std::vector<std::vector<std::uint8_t>>& in_arguments,
                                               std::size_t in_resultSize) const {
    GetArgument(in_functorArgument);
    if (mLocations[in_functorArgument].IsNull())
        throw std::runtime_error("argument " + std::to_string(in_functorArgument) + " holds no functor");
    PendingCall lCall;
    if (in_arguments.size() > lCall.mArguments.size())
        throw std::runtime_error("a functor call takes at most " + std::to_string(lCall.mArguments.size()) + " arguments");
    // Each nested machine has its own frame limit and also uses the host's stack, so solvers that
    // call functors that run jobs again need this separate count.
    if (mInstance.mNestedCalls >= mInstance.mOptions.mMaxCallDepth)
        throw std::runtime_error("the call depth limit of " + std::to_string(mInstance.mOptions.mMaxCallDepth) +
                                 " is reached by functor calls of stub solvers");
    Memory& rMemory = *mInstance.mMemory;
    // The arguments and the result in regions of their own, gone when the call is.
    struct Regions {
        Memory& mMemory;
        std::vector<std::uint32_t> mIds;
        std::uint32_t& mNested;
        // Runs on return and on exception alike, so the regions go and the nesting count stays
        // balanced even when the functor faults.
        ~Regions() {
            for (const std::uint32_t lId : mIds)
                mMemory.Remove(lId);
            --mNested;
        }
    } lRegions{rMemory, {}, mInstance.mNestedCalls};
    // Directly after lRegions is made, with nothing in between that can throw, so its destructor
    // undoes exactly this increment.
    ++mInstance.mNestedCalls;
    lCall.mFunctor = mLocations[in_functorArgument];
    for (const std::vector<std::uint8_t>& lArgument : in_arguments) {
        lRegions.mIds.push_back(rMemory.Add(0, 0, true, "functor argument of a stub solver"));
        rMemory.mRegions[lRegions.mIds.back()].mBytes = lArgument;
        lCall.mArguments[lCall.mArgumentCount++] = {lRegions.mIds.back(), 0};
    }
    // Filled with zeros, unlike temporaries. A functor that is bound to nothing or has no result
    // location therefore yields in_resultSize zero bytes.
    lRegions.mIds.push_back(rMemory.Add(static_cast<std::uint32_t>(in_resultSize), 0, true, "functor result of a stub solver"));
    const std::uint32_t lResult = lRegions.mIds.back();
    // With size 0 no result location is passed on, so Start arranges no copy and the caller gets
    // an empty vector.
    if (in_resultSize != 0) {
        lCall.mResult = {lResult, 0};
        lCall.mResultSize = static_cast<std::uint32_t>(in_resultSize);
    }
    Machine(mInstance).RunCall(lCall);
    // The bytes are copied into the return value before lRegions is destroyed and removes their
    // region.
    return rMemory.mRegions[lResult].mBytes;
}

} // namespace quill::vmrun
