// quillc: the compiler's command-line tool. Each mode is one option and one Run function; main
// parses the command line and hands over to the mode asked for.
//
// Exit codes: 0 done; 1 the input is not what the mode works on; 2 a usage or file error.
// Errors go to stderr as "error: ...".

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "quill/compute/quillbinary.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"

namespace {

constexpr int kExitWrongInput = 1;
constexpr int kExitUsage = 2;

namespace vm = quill::compiler::backend::vmbackend;

int Fail(int in_code, const std::string& in_message) {
    std::cerr << "error: " << in_message << '\n';
    return in_code;
}

bool ReadFile(const std::string& in_path, std::vector<char>& out_bytes, std::string& out_error) {
    std::ifstream lIn(in_path, std::ios::binary);
    if (!lIn) {
        out_error = "cannot open " + in_path + ": " + std::strerror(errno);
        return false;
    }
    out_bytes.assign(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
    if (lIn.bad()) {
        out_error = "cannot read " + in_path;
        return false;
    }
    return true;
}

// Prints the disassembly of a compiled VM output. Without the compile's program database, the
// functions shown are the entry points that the program header names.
int RunDisassemble(const std::string& in_path) {
    std::vector<char> lBytes;
    std::string lError;
    if (!ReadFile(in_path, lBytes, lError))
        return Fail(kExitUsage, lError);

    quill::compute::QuillBinary lBinary;
    if (!lBinary.Attach(lBytes.data(), lBytes.size()))
        return Fail(kExitWrongInput, in_path + " is not a compiled binary: " + lBinary.GetLastError());
    if (lBinary.GetType() != quill::compute::QuillBinaryKind::VMProgram) {
        const char* lKind =
            quill::compiler::TargetLanguage::ToPrettyString(static_cast<quill::compiler::TargetLanguage::Enum>(lBinary.GetType()));
        return Fail(kExitWrongInput, in_path + " holds a " + lKind + " binary; only Quill VM programs can be disassembled");
    }

    vm::VMProgramDatabase lDatabase;
    for (const auto& [lName, lEntry] : vm::ReadEntryPoints(lBytes.data(), lBytes.size()))
        lDatabase.AddFunctionDefinition(quill::compiler::core::DataID(quill::compiler::core::sharedstring("main" + lName)),
                                        lEntry);
    std::string lText;
    const bool lDone = lDatabase.Disassemble(lBytes.data(), lBytes.size(), {}, lText, false, false);
    std::cout << lText;
    if (!lDone)
        return Fail(kExitWrongInput, in_path + " is not a readable VM program");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App lApp{"quillc: works on the outputs of the Quill compiler."};
    lApp.set_help_flag("-h,--help", "Print this help and exit");

    std::string lDisassemble;
    CLI::Option* lDisassembleOption =
        lApp.add_option("--disassemble", lDisassemble, "Print the disassembly of a compiled VM output file")
            ->type_name("FILE");

    try {
        lApp.parse(argc, argv);
    } catch (const CLI::CallForHelp& lHelp) {
        return lApp.exit(lHelp);
    } catch (const CLI::ParseError& lError) {
        return Fail(kExitUsage, std::string(lError.what()) + "\n" + lApp.help());
    }

    if (*lDisassembleOption)
        return RunDisassemble(lDisassemble);
    return Fail(kExitUsage, "nothing to do: give a mode\n" + lApp.help());
}
