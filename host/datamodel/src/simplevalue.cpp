// CSimpleValue: typed getters that fall back to the internal value or the default.
#include "quill/datamodel/simplevalue.h"

namespace quill::datamodel {

namespace {

template <class T>
T Read(const CSimpleValue& in_rValue, T in_default) {
    if (const T* typed = std::get_if<T>(&in_rValue.GetTypedValue()))
        return *typed;
    if (in_rValue.HasTypedValue() || !in_rValue.GetInternalValue())
        return in_default;
    if (const auto* number = dynamic_cast<const rho4::INumericVal<T>*>(in_rValue.GetInternalValue().Get()))
        return number->GetValue();
    return in_default;
}

} // namespace

std::int32_t CSimpleValue::GetInt32ValueWithDefault(std::int32_t in_default) const { return Read(*this, in_default); }
std::uint32_t CSimpleValue::GetUInt32ValueWithDefault(std::uint32_t in_default) const { return Read(*this, in_default); }
float CSimpleValue::GetFloatValueWithDefault(float in_default) const { return Read(*this, in_default); }
bool CSimpleValue::GetBoolValueWithDefault(bool in_default) const { return Read(*this, in_default); }
std::uint64_t CSimpleValue::GetUInt64ValueWithDefault(std::uint64_t in_default) const { return Read(*this, in_default); }

std::string CSimpleValue::GetStringValueWithDefault(const std::string& in_default) const {
    if (const auto* typed = std::get_if<std::string>(&mTyped))
        return *typed;
    if (HasTypedValue() || !mInternal)
        return in_default;
    if (const auto* text = dynamic_cast<const rho4::IStringVal*>(mInternal.Get()))
        return text->GetValue();
    return in_default;
}

} // namespace quill::datamodel
