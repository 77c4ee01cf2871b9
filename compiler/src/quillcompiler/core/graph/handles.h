// Handles: copyable, non-owning names of core graph objects, converting to their bases' handles.
#pragma once

#include <cstddef>
#include <type_traits>

#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/port.h"

namespace quill::compiler::core {

class BindOperator;
class CopyOperator;

// Copyable, non-owning names of core graph objects. Every level shares one pointer field and
// reads it as a pointer to its class; a handle of a derived class converts to the handles of its
// bases. Comparisons are by identity. A handle is valid as long as its object lives.
class HPort {
public:
    HPort() = default;
    HPort(Port* in_pPort) : mPtr(in_pPort) {}
    HPort(const HPort&) = default;
    HPort& operator=(const HPort&) = default;
    HPort& operator=(Port* in_pPort) {
        mPtr = in_pPort;
        return *this;
    }

    virtual void Set(Port* in_pPort) { mPtr = in_pPort; }
    // Set(nullptr) on any level.
    void Set(std::nullptr_t) { mPtr = nullptr; }

    Port* Get() const { return mPtr; }
    Port* operator->() const { return mPtr; }
    operator Port*() const { return mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }

    bool operator!() const { return mPtr == nullptr; }
    // With a pointer (null included): the pointers are equal.
    template <class U>
        requires std::is_convertible_v<U*, const Port*>
    bool operator==(U* in_pObject) const {
        return mPtr == static_cast<const Port*>(in_pObject);
    }
    template <class U>
        requires std::is_convertible_v<U*, const Port*>
    bool operator!=(U* in_pObject) const {
        return !(*this == in_pObject);
    }
    bool operator==(std::nullptr_t) const { return mPtr == nullptr; }
    bool operator!=(std::nullptr_t) const { return mPtr != nullptr; }
    friend bool operator==(const HPort& in_rA, const HPort& in_rB) { return in_rA.mPtr == in_rB.mPtr; }
    friend bool operator!=(const HPort& in_rA, const HPort& in_rB) { return in_rA.mPtr != in_rB.mPtr; }

    const Type& GetType() const { return mPtr->GetType(); }

protected:
    Port* mPtr = nullptr;
};

template <class T, class Base>
class HandleWrap : public Base {
public:
    HandleWrap() = default;
    HandleWrap(T* in_pObject) { this->mPtr = in_pObject; }
    HandleWrap(const HandleWrap&) = default;
    HandleWrap& operator=(const HandleWrap&) = default;
    HandleWrap& operator=(T* in_pObject) {
        this->mPtr = in_pObject;
        return *this;
    }

    using Base::Set;
    virtual void Set(T* in_pObject) { this->mPtr = in_pObject; }

    T* Get() const { return static_cast<T*>(this->mPtr); }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }
};

#define QUILL_CORE_HANDLE(HandleName, ClassName, BaseHandle)                                                 \
    class HandleName : public HandleWrap<ClassName, BaseHandle> {                                            \
    public:                                                                                                  \
        using HandleWrap<ClassName, BaseHandle>::HandleWrap;                                                 \
        using HandleWrap<ClassName, BaseHandle>::operator=;                                                  \
        HandleName() = default;                                                                              \
        HandleName(const HandleName&) = default;                                                             \
        HandleName& operator=(const HandleName&) = default;                                                  \
    }

QUILL_CORE_HANDLE(HData, Data, HPort);
QUILL_CORE_HANDLE(HConstantData, ConstantData, HData);
QUILL_CORE_HANDLE(HGraph, Graph, HConstantData);
QUILL_CORE_HANDLE(HParameterData, ParameterData, HData);
QUILL_CORE_HANDLE(HGraphDataInstance, GraphDataInstance, HData);
QUILL_CORE_HANDLE(HExternalDataReference, ExternalDataReference, HData);
QUILL_CORE_HANDLE(HOperator, Operator, HData);
// The object of these two is complete only where copyoperator.h / bindoperator.h is included.
QUILL_CORE_HANDLE(HCopyOperator, CopyOperator, HOperator);
QUILL_CORE_HANDLE(HBindOperator, BindOperator, HOperator);
QUILL_CORE_HANDLE(HOperatorPort, OperatorPort, HPort);
QUILL_CORE_HANDLE(HOperatorOutputPort, OperatorOutputPort, HOperatorPort);

#undef QUILL_CORE_HANDLE

} // namespace quill::compiler::core
