// The disassemble mode of quillc: prints the text of a compiled output.
#pragma once

#include <string>

namespace quillc {

// Prints the disassembly of a compiled VM output, the source of a C++ output or the IR of an LLVM
// output; returns the process exit code. Without the compile's program database, the functions
// of a VM program shown are the entry points the program header names.
int RunDisassemble(const std::string& in_rPath);

} // namespace quillc
