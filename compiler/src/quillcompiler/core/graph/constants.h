// Builders of constants of plain and default values, copied into a target datum.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/graph/operatorbuildresult.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

// A constant of the default's kind copied into the target at the default's sub-path, made in the
// result's owner context; null, nothing made, for a kind above 5.
HConstantData AddTypedConstant(const OperatorBuildResult& in_rResult, const DataID& in_rName,
                               const PortDefaultValue& in_rDefault, const HData& in_target);

// A constant of the item library's type "Int32" ("UInt32", "Float", "Bool", "String"; the given
// type for an unsigned 64-bit value), copied into the target at the sub-path when the types
// match; it stays unconnected otherwise. Null, nothing made, without a graph or target.
HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, std::int32_t in_value,
                              const HData& in_target, const TypePath& in_rTargetPath);
HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, std::uint32_t in_value,
                              const HData& in_target, const TypePath& in_rTargetPath);
HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, float in_value,
                              const HData& in_target, const TypePath& in_rTargetPath);
HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, bool in_value,
                              const HData& in_target, const TypePath& in_rTargetPath);
HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, std::uint64_t in_value,
                              const Type& in_rType, const HData& in_target, const TypePath& in_rTargetPath);
HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, const char* in_pValue,
                              const HData& in_target, const TypePath& in_rTargetPath);

} // namespace quill::compiler::core
