// DataValue: a constant's value, compared, ordered and written in a target's binary form.
#pragma once

#include <cstdint>

#include "quillcompiler/datastorage.h"
#include "quillcompiler/export.h"
#include "quillcompiler/targetplatform.h"
#include "rho4/values.h"

namespace quill::compiler::core {

// The value of a constant: a counted reference to a value of the data model, which compares
// itself and writes itself in the binary form of a target platform. An undefined value holds
// nothing.
class QUILLCPPDLLEXPORT DataValue {
public:
    DataValue(rho4::IValue* in_pValue = nullptr);
    DataValue(const DataValue& in_rOther);
    DataValue& operator=(const DataValue& in_rOther);
    ~DataValue();

    bool IsDefined() const;
    rho4::RHOPtr<rho4::IValue> GetInternalValue() const;

    // Equal when both hold the same value object, or values of one type that compare equal.
    bool operator==(const DataValue& in_rOther) const;
    bool operator!=(const DataValue& in_rOther) const { return !(*this == in_rOther); }
    // A strict order that agrees with ==: undefined first, then by the values' types (their
    // object ids, then their place in the database), then by value.
    bool operator<(const DataValue& in_rOther) const;

    // Appends the value's container stream to the storage (alignment 1); false for an undefined
    // value, which writes nothing.
    bool Binarize(const Qlw::PlatformDescription& in_rPlatform, backend::DataStorage& io_rStorage) const;
    // Bytes the value takes in a program's constants, padded to 16 on both sides; 0 when
    // undefined.
    std::uint64_t ComputeBinarizedSize(const Qlw::PlatformDescription& in_rPlatform) const;
    std::uint64_t ComputeBinarizedSize(const TargetPlatform& in_rPlatform) const;

    static const DataValue kInvalidValue;

private:
    rho4::RHOPtr<rho4::IValue> mValue;
};

} // namespace quill::compiler::core
