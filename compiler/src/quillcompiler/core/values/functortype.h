// FunctorType: a view of a function-pointer type, its return type and "%"-named parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/values/type.h"

namespace quill::compiler::core {

// The view of a functor (function pointer) type: the Type and the data model's function-pointer
// accessor on the same descriptor. Parameters are numbered from 0 in the data model's order and
// named with a leading "%", as resources are throughout the compiler.
class FunctorType {
public:
    // The null FunctorType: the undefined Type, an empty accessor.
    FunctorType() = default;
    FunctorType(const Type& in_rType, const datamodel::FunctionPointerAccessor& in_rAccessor);

    static const FunctorType kNullFunctorType;

    bool IsValid() const { return mAccessor.IsValid(); }
    const Type& GetType() const { return mType; }
    const datamodel::FunctionPointerAccessor& GetAccessor() const { return mAccessor; }

    Type GetReturnType() const;
    std::uint64_t GetParameterCount() const;
    std::string GetParameterName(std::uint64_t in_uIndex) const;
    // The type of parameter in_uIndex; undefined when the library has no model of it.
    Type GetParameterType(std::uint64_t in_uIndex) const;
    // Index of the first parameter of that name, or -1.
    std::int64_t FindParameter(const std::string& in_rName) const;
    // Clears the vector and appends one new record per parameter, in order.
    void GetParameters(std::vector<ParameterRecordRef>& out_rParameters) const;
    // This functor can stand where the other is expected: the same parameter names and types, and
    // a return type that is the other's or a kind of it.
    bool Compare(const FunctorType& in_rOther) const;

private:
    Type mType;
    datamodel::FunctionPointerAccessor mAccessor;
};

} // namespace quill::compiler::core
