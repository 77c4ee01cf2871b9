// The VM backend as one step: generation, post-bytecode optimisation, text header and binary.
#pragma once

#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/qlwuid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler {
class ErrorReporter;
class IFrontEnd;
} // namespace quill::compiler

namespace quill::compiler::core {
class Graph;
}

namespace quill::compiler::backend::vmbackend {

// Compiles a root graph that is ready for code generation (the graphs it binds hang from its bind
// operators) into a VM output appended to io_rOutput: the text header (binary type VM, compiler
// and backend versions, the program's required modules, the entry function root_EVALUATE with its
// parameter sizes) as the first chunk, then the program binary; io_rDatabase is cleared and
// filled with the program's symbols.
//
// The bytecode generator runs with its debug switch on; the post-bytecode optimiser runs when
// the settings enable it. in_rBoolType is the type of the graphs' block-initialised flags (the
// front end's Boolean type); the binary is named after the front end's display name of the root
// graph. The first UID becomes the first identifier of the binary's container header; the second
// is not read.
//
// Returns 0, or a negative code: -1 when the front end is null or the binary cannot be built, the
// optimiser's code when it fails. Errors a user can meet are raised as CompilerError, impossible
// states as InternalError; both, and every other exception, pass through to the caller, which
// reports them. Chunks written before a failure stay in the output.
int CompileVMProgram(core::Graph* in_pRootGraph, const core::Type& in_rBoolType, const TargetPlatform& in_rPlatform,
                     const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter,
                     const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID, DataStorage& io_rOutput,
                     VMProgramDatabase& io_rDatabase);

} // namespace quill::compiler::backend::vmbackend
