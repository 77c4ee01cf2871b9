// Stand-in value database: RefCounted objects and their counted pointers.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "rho4/exceptions.h"

namespace rho4 {

// Base of the library's shared objects: a plain (not thread-safe) reference count. An object
// starts at 0; the last Release deletes it. Copies of an object start with their own count of 0.
class RefCounted {
public:
    void AddRef() const noexcept { ++mRefCount; }
    void Release() const noexcept {
        assert(mRefCount > 0);
        if (--mRefCount == 0)
            delete this;
    }
    std::uint64_t GetRefCount() const noexcept { return mRefCount; }

protected:
    RefCounted() noexcept = default;
    RefCounted(const RefCounted&) noexcept {}
    RefCounted& operator=(const RefCounted&) noexcept { return *this; }
    virtual ~RefCounted() = default;

private:
    mutable std::uint64_t mRefCount = 0;
};

// Counted pointer to a RefCounted object: holding a pointee adds a reference, letting go
// releases it. Dereferencing a null pointer throws ExBase::NullPtr.
template <class T>
class RHOPtrBase {
public:
    using element_type = T;

    RHOPtrBase() noexcept = default;
    RHOPtrBase(std::nullptr_t) noexcept {}
    RHOPtrBase(T* pointee) noexcept : mPointee(pointee) {
        if (mPointee != nullptr)
            mPointee->AddRef();
    }
    RHOPtrBase(const RHOPtrBase& other) noexcept : RHOPtrBase(other.mPointee) {}
    RHOPtrBase(RHOPtrBase&& other) noexcept : mPointee(std::exchange(other.mPointee, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    RHOPtrBase(const RHOPtrBase<U>& other) noexcept : RHOPtrBase(other.Get()) {}

    ~RHOPtrBase() {
        if (mPointee != nullptr)
            mPointee->Release();
    }

    RHOPtrBase& operator=(RHOPtrBase other) noexcept {
        std::swap(mPointee, other.mPointee);
        return *this;
    }

    // Adds a reference to `pointee`, releases the old pointee, then holds `pointee`.
    void Reset(T* pointee = nullptr) noexcept {
        if (pointee != nullptr)
            pointee->AddRef();
        T* old = std::exchange(mPointee, pointee);
        if (old != nullptr)
            old->Release();
    }

    T* Get() const noexcept { return mPointee; }

    // The pointee; a null pointer prints the null-pointer report and throws ExBase::NullPtr.
    T* GetPointeeNotNull() const {
        if (mPointee == nullptr)
            ThrowNullPtr("RHOPtrBase::GetPointeeNotNull");
        return mPointee;
    }

    T* operator->() const { return GetPointeeNotNull(); }
    T& operator*() const { return *GetPointeeNotNull(); }
    explicit operator bool() const noexcept { return mPointee != nullptr; }

    friend bool operator==(const RHOPtrBase& a, const RHOPtrBase& b) noexcept {
        return a.mPointee == b.mPointee;
    }
    friend bool operator==(const RHOPtrBase& a, std::nullptr_t) noexcept { return a.mPointee == nullptr; }

private:
    T* mPointee = nullptr;
};

template <class T>
using RHOPtr = RHOPtrBase<T>;

// A counted pointer that never holds null: constructing it from null throws ExBase::NullPtr.
// It cannot be moved from (a move would leave null behind); copies share the pointee.
template <class T>
class RHOPtrNotNull {
public:
    RHOPtrNotNull(T* pointee) : mPointer(pointee) { Check(); }
    RHOPtrNotNull(const RHOPtrBase<T>& pointer) : mPointer(pointer) { Check(); }
    RHOPtrNotNull(const RHOPtrNotNull&) = default;
    RHOPtrNotNull& operator=(const RHOPtrNotNull&) = default;

    T* Get() const noexcept { return mPointer.Get(); }
    T* operator->() const noexcept { return mPointer.Get(); }
    T& operator*() const noexcept { return *mPointer.Get(); }
    const RHOPtrBase<T>& GetPtr() const noexcept { return mPointer; }
    operator const RHOPtrBase<T>&() const noexcept { return mPointer; }

private:
    void Check() const {
        if (!mPointer)
            ThrowNullPtr("RHOPtrNotNull");
    }

    RHOPtrBase<T> mPointer;
};

// dynamic_cast for counted pointers: null when the pointee is not a T.
template <class T, class U>
RHOPtr<T> DynamicPtrCast(const RHOPtrBase<U>& pointer) {
    return RHOPtr<T>(dynamic_cast<T*>(pointer.Get()));
}

} // namespace rho4
