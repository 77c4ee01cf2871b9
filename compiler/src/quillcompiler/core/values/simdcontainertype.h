// SIMDContainerType: a view of a SIMD container instance type and its element types.
#pragma once

#include <string>

#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/values/type.h"

namespace quill::compiler::core {

// The view of a SIMD container instance type: the Type and the data model's container accessor
// on the same descriptor.
class SIMDContainerType {
public:
    // The null SIMDContainerType: the undefined Type, an empty accessor.
    SIMDContainerType() = default;
    SIMDContainerType(const Type& in_rType, const datamodel::SIMDContainerInstanceAccessor& in_rAccessor);

    static const SIMDContainerType kNullSIMDContainerType;

    bool IsValid() const { return mAccessor.IsValid(); }
    const Type& GetType() const { return mType; }
    const datamodel::SIMDContainerInstanceAccessor& GetAccessor() const { return mAccessor; }

    std::string GetName() const;
    std::string GetShortName() const;
    // The type of one lane's element, of the container's iterator and of a whole container value.
    Type GetElementType() const;
    Type GetIteratorType() const;
    Type GetValueType() const;
    // The data model's answer whether the container is accessed as a whole value.
    bool HasWholeValueAccess() const;

private:
    Type TypeOf(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor) const;

    Type mType;
    datamodel::SIMDContainerInstanceAccessor mAccessor;
};

} // namespace quill::compiler::core
