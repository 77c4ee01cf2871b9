// The tasks of a post-bytecode optimisation pass and the state each keeps between visit and apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "quillcompiler/backend/vmbackend/postbytecodeoptimizer.h"
#include "quillcompiler/backend/vmbackend/vmaddress.h"

// The tasks of one post-bytecode optimisation pass. Instructions are referred to by their byte
// offset at visiting time; the jump task tracks how bytes removed in the pass move them.
namespace quill::compiler::backend::vmbackend {

using InstructionReference = PostBytecodeOptimizer::InstructionReference;

// Keeps the jump targets (opcodes 12 to 15) of every function consistent with removed bytes, and
// maps visiting-time offsets to the current ones.
class FixJmpInstructionsTask final : public PostBytecodeOptimizer::Task {
public:
    // Records the target of a jump or switchcase, and the else target of a jump.
    void visit(const InstructionReference& in_rInstruction) override;
    // Writes the recorded targets back into the jumps, in instruction order.
    void apply() override;
    void reset() override;

    // in_count bytes were removed from the instruction (or the instruction itself): every
    // recorded target of its function after the instruction's start moves down by in_count.
    void BytesRemoved(const InstructionReference& in_rInstruction, std::size_t in_count);
    // Where the instruction starts now, after the bytes removed so far in this pass.
    std::size_t CurrentOffset(const InstructionReference& in_rInstruction) const;

private:
    struct Removal {
        std::size_t mOffset; // start of the instruction, at the time of the removal
        std::size_t mCount;
    };
    struct FunctionPositions {
        Function* mFunction = nullptr;
        std::vector<std::int64_t> mTargets; // in instruction order
        std::vector<Removal> mRemovals;     // in the order they were made
    };

    FunctionPositions& Positions(const InstructionReference& in_rInstruction);

    std::map<std::size_t, FunctionPositions> mFunctions; // by function ordinal
};

// Rewrites the address operands of called functions whose bound values were merged.
class UpdateCalledFunctionsTask final : public PostBytecodeOptimizer::Task {
public:
    // Register kind -> the new register (kind byte) and the offset to add (low 24 bits).
    using RelocationTable = std::map<std::uint32_t, quillvm::Address>;

    // Records the instruction's function under its address in its class (EVirtual | its index).
    // A function whose name its class does not know is not recorded.
    void visit(const InstructionReference& in_rInstruction) override;
    // Moves every operand of a relocated register kind in the relocated functions.
    void apply() override;
    void reset() override;

    // The function at a function address; null when none was visited.
    Function* FindFunction(std::uint32_t in_functionAddress) const;
    // From this pass's apply on, the function's operands of register in_from move to the register
    // of in_to, with in_to's offset added.
    void AddRelocation(std::uint32_t in_functionAddress, std::uint32_t in_from, quillvm::Address in_to);

private:
    std::map<std::uint32_t, Function*> mFunctions;
    std::map<std::uint32_t, RelocationTable> mRelocations;
    const Function* mLastVisited = nullptr;
};

// Merges the bound values of a bind that lie in one register into one parameter register: the
// value with the smallest offset stays, the called function reaches the others through its
// register plus their distance.
class BindParameterReductionTask final : public PostBytecodeOptimizer::Task {
public:
    BindParameterReductionTask(FixJmpInstructionsTask& io_rFixJumps, UpdateCalledFunctionsTask& io_rCalledFunctions);

    // Keys a bind or rebind by its first bound value when that is a nonzero code address, and
    // notes every function address met as an operand.
    void visit(const InstructionReference& in_rInstruction) override;
    // Reduces the binds of functions whose address occurs exactly once, as the first bound value
    // of that bind, and whose function is known. The binds of one function go from the last to
    // the first, so that each is still at its visiting-time offset.
    void apply() override;
    void reset() override;

private:
    // True when a value was removed.
    bool Reduce(std::uint32_t in_functionAddress, const InstructionReference& in_rBind);

    std::map<std::uint32_t, InstructionReference> mFirstBinds;
    // Function address -> met more than once as an operand.
    std::map<std::uint32_t, bool> mBoundMoreThanOnce;
    FixJmpInstructionsTask& mFixJumps;
    UpdateCalledFunctionsTask& mCalledFunctions;
};

// Removes setstack instructions whose size is 0.
class RemoveEmptySetStackTask final : public PostBytecodeOptimizer::Task {
public:
    explicit RemoveEmptySetStackTask(FixJmpInstructionsTask& io_rFixJumps);

    void visit(const InstructionReference& in_rInstruction) override;
    // Never marks itself modified: a removal enables nothing else.
    void apply() override;
    void reset() override;

private:
    std::vector<InstructionReference> mSetStacks;
    FixJmpInstructionsTask& mFixJumps;
};

} // namespace quill::compiler::backend::vmbackend
