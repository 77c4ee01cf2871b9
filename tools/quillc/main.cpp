// quillc: the compiler's command-line tool. Each mode has its own Run function; main parses the
// command line and hands over to the mode asked for.
//
// Exit codes: 0 done; 1 the input is not what the mode works on, or the compile reports a failure;
// 2 a usage or file error (an item name that the library does not hold included).
// Messages go to stderr, one a line, as "error: ..." or "warning: ...".

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "compilemode.h"
#include "quill/compute/quillbinary.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"

namespace {

constexpr int kExitWrongInput = quillc::kExitFailed;
using quillc::Fail;
using quillc::kExitUsage;

namespace vm = quill::compiler::backend::vmbackend;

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
    CLI::App lApp{"quillc: builds the graphs of a library item, or works on the outputs of the Quill compiler.\n"
                  "  quillc LIBRARY.json ITEM [options]   build the graphs of ITEM and run the middle phases\n"
                  "  quillc --disassemble FILE            disassemble a compiled VM output\n"
                  "Code generation is not available yet: --target, --platform and -o are checked, but no\n"
                  "output is written."};
    lApp.set_help_flag("-h,--help", "Print this help and exit");

    quillc::CompileRequest lRequest;
    CLI::Option* lLibraryOption =
        lApp.add_option("library", lRequest.mLibraryPath, "The item library file (JSON)")->type_name("LIBRARY.json");
    CLI::Option* lItemOption = lApp.add_option("item", lRequest.mItemName, "The item to compile")->type_name("ITEM");
    CLI::Option* lTargetOption = lApp.add_option("--target", lRequest.mTarget, "The target language (default vm)")
                                     ->check(CLI::IsMember(quillc::TargetNames()));
    CLI::Option* lPlatformOption =
        lApp.add_option("--platform", lRequest.mPlatform, "The target platform (default Win64)")
            ->check(CLI::IsMember(quillc::PlatformNames()))
            ->type_name("NAME");
    CLI::Option* lOutputOption =
        lApp.add_option("-o", lRequest.mOutputPath, "The output file (not written yet)")->type_name("OUT");
    CLI::Option* lDotOption = lApp.add_option("--dot", lRequest.mDotDirectory,
                                              "Write one Graphviz file per built graph into DIR")
                                  ->type_name("DIR");
    bool lNoOptimize = false;
    CLI::Option* lNoOptimizeOption = lApp.add_flag(
        "--no-optimize", lNoOptimize, "Simplify the graphs instead of optimising them (graph optimisation off)");
    CLI::Option* lDotAfterOption = lApp.add_flag("--dot-after-phases", lRequest.mDotAfterPhases,
                                                 "With --dot: write the graphs after the middle phases");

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

    lRequest.mOptimize = !lNoOptimize;
    const bool lCompiling = *lLibraryOption || *lItemOption || *lTargetOption || *lPlatformOption || *lOutputOption ||
                            *lDotOption || *lNoOptimizeOption || *lDotAfterOption;
    if (*lDisassembleOption && lCompiling)
        return Fail(kExitUsage, "--disassemble takes no compile arguments\n" + lApp.help());
    if (*lDisassembleOption)
        return RunDisassemble(lDisassemble);
    if (lCompiling) {
        if (!*lItemOption)
            return Fail(kExitUsage, "give both LIBRARY.json and ITEM\n" + lApp.help());
        return quillc::RunCompile(lRequest);
    }
    return Fail(kExitUsage, "nothing to do: give a mode\n" + lApp.help());
}
