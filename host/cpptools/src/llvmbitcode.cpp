// GenerateLlvmBitcode and DisassembleLlvmBitcode: each runs its tool on files of a private folder.
#include "quill/cpptools/llvmbitcode.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>

#include "quill/cpptools/childprocess.h"
#include "tempfolder.h"

namespace quill::cpptools {

namespace fs = std::filesystem;

namespace {

// Compiles C++ source to LLVM bitcode, and turns bitcode back into text, by running external tools
// through RunChild. Each entry point clears the thread's error text, takes a snapshot of the
// shared settings, writes its input into a fresh private folder, runs the tool from the empty
// subfolder and reads the output file back. A failure comes back as false, with its reason stored
// by Fail for GetLastToolError. The private folder goes when the entry point returns, whichever
// way it ends.
constexpr unsigned char kBitcodeMagic[4] = {'B', 'C', 0xC0, 0xDE};

// Guards gSettings, which all threads share.
std::mutex gSettingsMutex;
// Empty until the first GetToolSettings or SetToolSettings call.
std::optional<ToolSettings> gSettings;
// One text per thread, so the reason must be read on the thread whose call failed.
thread_local std::string tLastError;

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvironmentOr(const char* in_pName, const char* in_pFallback) {
    const char* lValue = std::getenv(in_pName);
    return (lValue != nullptr && *lValue != '\0') ? lValue : in_pFallback;
}

// The constant false lets a caller record the reason and leave in one return statement. Helpers
// that use it have already set the text, so their callers just return false.
bool Fail(std::string in_reason) {
    tLastError = std::move(in_reason);
    return false;
}

bool WriteFile(const fs::path& in_rPath, const void* in_pBytes, std::size_t in_size) {
    std::ofstream lFile(in_rPath, std::ios::binary | std::ios::trunc);
    lFile.write(static_cast<const char*>(in_pBytes), static_cast<std::streamsize>(in_size));
    // Flushing first brings out errors of still buffered bytes; a failed open shows here too,
    // because the stream stays in its failed state.
    return static_cast<bool>(lFile.flush());
}

// An empty file gives an empty string; only a failed open or read gives nullopt.
std::optional<std::string> ReadFile(const fs::path& in_rPath) {
    std::ifstream lFile(in_rPath, std::ios::binary);
    if (!lFile)
        return std::nullopt;
    std::string lBytes((std::istreambuf_iterator<char>(lFile)), std::istreambuf_iterator<char>());
    if (lFile.bad())
        return std::nullopt;
    return lBytes;
}

// Runs one tool in the folder's empty working folder; false with the reason when it did not end
// with exit code 0.
bool RunTool(const std::string& in_rName, std::vector<std::string> in_arguments, const fs::path& in_rWorkFolder,
             const ToolSettings& in_rSettings) {
    // The first argument is the program to run; in_rName serves only the messages.
    ChildRequest lRequest;
    lRequest.mArguments = std::move(in_arguments);
    lRequest.mWorkingFolder = in_rWorkFolder.string();
    lRequest.mTimeLimitMs = in_rSettings.mTimeLimitMs;
    lRequest.mMaxErrorBytes = in_rSettings.mMaxErrorBytes;
    const ChildResult lResult = RunChild(lRequest);

    std::string lReason;
    switch (lResult.mOutcome) {
    // No child ran, so there is no error output to append and the reason is complete here.
    case ChildResult::Outcome::NotStarted:
        return Fail(in_rName + " did not start (" + lResult.mSpawnError + ")");
    case ChildResult::Outcome::TimedOut:
        lReason = in_rName + " was stopped after " + std::to_string(in_rSettings.mTimeLimitMs) + " ms";
        break;
    case ChildResult::Outcome::Signalled:
        lReason = in_rName + " was ended by signal " + std::to_string(lResult.mSignal);
        break;
    case ChildResult::Outcome::Exited:
        // The only way to true. Warnings the tool printed on a successful run are dropped.
        if (lResult.mExitCode == 0)
            return true;
        lReason = in_rName + " failed with exit code " + std::to_string(lResult.mExitCode);
        break;
    }
    // Exit code 1 with output "x" gives "the C++ compiler failed with exit code 1:", then "x" on
    // the next line.
    if (!lResult.mErrorOutput.empty())
        lReason += ":\n" + lResult.mErrorOutput + (lResult.mErrorOutputCut ? "\n[error output cut short]" : "");
    return Fail(std::move(lReason));
}

// A private folder holding an empty working folder for the tool, so that nothing the tool looks
// up relative to its working folder finds the files given to it.
struct ToolFolder {
    TempFolder mFolder;
    fs::path mWork;

    // Must succeed before mWork is used; on failure the reason is already recorded.
    bool Make() {
        if (!mFolder.IsMade())
            return Fail(mFolder.GetError());
        mWork = mFolder.GetPath() / "work";
        std::error_code lError;
        if (!fs::create_directory(mWork, lError))
            return Fail("cannot make a folder in " + mFolder.GetPath().string());
        return true;
    }
};

// Characters that an #include line cannot hold in a name: -include writes one, so a file whose
// path holds them is reached through a link with a plain name instead.
bool NeedsLink(const std::string& in_rName) {
    return in_rName.find_first_of("\"\\\n\r") != std::string::npos;
}

// Where -include would find the file when run from the caller's working folder: that folder,
// then each include path in order.
std::optional<fs::path> FindIncludeFile(const std::string& in_rName, const std::vector<fs::path>& in_rPaths) {
    std::error_code lError;
    const fs::path lName(in_rName);
    // An absolute name is never tried against the include paths.
    if (lName.is_absolute())
        return fs::exists(lName, lError) ? std::optional<fs::path>(lName) : std::nullopt;
    // Resolved against this process's working folder, not the one the tool will run in.
    const fs::path lHere = fs::absolute(lName, lError);
    if (!lError && fs::exists(lHere, lError))
        return lHere;
    for (const fs::path& lPath : in_rPaths) {
        // The first match wins, and a path that cannot be examined counts as not found.
        if (fs::exists(lPath / lName, lError))
            return lPath / lName;
    }
    return std::nullopt;
}

bool HoldsNul(const std::string& in_rText) { return in_rText.find('\0') != std::string::npos; }

} // namespace

// The environment is read at most once, and not at all if SetToolSettings came first. The copy
// returned stays unchanged while another thread sets new values.
ToolSettings GetToolSettings() {
    std::lock_guard lLock(gSettingsMutex);
    if (!gSettings) {
        ToolSettings lDefaults;
        lDefaults.mClangxx = EnvironmentOr("QUILL_CLANGXX", QUILL_CPPTOOLS_CLANGXX);
        lDefaults.mLlvmDis = EnvironmentOr("QUILL_LLVM_DIS", QUILL_CPPTOOLS_LLVM_DIS);
        gSettings = lDefaults;
    }
    return *gSettings;
}

// Replaces the settings as a whole: a tool name left empty here is not filled from the environment
// later.
void SetToolSettings(const ToolSettings& in_rSettings) {
    std::lock_guard lLock(gSettingsMutex);
    gSettings = in_rSettings;
}

// Empty after a successful call, since each entry point clears it at the start.
std::string GetLastToolError() { return tLastError; }

bool GenerateLlvmBitcode(const std::string& in_rSource, const std::set<std::string>& in_rIncludePaths,
                         const std::set<std::string>& in_rIncludeFiles, int in_optLevel,
                         std::vector<std::uint8_t>& io_rBitcode) {
    tLastError.clear();
    const ToolSettings lSettings = GetToolSettings();
    if (lSettings.mClangxx.empty())
        return Fail("no C++ compiler is configured");
    if (in_optLevel < 0 || in_optLevel > 3)
        return Fail("optimisation level " + std::to_string(in_optLevel) + " is not one of 0 to 3");

    // The tool runs in a folder of its own: relative paths are made absolute against ours.
    std::vector<fs::path> lPaths;
    // The set is walked in text order, so that is also the order in which the compiler searches
    // the paths.
    for (const std::string& lPath : in_rIncludePaths) {
        if (lPath.empty())
            continue;
        if (HoldsNul(lPath))
            return Fail("an include path holds a NUL character");
        std::error_code lError;
        // With the caller in /proj, "inc" becomes /proj/inc; left relative, it would be looked up
        // under the tool's empty working folder.
        lPaths.push_back(fs::absolute(lPath, lError));
        if (lError)
            return Fail("include path \"" + lPath + "\" cannot be made absolute");
    }

    ToolFolder lFolder;
    if (!lFolder.Make())
        return false;
    const fs::path lSource = lFolder.mFolder.GetPath() / "source.cpp";
    const fs::path lOutput = lFolder.mFolder.GetPath() / "source.bc";
    if (!WriteFile(lSource, in_rSource.data(), in_rSource.size()))
        return Fail("cannot write the source into " + lFolder.mFolder.GetPath().string());

    // Relative names in the tool's arguments keep the output free of the folder's random name.
    std::vector<std::string> lArguments = {lSettings.mClangxx, "-x", "c++", "-std=c++17", "-c", "-emit-llvm",
                                           "-O" + std::to_string(in_optLevel)};
    // Each path is an argument of its own and no shell is involved, so spaces need no quoting.
    for (const fs::path& lPath : lPaths) {
        lArguments.push_back("-I");
        lArguments.push_back(lPath.string());
    }
    std::size_t lLinks = 0;
    for (const std::string& lName : in_rIncludeFiles) {
        if (lName.empty())
            continue;
        if (HoldsNul(lName))
            return Fail("an include file name holds a NUL character");
        const std::optional<fs::path> lFound = FindIncludeFile(lName, lPaths);
        // A name not found here is passed on as given, leaving the search and the error message to
        // the compiler.
        std::string lArgument = lFound ? lFound->string() : lName;
        if (NeedsLink(lArgument)) {
            // A link needs an existing target, so an unfound name of this sort ends the call.
            if (!lFound)
                return Fail("include file \"" + lName + "\" is not found");
            // The counter keeps link names distinct: /proj/a"b.h is reached as ../include0.h, the
            // next such file as ../include1.h.
            const std::string lLinkName = "include" + std::to_string(lLinks++) + ".h";
            const fs::path lLink = lFolder.mFolder.GetPath() / lLinkName;
            std::error_code lError;
            fs::create_symlink(*lFound, lLink, lError);
            if (lError)
                return Fail("cannot link include file \"" + lName + "\"");
            lArgument = "../" + lLinkName;
        }
        lArguments.push_back("-include");
        lArguments.push_back(lArgument);
    }
    // These resolve because the tool runs in "work", one level below the files.
    lArguments.insert(lArguments.end(), {"-o", "../source.bc", "../source.cpp"});

    if (!RunTool("the C++ compiler", std::move(lArguments), lFolder.mWork, lSettings))
        return false;
    // Exit code 0 alone does not prove that the output file exists.
    std::optional<std::string> lBitcode = ReadFile(lOutput);
    if (!lBitcode)
        return Fail("the C++ compiler wrote no bitcode");
    if (lBitcode->size() < sizeof kBitcodeMagic ||
        lBitcode->compare(0, sizeof kBitcodeMagic, reinterpret_cast<const char*>(kBitcodeMagic), sizeof kBitcodeMagic) != 0)
        return Fail("the C++ compiler's output is not LLVM bitcode");
    // Reached only after every check, so a failed call leaves the caller's vector as it was.
    io_rBitcode.assign(lBitcode->begin(), lBitcode->end());
    return true;
}

// The input is not checked for the magic bytes; the tool's exit code decides whether it is
// acceptable.
bool DisassembleLlvmBitcode(const std::vector<std::uint8_t>& in_rBitcode, std::string& out_rText) {
    tLastError.clear();
    const ToolSettings lSettings = GetToolSettings();
    if (lSettings.mLlvmDis.empty())
        return Fail("no LLVM disassembler is configured");
    ToolFolder lFolder;
    if (!lFolder.Make())
        return false;
    const fs::path lInput = lFolder.mFolder.GetPath() / "program.bc";
    const fs::path lOutput = lFolder.mFolder.GetPath() / "program.ll";
    if (!WriteFile(lInput, in_rBitcode.data(), in_rBitcode.size()))
        return Fail("cannot write the bitcode into " + lFolder.mFolder.GetPath().string());
    if (!RunTool("the LLVM disassembler", {lSettings.mLlvmDis, "-o", "../program.ll", "../program.bc"}, lFolder.mWork,
                 lSettings))
        return false;
    std::optional<std::string> lText = ReadFile(lOutput);
    if (!lText)
        return Fail("the LLVM disassembler wrote no text");
    // out_rText is changed only on success.
    out_rText = std::move(*lText);
    return true;
}

} // namespace quill::cpptools
