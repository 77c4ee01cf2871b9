// Constant values: comparison, ordering and writing in a target platform's binary form.
#include "quillcompiler/datavalue.h"

#include <cstring>
#include <tuple>

#include "quillcompiler/core/values/platformbinarywriter.h"
#include "quillcompiler/qlwuid.h"
#include "rho4/datamodelmgr.h"

namespace quill::compiler::core {

namespace {

// Wraps a constant value and gives it equality, an ordering and a binary form for a target
// platform. Both comparisons settle identity and undefined values first, then types, and compare
// contents only between values of the same type. The binary form is produced by a temporary writer
// set up with the platform and the value's own data model manager; Binarize copies its buffer into
// the storage, while ComputeBinarizedSize only asks for its size.
constexpr std::uint32_t kValueAlignment = 16;

auto HandleKey(const rho4::TypeHandle& in_rHandle) {
    return std::make_tuple(in_rHandle.mObjectId, in_rHandle.mCacheIndex, in_rHandle.mInstanceNumber);
}

} // namespace

const DataValue DataValue::kInvalidValue;

DataValue::DataValue(rho4::IValue* in_pValue) : mValue(in_pValue) {}
DataValue::DataValue(const DataValue& in_rOther) = default;
DataValue& DataValue::operator=(const DataValue& in_rOther) = default;
DataValue::~DataValue() = default;

bool DataValue::IsDefined() const { return mValue.Get() != nullptr; }

rho4::RHOPtr<rho4::IValue> DataValue::GetInternalValue() const { return mValue; }

bool DataValue::operator==(const DataValue& in_rOther) const {
    // Also covers two undefined values, which are therefore equal.
    if (mValue.Get() == in_rOther.mValue.Get())
        return true;
    if (!IsDefined() || !in_rOther.IsDefined())
        return false;
    if (!(mValue->GetHandle() == in_rOther.mValue->GetHandle()))
        return false;
    return mValue->Compare(*in_rOther.mValue) == 0;
}

bool DataValue::operator<(const DataValue& in_rOther) const {
    if (mValue.Get() == in_rOther.mValue.Get())
        return false;
    // Exactly one side is undefined here, and the undefined one comes first.
    if (!IsDefined() || !in_rOther.IsDefined())
        return !IsDefined();
    const rho4::TypeHandle lMine = mValue->GetHandle();
    const rho4::TypeHandle lTheirs = in_rOther.mValue->GetHandle();
    if (lMine == lTheirs)
        return mValue->Compare(*in_rOther.mValue) < 0;
    // Values of different types are ordered by object id, then cache index, then instance number,
    // never by content.
    return HandleKey(lMine) < HandleKey(lTheirs);
}

// Returns false and leaves the storage untouched when there is no value.
bool DataValue::Binarize(const Qlw::PlatformDescription& in_rPlatform, backend::DataStorage& io_rStorage) const {
    if (!IsDefined())
        return false;
    backend::vmbackend::PlatformBinaryWriter lWriter(in_rPlatform, mValue->GetDataModelMgr().Get());
    const QlwUID lNull(nullptr, false);
    lWriter.WriteBegin();
    lWriter.WriteHeaderAndFooter(lNull, lNull, lNull, kValueAlignment);
    lWriter.WriteValue(*this);
    lWriter.WriteEnd();

    const std::uint64_t lSize = lWriter.GetSize();
    const std::uint64_t lOffset = io_rStorage.AllocateChunk(lSize, 1, backend::kChunkFillByte);
    // An empty result has no bytes to copy, so neither buffer is asked for.
    if (lSize != 0)
        std::memcpy(io_rStorage.GetBuffer(lOffset), lWriter.GetBuffer(0), lSize);
    return true;
}

// Really writes the value, with padding before and after, so it costs about as much as producing
// it. An undefined value has size 0.
std::uint64_t DataValue::ComputeBinarizedSize(const Qlw::PlatformDescription& in_rPlatform) const {
    if (!IsDefined())
        return 0;
    backend::vmbackend::PlatformBinaryWriter lWriter(in_rPlatform, mValue->GetDataModelMgr().Get());
    lWriter.WriteBegin();
    lWriter.WriteAlignmentPadding(kValueAlignment, backend::kChunkFillByte);
    lWriter.WriteValue(*this);
    lWriter.WriteAlignmentPadding(kValueAlignment, backend::kChunkFillByte);
    return lWriter.GetSize();
}

std::uint64_t DataValue::ComputeBinarizedSize(const TargetPlatform& in_rPlatform) const {
    return ComputeBinarizedSize(in_rPlatform.mPlatform);
}

} // namespace quill::compiler::core
