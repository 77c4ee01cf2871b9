// Stand-in value database: values of its types, with comparison, copying and visiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rho4/refcounted.h"
#include "rho4/typeasset.h"
#include "rho4/visitor.h"

namespace rho4 {

class IDataModelMgr;

// A value of a database type. Values are made by Database::CreateValue and belong to the
// data-model manager of that database. Setters that take another value copy it (deeply) and
// require it to be of the expected type (DataModelEx::InvalidValueType).
class IValue : public RefCounted {
public:
    virtual RHOPtr<ITypeAsset> GetTypeAsset() const = 0;
    // The handle of the value's type (shared by every value of that type in its database).
    TypeHandle GetHandle() const { return GetTypeAsset()->GetHandle(); }

    // Three-way comparison: 0 when equal, negative when this value orders first. Values of
    // different types order by type id (then by database instance and slot); numbers by value
    // (float and double: NaN after every number and equal to NaN, -0.0 equal to 0.0); strings
    // bytewise; enums by integer; class values attribute by attribute; arrays by element count,
    // then element by element. Answers -1, 0 or 1.
    virtual int Compare(const IValue& other) const = 0;

    virtual RHOPtr<IDataModelMgr> GetDataModelMgr() const = 0;

    // Calls the visitor's method for this value's kind and returns its answer.
    virtual bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const = 0;

    // A deep copy of the same type.
    virtual RHOPtr<IValue> Clone() const = 0;
};

// Bool, integer, float and double values.
template <class T>
class INumericVal : public IValue {
public:
    virtual T GetValue() const = 0;
    virtual void SetValue(T value) = 0;
};

extern template class INumericVal<std::uint64_t>;
extern template class INumericVal<std::int64_t>;
extern template class INumericVal<std::uint32_t>;
extern template class INumericVal<std::int32_t>;
extern template class INumericVal<std::uint16_t>;
extern template class INumericVal<std::int16_t>;
extern template class INumericVal<std::uint8_t>;
extern template class INumericVal<std::int8_t>;
extern template class INumericVal<double>;
extern template class INumericVal<float>;
extern template class INumericVal<bool>;

// A value of an enum type: a 32-bit integer, not limited to the named values.
class IEnumVal : public IValue {
public:
    virtual std::int32_t GetValue() const = 0;
    virtual void SetValue(std::int32_t value) = 0;
};

class IStringVal : public IValue {
public:
    virtual const std::string& GetValue() const = 0;
    virtual void SetValue(std::string value) = 0;
};

// One attribute of a class value: its attribute type (GetName is the member name) and value.
class IAttrVal : public RefCounted {
public:
    virtual RHOPtr<IAttrType> GetAttrType() const = 0;
    // The attribute's own value object: changes made through it change the class value.
    virtual RHOPtr<IValue> GetValue() const = 0;
    virtual void SetValue(const IValue& value) = 0;
};

class IClassVal : public IValue {
public:
    virtual std::size_t GetAttributeCount() const = 0;
    // DataModelEx::IndexOutOfRange past the end.
    virtual RHOPtr<IAttrVal> GetAttribute(std::size_t index) const = 0;
};

// A fixed number of elements.
class IStaticArrayVal : public IValue {
public:
    virtual std::uint64_t GetElementCount() const = 0;
    // The element's own value object; DataModelEx::IndexOutOfRange past the end.
    virtual RHOPtr<IValue> GetElement(std::uint64_t index) const = 0;
    virtual void SetElement(std::uint64_t index, const IValue& value) = 0;
};

// A growable number of elements.
class IArrayVal : public IValue {
public:
    virtual std::uint64_t GetElementCount() const = 0;
    virtual RHOPtr<IValue> GetElement(std::uint64_t index) const = 0;
    virtual void SetElement(std::uint64_t index, const IValue& value) = 0;
    // New elements get the default value of the element type; a shorter count drops the tail.
    virtual void Resize(std::uint64_t count) = 0;
    virtual void Append(const IValue& value) = 0;
};

} // namespace rho4
