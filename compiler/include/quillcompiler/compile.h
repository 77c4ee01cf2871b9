// The compiler's two entry points: compile one item of the item library, or a root graph already built.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "quill/datamodel/itemid.h"
#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/export.h"
#include "quillcompiler/qlwuid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler {

class IFrontEnd;

namespace core {
class Graph;
class Type;
} // namespace core

namespace backend::vmbackend {
class VMProgramDatabase;
} // namespace backend::vmbackend

// Compiles the item (a compound or a solver) for the target: the text header and the program go
// into io_rStorage, the VM target also fills the database when one is given. 0 on success, -1 on
// a failure the driver detects itself, or the negative code of the phase that failed; messages
// go to the reporter (null: dropped). The cancel flag is only read.
QUILLCPPDLLEXPORT std::int32_t Compile(const datamodel::ItemLibraryAccessor& in_rLibrary, datamodel::ItemID in_item,
                                       const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                                       const TargetPlatform& in_rPlatform,
                                       const OptimizationSettings& in_rSettings, backend::DataStorage& io_rStorage,
                                       backend::vmbackend::VMProgramDatabase* io_pDatabase, bool* in_pCancel,
                                       ErrorReporter* in_pReporter);

// Compiles a root graph that is already built, with every graph it calls. The front end names
// data in messages; it and the reporter must not be null (-1 otherwise).
QUILLCPPDLLEXPORT std::int32_t CompileGraph(core::Graph* in_pRoot, const datamodel::ItemLibraryAccessor& in_rLibrary,
                                            const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
                                            const TargetPlatform& in_rPlatform,
                                            const OptimizationSettings& in_rSettings, const core::Type& in_rBoolType,
                                            backend::DataStorage& io_rStorage,
                                            backend::vmbackend::VMProgramDatabase* io_pDatabase, bool* in_pCancel,
                                            const std::set<std::string>& in_rCppIncludeFiles, IFrontEnd* in_pFrontEnd,
                                            ErrorReporter* in_pReporter);

} // namespace quill::compiler
