// Stand-in C++ tools: C++ source to LLVM bitcode and bitcode to IR text, through the installed tools.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quill::cpptools {

// Compiles C++17 source text to LLVM bitcode with the installed clang++: the source is written
// into a private temporary folder, each include path becomes its own -I argument and each include
// file its own -include argument (relative ones resolve against the caller's working folder, as
// they would for a compiler run there), and the optimisation level (0 to 3) gives -O<level>. On
// success the bitcode, starting with "BC\xC0\xDE", replaces io_rBitcode. False on any failure (a
// compile error, a time-out, a missing compiler, a signal, a level outside 0 to 3); io_rBitcode is
// then left as it was and GetLastToolError tells why.
bool GenerateLlvmBitcode(const std::string& in_rSource, const std::set<std::string>& in_rIncludePaths,
                         const std::set<std::string>& in_rIncludeFiles, int in_optLevel,
                         std::vector<std::uint8_t>& io_rBitcode);

// Disassembles LLVM bitcode into IR text with the installed llvm-dis, which runs as a child
// process: a bitcode that makes it fail or crash only gives false. On success the text replaces
// out_rText; on failure out_rText is left as it was and GetLastToolError tells why.
bool DisassembleLlvmBitcode(const std::vector<std::uint8_t>& in_rBitcode, std::string& out_rText);

// How the two functions run their tools. The defaults are the programs found when the library was
// built, unless the environment variables QUILL_CLANGXX or QUILL_LLVM_DIS name others.
struct ToolSettings {
    std::string mClangxx;         // program name or path; searched in PATH when it holds no '/'
    std::string mLlvmDis;
    unsigned mTimeLimitMs = 120000; // a tool still running after this is killed
    std::size_t mMaxErrorBytes = 16384; // of a tool's error output kept for GetLastToolError
};

ToolSettings GetToolSettings();
void SetToolSettings(const ToolSettings& in_rSettings);

// Why the last failed call of this thread failed (empty after a success): a sentence, followed by
// the tool's error output when it wrote any.
std::string GetLastToolError();

} // namespace quill::cpptools
