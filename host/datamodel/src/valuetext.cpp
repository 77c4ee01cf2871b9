// Reading port defaults, constants and metadata from JSON texts into values.
#include "valuetext.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "buildfailure.h"
#include "rho4/database.h"
#include "rho4/exceptions.h"
#include "rho4/uids.h"
#include "texts.h"

namespace quill::datamodel::detail {

namespace {

using Json = nlohmann::json;

Json Parse(const std::string& in_text, const std::string& in_path) {
    try {
        return Json::parse(in_text);
    } catch (const Json::exception&) {
        Fail(in_path, "the value is not a JSON text: " + Quote(in_text.substr(0, 64)));
    }
}

// A number whose magnitude a float holds (it would become infinite otherwise).
bool FitsFloat(const Json& in_rNumber) {
    return std::fabs(in_rNumber.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

template <class T>
void SetInteger(rho4::IValue& io_rValue, const Json& in_rJson, const std::string& in_path, const std::string& in_type) {
    bool fits = false;
    T result = 0;
    if (in_rJson.is_number_unsigned()) {
        const auto value = in_rJson.get<std::uint64_t>();
        fits = value <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        result = static_cast<T>(value);
    } else if (in_rJson.is_number_integer()) {
        const auto value = in_rJson.get<std::int64_t>();
        fits = value >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
               (value < 0 || static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
        result = static_cast<T>(value);
    }
    if (!fits)
        Fail(in_path, "must be an integer that fits " + in_type);
    dynamic_cast<rho4::INumericVal<T>&>(io_rValue).SetValue(result);
}

class ValueReader {
public:
    explicit ValueReader(const ItemLibrary::Impl& in_rLibrary) : mLibrary(in_rLibrary) {}

    rho4::RHOPtr<rho4::IValue> Create(const TypeItem& in_rType, const std::string& in_path) const {
        if (!in_rType.mAsset)
            Fail(in_path, "type " + Quote(in_rType.mName) + " has no values");
        try {
            return mLibrary.GetManager().GetDatabase().CreateValue(*in_rType.mAsset);
        } catch (const rho4::ExBase&) {
            Fail(in_path, "a value of type " + Quote(in_rType.mName) + " is too large");
        }
    }

    // Fills io_rValue (a value of in_rType) from the JSON value.
    void Fill(rho4::IValue& io_rValue, const TypeItem& in_rType, const Json& in_rJson, const std::string& in_path) const {
        if (in_rJson.is_null())
            return;
        const std::string& name = in_rType.mName;
        switch (in_rType.mAsset->GetKind()) {
        case rho4::ETypeKind::Bool:
            if (!in_rJson.is_boolean())
                Fail(in_path, "must be true or false");
            dynamic_cast<rho4::INumericVal<bool>&>(io_rValue).SetValue(in_rJson.get<bool>());
            return;
        case rho4::ETypeKind::Int8: return SetInteger<std::int8_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::UInt8: return SetInteger<std::uint8_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::Int16: return SetInteger<std::int16_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::UInt16: return SetInteger<std::uint16_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::Int32: return SetInteger<std::int32_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::UInt32: return SetInteger<std::uint32_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::Int64: return SetInteger<std::int64_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::UInt64: return SetInteger<std::uint64_t>(io_rValue, in_rJson, in_path, name);
        case rho4::ETypeKind::Float:
            if (!in_rJson.is_number())
                Fail(in_path, "must be a number");
            if (!FitsFloat(in_rJson))
                Fail(in_path, "must be a number that fits Float");
            dynamic_cast<rho4::INumericVal<float>&>(io_rValue).SetValue(in_rJson.get<float>());
            return;
        case rho4::ETypeKind::Double:
            if (!in_rJson.is_number())
                Fail(in_path, "must be a number");
            dynamic_cast<rho4::INumericVal<double>&>(io_rValue).SetValue(in_rJson.get<double>());
            return;
        case rho4::ETypeKind::String:
            if (!in_rJson.is_string())
                Fail(in_path, "must be a string");
            dynamic_cast<rho4::IStringVal&>(io_rValue).SetValue(in_rJson.get<std::string>());
            return;
        case rho4::ETypeKind::Enum: {
            auto& value = dynamic_cast<rho4::IEnumVal&>(io_rValue);
            if (in_rJson.is_string()) {
                const rho4::EnumValue* named = in_rType.mAsset->FindEnumValue(in_rJson.get<std::string>());
                if (named == nullptr)
                    Fail(in_path, "type " + Quote(name) + " has no value " + Quote(in_rJson.get<std::string>()));
                value.SetValue(named->mValue);
                return;
            }
            rho4::RHOPtr<rho4::IValue> scratch = mLibrary.GetManager().GetDatabase().CreateValue(rho4::UID_Int32Type);
            SetInteger<std::int32_t>(*scratch, in_rJson, in_path, name);
            value.SetValue(dynamic_cast<rho4::INumericVal<std::int32_t>&>(*scratch).GetValue());
            return;
        }
        case rho4::ETypeKind::Class: {
            if (!in_rJson.is_object())
                Fail(in_path, "must be an object of members of " + Quote(name));
            auto& object = dynamic_cast<rho4::IClassVal&>(io_rValue);
            for (const auto& [key, member] : in_rJson.items()) {
                const std::string path = in_path + "/" + PointerToken(key);
                const auto index = in_rType.mAsset->FindAttributeIndex(key);
                const NamedType* declared = nullptr;
                for (const NamedType& candidate : in_rType.mMembers)
                    if (candidate.mName == key)
                        declared = &candidate;
                if (!index || declared == nullptr)
                    Fail(path, "type " + Quote(name) + " has no member " + Quote(key));
                const TypeItem& memberType = mLibrary.GetType(declared->mType);
                // null resets a member that a base default gave.
                if (member.is_null())
                    object.GetAttribute(*index)->SetValue(*Create(memberType, path));
                else
                    Fill(*object.GetAttribute(*index)->GetValue(), memberType, member, path);
            }
            return;
        }
        case rho4::ETypeKind::StaticArray: {
            auto& array = dynamic_cast<rho4::IStaticArrayVal&>(io_rValue);
            if (!in_rJson.is_array() || in_rJson.size() > array.GetElementCount())
                Fail(in_path, "must be an array of at most " + std::to_string(array.GetElementCount()) + " elements");
            const TypeItem& element = mLibrary.GetType(in_rType.mElement);
            for (std::size_t i = 0; i < in_rJson.size(); ++i) {
                const std::string path = in_path + "/" + std::to_string(i);
                if (in_rJson[i].is_null())
                    array.SetElement(i, *Create(element, path));
                else
                    Fill(*array.GetElement(i), element, in_rJson[i], path);
            }
            return;
        }
        case rho4::ETypeKind::DynamicArray: break;
        }
        Fail(in_path, "type " + Quote(name) + " takes no value here");
    }

    // in_pBase, when given, is a default of the same type that the value given changes: the
    // members and elements it does not name keep the base's defaults.
    PortDefault Read(std::uint32_t in_type, const Json& in_rJson, const std::string& in_path,
                     const PortDefault* in_pBase) const {
        // null is the type's default, whatever the base.
        if (in_rJson.is_null())
            in_pBase = nullptr;
        PortDefault result;
        const TypeItem& type = mLibrary.GetType(in_type);
        if (type.mForm == ETypeForm::DynamicArray) {
            result.mHasElements = true;
            if (in_rJson.is_null())
                return result;
            if (!in_rJson.is_array())
                Fail(in_path, "must be an array of elements of " + Quote(type.mName));
            const TypeItem& element = mLibrary.GetType(type.mElement);
            for (std::size_t i = 0; i < in_rJson.size(); ++i) {
                const std::string path = in_path + "/" + std::to_string(i);
                rho4::RHOPtr<rho4::IValue> value = Create(element, path);
                Fill(*value, element, in_rJson[i], path);
                result.mElements.push_back(std::move(value));
            }
            return result;
        }
        if (!type.mAsset) {
            if (in_pBase != nullptr)
                result.mMembers = in_pBase->mMembers;
            if (!in_rJson.is_null())
                ReadParts(result, type, in_rJson, in_path, in_pBase);
            return result;
        }
        result.mValue = in_pBase != nullptr && in_pBase->mValue ? in_pBase->mValue->Clone() : Create(type, in_path);
        Fill(*result.mValue, type, in_rJson, in_path);
        return result;
    }

private:
    // The members (an object) or elements (an array) given for a struct or static array without
    // values: each a default of its own, for a member of a type without values as well.
    void ReadParts(PortDefault& io_rDefault, const TypeItem& in_rType, const Json& in_rJson, const std::string& in_path,
                   const PortDefault* in_pBase) const {
        const bool members = in_rType.mForm == ETypeForm::Struct || in_rType.mForm == ETypeForm::Opaque;
        if (members && !in_rType.mMembers.empty()) {
            if (!in_rJson.is_object())
                Fail(in_path, "must be an object of members of " + Quote(in_rType.mName));
            for (const auto& [key, member] : in_rJson.items()) {
                const std::string path = in_path + "/" + PointerToken(key);
                const NamedType* declared = nullptr;
                for (const NamedType& candidate : in_rType.mMembers)
                    if (candidate.mName == key)
                        declared = &candidate;
                if (declared == nullptr)
                    Fail(path, "type " + Quote(in_rType.mName) + " has no member " + Quote(key));
                const PortStep step{false, key, 0};
                io_rDefault.mMembers[step] =
                    std::make_shared<const PortDefault>(Read(declared->mType, member, path, MemberDefault(in_pBase, step)));
            }
            return;
        }
        if (in_rType.mForm == ETypeForm::StaticArray) {
            if (!in_rJson.is_array() || in_rJson.size() > in_rType.mCount)
                Fail(in_path, "must be an array of at most " + std::to_string(in_rType.mCount) + " elements");
            for (std::size_t i = 0; i < in_rJson.size(); ++i) {
                const PortStep step{true, {}, i};
                io_rDefault.mMembers[step] = std::make_shared<const PortDefault>(
                    Read(in_rType.mElement, in_rJson[i], in_path + "/" + std::to_string(i), MemberDefault(in_pBase, step)));
            }
            return;
        }
        Fail(in_path, "type " + Quote(in_rType.mName) + " has no values");
    }

    const ItemLibrary::Impl& mLibrary;
};

} // namespace

PortDefault ReadDefault(const ItemLibrary::Impl& in_rLibrary, std::uint32_t in_type, const std::string& in_text,
                        const std::string& in_path, const PortDefault* in_pBase) {
    const Json json = in_text.empty() ? Json() : Parse(in_text, in_path);
    return ValueReader(in_rLibrary).Read(in_type, json, in_path, in_pBase);
}

CSimpleValue ReadMetadata(const std::string& in_text, const std::string& in_path) {
    const Json json = Parse(in_text, in_path);
    CSimpleValue value;
    if (json.is_boolean())
        value.SetBoolValue(json.get<bool>());
    else if (json.is_number_integer() && !json.is_number_unsigned() && json.get<std::int64_t>() >= INT32_MIN &&
             json.get<std::int64_t>() <= INT32_MAX)
        value.SetInt32Value(static_cast<std::int32_t>(json.get<std::int64_t>()));
    else if (json.is_number_unsigned() && json.get<std::uint64_t>() <= UINT32_MAX)
        value.SetUInt32Value(static_cast<std::uint32_t>(json.get<std::uint64_t>()));
    else if (json.is_number_unsigned())
        value.SetUInt64Value(json.get<std::uint64_t>());
    else if (json.is_number() && FitsFloat(json))
        value.SetFloatValue(json.get<float>());
    else if (json.is_number())
        Fail(in_path, "a metadata number must fit a Float");
    else if (json.is_string())
        value.SetStringValue(json.get<std::string>());
    else
        Fail(in_path, "a metadata value must be a boolean, a number or a string");
    return value;
}

} // namespace quill::datamodel::detail
