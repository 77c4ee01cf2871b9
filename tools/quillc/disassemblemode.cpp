// The disassemble mode of quillc: reads a compiled output and prints its disassembly (a VM
// program), its source (C++) or its IR (LLVM bitcode).

#include "disassemblemode.h"

#include <iostream>
#include <vector>

#include "compilemode.h"
#include "files.h"
#include "quill/compute/quillbinary.h"
#include "quillcompiler/backend/cppbackend/cppbinarytool.h"
#include "quillcompiler/backend/cppbackend/llvmbinarytool.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"

namespace quillc {

namespace vm = quill::compiler::backend::vmbackend;
namespace cpp = quill::compiler::backend::cppbackend;

namespace {

// The stored C++ source as it is, or the IR text of stored LLVM bitcode.
int PrintProgramText(const std::string& in_rPath, const quill::compute::QuillBinary& in_rBinary) {
    std::string lText;
    // Every kind other than C++ source is handled as LLVM bitcode here, so a VM program has to be
    // filtered out by the caller, as RunDisassemble does.
    if (in_rBinary.GetType() == quill::compute::QuillBinaryKind::CppSource) {
        cpp::CppBinaryTool().Disassemble(in_rBinary.GetBinaryPayload(), in_rBinary.GetBinaryPayloadSize(), lText);
    } else if (!cpp::LlvmBinaryTool().Disassemble(in_rBinary.GetBinaryPayload(), in_rBinary.GetBinaryPayloadSize(),
                                                  lText)) {
        return Fail(kExitFailed, in_rPath + " holds no readable LLVM bitcode: " + cpp::LlvmBinaryTool::GetLastError());
    }
    std::cout << lText;
    return 0;
}

} // namespace

// The exit code depends on the stage that fails: a file that cannot be read gives kExitUsage,
// while bytes that were read but are not a usable binary give kExitFailed.
int RunDisassemble(const std::string& in_rPath) {
    std::vector<char> lBytes;
    std::string lError;
    if (!ReadWholeFile(in_rPath, lBytes, lError))
        return Fail(kExitUsage, lError);

    // The bytes in lBytes must stay unchanged to the end of the function, because the entry points
    // and the disassembly are read from them again after the attach.
    quill::compute::QuillBinary lBinary;
    if (!lBinary.Attach(lBytes.data(), lBytes.size()))
        return Fail(kExitFailed, in_rPath + " is not a compiled binary: " + lBinary.GetLastError());
    if (lBinary.GetType() != quill::compute::QuillBinaryKind::VMProgram)
        return PrintProgramText(in_rPath, lBinary);

    // The database starts empty, so the entry points read from the program are registered before
    // Disassemble runs. Each one is entered as "main" followed by its name: a name "_a" becomes
    // "main_a", and an empty name becomes plain "main".
    vm::VMProgramDatabase lDatabase;
    for (const auto& [lName, lEntry] : vm::ReadEntryPoints(lBytes.data(), lBytes.size()))
        lDatabase.AddFunctionDefinition(
            quill::compiler::core::DataID(quill::compiler::core::sharedstring("main" + lName)), lEntry);
    std::string lText;
    const bool lDone = lDatabase.Disassemble(lBytes.data(), lBytes.size(), {}, lText, false, false);
    // Printed before the result is looked at, so any text produced ahead of a failure still
    // reaches stdout and the error line follows on stderr.
    std::cout << lText;
    if (!lDone)
        return Fail(kExitFailed, in_rPath + " is not a readable VM program");
    return 0;
}

} // namespace quillc
