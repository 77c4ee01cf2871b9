// Builders of the operators whose kind fixes their ports.
#pragma once

#include <string>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

// Builders of the operators whose ports their kind fixes. Each answers false, and makes nothing,
// when the context has no graph or a datum is missing.

// A GetResourceOperator of the local parameter "%" + in_rResource (of the target's type) writing
// the target.
bool CreateGetResourceOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                               const std::string& in_rResource, const HData& in_target);
// An IfOperator choosing between the functor-typed then and else data by the condition, writing
// the output. False as well when no functor type returns the output's type.
bool CreateIfOperator(const GraphBuildContext* in_pContext, const DataID& in_rName, const HData& in_condition,
                      const HData& in_then, const HData& in_else, const HData& in_output);
// A ShareLocalParameterOperator evaluating the functor with the value as the local parameter
// "%" + in_rParameter. False as well when the functor's type differs from the output's.
bool CreateShareLocalParameterOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                       const std::string& in_rParameter, const HData& in_functor,
                                       const HData& in_value, const HData& in_output);
// For a dynamic array pointer type, an InitReferenceOperator writing the null pointer into the
// target at the sub-path; nothing for any other type.
void AddNullDynamicArrayInit(const GraphBuildContext* in_pContext, const DataID& in_rName, const Type& in_rType,
                             const HData& in_target, const TypePath& in_rTargetPath);

} // namespace quill::compiler::core
