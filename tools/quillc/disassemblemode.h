// The disassemble mode of quillc: prints the text of a compiled VM output.
#pragma once

#include <string>

namespace quillc {

// Prints the disassembly of a compiled VM output; returns the process exit code. Without the
// compile's program database, the functions shown are the entry points the program header names.
int RunDisassemble(const std::string& in_rPath);

} // namespace quillc
