// PlatformBinaryWriter: the binary writer of data-model values for one target platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quillcompiler/qlwuid.h"
#include "quillcompiler/targetplatform.h"
#include "rho4/binarywriter.h"
#include "rho4/cppservice.h"
#include "rho4/datamodelmgr.h"

namespace quill::compiler::core {
class DataValue;
}

namespace quill::compiler::backend::vmbackend {

// The data model's strategy for one target platform.
class BookmarkedBinaryStrategy : public rho4::StratusBinaryStrategy {
public:
    BookmarkedBinaryStrategy(rho4::ICppService* in_pService, const rho4::consoleInfosType& in_rPlatform);
    ~BookmarkedBinaryStrategy() override;
};

// The data model's writer, ending its stream right after the last byte written: no padding is
// added before the footer.
class BookmarkedBinaryWriter : public rho4::StratusBinaryWriter {
public:
    BookmarkedBinaryWriter(BookmarkedBinaryStrategy* in_pStrategy, rho4::ICppService* in_pService);
    ~BookmarkedBinaryWriter() override;

    bool DoVisitArrayElement(const rho4::IValue& in_rArray, std::uint64_t in_index, const rho4::IValue& in_rElement,
                             rho4::VisitControl& io_rControl) override;
    bool VisitAttrVal(const rho4::IAttrVal& in_rAttribute, rho4::VisitControl& io_rControl) override;

    BookmarkedBinaryStrategy* GetStrategy() const { return mStrategy; }

protected:
    rho4::rhoResult PrepareEnd() override;

private:
    BookmarkedBinaryStrategy* mStrategy;
    std::string mBookmark;
};

// Writes data-model values and raw blocks in the binary layout and byte order of one target
// platform. While writing, sizes and offsets count from the first byte after the container
// header; after WriteEnd they count the whole stream.
class PlatformBinaryWriter {
public:
    PlatformBinaryWriter(const Qlw::PlatformDescription& in_rPlatform, rho4::IDataModelMgr* in_pInstance);
    ~PlatformBinaryWriter();

    PlatformBinaryWriter(const PlatformBinaryWriter&) = delete;
    PlatformBinaryWriter& operator=(const PlatformBinaryWriter&) = delete;

    rho4::rhoResult WriteBegin();
    rho4::rhoResult WriteHeaderAndFooter(const QlwUID& in_rUidA, const QlwUID& in_rUidB, const QlwUID& in_rUidC,
                                         std::uint32_t in_alignment);
    rho4::rhoResult WriteBinaryBlock(const void* in_pBytes, std::uint64_t in_length);
    rho4::rhoResult WriteAlignmentPadding(std::uint32_t in_alignment, std::uint8_t in_fill);
    rho4::rhoResult WriteValue(const core::DataValue& in_rValue);
    rho4::rhoResult WriteEnd();

    std::uint64_t GetSize() const;
    const std::uint8_t* GetBuffer(std::uint64_t in_offset) const;
    std::uint32_t GetHeaderSize() const;

    const rho4::consoleInfosType& GetConsoleInfos() const { return mConsoleInfos; }

private:
    rho4::consoleInfosType mConsoleInfos;
    rho4::RHOPtrNotNull<rho4::ICppService> mService;
    std::unique_ptr<BookmarkedBinaryStrategy> mStrategy;
    std::unique_ptr<BookmarkedBinaryWriter> mWriter;
};

// The writer's description of a target platform: name "PC", the target's byte order, 8-byte
// pointers.
rho4::consoleInfosType MakeConsoleInfos(const Qlw::PlatformDescription& in_rPlatform);

} // namespace quill::compiler::backend::vmbackend
