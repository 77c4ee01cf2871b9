// Helpers of the interpreter's tests: hand-written functions with labels, building and loading programs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quill/runtime/hash.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "vmbackend/vmbinary_testprogram.h"
#include "vmrun/vmrun.h"

namespace quill::vmrun::test {

using namespace compiler::vmbinarytest;
using compiler::backend::FUNCTION_TYPE_EVALUATE;
using compiler::backend::FUNCTION_TYPE_INIT;
using compiler::backend::FUNCTION_TYPE_TERM;

using Buffers = std::vector<std::vector<std::uint8_t>>;

// T has to be trivially copyable, as its bytes are copied as they lie in memory. The argument's
// type sets the buffer's size, so callers write 0.0f or std::int32_t{0} to get the 4 bytes they
// mean.
template <class T>
std::vector<std::uint8_t> Bytes(const T& in_value) {
    std::vector<std::uint8_t> lBytes(sizeof(T));
    std::memcpy(lBytes.data(), &in_value, sizeof(T));
    return lBytes;
}

// A range that does not fit records a test failure and yields a zero T. The second check is needed
// because EXPECT_LE carries on after a failure, and the copy would then read past the end.
template <class T>
T As(const std::vector<std::uint8_t>& in_rBytes, std::size_t in_offset = 0) {
    T lValue{};
    EXPECT_LE(in_offset + sizeof(T), in_rBytes.size());
    if (in_offset + sizeof(T) <= in_rBytes.size())
        std::memcpy(&lValue, in_rBytes.data() + in_offset, sizeof(T));
    return lValue;
}

inline std::uint32_t Hash(const std::string& in_name) { return Utils::hashString(in_name.data(), in_name.size(), false); }

// Writes one function's code: records in order, jumps to labels placed later. Jump targets are
// byte positions in the function's table, as label resolution leaves them for the finaliser.
class Code {
public:
    // Keeps a reference, so the function has to outlive this object.
    explicit Code(Function& io_rFunction) : mFunction(io_rFunction) {}

    // The running number gives each record of this object its own name: op0, op1 and so on. Binds
    // draw on the same counter.
    Code& Add(const InstructionRecord& in_record) {
        mFunction.mInstructions.Append(Name("op" + std::to_string(mCount++)), in_record);
        return *this;
    }
    // Just the first kBindHeadSize bytes of the head are taken; AppendBind adds the values and
    // preconditions to them as one instruction.
    Code& AddBind(const InstructionRecord& in_head, std::span<const CInstructionTable::BoundValue> in_values,
                  std::span<const CInstructionTable::PreconditionEntry> in_preconditions = {}) {
        mFunction.mInstructions.AppendBind(Name("op" + std::to_string(mCount++)), in_head.GetBytes().first(kBindHeadSize),
                                           in_values, in_preconditions);
        return *this;
    }
    // A jump, conditional jump or switchcase whose target is the label.
    Code& AddJump(InstructionRecord in_record, const std::string& in_label) {
        // The size before the append is the position where the jump itself will start. Taken after
        // Add, it would make Close() patch the record that follows.
        mUses.emplace_back(mFunction.mInstructions.size(), in_label);
        return Add(in_record);
    }
    // Marks the position of the next record to be added. A label may be placed before or after the
    // jumps that use it; a repeated name keeps its last position.
    Code& Label(const std::string& in_label) {
        mLabels[in_label] = mFunction.mInstructions.size();
        return *this;
    }
    // Writes the labels' positions into the jumps that use them.
    void Close() {
        for (const auto& [lPosition, lLabel] : mUses) {
            // A failed ASSERT_TRUE returns from Close() alone: the remaining jumps stay unpatched,
            // and the calling test goes on.
            ASSERT_TRUE(mLabels.count(lLabel)) << lLabel;
            // The target lies 4 bytes into the record, so a jump that starts at 0 gets it in bytes
            // 4 to 7.
            StoreU32(mFunction.mInstructions.Data() + lPosition + 4, static_cast<std::uint32_t>(mLabels[lLabel]));
        }
    }

private:
    Function& mFunction;
    std::size_t mCount = 0;
    std::map<std::string, std::size_t> mLabels;
    std::vector<std::pair<std::size_t, std::string>> mUses;
};

// The target 0 is filled in by Close(), so these records go through Code::AddJump.
inline InstructionRecord Jump() { return MakeJump(0); }
inline InstructionRecord JumpIf(bool in_when, Address in_flag) {
    return MakeConditionalJump(in_when ? VMOpcode::JumpIfTrue : VMOpcode::JumpIfFalse, 0, {in_flag, 1});
}
// in_name has to match the name the solver is registered under. in_result is the index of the
// result within in_arguments, such as 2 for the third.
inline InstructionRecord Job(TestProgram& io_rProgram, const std::string& in_name, std::vector<SDataReq> in_arguments,
                             std::optional<std::uint16_t> in_result = std::nullopt, Address in_debug = Address()) {
    return MakeJob(io_rProgram.mJobNames.GetOrAdd(in_name), in_arguments, in_debug, in_result);
}
inline InstructionRecord SetBool(Address in_target, bool in_value) {
    return InstructionRecord(VMOpcode::SetBool).Set(FieldId::Target, in_target).Set(FieldId::BoolValue, in_value ? 1 : 0);
}
inline InstructionRecord FunctorRecord(SDataReq in_function, Address in_destination, ByteQuad in_registers,
                                       Address in_result = Address()) {
    return InstructionRecord(VMOpcode::Functor)
        .Set(FieldId::Function, in_function)
        .Set(FieldId::Destination, in_destination)
        .Set(FieldId::ParameterRegisters, in_registers)
        .Set(FieldId::Result, in_result);
}
// Takes at most four arguments, one for each field in lFields, in the order of the functor's
// parameters.
inline InstructionRecord FunctorCall(Address in_functor, std::vector<Address> in_arguments, SDataReq in_result = {}) {
    InstructionRecord lRecord(VMOpcode::FunctorCall);
    lRecord.Set(FieldId::Functor, in_functor).Set(FieldId::Result, in_result);
    const FieldId lFields[] = {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2, FieldId::Argument3};
    for (std::size_t i = 0; i < in_arguments.size(); ++i)
        lRecord.Set(lFields[i], in_arguments[i]);
    return lRecord;
}
// The value 255 marks a place without a register, so a functor made with this takes no arguments
// from its call.
constexpr ByteQuad kNoRegisters{255, 255, 255, 255};

inline compiler::core::DataValue Float(TestProgram& io_rProgram, float in_value) {
    return io_rProgram.Value(rho4::UID_FloatType, in_value);
}

// Builds the program (root class first) and loads it; null with a test failure when either fails.
inline std::shared_ptr<const Program> BuildAndLoad(TestProgram& io_rProgram) {
    compiler::backend::DataStorage lOutput;
    // EXPECT is used because ASSERT cannot return from a function with a result; callers therefore
    // check the pointer themselves.
    EXPECT_TRUE(io_rProgram.Build(lOutput));
    std::string lError;
    std::shared_ptr<const Program> lProgram = Program::Load(lOutput.GetBuffer(0), lOutput.GetNeededSize(), lError);
    EXPECT_NE(lProgram, nullptr) << lError;
    return lProgram;
}

// The compiled output's bytes, for tests that damage them.
inline std::vector<std::uint8_t> BuildBytes(TestProgram& io_rProgram) {
    compiler::backend::DataStorage lOutput;
    EXPECT_TRUE(io_rProgram.Build(lOutput));
    const auto* lBytes = static_cast<const std::uint8_t*>(lOutput.GetBuffer(0));
    // The bytes are copied, since lOutput ends with this function.
    return std::vector<std::uint8_t>(lBytes, lBytes + lOutput.GetNeededSize());
}

// Float arithmetic solvers with the signatures the example library's solvers get.
inline SolverTable ArithmeticSolvers() {
    // Arguments 0 and 1 are the operands and 2 receives the result. The table is returned by
    // value, so callers can register more solvers in their copy.
    SolverTable lSolvers;
    lSolvers.Register("add(*,*,*)", [](JobCall& io_rCall) {
        io_rCall.Write(2, io_rCall.Read<float>(0) + io_rCall.Read<float>(1));
    });
    lSolvers.Register("mul(*,*,*)", [](JobCall& io_rCall) {
        io_rCall.Write(2, io_rCall.Read<float>(0) * io_rCall.Read<float>(1));
    });
    lSolvers.Register("sub(*,*,*)", [](JobCall& io_rCall) {
        io_rCall.Write(2, io_rCall.Read<float>(0) - io_rCall.Read<float>(1));
    });
    return lSolvers;
}

} // namespace quill::vmrun::test
