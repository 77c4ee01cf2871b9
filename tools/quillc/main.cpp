// quillc: the compiler's command-line tool. Each mode has its own Run function; main parses the
// command line, hands over to the mode asked for, and stops every exception.
//
// Exit codes: 0 done; 1 the compile reported an error, or the input is not what the mode works
// on; 2 a usage or file error (an item name that the library does not hold, or holds for several
// kinds, included). Messages go to stderr, one a line, as "error: ..." or "warning: ...".

#include <CLI/CLI.hpp>

#include <exception>
#include <filesystem>
#include <ios>
#include <iostream>
#include <string>

#include "compilemode.h"
#include "disassemblemode.h"
#include "quill/compute/quillbinarykind.h"
#include "quillcompiler/versions.h"

namespace {

using quillc::Fail;
using quillc::kExitFailed;
using quillc::kExitUsage;

constexpr char kDescription[] =
    "quillc: compiles a library item, or works on the outputs of the Quill compiler.\n"
    "  quillc LIBRARY.json ITEM [options]   build the graphs of ITEM and run the middle phases;\n"
    "                                       with -o, compile it for --target and write the output\n"
    "  quillc --disassemble FILE            print a compiled output (VM code, C++ source, LLVM IR)";

constexpr char kExitCodes[] =
    "Exit codes: 0 done; 1 the compile reported an error, or the file is not a compiled VM program;\n"
    "2 a usage or file error (a missing file or folder, an item the library does not hold).";

// What the command line asks for, with the options that tell which mode was given.
struct CommandLine {
    // Filled directly by the parser, except for mOptimize, which RunMode sets from mNoOptimize.
    quillc::CompileRequest mCompile;
    std::string mDisassemble;
    bool mNoOptimize = false;
    // The options that belong to compiling, including the two positional arguments. RunMode counts
    // their uses to tell whether a compile was asked for. The pointers refer to options held by
    // the CLI::App, so they are valid only while that object lives.
    std::vector<CLI::Option*> mCompileOptions;
    // Also in mCompileOptions; kept separately because RunMode must know whether ITEM itself was
    // given.
    CLI::Option* mItemOption = nullptr;
    CLI::Option* mDisassembleOption = nullptr;
};

// RunMain builds this text on every start, because the parser takes the finished string when the
// version flag is registered.
std::string VersionText() {
    namespace kind = quill::compute;
    using quill::compiler::GetBackendVersion;
    return "quillc: Quill compiler version " + std::to_string(quill::compiler::GetCompilerVersion()) +
           "; backend versions: Quill VM " + std::to_string(GetBackendVersion(kind::QuillBinaryKind::VMProgram)) +
           ", C++ " + std::to_string(GetBackendVersion(kind::QuillBinaryKind::CppSource)) + ", LLVM IR " +
           std::to_string(GetBackendVersion(kind::QuillBinaryKind::LlvmBitcode));
}

void AddCompileOptions(CLI::App& io_rApp, CommandLine& io_rLine) {
    // The options are bound to the fields of this request, and parsing writes through those
    // references, so io_rLine must stay in place until the parse is over. A field whose option is
    // not given keeps its default from CompileRequest, for example "vm" as the target.
    quillc::CompileRequest& lRequest = io_rLine.mCompile;
    // Positional arguments are filled in the order they are added, so LIBRARY.json has to be
    // registered before ITEM.
    io_rLine.mCompileOptions.push_back(
        io_rApp.add_option("library", lRequest.mLibraryPath, "The item library file (JSON)")->type_name("LIBRARY.json"));
    io_rLine.mItemOption = io_rApp.add_option("item", lRequest.mItemName, "The item to compile")->type_name("ITEM");
    io_rLine.mCompileOptions.push_back(io_rLine.mItemOption);
    // A value outside the listed names fails during parsing, so it ends as a usage error before
    // RunCompile is reached. The same holds for --target and --platform.
    io_rLine.mCompileOptions.push_back(
        io_rApp.add_option("--kind", lRequest.mItemKind, "The kind of ITEM, when items of several kinds carry its name")
            ->check(CLI::IsMember(quillc::ItemKindNames()))
            ->type_name("KIND"));
    io_rLine.mCompileOptions.push_back(
        io_rApp.add_option("--target", lRequest.mTarget, "The target language (default vm)")
            ->check(CLI::IsMember(quillc::TargetNames())));
    io_rLine.mCompileOptions.push_back(
        io_rApp.add_option("--platform", lRequest.mPlatform, "The target platform (default Win64)")
            ->check(CLI::IsMember(quillc::PlatformNames()))
            ->type_name("NAME"));
    io_rLine.mCompileOptions.push_back(
        io_rApp.add_option("-o", lRequest.mOutputPath, "The output file; its folder is checked before the compile")
            ->type_name("OUT"));
    io_rLine.mCompileOptions.push_back(
        io_rApp
            .add_option("--dot", lRequest.mDotDirectory,
                        "Write one Graphviz file per built graph, and the call groups after each call-group step, "
                        "into DIR")
            ->type_name("DIR"));
    // Stored outside the request because the flag has the opposite sense of mOptimize.
    io_rLine.mCompileOptions.push_back(io_rApp.add_flag(
        "--no-optimize", io_rLine.mNoOptimize, "Simplify the graphs instead of optimising them (graph optimisation off)"));
    io_rLine.mCompileOptions.push_back(io_rApp.add_flag("--dot-after-phases", lRequest.mDotAfterPhases,
                                                        "With --dot: write the graphs after the middle phases"));
}

// Kept out of mCompileOptions, since RunMode tells the two modes apart by whether an option is in
// that list.
void AddDisassembleOption(CLI::App& io_rApp, CommandLine& io_rLine) {
    io_rLine.mDisassembleOption =
        io_rApp.add_option("--disassemble", io_rLine.mDisassemble, "Print a compiled output: VM disassembly, C++ source or LLVM IR")
            ->type_name("FILE");
}

// One error line that points at the help.
int UsageError(const std::string& in_rMessage) { return Fail(kExitUsage, in_rMessage + " (see quillc --help)"); }

// Hands over to the mode that the parsed command line asks for.
int RunMode(const CommandLine& in_rLine) {
    // Looks at which options were used, not at their values: mTarget and mPlatform are never
    // empty, so their content cannot show whether the user typed them. A lone "-o out.bin"
    // therefore counts as compiling and is answered below with the request for both LIBRARY.json
    // and ITEM.
    bool lCompiling = false;
    for (const CLI::Option* lOption : in_rLine.mCompileOptions)
        lCompiling = lCompiling || lOption->count() != 0;
    // Has to come before the next check, which would otherwise run the disassembly and silently
    // ignore the compile arguments.
    if (*in_rLine.mDisassembleOption && lCompiling)
        return UsageError("--disassemble takes no compile arguments");
    if (*in_rLine.mDisassembleOption)
        return quillc::RunDisassemble(in_rLine.mDisassemble);
    if (!lCompiling)
        return UsageError("nothing to do: give LIBRARY.json and ITEM, or --disassemble FILE");
    // Testing ITEM is enough to cover both arguments, because the first positional value goes to
    // LIBRARY.json. "quillc lib.json" fills only the library and stops here.
    if (!*in_rLine.mItemOption)
        return UsageError("give both LIBRARY.json and ITEM");
    // Works on a copy, as the command line is const. With --no-optimize, mNoOptimize is true and
    // mOptimize becomes false; without it, mOptimize is true.
    quillc::CompileRequest lRequest = in_rLine.mCompile;
    lRequest.mOptimize = !in_rLine.mNoOptimize;
    return quillc::RunCompile(lRequest);
}

int RunMain(int argc, char** argv) {
    CLI::App lApp{kDescription};
    lApp.footer(kExitCodes);
    lApp.set_help_flag("-h,--help", "Print this help and exit");
    lApp.set_version_flag("--version", VersionText(), "Print the compiler and backend versions and exit");
    // Must exist before the options are added and outlive the parse, which writes into it. RunMode
    // is called from this function because it still reads the options held by lApp.
    CommandLine lLine;
    AddCompileOptions(lApp, lLine);
    AddDisassembleOption(lApp, lLine);
    // CLI11 reports --help and --version as exceptions derived from ParseError, so their handlers
    // must come first; otherwise asking for help would end as a usage error. For these two, exit
    // prints the text and returns 0. Real parse errors go through UsageError instead, which gives
    // kExitUsage rather than one of the library's own exit codes.
    try {
        lApp.parse(argc, argv);
    } catch (const CLI::CallForHelp& lHelp) {
        return lApp.exit(lHelp);
    } catch (const CLI::CallForVersion& lVersion) {
        return lApp.exit(lVersion);
    } catch (const CLI::ParseError& lError) {
        return UsageError(lError.what());
    }
    return RunMode(lLine);
}

} // namespace

int main(int argc, char** argv) {
    // The two file-related exception types derive from std::exception, so they have to be caught
    // before it to give kExitUsage; any other exception gives kExitFailed. The last handler takes
    // thrown values that are not std::exception objects, so that these too end with an error line
    // and an exit code instead of terminating the process.
    try {
        return RunMain(argc, argv);
    } catch (const std::filesystem::filesystem_error& lError) {
        return Fail(kExitUsage, lError.what());
    } catch (const std::ios_base::failure& lError) {
        return Fail(kExitUsage, std::string("cannot read or write a file: ") + lError.what());
    } catch (const std::exception& lError) {
        return Fail(kExitFailed, std::string("quillc stopped: ") + lError.what());
    } catch (...) {
        return Fail(kExitFailed, "quillc stopped on an unknown exception");
    }
}
