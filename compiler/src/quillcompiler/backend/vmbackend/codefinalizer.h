// Rewrites a function's code into the form the VM runs, once all its instructions are known.
#pragma once

#include <cstdint>
#include <map>

#include "quillcompiler/backend/vmbackend/instructiontable.h"

namespace quill::compiler::backend::vmbackend {

// Job-name index -> byte offset of the name in the program's names section.
using JobNameOffsets = std::map<std::uint32_t, std::uint32_t>;

// Rebuilds a function's code in place into the form the VM runs: job name indices become
// names-section offsets, jumps to the next instruction are dropped, jump targets (byte positions
// in the table) become displacements from the jump, and runs of moves are merged. A job whose name
// index has no offset throws InvalidInstruction; a jump to a position where no instruction starts
// throws InternalError. The code is left unchanged when either is thrown.
void FinalizeFunctionCode(CInstructionTable& io_rCode, const JobNameOffsets& in_rJobNameOffsets);

} // namespace quill::compiler::backend::vmbackend
