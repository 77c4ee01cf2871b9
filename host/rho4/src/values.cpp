// The value classes: numbers, enums, strings, classes and arrays, compared and copied deeply.
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rho4/database.h"
#include "rho4/exceptions.h"
#include "valuefactory.h"

namespace rho4 {

template class INumericVal<std::uint64_t>;
template class INumericVal<std::int64_t>;
template class INumericVal<std::uint32_t>;
template class INumericVal<std::int32_t>;
template class INumericVal<std::uint16_t>;
template class INumericVal<std::int16_t>;
template class INumericVal<std::uint8_t>;
template class INumericVal<std::int8_t>;
template class INumericVal<double>;
template class INumericVal<float>;
template class INumericVal<bool>;

namespace {

int Sign(bool less, bool greater) { return less ? -1 : (greater ? 1 : 0); }

template <class T>
int CompareNumbers(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        const bool aNan = std::isnan(a);
        const bool bNan = std::isnan(b);
        if (aNan || bNan)
            return Sign(bNan && !aNan, aNan && !bNan);
    }
    return Sign(a < b, b < a);
}

template <class Interface>
const Interface& As(const IValue& value) {
    const auto* typed = dynamic_cast<const Interface*>(&value);
    if (typed == nullptr)
        throw DataModelEx::InvalidValueType("value of type '" + value.GetTypeAsset()->GetName() +
                                            "' does not have the interface of its kind");
    return *typed;
}

void RequireType(const IValue& value, const ITypeAsset& expected) {
    const RHOPtr<ITypeAsset> actual = value.GetTypeAsset();
    if (actual.Get() != &expected)
        throw DataModelEx::InvalidValueType("expected a value of type '" + expected.GetName() + "', got '" +
                                            actual->GetName() + "'");
}

void RequireIndex(std::uint64_t index, std::uint64_t count, const char* what) {
    if (index >= count)
        throw DataModelEx::IndexOutOfRange(std::string(what) + " " + std::to_string(index) + " is past the " +
                                           std::to_string(count) + " there are");
}

int CompareValues(const IValue& a, const IValue& b);

template <class Interface>
int CompareElements(const IValue& a, const IValue& b) {
    const auto& x = As<Interface>(a);
    const auto& y = As<Interface>(b);
    const std::uint64_t count = x.GetElementCount();
    if (const int byCount = CompareNumbers(count, y.GetElementCount()); byCount != 0)
        return byCount;
    for (std::uint64_t i = 0; i < count; ++i)
        if (const int byElement = CompareValues(*x.GetElement(i), *y.GetElement(i)); byElement != 0)
            return byElement;
    return 0;
}

int CompareValues(const IValue& a, const IValue& b) {
    const RHOPtr<ITypeAsset> typeA = a.GetTypeAsset();
    const RHOPtr<ITypeAsset> typeB = b.GetTypeAsset();
    if (typeA.Get() != typeB.Get()) {
        const TypeHandle ha = typeA->GetHandle();
        const TypeHandle hb = typeB->GetHandle();
        if (ha.mObjectId != hb.mObjectId)
            return ha.mObjectId < hb.mObjectId ? -1 : 1;
        if (ha.mInstanceNumber != hb.mInstanceNumber)
            return CompareNumbers(ha.mInstanceNumber, hb.mInstanceNumber);
        return CompareNumbers(ha.mCacheIndex, hb.mCacheIndex);
    }
    switch (typeA->GetKind()) {
    case ETypeKind::Bool: return CompareNumbers(As<INumericVal<bool>>(a).GetValue(), As<INumericVal<bool>>(b).GetValue());
#define RHO4_COMPARE_NUMBER(KIND, TYPE)                                                                     \
    case ETypeKind::KIND:                                                                                   \
        return CompareNumbers(As<INumericVal<TYPE>>(a).GetValue(), As<INumericVal<TYPE>>(b).GetValue());
    RHO4_COMPARE_NUMBER(Int8, std::int8_t)
    RHO4_COMPARE_NUMBER(UInt8, std::uint8_t)
    RHO4_COMPARE_NUMBER(Int16, std::int16_t)
    RHO4_COMPARE_NUMBER(UInt16, std::uint16_t)
    RHO4_COMPARE_NUMBER(Int32, std::int32_t)
    RHO4_COMPARE_NUMBER(UInt32, std::uint32_t)
    RHO4_COMPARE_NUMBER(Int64, std::int64_t)
    RHO4_COMPARE_NUMBER(UInt64, std::uint64_t)
    RHO4_COMPARE_NUMBER(Float, float)
    RHO4_COMPARE_NUMBER(Double, double)
#undef RHO4_COMPARE_NUMBER
    case ETypeKind::Enum: return CompareNumbers(As<IEnumVal>(a).GetValue(), As<IEnumVal>(b).GetValue());
    case ETypeKind::String: {
        const int order = As<IStringVal>(a).GetValue().compare(As<IStringVal>(b).GetValue());
        return Sign(order < 0, order > 0);
    }
    case ETypeKind::Class: {
        const auto& x = As<IClassVal>(a);
        const auto& y = As<IClassVal>(b);
        for (std::size_t i = 0; i < x.GetAttributeCount(); ++i)
            if (const int order = CompareValues(*x.GetAttribute(i)->GetValue(), *y.GetAttribute(i)->GetValue());
                order != 0)
                return order;
        return 0;
    }
    case ETypeKind::StaticArray: return CompareElements<IStaticArrayVal>(a, b);
    case ETypeKind::DynamicArray: return CompareElements<IArrayVal>(a, b);
    }
    return 0;
}

// What every value of this library has: its type and its manager.
template <class Interface>
class ValueBase : public Interface {
public:
    RHOPtr<ITypeAsset> GetTypeAsset() const override { return mType; }
    RHOPtr<IDataModelMgr> GetDataModelMgr() const override { return mManager; }
    int Compare(const IValue& other) const override { return CompareValues(*this, other); }

    ValueBase(RHOPtr<ITypeAsset> type, RHOPtr<IDataModelMgr> manager)
        : mType(std::move(type)), mManager(std::move(manager)) {}

protected:

    RHOPtr<ITypeAsset> mType;
    RHOPtr<IDataModelMgr> mManager;
};

template <class T>
class NumericVal final : public ValueBase<INumericVal<T>> {
public:
    NumericVal(RHOPtr<ITypeAsset> type, RHOPtr<IDataModelMgr> manager)
        : ValueBase<INumericVal<T>>(std::move(type), std::move(manager)) {}

    T GetValue() const override { return mValue; }
    void SetValue(T value) override { mValue = value; }
    bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const override {
        return visitor.VisitNumericVal(*this, control);
    }
    RHOPtr<IValue> Clone() const override { return RHOPtr<IValue>(new NumericVal(*this)); }

private:
    T mValue{};
};

class EnumVal final : public ValueBase<IEnumVal> {
public:
    using ValueBase::ValueBase;

    std::int32_t GetValue() const override { return mValue; }
    void SetValue(std::int32_t value) override { mValue = value; }
    bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const override {
        return visitor.VisitEnumVal(*this, control);
    }
    RHOPtr<IValue> Clone() const override { return RHOPtr<IValue>(new EnumVal(*this)); }

private:
    std::int32_t mValue = 0;
};

class StringVal final : public ValueBase<IStringVal> {
public:
    using ValueBase::ValueBase;

    const std::string& GetValue() const override { return mValue; }
    void SetValue(std::string value) override { mValue = std::move(value); }
    bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const override {
        return visitor.VisitStringVal(*this, control);
    }
    RHOPtr<IValue> Clone() const override { return RHOPtr<IValue>(new StringVal(*this)); }

private:
    std::string mValue;
};

class AttrVal final : public IAttrVal {
public:
    AttrVal(RHOPtr<IAttrType> type, RHOPtr<IValue> value) : mType(std::move(type)), mValue(std::move(value)) {}

    RHOPtr<IAttrType> GetAttrType() const override { return mType; }
    RHOPtr<IValue> GetValue() const override { return mValue; }
    void SetValue(const IValue& value) override {
        RequireType(value, *mType->GetTypeAsset());
        mValue = value.Clone();
    }

private:
    RHOPtr<IAttrType> mType;
    RHOPtr<IValue> mValue;
};

class ClassVal final : public ValueBase<IClassVal> {
public:
    ClassVal(RHOPtr<ITypeAsset> type, RHOPtr<IDataModelMgr> manager, std::vector<RHOPtr<IAttrVal>> attributes)
        : ValueBase(std::move(type), std::move(manager)), mAttributes(std::move(attributes)) {}

    std::size_t GetAttributeCount() const override { return mAttributes.size(); }
    RHOPtr<IAttrVal> GetAttribute(std::size_t index) const override {
        RequireIndex(index, mAttributes.size(), "attribute");
        return mAttributes[index];
    }
    bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const override {
        return visitor.VisitClassVal(*this, control);
    }
    RHOPtr<IValue> Clone() const override {
        std::vector<RHOPtr<IAttrVal>> copies;
        copies.reserve(mAttributes.size());
        for (const RHOPtr<IAttrVal>& attribute : mAttributes)
            copies.emplace_back(new AttrVal(attribute->GetAttrType(), attribute->GetValue()->Clone()));
        return RHOPtr<IValue>(new ClassVal(mType, mManager, std::move(copies)));
    }

private:
    std::vector<RHOPtr<IAttrVal>> mAttributes;
};

std::vector<RHOPtr<IValue>> CloneAll(const std::vector<RHOPtr<IValue>>& values) {
    std::vector<RHOPtr<IValue>> copies;
    copies.reserve(values.size());
    for (const RHOPtr<IValue>& value : values)
        copies.push_back(value->Clone());
    return copies;
}

// Elements of static and dynamic arrays.
template <class Interface>
class ElementsVal : public ValueBase<Interface> {
public:
    ElementsVal(RHOPtr<ITypeAsset> type, RHOPtr<IDataModelMgr> manager, std::vector<RHOPtr<IValue>> elements)
        : ValueBase<Interface>(std::move(type), std::move(manager)), mElements(std::move(elements)) {}

    std::uint64_t GetElementCount() const override { return mElements.size(); }
    RHOPtr<IValue> GetElement(std::uint64_t index) const override {
        RequireIndex(index, mElements.size(), "element");
        return mElements[index];
    }
    void SetElement(std::uint64_t index, const IValue& value) override {
        RequireIndex(index, mElements.size(), "element");
        RequireType(value, *this->mType->GetElementType());
        mElements[index] = value.Clone();
    }

protected:
    std::vector<RHOPtr<IValue>> mElements;
};

class StaticArrayVal final : public ElementsVal<IStaticArrayVal> {
public:
    using ElementsVal::ElementsVal;

    bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const override {
        return visitor.VisitStaticArrayVal(*this, control);
    }
    RHOPtr<IValue> Clone() const override {
        return RHOPtr<IValue>(new StaticArrayVal(mType, mManager, CloneAll(mElements)));
    }
};

std::uint64_t CountValueObjects(const ITypeAsset& type);

class ArrayVal final : public ElementsVal<IArrayVal> {
public:
    using ElementsVal::ElementsVal;

    bool Accept(IPathElementConstVisitor& visitor, VisitControl& control) const override {
        return visitor.VisitArrayVal(*this, control);
    }
    RHOPtr<IValue> Clone() const override {
        return RHOPtr<IValue>(new ArrayVal(mType, mManager, CloneAll(mElements)));
    }
    void Resize(std::uint64_t count) override {
        if (count > mElements.size()) {
            const RHOPtr<ITypeAsset> elementType = mType->GetElementType();
            const std::uint64_t perElement = CountValueObjects(*elementType);
            if (count > Database::kMaxValueObjects / perElement)
                throw DataModelEx::InvalidArgument("dynamic array of " + std::to_string(count) +
                                                   " elements is too large");
            mElements.reserve(count);
            while (mElements.size() < count)
                mElements.push_back(detail::MakeDefaultValue(elementType, mManager));
        } else {
            mElements.resize(count);
        }
    }
    void Append(const IValue& value) override {
        RequireType(value, *mType->GetElementType());
        mElements.push_back(value.Clone());
    }
};

// Number of value objects a default value of the type has, saturated above kMaxValueObjects.
std::uint64_t CountValueObjects(const ITypeAsset& type) {
    constexpr std::uint64_t kOverLimit = Database::kMaxValueObjects + 1;
    switch (type.GetKind()) {
    case ETypeKind::Class: {
        std::uint64_t total = 1;
        for (std::size_t i = 0; i < type.GetAttributeCount() && total < kOverLimit; ++i)
            total += CountValueObjects(*type.GetAttribute(i)->GetTypeAsset());
        return total < kOverLimit ? total : kOverLimit;
    }
    case ETypeKind::StaticArray: {
        const std::uint64_t count = type.GetElementCount();
        if (count == 0)
            return 1;
        const std::uint64_t perElement = CountValueObjects(*type.GetElementType());
        if (perElement >= kOverLimit || count > (kOverLimit - 1) / perElement)
            return kOverLimit;
        return 1 + count * perElement;
    }
    default: return 1;
    }
}

RHOPtr<IValue> MakeValue(const RHOPtr<ITypeAsset>& type, const RHOPtr<IDataModelMgr>& manager) {
    switch (type->GetKind()) {
    case ETypeKind::Bool: return RHOPtr<IValue>(new NumericVal<bool>(type, manager));
    case ETypeKind::Int8: return RHOPtr<IValue>(new NumericVal<std::int8_t>(type, manager));
    case ETypeKind::UInt8: return RHOPtr<IValue>(new NumericVal<std::uint8_t>(type, manager));
    case ETypeKind::Int16: return RHOPtr<IValue>(new NumericVal<std::int16_t>(type, manager));
    case ETypeKind::UInt16: return RHOPtr<IValue>(new NumericVal<std::uint16_t>(type, manager));
    case ETypeKind::Int32: return RHOPtr<IValue>(new NumericVal<std::int32_t>(type, manager));
    case ETypeKind::UInt32: return RHOPtr<IValue>(new NumericVal<std::uint32_t>(type, manager));
    case ETypeKind::Int64: return RHOPtr<IValue>(new NumericVal<std::int64_t>(type, manager));
    case ETypeKind::UInt64: return RHOPtr<IValue>(new NumericVal<std::uint64_t>(type, manager));
    case ETypeKind::Float: return RHOPtr<IValue>(new NumericVal<float>(type, manager));
    case ETypeKind::Double: return RHOPtr<IValue>(new NumericVal<double>(type, manager));
    case ETypeKind::Enum: return RHOPtr<IValue>(new EnumVal(type, manager));
    case ETypeKind::String: return RHOPtr<IValue>(new StringVal(type, manager));
    case ETypeKind::Class: {
        std::vector<RHOPtr<IAttrVal>> attributes;
        attributes.reserve(type->GetAttributeCount());
        for (std::size_t i = 0; i < type->GetAttributeCount(); ++i) {
            const RHOPtr<IAttrType> attribute = type->GetAttribute(i);
            attributes.emplace_back(new AttrVal(attribute, MakeValue(attribute->GetTypeAsset(), manager)));
        }
        return RHOPtr<IValue>(new ClassVal(type, manager, std::move(attributes)));
    }
    case ETypeKind::StaticArray: {
        std::vector<RHOPtr<IValue>> elements;
        elements.reserve(type->GetElementCount());
        for (std::uint64_t i = 0; i < type->GetElementCount(); ++i)
            elements.push_back(MakeValue(type->GetElementType(), manager));
        return RHOPtr<IValue>(new StaticArrayVal(type, manager, std::move(elements)));
    }
    case ETypeKind::DynamicArray: return RHOPtr<IValue>(new ArrayVal(type, manager, {}));
    }
    throw DataModelEx::InvalidValueType("type '" + type->GetName() + "' has an unknown kind");
}

} // namespace

namespace detail {

RHOPtr<IValue> MakeDefaultValue(const RHOPtr<ITypeAsset>& type, const RHOPtr<IDataModelMgr>& manager) {
    if (CountValueObjects(*type) > Database::kMaxValueObjects)
        throw DataModelEx::InvalidArgument("a value of type '" + type->GetName() + "' would be too large");
    return MakeValue(type, manager);
}

} // namespace detail

} // namespace rho4
