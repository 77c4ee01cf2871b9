// The disassemble mode of quillc: reads a compiled output, checks that it is a VM program and
// prints its disassembly.

#include "disassemblemode.h"

#include <iostream>
#include <vector>

#include "compilemode.h"
#include "files.h"
#include "quill/compute/quillbinary.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"

namespace quillc {

namespace vm = quill::compiler::backend::vmbackend;

int RunDisassemble(const std::string& in_rPath) {
    std::vector<char> lBytes;
    std::string lError;
    if (!ReadWholeFile(in_rPath, lBytes, lError))
        return Fail(kExitUsage, lError);

    quill::compute::QuillBinary lBinary;
    if (!lBinary.Attach(lBytes.data(), lBytes.size()))
        return Fail(kExitFailed, in_rPath + " is not a compiled binary: " + lBinary.GetLastError());
    if (lBinary.GetType() != quill::compute::QuillBinaryKind::VMProgram) {
        const char* lKind = quill::compiler::TargetLanguage::ToPrettyString(
            static_cast<quill::compiler::TargetLanguage::Enum>(lBinary.GetType()));
        return Fail(kExitFailed, in_rPath + " holds a " + lKind + " binary; only Quill VM programs can be disassembled");
    }

    vm::VMProgramDatabase lDatabase;
    for (const auto& [lName, lEntry] : vm::ReadEntryPoints(lBytes.data(), lBytes.size()))
        lDatabase.AddFunctionDefinition(
            quill::compiler::core::DataID(quill::compiler::core::sharedstring("main" + lName)), lEntry);
    std::string lText;
    const bool lDone = lDatabase.Disassemble(lBytes.data(), lBytes.size(), {}, lText, false, false);
    std::cout << lText;
    if (!lDone)
        return Fail(kExitFailed, in_rPath + " is not a readable VM program");
    return 0;
}

} // namespace quillc
