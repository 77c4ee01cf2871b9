// ParameterRecord: a counted {name, type} pair for functor parameters and resources, and its handle.
#pragma once

#include <cstdint>

#include "quillcompiler/core/values/type.h"
#include "quillcompiler/sharedstring.h"

namespace quill::compiler::core {

// A shared {name, Type} pair with a plain reference count: a functor parameter or a resource
// (a local parameter, named with a leading "%"). Made by MakeParameterRecord with one reference.
class ParameterRecord {
public:
    ParameterRecord(const ParameterRecord&) = delete;
    ParameterRecord& operator=(const ParameterRecord&) = delete;

    const sharedstring& GetName() const { return mName; }
    const Type& GetType() const { return mType; }
    std::uint64_t GetRefCount() const { return mCount; }

    void AddRef() { ++mCount; }
    // Drops one reference; the last one frees the record and releases the name.
    void Release();

private:
    friend class ParameterRecordRef;
    friend ParameterRecordRef MakeParameterRecord(const sharedstring& in_rName, const Type& in_rType);
    ParameterRecord(const sharedstring& in_rName, const Type& in_rType);
    ~ParameterRecord();

    sharedstring mName;
    Type mType;
    std::uint64_t mCount;
};

// A counted reference to a ParameterRecord; copies add a reference, destruction drops one.
class ParameterRecordRef {
public:
    ParameterRecordRef() = default;
    ParameterRecordRef(const ParameterRecordRef& in_rOther);
    ParameterRecordRef& operator=(const ParameterRecordRef& in_rOther);
    ~ParameterRecordRef();

    ParameterRecord* Get() const { return mRecord; }
    ParameterRecord* operator->() const { return mRecord; }
    ParameterRecord& operator*() const { return *mRecord; }
    explicit operator bool() const { return mRecord != nullptr; }

private:
    friend ParameterRecordRef MakeParameterRecord(const sharedstring& in_rName, const Type& in_rType);
    // Takes over a reference that is already counted.
    explicit ParameterRecordRef(ParameterRecord* in_pRecord) : mRecord(in_pRecord) {}

    ParameterRecord* mRecord = nullptr;
};

// A new record with one reference; the name is copied into a text of its own.
ParameterRecordRef MakeParameterRecord(const sharedstring& in_rName, const Type& in_rType);

} // namespace quill::compiler::core
