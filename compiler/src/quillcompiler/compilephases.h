// The phases the compile driver runs after the front end, as a table: the compiler's own by default.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/qlwuid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler {

namespace core {
class Graph;
class Type;
} // namespace core

namespace backend::vmbackend {
class VMProgramDatabase;
} // namespace backend::vmbackend

// What a backend phase works with: the finished root graph, the adjusted platform and where the
// program goes. For the VM target the database is never null.
struct BackendRequest {
    core::Graph* mRoot = nullptr;
    const datamodel::ItemLibraryAccessor* mLibrary = nullptr;
    const QlwUID* mFirstUID = nullptr;
    const QlwUID* mSecondUID = nullptr;
    const TargetPlatform* mPlatform = nullptr;
    const OptimizationSettings* mSettings = nullptr;
    const core::Type* mBoolType = nullptr;
    backend::DataStorage* mStorage = nullptr;
    backend::vmbackend::VMProgramDatabase* mDatabase = nullptr;
    IFrontEnd* mFrontEnd = nullptr;
    ErrorReporter* mReporter = nullptr;
};

// The phases in the driver's order. Each answers 0 or a negative code (passed through unchanged)
// and reports its own user errors; the cycle check answers whether a compound includes itself.
struct CompilePhases {
    std::function<bool(core::Graph* in_pRoot)> mFindCompoundCycle;
    std::function<std::int32_t(core::Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)> mValidate;
    std::function<std::int32_t(core::Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, bool* in_pCancel,
                               ErrorReporter* in_pReporter)>
        mPrecondition;
    std::function<std::int32_t(core::Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)>
        mOptimizeParameters;
    std::function<std::int32_t(core::Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd)>
        mOptimizeGraph;
    std::function<std::int32_t(core::Graph* in_pRoot)> mSimplifyGraphs;
    std::function<std::int32_t(core::Graph* in_pRoot)> mReplaceSerializeExecuteSolve;
    // The VM target, and the C++ and LLVM IR targets (the request's platform tells which).
    std::function<std::int32_t(const BackendRequest& in_rRequest)> mVMBackend;
    std::function<std::int32_t(const BackendRequest& in_rRequest)> mCppBackend;
};

// The compiler's own phases.
const CompilePhases& GetCompilerPhases();

// CompileGraph with the given phases (CompileGraph passes the compiler's own).
std::int32_t CompileGraphWithPhases(core::Graph* in_pRoot, const datamodel::ItemLibraryAccessor& in_rLibrary,
                                    const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                                    const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                                    const core::Type& in_rBoolType, backend::DataStorage& io_rStorage,
                                    backend::vmbackend::VMProgramDatabase* io_pDatabase, bool* in_pCancel,
                                    const std::set<std::string>& in_rCppIncludeFiles, IFrontEnd* in_pFrontEnd,
                                    ErrorReporter* in_pReporter, const CompilePhases& in_rPhases);

// Compile with the given phases after the front end (Compile passes the compiler's own).
std::int32_t CompileWithPhases(const datamodel::ItemLibraryAccessor& in_rLibrary, datamodel::ItemID in_item,
                               const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                               const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                               backend::DataStorage& io_rStorage, backend::vmbackend::VMProgramDatabase* io_pDatabase,
                               bool* in_pCancel, ErrorReporter* in_pReporter, const CompilePhases& in_rPhases);

} // namespace quill::compiler
