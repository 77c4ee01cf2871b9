// TypeElement: one struct member or array index of a type, the step of a type path.
#pragma once

#include <cstdint>
#include <string>

namespace quill::compiler::core {

class TypeRecord;

// One struct member or array index of a type, as kept in the type's record. Paths are lists of
// pointers to these.
class TypeElement {
public:
    enum EElementType : std::int32_t {
        ArrayIndex = 0,
        StructMember = 1,
    };

    TypeElement(EElementType in_eElementType, std::string in_name, std::uint64_t in_uIndex,
                std::uint64_t in_uNamePosition, const TypeRecord* in_pOwner, const TypeRecord* in_pType);

    std::int32_t GetElementType() const { return mElementType; }
    // The member name; empty for an array index.
    const std::string& GetName() const { return mName; }
    // The array index, or the member's position in declaration order.
    std::uint64_t GetIndex() const { return mIndex; }
    // The array index, or the position of the member's name among the type's sorted names.
    std::uint64_t GetNamePosition() const { return mNamePosition; }
    // The type that holds the element.
    const TypeRecord* GetOwner() const { return mOwner; }
    // The element's own type.
    const TypeRecord* GetType() const { return mType; }

    // Negative, 0 or positive. Elements of one owner: array indices before members, members by
    // name (bytewise), indices by value; elements of different owners by index.
    int Compare(const TypeElement& in_rOther) const;

private:
    std::int32_t mElementType;
    std::string mName;
    std::uint64_t mIndex;
    std::uint64_t mNamePosition;
    const TypeRecord* mOwner;
    const TypeRecord* mType;
};

} // namespace quill::compiler::core
