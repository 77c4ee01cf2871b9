// Converts VM records between host order and a big-endian target's order.
#pragma once

#include <cstdint>

// Conversion of records between host order and the big-endian order of some targets, field by
// field as the instruction table says.
namespace quill::compiler::backend::vmbackend {

// Converts a complete host-order record in place; the opcode word is converted last.
void SwapInstructionBytes(std::uint8_t* io_pRecord);

// Converts a complete big-endian record in place back to host order: the opcode first, a bind's
// count b before its tables are walked.
void UnswapInstructionBytes(std::uint8_t* io_pRecord);

} // namespace quill::compiler::backend::vmbackend
