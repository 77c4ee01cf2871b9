// Function: the setstack every function opens with, and applying its class's memory layout.
#include "quillcompiler/backend/vmbackend/vmfunction.h"

#include <stdexcept>
#include <utility>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionoperands.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"

namespace quill::compiler::backend::vmbackend {

using quillvm::Address;

Function::Function(core::DataID in_name, TFUNC in_kind) : BaseFunction(std::move(in_name), in_kind) {}

Function::~Function() = default;

void Function::AppendSetStack() { mInstructions.Append(mName, MakeSetStack(0)); }

void ResolveFunctionAddresses(Function& io_rFunction, const SCompiledMemory& in_rMemory) {
    io_rFunction.mRegisterSizes = in_rMemory.mRegisterSizes;
    io_rFunction.mRegisterAlignments = in_rMemory.mRegisterAlignments;
    io_rFunction.mHighestRegisterKind = in_rMemory.mRegisterSizes.empty() ? 0 : in_rMemory.mRegisterSizes.size() - 1;

    for (CInstructionTable::Instruction lInstruction : io_rFunction.mInstructions) {
        RemapInstructionAddresses(lInstruction.mRecord, [&](Address in_address) {
            if (in_address.GetRegister() != Address::EVirtual)
                in_rMemory.ResolveVirtualAddress(in_address);
            return in_address;
        });
    }

    io_rFunction.GetProgramDatabase().ResolveVirtualAddresses(in_rMemory);

    const std::uint64_t lTemporarySize = io_rFunction.GetRegisterSize(Address::ETemporary);
    if (lTemporarySize == 0)
        return;
    CInstructionTable& lInstructions = io_rFunction.mInstructions;
    auto lSetStack = lInstructions.begin();
    while (lSetStack != lInstructions.end() && (*lSetStack).GetOpcode() != ToU32(VMOpcode::SetStack))
        ++lSetStack;
    if (lSetStack == lInstructions.end())
        throw std::runtime_error("lSetStack != lInstructions.end()");
    SetField((*lSetStack).mRecord, FieldId::StackSize, static_cast<std::int64_t>(lTemporarySize));
}

} // namespace quill::compiler::backend::vmbackend
