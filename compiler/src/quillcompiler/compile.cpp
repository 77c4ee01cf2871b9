// The compile driver: the two entry points, the order of the phases and the failure table.
#include "quillcompiler/compile.h"

#include <exception>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/compilephases.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/exceptions.h"
#include "rho4/datamodelmgr.h"

namespace quill::compiler {

namespace {

namespace dm = datamodel;

// Switches the host data model's change notifications off for the length of a CompileGraph and
// on again at every exit, exceptions included.
class CompileGuard {
public:
    explicit CompileGuard(const dm::ItemLibraryAccessor& in_rLibrary) : mManager(in_rLibrary.GetDataModelMgr()) {
        mManager.GetPointeeNotNull()->EnableChangeNotifications(false);
    }
    ~CompileGuard() { mManager.GetPointeeNotNull()->EnableChangeNotifications(true); }
    CompileGuard(const CompileGuard&) = delete;
    CompileGuard& operator=(const CompileGuard&) = delete;

private:
    rho4::RHOPtr<rho4::IDataModelMgr> mManager;
};

// The display name of a DataID for a message; never throws.
std::string DisplayName(const IFrontEnd* in_pFrontEnd, const core::DataID& in_rID) {
    if (in_pFrontEnd == nullptr)
        return std::string();
    try {
        return std::string(in_pFrontEnd->GetUserFriendlyName(in_rID, "|", false).c_str());
    } catch (...) {
        return std::string();
    }
}

// Reports an exception that left a phase at level 0, as the failure table says.
template <class TError>
void ReportError(const char* in_pPrefix, const TError& in_rError, const IFrontEnd* in_pFrontEnd,
                 ErrorReporter& io_rReporter) {
    std::string lText = std::string(in_pPrefix) + in_rError.GetMessage();
    if (in_rError.GetDataID().IsValid())
        lText += " near " + DisplayName(in_pFrontEnd, in_rError.GetDataID());
    io_rReporter.Report(ErrorReporter::ELevel_Error, lText);
}

// Runs one part of a compile; every exception becomes -1, with the message of its kind.
template <class TBody>
std::int32_t RunReporting(const IFrontEnd* in_pFrontEnd, ErrorReporter& io_rReporter, TBody&& in_body) {
    try {
        return in_body();
    } catch (const InvalidGraphDefinition&) {
        // The front end has reported the error already.
    } catch (const InternalError& lError) {
        ReportError("Internal compiler error: ", lError, in_pFrontEnd, io_rReporter);
    } catch (const CompilerError& lError) {
        ReportError("Compiler error: ", lError, in_pFrontEnd, io_rReporter);
    } catch (...) {
        io_rReporter.Report(ErrorReporter::ELevel_Error, "Unknown internal compiler error.");
    }
    return -1;
}

bool IsSet(const bool* in_pFlag) { return in_pFlag != nullptr && *in_pFlag; }

// Steps of CompileGraph inside the guard; exceptions leave to the caller's handler.
std::int32_t RunCompileGraph(core::Graph* in_pRoot, const dm::ItemLibraryAccessor& in_rLibrary,
                             const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                             const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                             const core::Type& in_rBoolType, backend::DataStorage& io_rStorage,
                             backend::vmbackend::VMProgramDatabase* io_pDatabase, bool* in_pCancel,
                             const std::set<std::string>& in_rCppIncludeFiles, IFrontEnd* in_pFrontEnd,
                             ErrorReporter& io_rReporter, const CompilePhases& in_rPhases) {
    const CompileGuard lGuard(in_rLibrary);
    TargetPlatform lPlatform(in_rPlatform);
    const TargetLanguage::Enum lLanguage = lPlatform.GetLanguage();
    if (lLanguage == TargetLanguage::Cpp || lLanguage == TargetLanguage::LlvmIR) {
        // The library answers include paths per item: those of the root's item and its compounds.
        const dm::ItemAccessor lRootItem(in_pRoot->GetName().GetLibRefAccessor(in_rLibrary));
        lPlatform.SetCppIncludePaths(lRootItem.IsValid() ? in_rLibrary.GetCppIncludePaths(lRootItem.GetItemID())
                                                         : std::set<std::string>());
        lPlatform.SetCppIncludeFiles(in_rCppIncludeFiles);
    }
    bool lNoCancel = false;
    bool* lCancel = in_pCancel != nullptr ? in_pCancel : &lNoCancel;

    const core::MiddlePhases lMiddle{in_rPhases.mFindCompoundCycle,  in_rPhases.mValidate,
                                     in_rPhases.mPrecondition,       in_rPhases.mOptimizeParameters,
                                     in_rPhases.mOptimizeGraph,      in_rPhases.mSimplifyGraphs,
                                     in_rPhases.mReplaceSerializeExecuteSolve};
    if (const std::int32_t lResult = core::RunMiddlePhases(in_pRoot, lPlatform, in_rSettings, in_pFrontEnd,
                                                           &io_rReporter, lCancel, {}, lMiddle);
        lResult < 0)
        return lResult;

    BackendRequest lRequest;
    lRequest.mRoot = in_pRoot;
    lRequest.mLibrary = &in_rLibrary;
    lRequest.mFirstUID = &in_rFirstUID;
    lRequest.mSecondUID = &in_rSecondUID;
    lRequest.mPlatform = &lPlatform;
    lRequest.mSettings = &in_rSettings;
    lRequest.mBoolType = &in_rBoolType;
    lRequest.mStorage = &io_rStorage;
    lRequest.mFrontEnd = in_pFrontEnd;
    lRequest.mReporter = &io_rReporter;
    switch (lLanguage) {
    case TargetLanguage::QuillVM: {
        backend::vmbackend::VMProgramDatabase lLocalDatabase;
        lRequest.mDatabase = io_pDatabase != nullptr ? io_pDatabase : &lLocalDatabase;
        return in_rPhases.mVMBackend(lRequest);
    }
    case TargetLanguage::Cpp:
    case TargetLanguage::LlvmIR:
        return in_rPhases.mCppBackend(lRequest);
    }
    throw CompilerError("Unknown target language", core::DataID());
}

// Frees the graphs of a compile: all are emptied before any is deleted, since they refer to
// each other through bind operators.
void FreeGraphs(std::vector<core::HGraph>& io_rGraphs) {
    for (core::HGraph& lGraph : io_rGraphs)
        if (lGraph)
            lGraph->Clear();
    for (core::HGraph& lGraph : io_rGraphs) {
        delete lGraph.Get();
        lGraph.Set(nullptr);
    }
}

} // namespace

std::int32_t CompileGraphWithPhases(core::Graph* in_pRoot, const dm::ItemLibraryAccessor& in_rLibrary,
                                    const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                                    const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                                    const core::Type& in_rBoolType, backend::DataStorage& io_rStorage,
                                    backend::vmbackend::VMProgramDatabase* io_pDatabase, bool* in_pCancel,
                                    const std::set<std::string>& in_rCppIncludeFiles, IFrontEnd* in_pFrontEnd,
                                    ErrorReporter* in_pReporter, const CompilePhases& in_rPhases) {
    if (in_pRoot == nullptr || in_pFrontEnd == nullptr || in_pReporter == nullptr)
        return -1;
    return RunReporting(in_pFrontEnd, *in_pReporter, [&] {
        return RunCompileGraph(in_pRoot, in_rLibrary, in_rFirstUID, in_rSecondUID, in_rPlatform, in_rSettings,
                               in_rBoolType, io_rStorage, io_pDatabase, in_pCancel, in_rCppIncludeFiles,
                               in_pFrontEnd, *in_pReporter, in_rPhases);
    });
}

std::int32_t CompileWithPhases(const dm::ItemLibraryAccessor& in_rLibrary, dm::ItemID in_item,
                               const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                               const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                               backend::DataStorage& io_rStorage, backend::vmbackend::VMProgramDatabase* io_pDatabase,
                               bool* in_pCancel, ErrorReporter* in_pReporter, const CompilePhases& in_rPhases) {
    EmptyErrorReporter lDropped;
    ErrorReporter& lReporter = in_pReporter != nullptr ? *in_pReporter : lDropped;
    // Nothing escapes: a failure while the compile is set up is reported like any other.
    return RunReporting(nullptr, lReporter, [&]() -> std::int32_t {
        std::vector<core::HGraph> lGraphs;
        core::TypeTable lTypeTable;
        dmfrontend::MemoryModelFrontEnd lFrontEnd(in_rLibrary, &lTypeTable, &lReporter);
        CompileContext lContext;
        lContext.InitTypeDescriptorCache(in_rLibrary, &lTypeTable);
        lFrontEnd.SetCompileContext(&lContext);
        const struct Teardown {
            std::vector<core::HGraph>& mGraphs;
            CompileContext& mContext;
            ~Teardown() {
                FreeGraphs(mGraphs);
                mContext.Reset();
            }
        } lTeardown{lGraphs, lContext};

        return RunReporting(&lFrontEnd, lReporter, [&]() -> std::int32_t {
            core::HGraph lRoot;
            {
                dm::UnspecifiedAccessor lModel = in_rLibrary.GetModel(in_item);
                if (lModel.IsValid())
                    lFrontEnd.BuildGraph(lRoot, in_item, lGraphs, io_pDatabase);
            }
            if (IsSet(in_pCancel) || !lRoot)
                return -1;
            const std::set<std::string> lIncludeFiles = in_rLibrary.GetCppIncludeFiles(in_item);
            return CompileGraphWithPhases(lRoot.Get(), in_rLibrary, in_rFirstUID, in_rSecondUID, in_rPlatform,
                                          in_rSettings, lFrontEnd.GetState().mBoolType, io_rStorage, io_pDatabase,
                                          in_pCancel, lIncludeFiles, &lFrontEnd, &lReporter, in_rPhases);
        });
    });
}

std::int32_t Compile(const dm::ItemLibraryAccessor& in_rLibrary, dm::ItemID in_item, const QlwUID& in_rFirstUID,
                     const QlwUID& in_rSecondUID, const TargetPlatform& in_rPlatform,
                     const OptimizationSettings& in_rSettings, backend::DataStorage& io_rStorage,
                     backend::vmbackend::VMProgramDatabase* io_pDatabase, bool* in_pCancel,
                     ErrorReporter* in_pReporter) {
    return CompileWithPhases(in_rLibrary, in_item, in_rFirstUID, in_rSecondUID, in_rPlatform, in_rSettings,
                             io_rStorage, io_pDatabase, in_pCancel, in_pReporter, GetCompilerPhases());
}

std::int32_t CompileGraph(core::Graph* in_pRoot, const dm::ItemLibraryAccessor& in_rLibrary,
                          const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID, const TargetPlatform& in_rPlatform,
                          const OptimizationSettings& in_rSettings, const core::Type& in_rBoolType,
                          backend::DataStorage& io_rStorage, backend::vmbackend::VMProgramDatabase* io_pDatabase,
                          bool* in_pCancel, const std::set<std::string>& in_rCppIncludeFiles, IFrontEnd* in_pFrontEnd,
                          ErrorReporter* in_pReporter) {
    return CompileGraphWithPhases(in_pRoot, in_rLibrary, in_rFirstUID, in_rSecondUID, in_rPlatform, in_rSettings,
                                  in_rBoolType, io_rStorage, io_pDatabase, in_pCancel, in_rCppIncludeFiles,
                                  in_pFrontEnd, in_pReporter, GetCompilerPhases());
}

} // namespace quill::compiler
