// The class identities of the core graph and the IsA and AsA checks built on them.
#pragma once

namespace quill::compiler::core {

// The identity of one class of the core graph: a pointer to the class's fully qualified name.
// Ids are equal when the pointers are; the texts are never compared.
class ClassId {
public:
    explicit constexpr ClassId(const char* in_pName) : mName(in_pName) {}
    ClassId(const ClassId&) = delete;
    ClassId& operator=(const ClassId&) = delete;

    const char* GetName() const { return mName; }
    bool operator==(const ClassId& in_rOther) const { return mName == in_rOther.mName; }

private:
    const char* mName;
};

// Root of the class tree of the core graph; answers no class.
class CRTTIHierarchyRoot {
public:
    virtual bool IsKindOf(const ClassId&) const { return false; }

protected:
    CRTTIHierarchyRoot() = default;
    CRTTIHierarchyRoot(const CRTTIHierarchyRoot&) = default;
    CRTTIHierarchyRoot& operator=(const CRTTIHierarchyRoot&) = default;
    ~CRTTIHierarchyRoot() = default;
};

// Placed between a core class and its base: owns the class's id and answers it, then asks the
// base. Derived names itself with `static constexpr char kClassName[]`.
template <class Derived, class Base>
class CRTTIHierarchyClass : public Base {
public:
    using Base::Base;

    static const ClassId& GetStaticClassId() { return sClassId; }

    bool IsKindOf(const ClassId& in_rId) const override { return in_rId == sClassId || Base::IsKindOf(in_rId); }

private:
    static inline const ClassId sClassId{Derived::kClassName};
};

// The object is not null and of class T or of a class derived from it.
template <class T, class U>
bool IsA(const U* in_pObject) {
    return in_pObject != nullptr && in_pObject->IsKindOf(T::GetStaticClassId());
}

// The object as a T when IsA<T> holds, else null.
template <class T, class U>
T* AsA(U* in_pObject) {
    return IsA<T>(in_pObject) ? static_cast<T*>(in_pObject) : nullptr;
}

template <class T, class U>
const T* AsA(const U* in_pObject) {
    return IsA<T>(in_pObject) ? static_cast<const T*>(in_pObject) : nullptr;
}

} // namespace quill::compiler::core
