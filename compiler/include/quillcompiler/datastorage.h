// DataStorage: the growable, aligned output buffer every binary writer fills in chunks.
#pragma once

#include <cstdint>

#include "quillcompiler/export.h"

namespace quill::compiler::backend {

// The byte every writer of the compiler pads its chunks with.
constexpr std::uint8_t kChunkFillByte = 0xCA;

// The caller's growable output buffer. Writers reserve chunks, each aligned within the buffer and
// preceded by fill bytes, and write the chunk's bytes themselves. The buffer starts at an address
// that is a multiple of 16 and holds at most 2^31 - 1 bytes.
class QUILLCPPDLLEXPORT DataStorage {
public:
    // Largest capacity a buffer may have.
    static constexpr std::uint64_t kMaxCapacity = 0x7FFFFFFFu;

    DataStorage();
    ~DataStorage();

    // Transfer: the new object takes the source's buffer and header size, the source is left empty
    // as after Detach.
    DataStorage(DataStorage& io_rSource);
    DataStorage& operator=(DataStorage& io_rSource);

    // Pads the used size to a multiple of in_uAlignment (a power of two) with in_uFill, then
    // reserves in_uSize bytes, which are left uninitialised; returns the chunk's offset. Throws
    // std::invalid_argument for an alignment that is not a power of two and std::length_error when
    // the buffer would have to hold 2^31 bytes or more; the storage is unchanged then.
    std::uint64_t AllocateChunk(std::uint64_t in_uSize, std::uint64_t in_uAlignment, std::uint8_t in_uFill);

    // A chunk padded with kChunkFillByte holding a copy of the bytes; returns its offset. The bytes
    // may lie in this storage's own buffer.
    std::uint64_t Append(const void* in_pData, std::uint64_t in_uSize, std::uint64_t in_uAlignment);
    // A 4-aligned chunk holding a copy of the other storage's used bytes (this storage included).
    std::uint64_t Append(const DataStorage& in_rOther);

    // The byte at in_uOffset; null when the offset is not below the used size.
    std::uint8_t* GetBuffer(std::uint64_t in_uOffset);
    const std::uint8_t* GetBuffer(std::uint64_t in_uOffset) const;

    // Bytes written so far, padding included.
    std::uint64_t GetNeededSize() const { return mUsedSize; }

    // Marks the end of the text header at the current used size.
    void SetHeaderSize() { mHeaderSize = mUsedSize; }
    std::uint64_t GetHeaderSize() const { return mHeaderSize; }

    // Forgets the buffer without freeing it; the header size is kept.
    void Detach();

private:
    std::uint64_t SpaceLeft() const { return mCapacity - mUsedSize; }
    void Reallocate(std::uint64_t in_uExtra);
    void Release();

    std::uint8_t* mRawBlock;
    std::uint8_t* mData;
    std::uint64_t mCapacity;
    std::uint64_t mUsedSize;
    std::uint64_t mHeaderSize;
};

} // namespace quill::compiler::backend
