// Tests of the platform binary writer: the platform it describes, its offsets, a missing data model.
#include <gtest/gtest.h>

#include <cstring>

#include "quillcompiler/core/values/platformbinarywriter.h"
#include "quillcompiler/datavalue.h"
#include "rho4/database.h"
#include "rho4/uids.h"

namespace {

using quill::compiler::backend::vmbackend::MakeConsoleInfos;
using quill::compiler::backend::vmbackend::PlatformBinaryWriter;

TEST(PlatformBinaryWriter, DescribesThePlatform) {
    for (std::uint32_t code = 0; code <= 22; ++code) {
        const rho4::consoleInfosType infos = MakeConsoleInfos(Qlw::PlatformDescription{code});
        EXPECT_EQ(infos.mName, "PC");
        EXPECT_EQ(infos.mPointerSize, 8u);
        EXPECT_EQ(infos.mPlatformCode, code);
        EXPECT_EQ(infos.mBigEndian, quill::compiler::IsBigEndianPlatform(code)) << code;
    }
}

// While writing, sizes and offsets count from the first byte after the container header; after the
// end they count the whole stream, with the program behind a 48-byte header.
TEST(PlatformBinaryWriter, CountsFromThePayloadWhileWriting) {
    auto manager = rho4::CreateDataModelMgr();
    PlatformBinaryWriter writer(Qlw::PlatformDescription{2}, manager.Get());
    const QlwUID type("40519BCD-F226-4908-B8AA-C9BCE19865B8", true);
    const QlwUID none(nullptr, false);
    writer.WriteBegin();
    writer.WriteHeaderAndFooter(none, type, none, 16);
    const std::uint8_t zeros[76] = {};
    writer.WriteBinaryBlock(zeros, sizeof zeros);
    EXPECT_EQ(writer.GetSize(), 76u);

    auto value = manager->GetDatabase().CreateValue(rho4::UID_UInt16Type);
    rho4::DynamicPtrCast<rho4::INumericVal<std::uint16_t>>(value)->SetValue(0xBEEF);
    writer.WriteValue(quill::compiler::core::DataValue(value.Get()));
    EXPECT_EQ(writer.GetSize(), 78u);
    EXPECT_EQ(writer.GetBuffer(76)[0], 0xEF);
    EXPECT_EQ(writer.GetBuffer(76)[1], 0xBE);

    writer.WriteEnd();
    EXPECT_EQ(writer.GetHeaderSize(), 48u);
    // Nothing is padded before the footer.
    EXPECT_EQ(writer.GetSize(), 48u + 78u + rho4::BinaryWriter::kFooterSize);
    EXPECT_EQ(writer.GetBuffer(48 + 76)[0], 0xEF);
}

TEST(PlatformBinaryWriter, RejectsAMissingDataModel) {
    rho4::SetErrorReportingEnabled(false);
    EXPECT_THROW(PlatformBinaryWriter(Qlw::PlatformDescription{2}, nullptr), rho4::ExBase::NullPtr);
    rho4::SetErrorReportingEnabled(true);
}

} // namespace
