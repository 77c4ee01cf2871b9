// Writing data-model values and raw blocks in a target platform's layout and byte order.
#include "quillcompiler/core/values/platformbinarywriter.h"

#include "quillcompiler/datavalue.h"

namespace quill::compiler::backend::vmbackend {

// Turns a target platform into the settings of a binary writer, then drives that writer over
// data-model values and raw blocks. PlatformBinaryWriter owns the service reference, strategy and
// writer, and forwards its write calls, handing their result codes back unchecked. Callers bracket
// the content between WriteBegin and WriteEnd; completion of the stream changes which buffer the
// size and pointer queries read.
rho4::consoleInfosType MakeConsoleInfos(const Qlw::PlatformDescription& in_rPlatform) {
    rho4::consoleInfosType lInfos;
    lInfos.mName = "PC";
    lInfos.mBigEndian = IsBigEndianPlatform(in_rPlatform.mCode);
    // Pointer size is fixed at 8 whatever the target; only the byte order and the platform code
    // vary with the description.
    lInfos.mPointerSize = 8;
    lInfos.mPlatformCode = in_rPlatform.mCode;
    return lInfos;
}

BookmarkedBinaryStrategy::BookmarkedBinaryStrategy(rho4::ICppService* in_pService,
                                                   const rho4::consoleInfosType& in_rPlatform)
    : rho4::StratusBinaryStrategy(in_pService, in_rPlatform, true) {}

BookmarkedBinaryStrategy::~BookmarkedBinaryStrategy() = default;

// The strategy pointer is borrowed, both here and in the base class, so the strategy must outlive
// this writer.
BookmarkedBinaryWriter::BookmarkedBinaryWriter(BookmarkedBinaryStrategy* in_pStrategy, rho4::ICppService* in_pService)
    : rho4::StratusBinaryWriter(in_pStrategy, in_pService, true), mStrategy(in_pStrategy) {}

BookmarkedBinaryWriter::~BookmarkedBinaryWriter() = default;

bool BookmarkedBinaryWriter::DoVisitArrayElement(const rho4::IValue& in_rArray, std::uint64_t in_index,
                                                 const rho4::IValue& in_rElement, rho4::VisitControl& io_rControl) {
    return rho4::StratusBinaryWriter::DoVisitArrayElement(in_rArray, in_index, in_rElement, io_rControl);
}

bool BookmarkedBinaryWriter::VisitAttrVal(const rho4::IAttrVal& in_rAttribute, rho4::VisitControl& io_rControl) {
    return rho4::StratusBinaryWriter::VisitAttrVal(in_rAttribute, io_rControl);
}

// Reports result 0 without calling the base version, so no end step of the base adds bytes here.
rho4::rhoResult BookmarkedBinaryWriter::PrepareEnd() { return rho4::rhoResult{0}; }

// Members initialise in declaration order, which this chain relies on: the strategy needs the
// service and console settings, and the writer needs the strategy. Reordering the fields in the
// class would pass on members not yet constructed.
PlatformBinaryWriter::PlatformBinaryWriter(const Qlw::PlatformDescription& in_rPlatform,
                                           rho4::IDataModelMgr* in_pInstance)
    : mConsoleInfos(MakeConsoleInfos(in_rPlatform)), mService(rho4::ICppService::GetCppService(in_pInstance)),
      mStrategy(std::make_unique<BookmarkedBinaryStrategy>(mService.Get(), mConsoleInfos)),
      mWriter(std::make_unique<BookmarkedBinaryWriter>(mStrategy.get(), mService.Get())) {}

// The writer goes before the strategy it uses, then the service reference.
PlatformBinaryWriter::~PlatformBinaryWriter() {
    mWriter.reset();
    mStrategy.reset();
}

rho4::rhoResult PlatformBinaryWriter::WriteBegin() { return mWriter->WriteBegin(); }

rho4::rhoResult PlatformBinaryWriter::WriteHeaderAndFooter(const QlwUID& in_rUidA, const QlwUID& in_rUidB,
                                                           const QlwUID& in_rUidC, std::uint32_t in_alignment) {
    const binary::Quill::RuntimeUID lNull = QlwUID(nullptr, false);
    return mWriter->WriteHeaderAndFooter(in_rUidA, in_rUidB, in_rUidC, in_alignment, false, lNull);
}

rho4::rhoResult PlatformBinaryWriter::WriteBinaryBlock(const void* in_pBytes, std::uint64_t in_length) {
    return mWriter->WriteBinaryBlock(in_pBytes, in_length);
}

rho4::rhoResult PlatformBinaryWriter::WriteAlignmentPadding(std::uint32_t in_alignment, std::uint8_t in_fill) {
    return mWriter->WriteAlignmentPadding(in_alignment, in_fill);
}

rho4::rhoResult PlatformBinaryWriter::WriteValue(const core::DataValue& in_rValue) {
    return mWriter->WriteValue(in_rValue.GetInternalValue().Get());
}

rho4::rhoResult PlatformBinaryWriter::WriteEnd() { return mWriter->WriteEnd(); }

// An offset noted while writing must be shifted by the header size once writing is complete: with
// a 32-byte header, value offset 16 becomes stream offset 48.
std::uint64_t PlatformBinaryWriter::GetSize() const {
    return mWriter->WritingComplete() ? mWriter->GetBytesWritten() : mWriter->GetValueBufferSize();
}

const std::uint8_t* PlatformBinaryWriter::GetBuffer(std::uint64_t in_offset) const {
    // Tests the same condition as GetSize, so offset and size refer to the same buffer. The offset
    // is not range-checked, and a pointer obtained before completion should be fetched again
    // afterwards, since the base changes.
    const std::uint8_t* lBase = mWriter->WritingComplete() ? mWriter->GetBinaryStream() : mWriter->GetValueBuffer();
    return lBase + in_offset;
}

std::uint32_t PlatformBinaryWriter::GetHeaderSize() const { return mWriter->GetHeaderSize(); }

} // namespace quill::compiler::backend::vmbackend
