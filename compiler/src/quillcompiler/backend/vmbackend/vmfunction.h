// Function: one generated VM entry function of a graph, its code and its program database.
#pragma once

#include <cstdint>

#include "quillcompiler/backend/basefunction.h"
#include "quillcompiler/backend/vmbackend/instructiontable.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::backend::vmbackend {

struct SCompiledMemory;

// One generated entry function of a graph (_INIT, _EVALUATE or _TERM): its instructions and its
// own program database, recorded with virtual addresses until its class's memory is laid out.
// Its register sizes come from that layout; the register kinds from 8 on are its parameters.
class Function : public BaseFunction<CInstructionTable> {
public:
    Function(core::DataID in_name, TFUNC in_kind);
    ~Function() override;

    // Appends the setstack instruction that every function starts with, with operand 0; the
    // operand becomes the temporary register's size when the memory is resolved.
    void AppendSetStack();

    VMProgramDatabase& GetProgramDatabase() { return mProgramDatabase; }
    const VMProgramDatabase& GetProgramDatabase() const { return mProgramDatabase; }
    // The number of registers minus 1; 0 before the memory is resolved.
    std::uint64_t GetHighestRegisterKind() const { return mHighestRegisterKind; }

private:
    friend void ResolveFunctionAddresses(Function& io_rFunction, const SCompiledMemory& in_rMemory);

    std::uint64_t mHighestRegisterKind = 0;
    VMProgramDatabase mProgramDatabase;
};

// Applies a class's finished memory layout to one of its functions: copies the register sizes
// and alignments, resolves every address operand except function references (kind EVirtual) and
// the function's database, and writes a nonzero temporary size into its first setstack. Throws
// std::runtime_error when a nonzero temporary size finds no setstack.
void ResolveFunctionAddresses(Function& io_rFunction, const SCompiledMemory& in_rMemory);

} // namespace quill::compiler::backend::vmbackend
