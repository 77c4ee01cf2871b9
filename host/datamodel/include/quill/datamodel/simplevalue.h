// Stand-in item library: CSimpleValue, a typed scalar or value-database value handed to users.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "rho4/refcounted.h"
#include "rho4/values.h"

namespace quill::datamodel {

// A value handed between the data model and its users: at most one typed scalar (set by the
// typed setters) and the value database's value it stands for (its internal value). Defaults,
// metadata and constants travel in it. A getter answers the typed scalar of its own type, else
// the internal value when that is of the matching database type, else the given default.
class CSimpleValue {
public:
    CSimpleValue() = default;
    explicit CSimpleValue(rho4::RHOPtr<rho4::IValue> in_internal) : mInternal(std::move(in_internal)) {}

    // Each setter replaces the typed scalar and drops the internal value; the item library's
    // ResolveValue makes the internal value again.
    void SetInt32Value(std::int32_t in_value) { Set(in_value); }
    void SetUInt32Value(std::uint32_t in_value) { Set(in_value); }
    void SetFloatValue(float in_value) { Set(in_value); }
    void SetBoolValue(bool in_value) { Set(in_value); }
    void SetUInt64Value(std::uint64_t in_value) { Set(in_value); }
    void SetStringValue(std::string in_value) { Set(std::move(in_value)); }

    std::int32_t GetInt32ValueWithDefault(std::int32_t in_default) const;
    std::uint32_t GetUInt32ValueWithDefault(std::uint32_t in_default) const;
    float GetFloatValueWithDefault(float in_default) const;
    bool GetBoolValueWithDefault(bool in_default) const;
    std::uint64_t GetUInt64ValueWithDefault(std::uint64_t in_default) const;
    std::string GetStringValueWithDefault(const std::string& in_default) const;

    // Holds a typed scalar or an internal value.
    bool IsSet() const { return HasTypedValue() || mInternal; }
    bool HasTypedValue() const { return !std::holds_alternative<std::monostate>(mTyped); }
    // The value database's value; null when there is none (yet).
    const rho4::RHOPtr<rho4::IValue>& GetInternalValue() const { return mInternal; }
    void SetInternalValue(rho4::RHOPtr<rho4::IValue> in_value) { mInternal = std::move(in_value); }

    using Typed = std::variant<std::monostate, std::int32_t, std::uint32_t, float, bool, std::uint64_t, std::string>;
    const Typed& GetTypedValue() const { return mTyped; }

private:
    template <class T>
    void Set(T in_value) {
        mTyped = std::move(in_value);
        mInternal = nullptr;
    }

    Typed mTyped;
    rho4::RHOPtr<rho4::IValue> mInternal;
};

} // namespace quill::datamodel
