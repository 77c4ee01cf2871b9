// DataStorage: growing the aligned output buffer and reserving padded chunks in it.
#include "quillcompiler/datastorage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace quill::compiler::backend {

namespace {

constexpr std::uint64_t kBufferAlignment = 16;

bool IsPowerOfTwo(std::uint64_t in_uValue) { return in_uValue != 0 && (in_uValue & (in_uValue - 1)) == 0; }

[[noreturn]] void ThrowTooLarge() {
    throw std::length_error("DataStorage cannot grow to 2^31 bytes or more");
}

} // namespace

DataStorage::DataStorage() : mRawBlock(nullptr), mData(nullptr), mCapacity(0), mUsedSize(0), mHeaderSize(0) {}

DataStorage::~DataStorage() { Release(); }

DataStorage::DataStorage(DataStorage& io_rSource)
    : mRawBlock(io_rSource.mRawBlock), mData(io_rSource.mData), mCapacity(io_rSource.mCapacity),
      mUsedSize(io_rSource.mUsedSize), mHeaderSize(io_rSource.mHeaderSize) {
    io_rSource.Detach();
}

DataStorage& DataStorage::operator=(DataStorage& io_rSource) {
    if (&io_rSource != this) {
        Release();
        mRawBlock = io_rSource.mRawBlock;
        mData = io_rSource.mData;
        mCapacity = io_rSource.mCapacity;
        mUsedSize = io_rSource.mUsedSize;
        mHeaderSize = io_rSource.mHeaderSize;
        io_rSource.Detach();
    }
    return *this;
}

std::uint64_t DataStorage::AllocateChunk(std::uint64_t in_uSize, std::uint64_t in_uAlignment, std::uint8_t in_uFill) {
    if (!IsPowerOfTwo(in_uAlignment)) {
        throw std::invalid_argument("DataStorage alignment must be a power of two");
    }
    // No overflow: the used size is below 2^31 and the alignment at most 2^63.
    const std::uint64_t lAligned = (mUsedSize + in_uAlignment - 1) & ~(in_uAlignment - 1);
    if (lAligned > kMaxCapacity || in_uSize > kMaxCapacity - lAligned) {
        ThrowTooLarge();
    }

    // Grow at most once, before anything changes: when padding is needed and the capacity is not
    // above the aligned size, by size + alignment; otherwise when the chunk does not fit, by size.
    if (lAligned != mUsedSize && mCapacity <= lAligned) {
        Reallocate(in_uSize + in_uAlignment);
    } else if (mCapacity - lAligned < in_uSize) {
        Reallocate(in_uSize);
    }

    if (lAligned != mUsedSize) {
        std::memset(mData + mUsedSize, in_uFill, lAligned - mUsedSize);
        mUsedSize = lAligned;
    }
    const std::uint64_t lOffset = mUsedSize;
    mUsedSize += in_uSize;
    return lOffset;
}

std::uint64_t DataStorage::Append(const void* in_pData, std::uint64_t in_uSize, std::uint64_t in_uAlignment) {
    if (in_pData == nullptr && in_uSize != 0) {
        throw std::invalid_argument("DataStorage::Append given no data");
    }
    // Bytes inside the own buffer are found again by offset, since growth moves the buffer.
    const std::uint8_t* lSource = static_cast<const std::uint8_t*>(in_pData);
    const std::less<const std::uint8_t*> lBefore;
    const bool lFromOwnBuffer =
        mData != nullptr && !lBefore(lSource, mData) && lBefore(lSource, mData + mCapacity);
    const std::uint64_t lSourceOffset = lFromOwnBuffer ? static_cast<std::uint64_t>(lSource - mData) : 0;

    const std::uint64_t lOffset = AllocateChunk(in_uSize, in_uAlignment, kChunkFillByte);
    if (in_uSize != 0) {
        if (lFromOwnBuffer) {
            lSource = mData + lSourceOffset;
        }
        std::memmove(mData + lOffset, lSource, in_uSize);
    }
    return lOffset;
}

std::uint64_t DataStorage::Append(const DataStorage& in_rOther) {
    return Append(in_rOther.mData, in_rOther.mUsedSize, 4);
}

std::uint8_t* DataStorage::GetBuffer(std::uint64_t in_uOffset) {
    return in_uOffset < mUsedSize ? mData + in_uOffset : nullptr;
}

const std::uint8_t* DataStorage::GetBuffer(std::uint64_t in_uOffset) const {
    return in_uOffset < mUsedSize ? mData + in_uOffset : nullptr;
}

void DataStorage::Detach() {
    mRawBlock = nullptr;
    mData = nullptr;
    mCapacity = 0;
    mUsedSize = 0;
}

void DataStorage::Reallocate(std::uint64_t in_uExtra) {
    // The doubling is capped at the largest capacity; AllocateChunk has checked that the chunk
    // itself fits below it.
    const std::uint64_t lNewCapacity =
        std::min(std::max(2 * mCapacity, mCapacity + in_uExtra), std::uint64_t{kMaxCapacity});
    std::uint8_t* lNewBlock = new std::uint8_t[lNewCapacity + kBufferAlignment];
    const std::uintptr_t lAddress = reinterpret_cast<std::uintptr_t>(lNewBlock);
    const std::uintptr_t lPadding = (kBufferAlignment - lAddress % kBufferAlignment) % kBufferAlignment;
    std::uint8_t* lNewData = lNewBlock + lPadding;
    if (mUsedSize != 0) {
        std::memcpy(lNewData, mData, mUsedSize);
    }
    Release();
    mRawBlock = lNewBlock;
    mData = lNewData;
    mCapacity = lNewCapacity;
}

void DataStorage::Release() { delete[] mRawBlock; }

} // namespace quill::compiler::backend
