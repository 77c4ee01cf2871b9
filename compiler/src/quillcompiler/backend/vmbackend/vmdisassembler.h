// Text disassembly of a compiled VM output, and the entry points its program header names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/backend/vmbackend/vmaddress.h"

namespace quill::compiler::backend::vmbackend {

class VMProgramDatabase;

// The text disassembly of a compiled VM output (text header, container, program): the program
// header's fields, each function the database defines with one line per instruction, and the job
// names. Everything read is checked against the bytes first; malformed input ends the text with
// "***** Failure during disassembly *****" and the reason, and the result is false.
//
// False, with out_rText untouched, for null bytes. True with a short text when the container
// cannot be read or holds another kind of binary.
bool DisassembleProgram(const VMProgramDatabase& in_rDatabase, const void* in_pBytes, std::uint64_t in_size,
                        const datamodel::ItemLibraryAccessor& in_rLibrary, std::string& out_rText,
                        bool in_instructionsOnly);

// The entry points that the program header of a compiled VM output names, for a reader that has
// no program database: {"_INIT", "_EVALUATE" or "_TERM", code region} of each one present, in
// that order. Empty when the bytes hold no readable VM program.
std::vector<std::pair<std::string, quillvm::SDataReq>> ReadEntryPoints(const void* in_pBytes, std::uint64_t in_size);

} // namespace quill::compiler::backend::vmbackend
