// The runs of the agreement table: the VM program on the test interpreter, and the C++ program or its
// bitcode linked with a harness, built by g++ or clang++ and run as a child process.
#include "agreement.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "examplestubs.h"
#include "quill/cpptools/childprocess.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compilephases.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/targetplatform.h"
#include "vmrun/vmrun.h"

namespace quill::evidence {

namespace dm = quill::datamodel;
namespace qc = quill::compiler;

namespace {

// IsNotBuiltYet searches the compile messages for this text, and a match turns a failed compile
// into NotCompilable, which the test skips. It must stay equal to the compiler's wording, or those
// items would be reported as Failed instead.
constexpr char kNotBuiltYet[] = "which this compiler does not do yet";
// Five minutes for one child process. The build and the run of the built program each get the full
// limit, since both go through RunTool.
constexpr unsigned kToolTimeLimitMs = 300000;

// Keeps the messages of a compile in memory, so that they can be searched by IsNotBuiltYet and
// quoted in Outcome::mWhy.
class KeepingReporter : public qc::ErrorReporter {
public:
    using ErrorReporter::Report;
    // The level is dropped: messages of all levels end up in one text, one per line, in the order
    // they were reported.
    void Report(ELevel, const char* in_pMessage) override { mText += std::string(in_pMessage) + "\n"; }
    std::string mText;
};

// What one CompileCase call gave. The result starts at -1, so the early returns for an unreadable
// library or an unknown item count as failures without setting it. The header and byte vectors
// stay empty unless the compile returned 0.
struct Compiled {
    std::int32_t mResult = -1;
    std::string mHeader;
    // The interpreter loads this whole buffer, while the native builds write only mBody to a file,
    // because the text header is neither C++ nor bitcode.
    std::vector<std::uint8_t> mWhole; // the text header and the program
    std::vector<std::uint8_t> mBody;  // the program after the text header
    std::string mMessages;
};

// The case says whether to look among the solvers or the compounds, and the name must equal mItem
// exactly. Without a match the result is a default ItemID, which the caller has to test with
// IsValid.
dm::ItemID FindItem(const dm::ItemLibraryAccessor& in_rLibrary, const AgreementCase& in_rCase) {
    const dm::ItemType lKind = in_rCase.mIsSolver ? dm::QuillType::gSolver : dm::QuillType::gCompound;
    for (const dm::ItemAccessor& lItem : in_rLibrary.GetTOC(lKind)) {
        std::string lName;
        in_rLibrary.GetItemName(lItem, lName, true, nullptr);
        if (lName == in_rCase.mItem)
            return lItem.GetItemID();
    }
    return dm::ItemID();
}

// The include paths and file the host gives the LLVM IR target: the runtime stand-in and the
// example library's header, which the generated program needs and does not name itself.
qc::CompilePhases WithHostIncludes() {
    qc::CompilePhases lPhases = qc::GetCompilerPhases();
    // Copied before the member is replaced below. The lambda holds this copy by value because it
    // runs after this function has returned, and reading the member at that time would find the
    // wrapper itself.
    const auto lBackend = lPhases.mCppBackend;
    lPhases.mCppBackend = [lBackend](const qc::BackendRequest& in_rRequest) {
        // The request only points to its platform, so the paths and files are added to a copy and
        // the caller's platform stays unchanged. What the platform already lists is kept, as the
        // new entries are inserted into the existing sets.
        qc::TargetPlatform lPlatform(*in_rRequest.mPlatform);
        std::set<std::string> lPaths = lPlatform.GetCppIncludePaths();
        lPaths.insert({QUILL_CPPRUNTIME_INCLUDE, QUILL_EXAMPLE_INCLUDE});
        lPlatform.SetCppIncludePaths(lPaths);
        std::set<std::string> lFiles = lPlatform.GetCppIncludeFiles();
        lFiles.insert(std::string(QUILL_EXAMPLE_INCLUDE) + "/quill/examplelibrary.h");
        lPlatform.SetCppIncludeFiles(lFiles);
        qc::BackendRequest lRequest = in_rRequest;
        // Points to a local of this lambda, so the changed request is good only until the wrapped
        // backend returns.
        lRequest.mPlatform = &lPlatform;
        return lBackend(lRequest);
    };
    return lPhases;
}

Compiled CompileCase(const AgreementCase& in_rCase, qc::TargetLanguage::Enum in_language, bool in_bPostBytecode,
                     int in_optLevel, bool in_bOptimiseGraph = true) {
    // Each call loads the library and looks the item up again, so two compiles of one case share
    // no state here. Failures come back through mResult and mMessages.
    Compiled lCompiled;
    const dm::LibraryResult lLoaded =
        in_rCase.mLibraryIsText ? dm::LoadItemLibraryText(in_rCase.mLibrary)
                                : dm::LoadItemLibraryFile(in_rCase.mLibrary, dm::IncludePaths::FromLibraryFolder);
    if (!lLoaded) {
        lCompiled.mMessages = "cannot load the library: " + lLoaded.mError.ToString();
        return lCompiled;
    }
    const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
    const dm::ItemID lItem = FindItem(lLibrary, in_rCase);
    if (!lItem.IsValid()) {
        lCompiled.mMessages = "no item " + in_rCase.mItem;
        return lCompiled;
    }
    qc::TargetPlatform lPlatform;
    lPlatform.SetLanguage(in_language);
    lPlatform.SetOptLevel(in_optLevel);
    qc::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_bOptimiseGraph);
    lSettings.SetPostBytecodeEnabled(in_bPostBytecode);
    qc::backend::DataStorage lStorage;
    KeepingReporter lReporter;
    // A fixed id, passed for both id arguments, so it is the same in each compile of each case.
    const QlwUID lUID{"00112233-4455-6677-8899-aabbccddeeff", true};
    lCompiled.mResult = qc::CompileWithPhases(lLibrary, lItem, lUID, lUID, lPlatform, lSettings, lStorage, nullptr,
                                              nullptr, &lReporter,
                                              in_language == qc::TargetLanguage::LlvmIR ? WithHostIncludes()
                                                                                        : qc::GetCompilerPhases());
    lCompiled.mMessages = lReporter.mText;
    // The buffer belongs to the local lStorage, so its bytes are copied into the result before
    // this function returns.
    const auto* lBytes = static_cast<const std::uint8_t*>(lStorage.GetBuffer(0));
    if (lCompiled.mResult == 0 && lBytes != nullptr) {
        lCompiled.mWhole.assign(lBytes, lBytes + lStorage.GetNeededSize());
        // The buffer starts with the text header, and the needed size counts header and program
        // together. With a header of 40 bytes and a needed size of 100, mHeader gets bytes 0 to 39
        // and mBody the 60 bytes after them.
        lCompiled.mHeader.assign(reinterpret_cast<const char*>(lBytes), lStorage.GetHeaderSize());
        lCompiled.mBody.assign(lBytes + lStorage.GetHeaderSize(), lBytes + lStorage.GetNeededSize());
    }
    return lCompiled;
}

// Two lower-case digits per byte, high half first, in memory order. This has to match the "%02x"
// loop in the harness, since the texts are compared as they are. The float 1.0f, stored
// little-endian as 00 00 80 3f, gives "0000803f".
std::string Hex(const std::uint8_t* in_pBytes, std::size_t in_size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string lText;
    for (std::size_t i = 0; i < in_size; ++i) {
        lText += kDigits[in_pBytes[i] >> 4];
        lText += kDigits[in_pBytes[i] & 15];
    }
    return lText;
}

std::string Hex(const std::vector<std::uint8_t>& in_rBytes) { return Hex(in_rBytes.data(), in_rBytes.size()); }

// Shared by RunVm, HarnessSource and ExpectedLines so that their lines start alike; the trailing
// blank is part of the prefix.
std::string RoundPrefix(std::size_t in_round) { return "round " + std::to_string(in_round) + " "; }

// Gives the first entry with the key, or null. The pointer refers into the vector passed in and
// must not outlive it.
const KeyedValue* FindByKey(const std::vector<KeyedValue>& in_rValues, const std::string& in_rKey) {
    for (const KeyedValue& lValue : in_rValues)
        if (lValue.mKey == in_rKey)
            return &lValue;
    return nullptr;
}

// ---- the VM program on the test interpreter

Outcome RunVm(const AgreementCase& in_rCase, bool in_bPostBytecode, bool in_bOptimiseGraph) {
    // The kind starts as Failed, so a return that sets only mWhy reports a failure.
    Outcome lOutcome;
    const Compiled lCompiled = CompileCase(in_rCase, qc::TargetLanguage::QuillVM, in_bPostBytecode, 0, in_bOptimiseGraph);
    if (lCompiled.mResult != 0) {
        lOutcome.mKind = IsNotBuiltYet(lCompiled.mMessages) ? Outcome::Kind::NotCompilable : Outcome::Kind::Failed;
        lOutcome.mWhy = "the VM compile failed:\n" + lCompiled.mMessages;
        return lOutcome;
    }
    std::string lError;
    // The loader takes the program together with its text header, unlike the native builds.
    const auto lProgram = vmrun::Program::Load(lCompiled.mWhole.data(), lCompiled.mWhole.size(), lError);
    if (lProgram == nullptr) {
        lOutcome.mWhy = "the interpreter refuses the program: " + lError;
        return lOutcome;
    }
    const vmrun::SolverTable lSolvers = ExampleSolvers();
    // The log is shared by all VM runs in this process, so entries left by an earlier run, for
    // instance one that was cut short by an exception, are dropped first.
    quill::example::ExampleLog().clear();
    // One buffer per parameter, in the order of mParameters and of the size given there. The code
    // below relies on buffer i belonging to parameter i.
    const auto lZeroBuffers = [&] {
        std::vector<std::vector<std::uint8_t>> lBuffers;
        for (const Parameter& lParameter : in_rCase.mParameters)
            lBuffers.emplace_back(lParameter.mSize, 0);
        return lBuffers;
    };
    {
        // The instance lives across all rounds, so state kept by the solvers carries from one
        // evaluation to the next. The enclosing block ends its life before the log is read.
        vmrun::Instance lInstance(lProgram, lSolvers);
        std::vector<std::vector<std::uint8_t>> lBuffers = lZeroBuffers();
        const vmrun::RunResult lInit = lInstance.Init(lBuffers);
        // An error does not stop the run. It becomes a line that differs from "instantiate 0", so
        // the comparison with ExpectedLines shows it; evaluation and termination errors are
        // handled the same way.
        lOutcome.mLines.push_back(lInit ? "instantiate 0" : "instantiate error: " + lInit.mError);
        for (std::size_t lRound = 0; lRound < in_rCase.mRounds.size(); ++lRound) {
            const Round& rRound = in_rCase.mRounds[lRound];
            // New zeros for each round, so that an output the program does not write shows as
            // zeros and not as the value of the round before.
            lBuffers = lZeroBuffers();
            // A parameter without an input in this round, such as an output, keeps its zeros. An
            // input replaces the whole buffer, so its byte count should equal the parameter's
            // mSize.
            for (std::size_t i = 0; i < in_rCase.mParameters.size(); ++i)
                if (const KeyedValue* lInput = FindByKey(rRound.mInputs, in_rCase.mParameters[i].mKey))
                    lBuffers[i] = lInput->mBytes;
            // Entries must be set before the evaluation that reads them. Nothing here removes them
            // between rounds, so a later round starts with what the earlier ones left.
            for (const KeyedValue& lEntry : rRound.mBoard)
                lInstance.SetBlackboardEntry(lEntry.mKey, lEntry.mBytes);
            const vmrun::RunResult lRun = lInstance.Evaluate(lBuffers);
            lOutcome.mLines.push_back(RoundPrefix(lRound) + (lRun ? "rc 0" : "error: " + lRun.mError));
            for (const KeyedValue& lExpected : rRound.mExpected) {
                std::string lLine = RoundPrefix(lRound) + lExpected.mKey + " ";
                // Finds the position of the expected key among the parameters. If the key is not
                // there, i stops at the parameter count, which is also the number of buffers, and
                // the line says "missing".
                std::size_t i = 0;
                while (i < in_rCase.mParameters.size() && in_rCase.mParameters[i].mKey != lExpected.mKey)
                    ++i;
                lOutcome.mLines.push_back(lLine + (i < lBuffers.size() ? Hex(lBuffers[i]) : "missing"));
            }
            for (const KeyedValue& lExpected : rRound.mExpectedBoard) {
                const auto lEntry = lInstance.GetBlackboardEntry(lExpected.mKey);
                lOutcome.mLines.push_back(RoundPrefix(lRound) + "blackboard " + lExpected.mKey + " " +
                                          (lEntry ? Hex(*lEntry) : "missing"));
            }
        }
        // Termination gets zeroed buffers too, not the results of the last round.
        lBuffers = lZeroBuffers();
        const vmrun::RunResult lTerm = lInstance.Term(lBuffers);
        lOutcome.mLines.push_back(lTerm ? "terminate 0" : "terminate error: " + lTerm.mError);
    }
    // Read after Term, so that entries recorded during termination, such as "term 2", are
    // included. They come last, as in ExpectedLines.
    for (const std::string& lEntry : quill::example::ExampleLog())
        lOutcome.mLines.push_back("log " + lEntry);
    quill::example::ExampleLog().clear();
    // Ran means that the program was loaded and went through all steps, not that they succeeded;
    // errors are left in the lines.
    lOutcome.mKind = Outcome::Kind::Ran;
    return lOutcome;
}

// ---- the C++ program and its bitcode, linked with a harness

// A C++ string literal of any text: everything but letters, digits, blanks and '_' as an octal escape.
std::string Literal(const std::string& in_rText) {
    std::string lText = "\"";
    for (const char lChar : in_rText) {
        // Taken as unsigned, because a negative char would give wrong octal digits for bytes from
        // 128 up.
        const auto lByte = static_cast<unsigned char>(lChar);
        if ((lByte >= 'a' && lByte <= 'z') || (lByte >= 'A' && lByte <= 'Z') || (lByte >= '0' && lByte <= '9') ||
            lByte == '_' || lByte == ' ') {
            lText += lChar;
        } else {
            // Always three octal digits, the most that such an escape can take, so a digit that
            // follows in the text is not read as part of it. '/' is 47, which gives 0, 5 and 7 and
            // is written as \057.
            lText += '\\';
            lText += static_cast<char>('0' + (lByte >> 6));
            lText += static_cast<char>('0' + ((lByte >> 3) & 7));
            lText += static_cast<char>('0' + (lByte & 7));
        }
    }
    return lText + "\"";
}

// A braced initialiser for the harness; the comma after the last number is allowed in C++. The
// bytes 0 and 128 give "{0,128,}".
std::string ByteArray(const std::vector<std::uint8_t>& in_rBytes) {
    std::string lText = "{";
    for (const std::uint8_t lByte : in_rBytes)
        lText += std::to_string(lByte) + ",";
    return lText + "}";
}

// The entry point name of a generated program: what follows "QuillEvaluate_".
std::string EntryName(const std::string& in_rProgram) {
    // The first match counts, and the name runs up to the next '('. "int QuillEvaluate_Foo(" gives
    // "Foo"; a program without the mark gives an empty name, which RunNative reports as a failure.
    const std::string lMark = "int QuillEvaluate_";
    const std::size_t lAt = in_rProgram.find(lMark);
    if (lAt == std::string::npos)
        return {};
    const std::size_t lBegin = lAt + lMark.size();
    return in_rProgram.substr(lBegin, in_rProgram.find('(', lBegin) - lBegin);
}

// Reads the module names from the text header. Searching backwards from position 0 can match only
// at the start of a line, so the mark further along a line is ignored. "Requires module: Abc"
// gives "Abc".
std::vector<std::string> RequiredModules(const std::string& in_rHeader) {
    std::vector<std::string> lModules;
    std::istringstream lLines(in_rHeader);
    const std::string lMark = "Requires module: ";
    for (std::string lLine; std::getline(lLines, lLine);)
        if (lLine.rfind(lMark, 0) == 0)
            lModules.push_back(lLine.substr(lMark.size()));
    return lModules;
}

// Instantiates, evaluates each round and terminates, printing the lines of ExpectedLines.
std::string HarnessSource(const AgreementCase& in_rCase, const std::string& in_rEntry,
                          const std::vector<std::string>& in_rModules) {
    // The generated main follows the same steps as RunVm and must print the same line formats. A
    // change to a format has to be made in RunVm, here and in ExpectedLines together.
    std::ostringstream lOut;
    lOut << "// Runs one compiled item and prints what came out.\n"
            "#include <cstdio>\n#include <cstring>\n"
            "#include <quillruntime/runtime.h>\n#include <quillruntime/ievaluationparameters.h>\n"
            "#include \"quill/examplelibrary.h\"\n\n"
            "extern \"C\" {\n";
    // Empty load and unload functions for the modules the program requires, so that its references
    // to them link. They stand inside the extern "C" block opened above, which closes after the
    // entry point declarations.
    for (const std::string& lModule : in_rModules)
        lOut << "void " << lModule << "_loadModule() {}\nvoid " << lModule << "_unloadModule() {}\n";
    const std::string& e = in_rEntry;
    // These signatures have to be kept equal to those of the generated program by hand. With C
    // linkage the linker matches names only and would not notice different parameters.
    lOut << "void " << e << "_loadModule();\nvoid " << e << "_unloadModule();\n"
         << "int QuillInstantiate_" << e << "(void **, quill::runtime::VersionState &);\n"
         << "int QuillEvaluate_" << e
         << "(void *, quill::runtime::VersionState &, quill::compute::IEvaluationParameters *);\n"
         << "int QuillTerminate_" << e << "(void *, quill::runtime::VersionState &);\n}\n\n"
         << "static void Print(const char *in_pPrefix, const void *in_pValue, std::size_t in_size) {\n"
            "    std::printf(\"%s\", in_pPrefix);\n"
            "    for (std::size_t i = 0; i < in_size; ++i)\n"
            "        std::printf(\"%02x\", static_cast<const unsigned char *>(in_pValue)[i]);\n"
            "    std::printf(\"\\n\");\n}\n\n"
            "int main() {\n"
            "    "
         << e << "_loadModule();\n"
         << "    quill::runtime::VersionState lState;\n"
            "    void *lInstance = nullptr;\n"
            "    std::printf(\"instantiate %d\\n\", QuillInstantiate_"
         << e << "(&lInstance, lState));\n";
    // Stops the build when a C++ type and its VM buffer differ in size, since the hex texts of the
    // two runs could then not agree. For a FloatPair parameter of size 8 it checks
    // sizeof(FloatPair) == 8.
    for (const Parameter& lParameter : in_rCase.mParameters)
        lOut << "    static_assert(sizeof(" << lParameter.mCppType << ") == " << lParameter.mSize << ", "
             << Literal(lParameter.mKey + ": the C++ type and the VM buffer differ in size") << ");\n";
    for (std::size_t lRound = 0; lRound < in_rCase.mRounds.size(); ++lRound) {
        const Round& rRound = in_rCase.mRounds[lRound];
        const std::string lPrefix = RoundPrefix(lRound);
        // Each round gets a block with new evaluation parameters, so inputs and outputs do not
        // carry over. lInstance and lState are declared outside the blocks and last through all
        // rounds.
        lOut << "    {\n        quill::compute::IEvaluationParameters lParams;\n";
        // Values travel as bytes and are copied with memcpy, so bit patterns such as the sign of
        // -0.0f arrive exactly. The copy reads sizeof lValue bytes, so mBytes must be as long as
        // the type named in mCppType.
        for (const KeyedValue& lEntry : rRound.mBoard)
            lOut << "        { static const unsigned char kBytes[] = " << ByteArray(lEntry.mBytes) << "; "
                 << lEntry.mCppType << " lValue; std::memcpy(&lValue, kBytes, sizeof lValue); "
                 << "quill::runtime::SetGlobalParameterData<" << lEntry.mCppType << ">(" << Literal(lEntry.mKey)
                 << ", lValue); }\n";
        for (const KeyedValue& lInput : rRound.mInputs)
            lOut << "        { static const unsigned char kBytes[] = " << ByteArray(lInput.mBytes) << "; "
                 << lInput.mCppType << " lValue; std::memcpy(&lValue, kBytes, sizeof lValue); "
                 << "lParams.copyFromData<" << lInput.mCppType << ">(" << Literal(lInput.mKey) << ", lValue); }\n";
        // The prefix goes into the format string without Literal. That works because it holds only
        // letters, blanks and a number, never a quote or a percent sign; keys, which may hold
        // other characters, go through Literal and are printed with "%s".
        lOut << "        std::printf(\"" << lPrefix << "rc %d\\n\", QuillEvaluate_" << e
             << "(lInstance, lState, &lParams));\n";
        // An output that the program did not deliver prints "missing", the word RunVm uses,
        // instead of the zeros of lValue.
        for (const KeyedValue& lExpected : rRound.mExpected)
            lOut << "        { " << lExpected.mCppType << " lValue{}; if (lParams.getToData<" << lExpected.mCppType
                 << ">(" << Literal(lExpected.mKey) << ", &lValue)) Print(" << Literal(lPrefix + lExpected.mKey + " ")
                 << ", &lValue, sizeof lValue); else std::printf(\"%s\\n\", "
                 << Literal(lPrefix + lExpected.mKey + " missing") << "); }\n";
        // A value-initialised default is passed along and the call's result is not tested, so
        // unlike for an output there is no "missing" line here.
        for (const KeyedValue& lExpected : rRound.mExpectedBoard)
            lOut << "        { " << lExpected.mCppType << " lValue{}; quill::runtime::GetGlobalParameterData<"
                 << lExpected.mCppType << ">(" << Literal(lExpected.mKey) << ", " << lExpected.mCppType
                 << "{}, lValue); Print(" << Literal(lPrefix + "blackboard " + lExpected.mKey + " ")
                 << ", &lValue, sizeof lValue); }\n";
        lOut << "    }\n";
    }
    // The log is printed last, after termination and unloading, to match the order in
    // ExpectedLines. main returns 0 even when an entry point returned another code, because that
    // code is already in the printed lines.
    lOut << "    std::printf(\"terminate %d\\n\", QuillTerminate_" << e << "(lInstance, lState));\n"
         << "    " << e << "_unloadModule();\n"
         << "    for (const std::string &lEntry : quill::example::ExampleLog())\n"
            "        std::printf(\"log %s\\n\", lEntry.c_str());\n"
            "    return 0;\n}\n";
    return lOut.str();
}

// A private folder, removed with its contents.
class Workspace {
public:
    Workspace() {
        // mkdtemp replaces the six X's in place, so the path has to be a modifiable string, and it
        // holds the real folder name only after the call. The exception on failure is caught in
        // Run and becomes a Failed outcome.
        std::string lTemplate = (std::filesystem::temp_directory_path() / "quill_agreement_XXXXXX").string();
        if (::mkdtemp(lTemplate.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        mPath = lTemplate;
    }
    ~Workspace() {
        // The overload with an error code does not report failures by throwing, which a destructor
        // must not do. A folder that cannot be removed stays behind without a message.
        std::error_code lIgnored;
        std::filesystem::remove_all(mPath, lIgnored);
    }
    // A copy would remove the same folder a second time, and possibly while the other object still
    // uses it.
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    std::filesystem::path operator/(const std::string& in_rName) const { return mPath / in_rName; }

private:
    std::filesystem::path mPath;
};

void WriteFile(const std::filesystem::path& in_rPath, const void* in_pBytes, std::size_t in_size) {
    std::ofstream lOut(in_rPath, std::ios::binary);
    lOut.write(static_cast<const char*>(in_pBytes), static_cast<std::streamsize>(in_size));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!lOut)
        throw std::runtime_error("cannot write " + in_rPath.string());
}

// A file that cannot be opened gives an empty text, not an error.
std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lIn(in_rPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
}

// Runs a tool; empty when it exited with 0, else what went wrong with its error output.
std::string RunTool(const std::vector<std::string>& in_rArguments, const std::string& in_rOutputPath = {}) {
    // Serves both for the compiler and for the built program. The output path is given only for
    // the latter, whose printed lines RunNative reads back from that file.
    cpptools::ChildRequest lRequest;
    lRequest.mArguments = in_rArguments;
    lRequest.mOutputPath = in_rOutputPath;
    lRequest.mTimeLimitMs = kToolTimeLimitMs;
    lRequest.mMaxErrorBytes = 65536;
    const cpptools::ChildResult lResult = cpptools::RunChild(lRequest);
    // Each failure text starts with the full command line, so the step can be identified from the
    // test's message.
    std::string lCommand;
    for (const std::string& lArgument : in_rArguments)
        lCommand += lArgument + " ";
    switch (lResult.mOutcome) {
    case cpptools::ChildResult::Outcome::NotStarted:
        return lCommand + "did not start: " + lResult.mSpawnError;
    case cpptools::ChildResult::Outcome::TimedOut:
        return lCommand + "timed out\n" + lResult.mErrorOutput;
    case cpptools::ChildResult::Outcome::Signalled:
        return lCommand + "ended by signal " + std::to_string(lResult.mSignal) + "\n" + lResult.mErrorOutput;
    case cpptools::ChildResult::Outcome::Exited:
        if (lResult.mExitCode != 0)
            return lCommand + "exited with " + std::to_string(lResult.mExitCode) + "\n" + lResult.mErrorOutput;
        return {};
    }
    // Reached only for an outcome not listed above. The text must not be empty, since an empty
    // result means success to the callers.
    return lCommand + "failed";
}

// BuildOf fills these fields by position, so their order must not change without changing its
// lists. {true, 2, false, true} means clang++ at -O2, without sanitizers, linking the program as
// bitcode.
struct NativeBuild {
    bool mClang = false;
    int mOptLevel = 0;
    bool mSanitized = false;
    bool mBitcode = false;
};

NativeBuild BuildOf(Target in_target) {
    switch (in_target) {
    case Target::CxxO0: return {false, 0, false, false};
    case Target::CxxO2: return {false, 2, false, false};
    case Target::ClangO0: return {true, 0, false, false};
    case Target::ClangO2: return {true, 2, false, false};
    case Target::CxxSanitized: return {false, 1, true, false};
    case Target::ClangSanitized: return {true, 1, true, false};
    case Target::BitcodeO0: return {true, 0, false, true};
    case Target::BitcodeO2: return {true, 2, false, true};
    default: break;
    }
    // The VM targets end here. Run sends them to RunVm, so this shows only when a new target is
    // added without a build.
    throw std::logic_error("not a native target");
}

std::string ClangProgram() {
#ifdef QUILL_TEST_CLANGXX
    return QUILL_TEST_CLANGXX;
#else
    // An empty name makes RunNative answer NotCompilable, so the clang++ and bitcode targets are
    // skipped where no clang++ was configured.
    return {};
#endif
}

Outcome RunNative(const AgreementCase& in_rCase, Target in_target) {
    Outcome lOutcome;
    // The item is compiled to C++ for every native target, even for bitcode, because the entry
    // name and the required modules are read from that text. The program and the harness are then
    // built in a single compiler call, and the output of the run becomes the lines.
    const NativeBuild lBuild = BuildOf(in_target);
    const std::string lCompiler = lBuild.mClang ? ClangProgram() : std::string(QUILL_TEST_CXX);
    if (lCompiler.empty()) {
        lOutcome.mKind = Outcome::Kind::NotCompilable;
        lOutcome.mWhy = "no clang++ in this build";
        return lOutcome;
    }
    // The C++ text gives the entry point's name and the modules the harness stands in for.
    const Compiled lCpp = CompileCase(in_rCase, qc::TargetLanguage::Cpp, true, 0);
    if (lCpp.mResult != 0) {
        lOutcome.mKind = IsNotBuiltYet(lCpp.mMessages) ? Outcome::Kind::NotCompilable : Outcome::Kind::Failed;
        lOutcome.mWhy = "the C++ compile failed:\n" + lCpp.mMessages;
        return lOutcome;
    }
    const std::string lProgramText(lCpp.mBody.begin(), lCpp.mBody.end());
    const std::string lEntry = EntryName(lProgramText);
    if (lEntry.empty()) {
        lOutcome.mWhy = "the C++ program has no evaluate entry point";
        return lOutcome;
    }
    // Removed on every return from here on, so the output and any failure text have to be read
    // into strings before that.
    const Workspace lFolder;
    std::vector<std::string> lArguments = {lCompiler, "-std=c++17", "-O" + std::to_string(lBuild.mOptLevel),
                                           "-I", QUILL_CPPRUNTIME_INCLUDE, "-I", QUILL_EXAMPLE_INCLUDE};
    // Without -fno-sanitize-recover=all, undefined behaviour would only print a message and the
    // program could still exit with 0. With it the program ends with an error, which RunTool
    // reports.
    if (lBuild.mSanitized)
        lArguments.insert(lArguments.end(), {"-fsanitize=address,undefined", "-fno-sanitize-recover=all",
                                             "-fno-omit-frame-pointer"});
    if (lBuild.mBitcode) {
        // The optimisation level goes to the LLVM IR compile here and also to clang++ through the
        // -O argument; the C++ text above is compiled at level 0 for all builds.
        const Compiled lLlvm = CompileCase(in_rCase, qc::TargetLanguage::LlvmIR, true, lBuild.mOptLevel);
        if (lLlvm.mResult != 0) {
            // The item has already compiled to C++ at this point, so a failure here counts as
            // Failed whatever the message says, and is not skipped.
            lOutcome.mWhy = "the LLVM IR compile failed:\n" + lLlvm.mMessages;
            return lOutcome;
        }
        // The .bc ending tells clang++ to take the file as LLVM bitcode.
        WriteFile(lFolder / "program.bc", lLlvm.mBody.data(), lLlvm.mBody.size());
        lArguments.push_back((lFolder / "program.bc").string());
    } else {
        // Puts the example library's header ahead of the generated source, which does not include
        // it. The bitcode build gets the same header through WithHostIncludes instead.
        lArguments.insert(lArguments.end(), {"-include", "quill/examplelibrary.h"});
        WriteFile(lFolder / "program.cpp", lCpp.mBody.data(), lCpp.mBody.size());
        lArguments.push_back((lFolder / "program.cpp").string());
    }
    // The bitcode build uses the entry name and modules of the C++ compile too, so both targets
    // have to give the item the same names.
    const std::string lHarness = HarnessSource(in_rCase, lEntry, RequiredModules(lCpp.mHeader));
    WriteFile(lFolder / "harness.cpp", lHarness.data(), lHarness.size());
    lArguments.insert(lArguments.end(), {(lFolder / "harness.cpp").string(), "-o", (lFolder / "program").string()});
    if (std::string lFailure = RunTool(lArguments); !lFailure.empty()) {
        lOutcome.mWhy = "building the program failed: " + lFailure + "\nharness:\n" + lHarness;
        return lOutcome;
    }
    if (std::string lFailure = RunTool({(lFolder / "program").string()}, (lFolder / "output.txt").string());
        !lFailure.empty()) {
        // Whatever was printed before the failure is added, which shows the step the program had
        // reached.
        lOutcome.mWhy = "the program failed: " + lFailure + "\noutput:\n" + ReadFile(lFolder / "output.txt");
        return lOutcome;
    }
    std::istringstream lLines(ReadFile(lFolder / "output.txt"));
    for (std::string lLine; std::getline(lLines, lLine);)
        lOutcome.mLines.push_back(lLine);
    lOutcome.mKind = Outcome::Kind::Ran;
    return lOutcome;
}

} // namespace

// The test uses these names as the last part of its parameter names, so they must be unique and
// hold only letters, digits and underscores. The g++ targets read "Gxx" where the enumerators say
// "Cxx".
const char* TargetName(Target in_target) {
    switch (in_target) {
    case Target::VmPostBytecodeOn: return "VmPostBytecodeOn";
    case Target::VmPostBytecodeOff: return "VmPostBytecodeOff";
    case Target::VmGraphUnoptimised: return "VmGraphUnoptimised";
    case Target::CxxO0: return "GxxO0";
    case Target::CxxO2: return "GxxO2";
    case Target::ClangO0: return "ClangO0";
    case Target::ClangO2: return "ClangO2";
    case Target::CxxSanitized: return "GxxSanitized";
    case Target::ClangSanitized: return "ClangSanitized";
    case Target::BitcodeO0: return "BitcodeO0";
    case Target::BitcodeO2: return "BitcodeO2";
    }
    return "?";
}

std::vector<Target> AllTargets() {
#ifdef QUILL_AGREEMENT_FEW_BUILDS
    return {Target::VmPostBytecodeOn, Target::VmPostBytecodeOff, Target::VmGraphUnoptimised,
            Target::CxxSanitized,     Target::ClangSanitized,    Target::BitcodeO0};
#endif
    // The clang++ and bitcode targets are listed even if no clang++ is configured; RunNative then
    // marks them as not compilable.
    return {Target::VmPostBytecodeOn, Target::VmPostBytecodeOff, Target::VmGraphUnoptimised,
            Target::CxxO0,            Target::CxxO2,             Target::ClangO0,
            Target::ClangO2,          Target::CxxSanitized,      Target::ClangSanitized,
            Target::BitcodeO0,        Target::BitcodeO2};
}

// The reference text for a correct run, in the order in which RunVm and the harness write their
// lines. An expected out_sum of 3.75f in the first round gives "round 0 out_sum 00007040" on a
// little-endian machine.
std::vector<std::string> ExpectedLines(const AgreementCase& in_rCase) {
    std::vector<std::string> lLines = {"instantiate 0"};
    for (std::size_t lRound = 0; lRound < in_rCase.mRounds.size(); ++lRound) {
        const Round& rRound = in_rCase.mRounds[lRound];
        lLines.push_back(RoundPrefix(lRound) + "rc 0");
        for (const KeyedValue& lExpected : rRound.mExpected)
            lLines.push_back(RoundPrefix(lRound) + lExpected.mKey + " " + Hex(lExpected.mBytes));
        for (const KeyedValue& lExpected : rRound.mExpectedBoard)
            lLines.push_back(RoundPrefix(lRound) + "blackboard " + lExpected.mKey + " " + Hex(lExpected.mBytes));
    }
    lLines.push_back("terminate 0");
    for (const std::string& lEntry : in_rCase.mExpectedLog)
        lLines.push_back("log " + lEntry);
    return lLines;
}

Outcome Run(const AgreementCase& in_rCase, Target in_target) {
    try {
        // The two flags turn on the post-bytecode and the graph optimisation. VmPostBytecodeOn
        // gives true and true, VmPostBytecodeOff false and true, and VmGraphUnoptimised true and
        // false, so each of the other two differs from the first in one setting.
        if (in_target == Target::VmPostBytecodeOn || in_target == Target::VmPostBytecodeOff ||
            in_target == Target::VmGraphUnoptimised)
            return RunVm(in_rCase, in_target != Target::VmPostBytecodeOff, in_target != Target::VmGraphUnoptimised);
        return RunNative(in_rCase, in_target);
    } catch (const std::exception& lError) {
        // The kind keeps its default, Failed, so a standard exception such as a failed file write
        // fails this one test with its message.
        Outcome lOutcome;
        lOutcome.mWhy = lError.what();
        return lOutcome;
    }
}

// Looks for the text anywhere in the joined messages, so messages reported before or after it do
// not matter.
bool IsNotBuiltYet(const std::string& in_rMessages) { return in_rMessages.find(kNotBuiltYet) != std::string::npos; }

} // namespace quill::evidence
