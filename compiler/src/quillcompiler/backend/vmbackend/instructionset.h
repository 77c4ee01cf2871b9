// The VM instruction set: opcodes, field layouts, size rules and byte-order rules per record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "quillcompiler/backend/vmbackend/vmaddress.h"

// The VM's instruction records: one table describes every opcode (mnemonic, size rule, fields,
// address operands, byte-order rule). Every reader and writer of records goes through it.
namespace quill::compiler::backend::vmbackend {

// An instruction is a packed record starting with its u32 opcode, in host (little-endian) order.
enum class VMOpcode : std::uint32_t {
    Noop = 0,
    Job0 = 1, // job with (opcode - 1) arguments, up to Job4
    Job1 = 2,
    Job2 = 3,
    Job3 = 4,
    Job4 = 5,
    Return = 6,
    Move = 7,
    Move4 = 8,
    MoveStrided = 9,
    Move4Strided = 10,
    InitArray = 11,
    Jump = 12,
    JumpIfTrue = 13,
    JumpIfFalse = 14,
    SwitchCase = 15,
    Sync = 16,
    MovePtr = 17,
    SetBool = 18,
    InitRef = 19,
    Functor = 20,
    ReinterpretFunctor = 21,
    Dirty = 22,
    FunctorCall = 23,
    GetData = 24,
    Bind = 25,
    Rebind = 26,
    SetData = 27,
    Mark = 28,
    Validate = 29,
    SetStack = 30,
};

constexpr std::uint32_t kOpcodeCount = 31;

constexpr std::uint32_t ToU32(VMOpcode in_opcode) { return static_cast<std::uint32_t>(in_opcode); }

enum class FieldType : std::uint8_t {
    U8,
    I8,
    U16,
    I16,
    U32,
    I32,
    Address,            // quillvm::Address
    DataReq,            // quillvm::SDataReq: address word, then u32 size
    Jump,               // i32 jump target: label, table position, then displacement
    ParameterRegisters, // 4 parameter-register bytes (EParamBase + n, 255 unused)
    ParameterMapping,   // 4 x i8 (negative = unused)
};

constexpr std::size_t GetFieldWidth(FieldType in_type) {
    switch (in_type) {
    case FieldType::U8:
    case FieldType::I8:
        return 1;
    case FieldType::U16:
    case FieldType::I16:
        return 2;
    case FieldType::DataReq:
        return 8;
    default:
        return 4;
    }
}

constexpr bool IsAddressFieldType(FieldType in_type) {
    return in_type == FieldType::Address || in_type == FieldType::DataReq;
}

// The meaning of a field. One id can name fields of several opcodes.
enum class FieldId : std::uint8_t {
    Padding, // zero bytes that are still converted to the target's byte order
    Argument0,
    Argument1,
    Argument2,
    Argument3,
    ReservedArgument,
    Debug,
    JobName,
    ResultPort,
    In,
    Out,
    ElementSize,
    SourceStride,
    DestinationStride,
    ElementCount,
    Target,
    OffsetSource,
    ElseTarget,
    Flag,
    Expression,
    CaseValue,
    SyncFirst,
    SyncSecond,
    BoolValue,
    Reference,
    Function,
    Destination,
    ParameterRegisters,
    Result,
    Source,
    ParameterMapping,
    Functor,
    NameHash,
    Blackboard,
    Default,
    Input,
    BindPreconditionCount,
    FirstFreeParameter,
    ControllerFlag,
    BoundValueCount,
    BindFill,
    PreconditionEntryCount,
    BoundValue,
    BoundValueKind,
    PreconditionFunctor,
    PreconditionParameters,
    PreconditionId,
    Block,
    MarkState,
    StackSize,
};

const char* GetFieldName(FieldId in_id);

// The two counts of a bind or rebind record (a and b); zero for every other record.
struct BindCounts {
    std::uint32_t mValues = 0;
    std::uint32_t mPreconditions = 0;
};

// A byte count that grows with the bind counts: base + a x perValue + b x perPrecondition.
struct LinearSize {
    std::uint16_t mBase = 0;
    std::uint8_t mPerValue = 0;
    std::uint8_t mPerPrecondition = 0;

    constexpr std::size_t For(BindCounts in_counts) const {
        return mBase + std::size_t{mPerValue} * in_counts.mValues +
               std::size_t{mPerPrecondition} * in_counts.mPreconditions;
    }
    constexpr bool IsFixed() const { return mPerValue == 0 && mPerPrecondition == 0; }
};

enum class FieldRepeat : std::uint8_t {
    Once,
    PerBoundValue,   // a elements
    PerPrecondition, // b elements
};

struct InstructionField {
    FieldId mId;
    FieldType mType;
    LinearSize mOffset; // of the first element
    bool mSwapped;      // reversed word by word for a big-endian target
    FieldRepeat mRepeat = FieldRepeat::Once;
    std::uint8_t mStride = 0;       // between repeated elements
    bool mEmbeddedFunctor = false;  // part of a bind's embedded functor record

    constexpr std::size_t GetCount(BindCounts in_counts) const {
        switch (mRepeat) {
        case FieldRepeat::PerBoundValue:
            return in_counts.mValues;
        case FieldRepeat::PerPrecondition:
            return in_counts.mPreconditions;
        default:
            return 1;
        }
    }
    constexpr std::size_t GetOffset(BindCounts in_counts, std::size_t in_index = 0) const {
        return mOffset.For(in_counts) + in_index * mStride;
    }
};

enum class InstructionGroup : std::uint8_t {
    Other,
    Job,  // solver call
    Move, // the four move forms that move merging makes
    Jump, // a jump target at offset 4
    Bind, // bind table after a 40-byte head
};

struct InstructionInfo {
    std::uint32_t mOpcode = 0;
    const char* mMnemonic = "";
    InstructionGroup mGroup = InstructionGroup::Other;
    LinearSize mSize;
    std::span<const InstructionField> mFields = {}; // in layout order
    std::span<const std::uint8_t> mVisitOrder = {}; // indices into mFields: the address operands
    std::uint8_t mJobArguments = 0;                // jobs: number of arguments
    std::uint8_t mFixedElementSize = 0;            // moves: 4 for move4 forms, 0 = the size field
    bool mStrided = false;                         // moves: has strides and a count
    bool mValid = true;
};

// Emitters build fixed-size records in a zeroed buffer of this size.
constexpr std::size_t kMaxFixedInstructionSize = 56;
constexpr std::size_t kOpcodeSize = 4;
// A bind's counts: a is the u8 at 36, b the u16 at 38; its table starts at 40.
constexpr std::size_t kBindHeadSize = 36;
constexpr std::size_t kBindValueCountOffset = 36;
constexpr std::size_t kBindFillOffset = 37;
constexpr std::size_t kBindPreconditionCountOffset = 38;
constexpr std::size_t kBindFixedSize = 40;
constexpr std::uint8_t kBindFillByte = 0xDE;
// The largest bind counts a record can hold.
constexpr std::uint32_t kMaxBindValues = 0xFF;
constexpr std::uint32_t kMaxBindPreconditions = 0xFFFF;

namespace instructiontable {

inline constexpr bool kSwap = true;
inline constexpr bool kKeep = false;
using enum FieldId;
using T = FieldType;

inline constexpr InstructionField kJobFields[] = {
    {Argument0, T::DataReq, {4}, kSwap},
    {Argument1, T::DataReq, {12}, kSwap},
    {Argument2, T::DataReq, {20}, kSwap},
    {Argument3, T::DataReq, {28}, kSwap},
    {ReservedArgument, T::DataReq, {36}, kKeep},
    {Debug, T::Address, {44}, kSwap},
    {JobName, T::U32, {48}, kSwap},
    {ResultPort, T::U16, {52}, kSwap},
};
inline constexpr std::uint8_t kJobVisit[] = {0, 1, 2, 3, 4, 5};

inline constexpr InstructionField kMoveFields[] = {
    {In, T::Address, {4}, kSwap},
    {Out, T::Address, {8}, kSwap},
    {ElementSize, T::U32, {12}, kSwap},
    {Padding, T::U16, {16}, kSwap},
    {Padding, T::U16, {18}, kSwap},
    {Padding, T::U16, {20}, kSwap},
};
inline constexpr InstructionField kStridedMoveFields[] = {
    {In, T::Address, {4}, kSwap},
    {Out, T::Address, {8}, kSwap},
    {ElementSize, T::U32, {12}, kSwap},
    {SourceStride, T::I16, {16}, kSwap},
    {DestinationStride, T::I16, {18}, kSwap},
    {ElementCount, T::U16, {20}, kSwap},
};
inline constexpr std::uint8_t kVisitFirstTwo[] = {0, 1};

inline constexpr InstructionField kInitArrayFields[] = {
    {Target, T::Address, {4}, kSwap},
    {OffsetSource, T::Address, {8}, kSwap},
    {ElementCount, T::U32, {12}, kSwap},
};

inline constexpr InstructionField kJumpFields[] = {
    {Target, T::Jump, {4}, kSwap},
    {ElseTarget, T::Jump, {8}, kSwap},
    {Padding, T::U32, {12}, kSwap},
    {Padding, T::U32, {16}, kSwap},
};

inline constexpr InstructionField kConditionalJumpFields[] = {
    {Target, T::Jump, {4}, kSwap},
    {ElseTarget, T::Jump, {8}, kSwap},
    {Flag, T::DataReq, {12}, kSwap},
};
inline constexpr std::uint8_t kVisitThird[] = {2};

inline constexpr InstructionField kSwitchCaseFields[] = {
    {Target, T::Jump, {4}, kSwap},
    {Expression, T::DataReq, {8}, kSwap},
    {CaseValue, T::U32, {16}, kSwap},
};
inline constexpr std::uint8_t kVisitSecond[] = {1};

inline constexpr InstructionField kSyncFields[] = {
    {SyncFirst, T::U32, {4}, kSwap},
    {SyncSecond, T::U32, {8}, kSwap},
};

inline constexpr InstructionField kSetBoolFields[] = {
    {Target, T::Address, {4}, kSwap},
    {BoolValue, T::U8, {8}, kKeep},
};
inline constexpr std::uint8_t kVisitFirst[] = {0};

inline constexpr InstructionField kInitRefFields[] = {
    {Reference, T::Address, {4}, kSwap},
    {Target, T::Address, {8}, kSwap},
};

inline constexpr InstructionField kFunctorFields[] = {
    {Function, T::DataReq, {4}, kSwap},
    {Destination, T::Address, {12}, kSwap},
    {ParameterRegisters, T::ParameterRegisters, {16}, kKeep},
    {Result, T::Address, {20}, kSwap},
};
inline constexpr std::uint8_t kFunctorVisit[] = {0, 1, 3};

inline constexpr InstructionField kReinterpretFunctorFields[] = {
    {Source, T::Address, {4}, kSwap},
    {Destination, T::Address, {8}, kSwap},
    {Result, T::Address, {12}, kSwap},
    {ParameterMapping, T::ParameterMapping, {16}, kKeep},
};
inline constexpr std::uint8_t kVisitFirstThree[] = {0, 1, 2};

inline constexpr InstructionField kDirtyFields[] = {
    {Target, T::Address, {4}, kSwap},
};

inline constexpr InstructionField kFunctorCallFields[] = {
    {Functor, T::Address, {4}, kSwap},
    {Argument0, T::Address, {8}, kSwap},
    {Argument1, T::Address, {12}, kSwap},
    {Argument2, T::Address, {16}, kSwap},
    {Argument3, T::Address, {20}, kSwap},
    {Result, T::DataReq, {24}, kSwap},
};
inline constexpr std::uint8_t kFunctorCallVisit[] = {0, 1, 2, 3, 4, 5};

inline constexpr InstructionField kGetDataFields[] = {
    {NameHash, T::U32, {4}, kSwap},
    {Blackboard, T::Address, {8}, kSwap},
    {Result, T::DataReq, {12}, kSwap},
    {Default, T::Address, {20}, kSwap},
    {Debug, T::Address, {24}, kSwap},
};
inline constexpr std::uint8_t kGetDataVisit[] = {3, 1, 2, 4};

inline constexpr InstructionField kSetDataFields[] = {
    {NameHash, T::U32, {4}, kSwap},
    {Blackboard, T::Address, {8}, kSwap},
    {Input, T::DataReq, {12}, kSwap},
    {Result, T::Address, {20}, kSwap},
    {Debug, T::Address, {24}, kSwap},
};
inline constexpr std::uint8_t kSetDataVisit[] = {2, 1, 3, 4};

// Bytes 4-37 of a bind stay in host order on a big-endian target.
inline constexpr InstructionField kBindFields[] = {
    {Function, T::DataReq, {4}, kKeep, FieldRepeat::Once, 0, true},
    {Destination, T::Address, {12}, kKeep, FieldRepeat::Once, 0, true},
    {ParameterRegisters, T::ParameterRegisters, {16}, kKeep, FieldRepeat::Once, 0, true},
    {Result, T::Address, {20}, kKeep, FieldRepeat::Once, 0, true},
    {Target, T::DataReq, {24}, kKeep},
    {BindPreconditionCount, T::U8, {32}, kKeep},
    {FirstFreeParameter, T::U8, {33}, kKeep},
    {ControllerFlag, T::U8, {34}, kKeep},
    {BoundValueCount, T::U8, {kBindValueCountOffset}, kKeep},
    {BindFill, T::U8, {kBindFillOffset}, kKeep},
    {PreconditionEntryCount, T::U16, {kBindPreconditionCountOffset}, kSwap},
    {BoundValue, T::Address, {40}, kSwap, FieldRepeat::PerBoundValue, 4},
    {BoundValueKind, T::U8, {40, 4}, kKeep, FieldRepeat::PerBoundValue, 1},
    {PreconditionFunctor, T::Address, {40, 5}, kSwap, FieldRepeat::PerPrecondition, 8},
    {PreconditionParameters, T::ParameterRegisters, {44, 5}, kKeep, FieldRepeat::PerPrecondition, 8},
    {PreconditionId, T::U8, {40, 5, 8}, kKeep, FieldRepeat::PerPrecondition, 1},
};
inline constexpr std::uint8_t kBindVisit[] = {4, 11, 13, 0, 1, 3};

inline constexpr InstructionField kBlockFields[] = {
    {Block, T::DataReq, {4}, kSwap},
};
inline constexpr InstructionField kMarkFields[] = {
    {Block, T::DataReq, {4}, kSwap},
    {MarkState, T::U8, {12}, kKeep},
};

inline constexpr InstructionField kSetStackFields[] = {
    {StackSize, T::U32, {4}, kSwap},
};

using G = InstructionGroup;

constexpr InstructionInfo Job(std::uint32_t in_opcode) {
    return {.mOpcode = in_opcode,
            .mMnemonic = "job",
            .mGroup = G::Job,
            .mSize = {56},
            .mFields = kJobFields,
            .mVisitOrder = kJobVisit,
            .mJobArguments = static_cast<std::uint8_t>(in_opcode - 1)};
}

constexpr InstructionInfo Moving(std::uint32_t in_opcode, const char* in_pMnemonic, std::uint8_t in_fixedSize,
                                 bool in_strided) {
    return {.mOpcode = in_opcode,
            .mMnemonic = in_pMnemonic,
            .mGroup = G::Move,
            .mSize = {24},
            .mFields = in_strided ? std::span<const InstructionField>(kStridedMoveFields)
                                  : std::span<const InstructionField>(kMoveFields),
            .mVisitOrder = kVisitFirstTwo,
            .mFixedElementSize = in_fixedSize,
            .mStrided = in_strided};
}

inline constexpr std::array<InstructionInfo, kOpcodeCount> kInstructionSet = {{
    {.mOpcode = 0, .mMnemonic = "noop", .mSize = {4}},
    Job(1),
    Job(2),
    Job(3),
    Job(4),
    Job(5),
    {.mOpcode = 6, .mMnemonic = "return", .mSize = {4}},
    Moving(7, "move", 0, false),
    Moving(8, "move4", 4, false),
    Moving(9, "move_s", 0, true),
    Moving(10, "move4_s", 4, true),
    {.mOpcode = 11,
     .mMnemonic = "initarray",
     .mSize = {16},
     .mFields = kInitArrayFields,
     .mVisitOrder = kVisitFirstTwo},
    {.mOpcode = 12, .mMnemonic = "jump", .mGroup = G::Jump, .mSize = {20}, .mFields = kJumpFields},
    {.mOpcode = 13,
     .mMnemonic = "jump if true",
     .mGroup = G::Jump,
     .mSize = {20},
     .mFields = kConditionalJumpFields,
     .mVisitOrder = kVisitThird},
    {.mOpcode = 14,
     .mMnemonic = "jump if false",
     .mGroup = G::Jump,
     .mSize = {20},
     .mFields = kConditionalJumpFields,
     .mVisitOrder = kVisitThird},
    {.mOpcode = 15,
     .mMnemonic = "switchcase",
     .mGroup = G::Jump,
     .mSize = {20},
     .mFields = kSwitchCaseFields,
     .mVisitOrder = kVisitSecond},
    {.mOpcode = 16, .mMnemonic = "sync", .mSize = {12}, .mFields = kSyncFields},
    {.mOpcode = 17,
     .mMnemonic = "move_ptr",
     .mSize = {24},
     .mFields = kStridedMoveFields,
     .mVisitOrder = kVisitFirstTwo},
    {.mOpcode = 18, .mMnemonic = "setbool", .mSize = {12}, .mFields = kSetBoolFields, .mVisitOrder = kVisitFirst},
    {.mOpcode = 19, .mMnemonic = "initref", .mSize = {12}, .mFields = kInitRefFields, .mVisitOrder = kVisitFirstTwo},
    {.mOpcode = 20, .mMnemonic = "functor", .mSize = {24}, .mFields = kFunctorFields, .mVisitOrder = kFunctorVisit},
    {.mOpcode = 21,
     .mMnemonic = "reinterpret_functor",
     .mSize = {20},
     .mFields = kReinterpretFunctorFields,
     .mVisitOrder = kVisitFirstThree},
    {.mOpcode = 22, .mMnemonic = "dirty", .mSize = {8}, .mFields = kDirtyFields, .mVisitOrder = kVisitFirst},
    {.mOpcode = 23,
     .mMnemonic = "functor call",
     .mSize = {32},
     .mFields = kFunctorCallFields,
     .mVisitOrder = kFunctorCallVisit},
    {.mOpcode = 24, .mMnemonic = "getdata", .mSize = {28}, .mFields = kGetDataFields, .mVisitOrder = kGetDataVisit},
    {.mOpcode = 25,
     .mMnemonic = "bind",
     .mGroup = G::Bind,
     .mSize = {40, 5, 9},
     .mFields = kBindFields,
     .mVisitOrder = kBindVisit},
    {.mOpcode = 26,
     .mMnemonic = "rebind",
     .mGroup = G::Bind,
     .mSize = {40, 5, 9},
     .mFields = kBindFields,
     .mVisitOrder = kBindVisit},
    {.mOpcode = 27, .mMnemonic = "setdata", .mSize = {28}, .mFields = kSetDataFields, .mVisitOrder = kSetDataVisit},
    {.mOpcode = 28, .mMnemonic = "mark", .mSize = {16}, .mFields = kMarkFields, .mVisitOrder = kVisitFirst},
    {.mOpcode = 29, .mMnemonic = "validate", .mSize = {12}, .mFields = kBlockFields, .mVisitOrder = kVisitFirst},
    {.mOpcode = 30, .mMnemonic = "setstack", .mSize = {8}, .mFields = kSetStackFields},
}};

// Any other opcode: a 4-byte record without fields.
inline constexpr InstructionInfo kInvalidInstruction = {
    .mOpcode = 0xFFFFFFFFu, .mMnemonic = "invalid instruction", .mSize = {4}, .mValid = false};

} // namespace instructiontable

constexpr bool IsKnownOpcode(std::uint32_t in_opcode) { return in_opcode < kOpcodeCount; }

// The entry of an opcode; for an unknown opcode the invalid-instruction entry (size 4, no fields,
// mValid false).
constexpr const InstructionInfo& GetInstructionInfo(std::uint32_t in_opcode) {
    return IsKnownOpcode(in_opcode) ? instructiontable::kInstructionSet[in_opcode]
                                    : instructiontable::kInvalidInstruction;
}
constexpr const InstructionInfo& GetInstructionInfo(VMOpcode in_opcode) { return GetInstructionInfo(ToU32(in_opcode)); }

// The entry of a known opcode; throws std::invalid_argument naming the opcode otherwise.
const InstructionInfo& GetKnownInstructionInfo(std::uint32_t in_opcode);

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

// The index in mFields of the field with that id (the first one, for Padding); kNoField when the
// entry has none.
constexpr std::size_t FindFieldIndex(const InstructionInfo& in_rInfo, FieldId in_id) {
    for (std::size_t i = 0; i < in_rInfo.mFields.size(); ++i) {
        if (in_rInfo.mFields[i].mId == in_id)
            return i;
    }
    return kNoField;
}

// The field with that id; null when the entry has none.
inline const InstructionField* FindField(const InstructionInfo& in_rInfo, FieldId in_id) {
    const std::size_t lIndex = FindFieldIndex(in_rInfo, in_id);
    return lIndex == kNoField ? nullptr : &in_rInfo.mFields[lIndex];
}

// Unaligned reads and writes of host-order words: records follow each other without padding.
inline std::uint32_t LoadU32(const std::uint8_t* in_pBytes) {
    std::uint32_t lValue;
    std::memcpy(&lValue, in_pBytes, sizeof lValue);
    return lValue;
}
inline void StoreU32(std::uint8_t* out_pBytes, std::uint32_t in_value) {
    std::memcpy(out_pBytes, &in_value, sizeof in_value);
}
inline std::uint16_t LoadU16(const std::uint8_t* in_pBytes) {
    std::uint16_t lValue;
    std::memcpy(&lValue, in_pBytes, sizeof lValue);
    return lValue;
}
inline void StoreU16(std::uint8_t* out_pBytes, std::uint16_t in_value) {
    std::memcpy(out_pBytes, &in_value, sizeof in_value);
}

inline std::uint32_t GetOpcode(const std::uint8_t* in_pRecord) { return LoadU32(in_pRecord); }
// The entry of a record's opcode.
inline const InstructionInfo& GetRecordInfo(const std::uint8_t* in_pRecord) {
    return GetInstructionInfo(GetOpcode(in_pRecord));
}

// a and b of a bind or rebind record (which must hold its first 40 bytes); zero for other records.
BindCounts GetBindCounts(const std::uint8_t* in_pRecord);

// The size of a complete record in host order: the table's size, from the record's own counts for
// bind and rebind; 4 for an unknown opcode.
std::size_t GetInstructionSize(const std::uint8_t* in_pRecord);

// Byte order in which a record is stored.
enum class StoredOrder : std::uint8_t { Host, Swapped };

// The size of the record at the start of in_available bytes, reading no byte beyond them; empty
// when the bytes do not hold the whole record (or not even its opcode and counts).
std::optional<std::size_t> ProbeInstructionSize(const std::uint8_t* in_pRecord, std::size_t in_available,
                                                StoredOrder in_order = StoredOrder::Host);

} // namespace quill::compiler::backend::vmbackend
