// SIMD container types: name, element, iterator and value types read from the data model.
#include "quillcompiler/core/values/simdcontainertype.h"

#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

const SIMDContainerType SIMDContainerType::kNullSIMDContainerType;

SIMDContainerType::SIMDContainerType(const Type& in_rType, const dm::SIMDContainerInstanceAccessor& in_rAccessor)
    : mType(in_rType), mAccessor(in_rAccessor) {}

Type SIMDContainerType::TypeOf(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor) const {
    return mType.GetTable() != nullptr ? mType.GetTable()->GetType(in_rDescriptor) : Type();
}

std::string SIMDContainerType::GetName() const { return mAccessor.GetName(); }
std::string SIMDContainerType::GetShortName() const { return mAccessor.GetShortName(); }
Type SIMDContainerType::GetElementType() const { return TypeOf(mAccessor.GetElementDescriptor()); }
Type SIMDContainerType::GetIteratorType() const { return TypeOf(mAccessor.GetIteratorDescriptor()); }
Type SIMDContainerType::GetValueType() const { return TypeOf(mAccessor.GetValueDescriptor()); }
bool SIMDContainerType::HasWholeValueAccess() const { return mAccessor.HasWholeValueAccess(); }

} // namespace quill::compiler::core
