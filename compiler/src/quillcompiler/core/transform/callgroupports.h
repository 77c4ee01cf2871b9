// Port positions of the operators the call-group steps rewrite, and the type at a path.
#pragma once

#include <cstddef>

#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core::callgroupports {

constexpr std::size_t kCopyRead = 0;
constexpr std::size_t kCopyWrite = 1;
constexpr std::size_t kEvalFunctor = 0;
constexpr std::size_t kEvalOutput = 1;
constexpr std::size_t kFirstArgument = 2;
constexpr std::size_t kIfCondition = 0;
constexpr std::size_t kIfThen = 1;
constexpr std::size_t kIfElse = 2;
constexpr std::size_t kIfOutput = 3;
constexpr std::size_t kSwitchExpression = 0;
constexpr std::size_t kSwitchOutput = 1;
constexpr std::size_t kSwitchDefault = 2;

inline Type SubType(const Type& in_rType, const TypePath& in_rPath) {
    return Type(in_rType.GetTable(), in_rType.GetSubType(in_rPath));
}

} // namespace quill::compiler::core::callgroupports
