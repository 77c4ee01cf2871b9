#pragma once

#include "quillcompiler/core/graphbuildcontext.h"
#include "quillcompiler/core/handles.h"
#include "quillcompiler/core/typepath.h"
#include "quillcompiler/errorreporter.h"

namespace quill::compiler::core {

// A copy operator of type in_rSourceType can read the source and write the target: the types
// are compatible for the read of the source and for the write of the target.
bool CanCopy(const Type& in_rSourceType, const Type& in_rTargetType);

// Copies the source (at its sub-path) into the target (at its sub-path). Unresolvable sub-paths
// and incompatible types are reported at level 0 (nothing is written without a reporter) and
// answered false. When a SIMD container lies on a path, the container side is first turned into
// element access, so that the copy joins values of matching scope. False for null handles or a
// context without a graph.
bool ConnectCopy(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                 const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                 ErrorReporter* in_pReporter);

// The copy step of ConnectCopy: one CopyOperator reading the source and writing the target,
// named after both. False, and nothing made, for null handles or types a copy cannot join.
bool MakeCopyOperator(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                      const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly);

// The plain copy used for constants: no message, no container conversion; false, and nothing
// made, when a sub-path does not resolve or the types do not match.
bool AddCopyOperator(const GraphBuildContext* in_pContext, const HData& in_source, const HData& in_target,
                     const TypePath& in_rSourcePath, const TypePath& in_rTargetPath, bool in_bInitOnly);

} // namespace quill::compiler::core
