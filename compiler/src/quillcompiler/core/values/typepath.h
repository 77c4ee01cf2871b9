// TypePath: a path to a sub-element of a typed value, sharing its element list between copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillcompiler/core/values/typeelement.h"

namespace quill::compiler::core {

class TypeRecord;

// How a path lies relative to another (TypePath::Compare).
enum ETypePathRelation : std::int32_t {
    ETypePathRelation_Inside = 0,   // the other path is a proper prefix of this one
    ETypePathRelation_Equal = 1,
    ETypePathRelation_Contains = 2, // this path is a proper prefix of the other
    ETypePathRelation_Before = 3,
    ETypePathRelation_After = 4,
};

// A sub-element of a typed value: a window [first, last) on a shared, counted list of elements,
// read from the outside in. Copies share the list; a change copies it first when it is shared.
class TypePath {
public:
    static constexpr std::size_t kMaxLength = 0xFFFF;

    // The whole value, the empty path.
    static const TypePath kRootPath;

    // An empty path.
    TypePath();
    TypePath(const TypePath& in_rOther);
    TypePath& operator=(const TypePath& in_rOther);
    virtual ~TypePath();

    std::size_t GetLength() const { return static_cast<std::size_t>(mLast - mFirst); }
    bool IsEmpty() const { return mFirst == mLast; }
    // Element in_uIndex counted from the path's first; raises "in_uIndex < GetLength()".
    const TypeElement* GetElement(std::size_t in_uIndex) const;
    // Raise "mFirst!=mLast" on an empty path.
    const TypeElement* GetFirst() const;
    const TypeElement* GetLast() const;

    bool operator==(const TypePath& in_rOther) const;
    bool operator!=(const TypePath& in_rOther) const { return !(*this == in_rOther); }
    ETypePathRelation Compare(const TypePath& in_rOther) const;
    // A path sorts before its extensions, otherwise by its first differing element.
    bool operator<(const TypePath& in_rOther) const;
    // This path is not longer than the other and equals its beginning.
    bool IsPrefixOf(const TypePath& in_rOther) const;
    // One path is a prefix of the other.
    bool Overlaps(const TypePath& in_rOther) const;
    // The longest common prefix, a window on this path's list.
    TypePath GetCommonPrefix(const TypePath& in_rOther) const;
    // The first in_uLength elements (all when the path is shorter), sharing the list.
    TypePath GetPrefix(std::size_t in_uLength) const;

    // Text of the elements from in_uFrom to in_uTo (0: the end): members joined by ".", indices
    // as "[%d]"; e.g. a.b[3].c.
    std::string ToString(std::size_t in_uFrom = 0, std::size_t in_uTo = 0) const;

    // Makes this path the sole owner of its list with room for in_uCount more elements. Raises
    // std::length_error when the path would grow past kMaxLength.
    void Reserve(std::size_t in_uCount);
    // Appends the element, mapped into the type of the current last element when that type has a
    // corresponding one.
    void AppendElement(const TypeElement* in_pElement);
    void Append(const TypePath& in_rOther);
    TypePath operator+(const TypePath& in_rOther) const;
    TypePath operator+(const TypeElement* in_pElement) const;
    // Without the first element; raises "mFirst!=mLast" on an empty path.
    TypePath DropFirst() const;
    // Without the last element; the parent of the empty path is empty.
    TypePath GetParent() const;
    // Called on a prefix of in_rPath: in_rPath without this many leading elements. Raises
    // "GetLength() <= in_rPath.GetLength()" when this path is longer.
    TypePath StripPrefix(const TypePath& in_rPath) const;

    // The path a text names inside a type: member names joined by ".", indices as "[n]". A text
    // that names nothing raises InternalError "Badly formed path"; a member name applied to an
    // array raises "GetElementType() == StructMember".
    static TypePath Parse(const TypeRecord* in_pType, const char* in_pText);

private:
    struct Node {
        std::vector<const TypeElement*> mElements;
        std::uint64_t mCount = 1;
    };

    static Node* GetRootNode();
    TypePath(Node* in_pNode, std::uint16_t in_uFirst, std::uint16_t in_uLast);
    const TypeElement* At(std::size_t in_uIndex) const { return mNode->mElements[mFirst + in_uIndex]; }
    bool IsShared() const;
    void Release();
    void PushMapped(const TypeElement* in_pElement);

    Node* mNode;
    std::uint16_t mFirst;
    std::uint16_t mLast;
};

} // namespace quill::compiler::core
