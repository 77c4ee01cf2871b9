// SIMD element access: making a copy meet values of matching container scope.
#pragma once

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

// Turns the SIMD containers on in_rPath of the datum into element access for a copy whose other
// side has type in_rOtherType: each container level gets a SIMDScopeConverter (refining on the
// source side, coarsening on the target side) and a temporary datum of the element type, reusing
// a converter of the same flags made earlier for the same datum and path. A target-side element
// that the copy fills only in part is first fetched from the container ("::getElement"). Hands
// back the datum and sub-path the copy must use. False for null handles or a context without a
// graph; a reused converter whose element side is not at the root path raises CompilerError
// "SIMD Converter not attached to root?".
bool AccessSIMDElement(const HData& in_data, const TypePath& in_rPath, const Type& in_rOtherType, HData& out_data,
                       TypePath& out_rPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                       bool in_bSourceSide);

} // namespace quill::compiler::core
