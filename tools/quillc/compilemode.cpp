// The compile mode: loads a library file, builds the graphs of one item with the front end, runs
// the middle phases of a compile on them and optionally writes them as Graphviz files; for the C++
// and LLVM IR targets it compiles the item and writes the output.

#include "compilemode.h"
#include "files.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compile.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdotwriter.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/targetplatform.h"

namespace quillc {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace fe = quill::compiler::dmfrontend;
using quill::compiler::ErrorReporter;

namespace {

constexpr std::uint32_t kLastPlatformCode = 21;

// The kinds of item quillc looks a name up in, by the names of the library format.
struct ItemKind {
    const char* mName;
    dm::ItemType mType;
};
constexpr ItemKind kItemKinds[] = {
    {"compound", dm::QuillType::gCompound},
    {"solver", dm::QuillType::gSolver},
    {"polymorphicSolver", dm::QuillType::gPolymorphicSolver},
    {"globalConstant", dm::QuillType::gGlobalConstant},
    {"type", dm::LibType::gType},
};

// The item of that name (FOLDER/NAME for an item in a folder), of the kind asked for or of any
// kind; an invalid accessor after a reported failure (none, or several kinds and none asked for).
dm::ItemAccessor FindItem(const dm::ItemLibraryAccessor& in_rLibrary, const CompileRequest& in_rRequest) {
    std::vector<std::pair<dm::ItemAccessor, const char*>> lFound;
    for (const ItemKind& lKind : kItemKinds) {
        if (!in_rRequest.mItemKind.empty() && in_rRequest.mItemKind != lKind.mName)
            continue;
        for (const dm::ItemAccessor& lItem : in_rLibrary.GetTOC(lKind.mType)) {
            std::string lName;
            if (in_rLibrary.GetItemName(lItem, lName, true, nullptr) && lName == in_rRequest.mItemName) {
                lFound.emplace_back(lItem, lKind.mName);
                break;
            }
        }
    }
    const std::string lWhat = in_rRequest.mItemKind.empty() ? std::string("item") : in_rRequest.mItemKind;
    if (lFound.empty()) {
        Fail(kExitUsage, "no " + lWhat + " named \"" + in_rRequest.mItemName + "\" in " + in_rRequest.mLibraryPath +
                             " (an item in a folder is named FOLDER/NAME)");
        return {};
    }
    if (lFound.size() > 1) {
        std::string lKinds;
        for (const auto& lEntry : lFound)
            lKinds += (lKinds.empty() ? "" : ", ") + std::string(lEntry.second);
        Fail(kExitUsage, "the name \"" + in_rRequest.mItemName + "\" is ambiguous (" + lKinds +
                             "); give the kind with --kind");
        return {};
    }
    return lFound.front().first;
}

// Each message on one line of stderr, tagged by level; remembers whether an error came.
class StderrReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_Level, const char* in_pMessage) override {
        std::string lText = in_pMessage != nullptr ? in_pMessage : "";
        for (char& lChar : lText)
            if (lChar == '\n' || lChar == '\r')
                lChar = ' ';
        if (in_Level == ELevel_Error)
            mHadError = true;
        std::cerr << (in_Level == ELevel_Error ? "error: " : "warning: ") << lText << '\n';
    }
    bool HadError() const { return mHadError; }

private:
    bool mHadError = false;
};

// Owns the graphs of one build: every one is emptied before any is deleted, since graphs refer
// to each other through bind operators.
class BuiltGraphs {
public:
    BuiltGraphs() = default;
    BuiltGraphs(const BuiltGraphs&) = delete;
    BuiltGraphs& operator=(const BuiltGraphs&) = delete;
    ~BuiltGraphs() {
        for (const core::HGraph& lGraph : mGraphs)
            lGraph->Clear();
        for (const core::HGraph& lGraph : mGraphs)
            delete lGraph.Get();
    }
    std::vector<core::HGraph> mGraphs;
};

struct DataCounts {
    std::size_t mData = 0;
    std::size_t mOperators = 0;
};

DataCounts CountContents(const core::Graph& in_rGraph) {
    DataCounts lCounts;
    for (const auto& lEntry : in_rGraph.GetContainedData())
        ++(core::IsA<core::Operator>(lEntry.second) ? lCounts.mOperators : lCounts.mData);
    return lCounts;
}

// False after a reported failure.
bool CreateDotDirectory(const std::string& in_rDirectory) {
    std::error_code lError;
    std::filesystem::create_directories(in_rDirectory, lError);
    if (lError) {
        Fail(kExitUsage, "cannot create " + in_rDirectory + ": " + lError.message());
        return false;
    }
    return true;
}

// One file per graph, named "<index>_<sanitised display name>.dot". False after a reported
// failure.
bool WriteDotFiles(const std::string& in_rDirectory, const std::vector<core::HGraph>& in_rGraphs,
                   const fe::MemoryModelFrontEnd& in_rFrontEnd) {
    if (!CreateDotDirectory(in_rDirectory))
        return false;
    for (std::size_t lIndex = 0; lIndex < in_rGraphs.size(); ++lIndex) {
        const std::string lName = in_rFrontEnd.DisplayNameForMessage(in_rGraphs[lIndex]->GetName());
        const std::filesystem::path lPath =
            std::filesystem::path(in_rDirectory) / (std::to_string(lIndex) + "_" + core::GraphDotWriter::SafeFileStem(lName) + ".dot");
        bool lWritten = false;
        {
            core::GraphDotWriter lWriter(lPath.string(), in_rFrontEnd);
            lWritten = lWriter.Write(*in_rGraphs[lIndex].Get(), lName, false);
        }
        if (!lWritten) {
            Fail(kExitUsage, "cannot write " + lPath.string());
            return false;
        }
    }
    return true;
}

// The platform code of a --platform name (one of PlatformNames()).
std::uint32_t PlatformCode(const std::string& in_rName) {
    for (std::uint32_t lCode = 1; lCode <= kLastPlatformCode; ++lCode)
        if (in_rName == quill::compiler::GetPlatformName(lCode))
            return lCode;
    return 2;
}

// The target language of a --target name (one of TargetNames()).
quill::compiler::TargetLanguage::Enum LanguageOf(const CompileRequest& in_rRequest) {
    if (in_rRequest.mTarget == "cpp")
        return quill::compiler::TargetLanguage::Cpp;
    if (in_rRequest.mTarget == "llvm")
        return quill::compiler::TargetLanguage::LlvmIR;
    return quill::compiler::TargetLanguage::QuillVM;
}

// With an output path, compiles the item for the target through the compiler's entry point and
// writes the output (text header and program) there; false after a reported failure.
bool WriteTargetOutput(const CompileRequest& in_rRequest, dm::ItemLibrary& in_rLibrary, const dm::ItemAccessor& in_rItem,
                       ErrorReporter& io_rReporter, bool& out_rWritten) {
    namespace qc = quill::compiler;
    out_rWritten = false;
    const qc::TargetLanguage::Enum lLanguage = LanguageOf(in_rRequest);
    if (in_rRequest.mOutputPath.empty())
        return true;
    const qc::TargetPlatform lPlatform(Qlw::PlatformDescription{PlatformCode(in_rRequest.mPlatform)}, lLanguage);
    qc::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_rRequest.mOptimize);
    qc::backend::DataStorage lStorage;
    const QlwUID lNoUID(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (qc::Compile(in_rLibrary.GetAccessor(), in_rItem.GetItemID(), lNoUID, lNoUID, lPlatform, lSettings, lStorage,
                    nullptr, nullptr, &io_rReporter) != 0)
        return false;
    std::string lError;
    if (!WriteFileAtomically(in_rRequest.mOutputPath, lStorage.GetBuffer(0), lStorage.GetNeededSize(), lError)) {
        Fail(kExitUsage, lError);
        return false;
    }
    out_rWritten = true;
    return true;
}

// The middle phases of a compile over the built graphs (validation first), with the Graphviz
// files written after them when asked. 0, or the exit code of a failure.
int RunMiddlePhasesOn(const CompileRequest& in_rRequest, const core::HGraph& in_root,
                      const std::vector<core::HGraph>& in_rGraphs, fe::MemoryModelFrontEnd& io_rFrontEnd,
                      StderrReporter& io_rReporter) {
    quill::compiler::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_rRequest.mOptimize);
    bool lDotWritten = true;
    core::GraphDump lDump;
    if (!in_rRequest.mDotDirectory.empty() && in_rRequest.mDotAfterPhases)
        lDump = [&](const core::Graph&) {
            lDotWritten = WriteDotFiles(in_rRequest.mDotDirectory, in_rGraphs, io_rFrontEnd);
        };
    const quill::compiler::TargetPlatform lPlatform(Qlw::PlatformDescription{PlatformCode(in_rRequest.mPlatform)},
                                                    LanguageOf(in_rRequest));
    // With --dot, preconditioning also writes the call groups of the root graph after each step
    // of its call-group phase (build, prune, process, fetches), "callgroup_<name>_<step>.dot".
    core::MiddlePhases lPhases = core::GetMiddlePhases();
    std::string lFailedDump;
    if (!in_rRequest.mDotDirectory.empty()) {
        if (!CreateDotDirectory(in_rRequest.mDotDirectory))
            return kExitUsage;
        lPhases.mPrecondition = [&](core::Graph* in_pRoot, const quill::compiler::TargetPlatform& in_rPlatform,
                                    const quill::compiler::OptimizationSettings& in_rSettings,
                                    quill::compiler::IFrontEnd* in_pFrontEnd, bool* in_pCancel,
                                    ErrorReporter* in_pReporter) {
            core::Preconditioner lPreconditioner(in_rPlatform, in_rSettings, in_pFrontEnd, in_pCancel, in_pReporter);
            lPreconditioner.SetStepObserver([&](const char* in_pStep, const core::CallGroupGraph&) {
                // Not after every pass of a group's processing: that would write the graph once per pass.
                if (std::string_view(in_pStep) == "pass" || !lFailedDump.empty())
                    return;
                if (!lPreconditioner.DumpCallGroupsDot(in_rRequest.mDotDirectory, in_pRoot, nullptr, nullptr, false,
                                                       in_pStep))
                    lFailedDump = in_pStep;
            });
            const std::int32_t lResult = lPreconditioner.Run(in_pRoot);
            return lResult < 0 ? lResult : 0;
        };
    }
    std::int32_t lResult = -1;
    // The phases' own errors, reported as the compiler's entry point reports them.
    const auto lReport = [&](const char* in_pKind, const std::string& in_rMessage, const core::DataID& in_rNear) {
        io_rReporter.Report(quill::compiler::ErrorReporter::ELevel_Error,
                            in_pKind + in_rMessage +
                                (in_rNear.IsValid() ? " near " + io_rFrontEnd.DisplayNameForMessage(in_rNear) : ""));
    };
    try {
        lResult = core::RunMiddlePhases(in_root.Get(), lPlatform, lSettings, &io_rFrontEnd, &io_rReporter, nullptr, lDump,
                                        lPhases);
    } catch (const quill::compiler::CompilerError& lError) {
        lReport("Compiler error: ", lError.GetMessage(), lError.GetDataID());
    } catch (const quill::compiler::InternalError& lError) {
        lReport("Internal compiler error: ", lError.GetMessage(), lError.GetDataID());
    }
    if (!lFailedDump.empty())
        return Fail(kExitUsage, "cannot write the call groups after the " + lFailedDump + " step into " +
                                    in_rRequest.mDotDirectory);
    if (!lDotWritten)
        return kExitUsage;
    return lResult != 0 || io_rReporter.HadError() ? kExitFailed : 0;
}

int BuildAndValidate(const CompileRequest& in_rRequest, dm::ItemLibrary& in_rLibrary) {
    StderrReporter lReporter;
    quill::compiler::CompileContext lContext;
    lContext.InitTypeDescriptorCache(in_rLibrary.GetAccessor());
    const dm::ItemAccessor lItem = FindItem(in_rLibrary.GetAccessor(), in_rRequest);
    if (!lItem.IsValid())
        return kExitUsage;

    fe::MemoryModelFrontEnd lFrontEnd(in_rLibrary.GetAccessor(), lContext.GetTypeTable(), &lReporter);
    lFrontEnd.SetCompileContext(&lContext);
    BuiltGraphs lBuilt;
    core::HGraph lRoot;
    try {
        lFrontEnd.BuildGraph(lRoot, lItem.GetItemID(), lBuilt.mGraphs, nullptr);
    } catch (const quill::compiler::InvalidGraphDefinition&) {
        return kExitFailed; // already reported
    } catch (const quill::compiler::EmptyInstructionException&) {
        return Fail(kExitFailed, "a polymorphic solver is called where a concrete one is needed");
    } catch (const quill::compiler::CompilerError& lError) {
        return Fail(kExitFailed, lError.GetMessage());
    }
    if (!lRoot || lReporter.HadError())
        return kExitFailed;

    if (!in_rRequest.mDotDirectory.empty() && !in_rRequest.mDotAfterPhases &&
        !WriteDotFiles(in_rRequest.mDotDirectory, lBuilt.mGraphs, lFrontEnd))
        return kExitUsage;
    const int lPhases = RunMiddlePhasesOn(in_rRequest, lRoot, lBuilt.mGraphs, lFrontEnd, lReporter);
    if (lPhases != 0)
        return lPhases;

    std::cout << "built " << lBuilt.mGraphs.size() << " graph(s) for " << in_rRequest.mItemName << ":\n";
    for (const core::HGraph& lGraph : lBuilt.mGraphs) {
        const DataCounts lCounts = CountContents(*lGraph.Get());
        std::cout << "  " << lFrontEnd.DisplayNameForMessage(lGraph->GetName()) << ": " << lCounts.mData << " data, "
                  << lCounts.mOperators << " operators\n";
    }
    std::cout << "middle phases done, graph optimisation " << (in_rRequest.mOptimize ? "on" : "off") << '\n';
    bool lWritten = false;
    if (!WriteTargetOutput(in_rRequest, in_rLibrary, lItem, lReporter, lWritten))
        return kExitFailed;
    if (lWritten) {
        std::cout << "wrote " << in_rRequest.mOutputPath << '\n';
        return 0;
    }
    std::cout << "no output file given (-o): nothing was written\n";
    return 0;
}

} // namespace

int Fail(int in_code, const std::string& in_message) {
    std::cerr << "error: " << in_message << '\n';
    return in_code;
}

std::vector<std::string> ItemKindNames() {
    std::vector<std::string> lNames;
    for (const ItemKind& lKind : kItemKinds)
        lNames.emplace_back(lKind.mName);
    return lNames;
}

std::vector<std::string> TargetNames() { return {"vm", "cpp", "llvm"}; }

std::vector<std::string> PlatformNames() {
    std::vector<std::string> lNames;
    for (std::uint32_t lCode = 1; lCode <= kLastPlatformCode; ++lCode)
        lNames.emplace_back(quill::compiler::GetPlatformName(lCode));
    return lNames;
}

int RunCompile(const CompileRequest& in_rRequest) {
    std::string lOutputError;
    if (!in_rRequest.mOutputPath.empty() && !CheckOutputPath(in_rRequest.mOutputPath, lOutputError))
        return Fail(kExitUsage, lOutputError);
    // The C++ compiler runs elsewhere: include paths of the library are folders under its folder.
    dm::LibraryResult lLoaded = dm::LoadItemLibraryFile(in_rRequest.mLibraryPath, dm::IncludePaths::FromLibraryFolder);
    if (!lLoaded)
        return Fail(kExitUsage, "cannot load " + in_rRequest.mLibraryPath + ": " + lLoaded.mError.ToString());
    try {
        return BuildAndValidate(in_rRequest, *lLoaded.mLibrary);
    } catch (const quill::compiler::InternalError& lError) {
        return Fail(kExitFailed, "internal compiler error: " + lError.GetMessage());
    } catch (const quill::compiler::Exception&) {
        return Fail(kExitFailed, "the compile stopped on an unexpected compiler exception");
    } catch (const std::exception& lError) {
        return Fail(kExitFailed, std::string("the compile stopped: ") + lError.what());
    }
}

} // namespace quillc
