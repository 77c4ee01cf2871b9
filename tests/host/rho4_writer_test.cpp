// Tests of the binary writer of values: byte orders, arrays, platform overrides, container and misuse.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rho4/binarywriter.h"
#include "rho4/cppservice.h"
#include "host/rho4_testutil.h"

namespace {

using binary::Quill::RuntimeUID;
using rho4::DataModelEx;
using rho4::IValue;
using rho4::RHOPtr;
using rho4test::MakeNumber;
using rho4test::TestId;
using Bytes = std::vector<std::uint8_t>;

// Sixteen consecutive bytes from the given start: Uid(0x10) is 0x10 to 0x1F and Uid(0x20) is 0x20
// to 0x2F. Starts that lie 16 apart share no byte, so two ids swapped in the container would show
// up.
RuntimeUID Uid(std::uint8_t first) {
    RuntimeUID uid;
    for (std::uint8_t i = 0; i < 16; ++i)
        uid.mBytes[i] = static_cast<std::uint8_t>(first + i);
    return uid;
}

// Returns a copy, which stays valid after the writer and its buffer are gone. The caller must make
// sure that length bytes can be read.
Bytes Range(const std::uint8_t* first, std::size_t length) { return Bytes(first, first + length); }

// Fixture with a manager, its service and the class Mixed, whose members of 1, 4 and 8 bytes force
// padding between a and b. Tests either take a writer from MakeWriter and drive it step by step,
// or let PayloadOf do a whole run and compare the bytes.
class Rho4Writer : public testing::Test {
protected:
    Rho4Writer() {
        auto& d = db();
        mMixed = d.DefineClassType(TestId(1), "Mixed",
                                   {{"a", d.GetType(rho4::UID_UInt8Type)},
                                    {"b", d.GetType(rho4::UID_UInt32Type)},
                                    {"c", d.GetType(rho4::UID_DoubleType)}});
    }

    rho4::Database& db() { return mManager->GetDatabase(); }

    // A writer for a platform; the strategy lives as long as the fixture.
    std::unique_ptr<rho4::StratusBinaryWriter> MakeWriter(bool bigEndian, std::uint32_t platformCode = 0) {
        rho4::consoleInfosType platform;
        platform.mBigEndian = bigEndian;
        platform.mPlatformCode = platformCode;
        // The writer receives a raw pointer to the strategy. Each one is allocated separately, so
        // its address stays the same when the vector grows for a second writer.
        mStrategies.push_back(std::make_unique<rho4::StratusBinaryStrategy>(mService.Get(), platform, true));
        return std::make_unique<rho4::StratusBinaryWriter>(mStrategies.back().get(), mService.Get(), true);
    }

    // {a = 0xAB, b = 0x01020304, c = 1.0}
    RHOPtr<IValue> MixedValue() {
        RHOPtr<IValue> value = db().CreateValue(*mMixed);
        rho4test::SetAttribute(*value, 0, *MakeNumber<std::uint8_t>(db(), rho4::UID_UInt8Type, 0xAB));
        rho4test::SetAttribute(*value, 1, *MakeNumber<std::uint32_t>(db(), rho4::UID_UInt32Type, 0x01020304));
        rho4test::SetAttribute(*value, 2, *MakeNumber(db(), rho4::UID_DoubleType, 1.0));
        return value;
    }

    // The payload of writing one value without a container.
    Bytes PayloadOf(const IValue& value, bool bigEndian, std::uint32_t platformCode = 0) {
        // The calls must come in this order: begin, write, end, and only then may the stream and
        // its size be read. The returned bytes are copied out before the writer is destroyed.
        auto writer = MakeWriter(bigEndian, platformCode);
        writer->WriteBegin();
        writer->WriteValue(&value);
        writer->WriteEnd();
        return Range(writer->GetBinaryStream(), writer->GetBytesWritten());
    }

    // The members build on each other: the service is made from the manager and the strategies
    // from the service. Destruction runs in reverse, so the strategies go first and the manager
    // last.
    RHOPtr<rho4::IDataModelMgr> mManager = rho4::CreateDataModelMgr();
    RHOPtr<rho4::ICppService> mService = rho4::ICppService::GetCppService(mManager.Get());
    std::vector<std::unique_ptr<rho4::StratusBinaryStrategy>> mStrategies;
    RHOPtr<rho4::ITypeAsset> mMixed;
};

TEST_F(Rho4Writer, ClassValueInBothByteOrders) {
    const auto value = MixedValue();
    // a sits at 0, three zero bytes follow, b is at 4 and c at 8, 16 bytes in total. 1.0 has the
    // bit pattern 0x3FF0000000000000. Byte order reverses the bytes inside each member, while
    // offsets and padding stay the same.
    EXPECT_EQ(PayloadOf(*value, false), (Bytes{0xAB, 0, 0, 0, 0x04, 0x03, 0x02, 0x01,
                                               0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(PayloadOf(*value, true), (Bytes{0xAB, 0, 0, 0, 0x01, 0x02, 0x03, 0x04,
                                              0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Rho4Writer, ScalarsEnumsAndStaticArrays) {
    auto& d = db();
    const auto mode = d.DefineEnumType(TestId(2), "Mode", {{"A", 0}});
    auto modeValue = d.CreateValue(*mode);
    // An undeclared value on purpose: the enum is written as a 32-bit integer, so -2 gives
    // 0xFFFFFFFE.
    dynamic_cast<rho4::IEnumVal&>(*modeValue).SetValue(-2);
    // {u32, u8} has size 8: array elements lie 8 bytes apart, each padded with zeros.
    const auto cell = d.DefineClassType(TestId(3), "Cell",
                                        {{"n", d.GetType(rho4::UID_UInt32Type)}, {"f", d.GetType(rho4::UID_BoolType)}});
    const auto cells = d.DefineStaticArrayType(TestId(4), "Cells", cell, 2);
    auto cellsValue = d.CreateValue(*cells);
    auto& array = dynamic_cast<rho4::IStaticArrayVal&>(*cellsValue);
    // GetElement returns the stored element, so setting its attribute changes the array. Only n of
    // element 0 and f of element 1 are set; f of element 1 lies at 8 + 4 = 12, the position of the
    // single 1 in the expected bytes.
    rho4test::SetAttribute(*array.GetElement(0), 0, *MakeNumber<std::uint32_t>(d, rho4::UID_UInt32Type, 0x11223344));
    rho4test::SetAttribute(*array.GetElement(1), 1, *MakeNumber(d, rho4::UID_BoolType, true));

    struct Case {
        const char* what;
        RHOPtr<IValue> value;
        Bytes little;
        Bytes big;
    };
    // One-byte values look the same in both orders. -2.0f has the bit pattern 0xC0000000, so only
    // the position of 0xC0 changes.
    const Case cases[] = {
        {"int8", MakeNumber<std::int8_t>(d, rho4::UID_Int8Type, -1), {0xFF}, {0xFF}},
        {"bool", MakeNumber(d, rho4::UID_BoolType, true), {0x01}, {0x01}},
        {"int16", MakeNumber<std::int16_t>(d, rho4::UID_Int16Type, -2), {0xFE, 0xFF}, {0xFF, 0xFE}},
        {"uint64", MakeNumber<std::uint64_t>(d, rho4::UID_UInt64Type, 0x0102030405060708ull),
         {8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"float", MakeNumber(d, rho4::UID_FloatType, -2.0f), {0, 0, 0, 0xC0}, {0xC0, 0, 0, 0}},
        {"enum", modeValue, {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"array of padded classes", cellsValue,
         {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PayloadOf(*c.value, false), c.little) << c.what;
        EXPECT_EQ(PayloadOf(*c.value, true), c.big) << c.what;
    }
}

TEST_F(Rho4Writer, PlatformOverridesPadOrRejectValues) {
    // The overrides are set on the shared UInt32 type, which the attribute b of Mixed also uses,
    // so they reach the class through its member. Each applies to its own platform code, which is
    // why 9 and 10 give different results for one value.
    const auto u32 = db().GetType(rho4::UID_UInt32Type);
    u32->SetPlatformLayout(9, rho4::TypeLayout{8, 8});
    u32->SetPlatformLayout(10, rho4::TypeLayout{2, 2});
    const auto value = MixedValue();
    // Platform 9: b is 8 bytes at offset 8, c moves to 16.
    EXPECT_EQ(PayloadOf(*value, false, 9), (Bytes{0xAB, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // Platform 10: b cannot fit 2 bytes; nothing is left in the payload.
    auto writer = MakeWriter(false, 10);
    writer->WriteBegin();
    // Two bytes that were written successfully before the failure, to show that they survive it.
    writer->WriteBinaryBlock("xy", 2);
    EXPECT_THROW(writer->WriteValue(value.Get()), DataModelEx::LayoutOverflow);
    // The failed WriteValue takes back everything it had added, leaving the payload at its earlier
    // size.
    EXPECT_EQ(writer->GetValueBufferSize(), 2u);
}

TEST_F(Rho4Writer, ContainerHeaderPayloadAndFooter) {
    auto writer = MakeWriter(true);
    // Known even before WriteBegin: 16 bytes of fixed fields and two ids of 16 bytes each.
    EXPECT_EQ(writer->GetHeaderSize(), 48u);
    writer->WriteBegin();
    writer->WriteHeaderAndFooter(Uid(0x10), Uid(0x20), Uid(0x30), 16, true, Uid(0x40));
    // The header is not counted: sizes and offsets of the value buffer refer to the payload alone.
    EXPECT_EQ(writer->GetValueBufferSize(), 0u);
    writer->WriteBinaryBlock("abc", 3);
    EXPECT_EQ(writer->GetValueBufferSize(), 3u);
    // The four bytes follow directly at offset 3. WriteValue does not align the start of a value,
    // so a caller who needs that must call WriteAlignmentPadding first.
    writer->WriteValue(MakeNumber<std::uint32_t>(db(), rho4::UID_UInt32Type, 0x0A0B0C0D).Get());
    EXPECT_EQ(writer->GetValueBufferSize(), 7u);
    EXPECT_EQ(Range(writer->GetValueBuffer(), 7), (Bytes{'a', 'b', 'c', 0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_FALSE(writer->WritingComplete());
    writer->WriteEnd();

    // The base writer pads the payload to the container alignment when it ends.
    ASSERT_TRUE(writer->WritingComplete());
    EXPECT_EQ(writer->GetValueBufferSize(), 16u);
    // 48 bytes of header, the 7 payload bytes padded to 16, and a footer of two 16-byte ids and a
    // 4-byte mark.
    ASSERT_EQ(writer->GetBytesWritten(), 48u + 16u + 36u);
    const std::uint8_t* stream = writer->GetBinaryStream();
    // The last four bytes hold the payload size, 16. They are stored low byte first although this
    // writer targets a big-endian platform; the platform's order applies to the values in the
    // payload.
    EXPECT_EQ(Range(stream, 16), (Bytes{'R', '4', 'B', 'S', 1, 0, 1, 1, 16, 0, 0, 0, 16, 0, 0, 0}));
    EXPECT_EQ(std::memcmp(stream + 16, Uid(0x10).mBytes, 16), 0);
    EXPECT_EQ(std::memcmp(stream + 32, Uid(0x20).mBytes, 16), 0);
    // Once writing is complete, the value buffer is a view into the finished stream, just behind
    // the header.
    EXPECT_EQ(writer->GetValueBuffer(), stream + 48);
    EXPECT_EQ(Range(stream + 48, 16), (Bytes{'a', 'b', 'c', 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::memcmp(stream + 64, Uid(0x30).mBytes, 16), 0);
    EXPECT_EQ(std::memcmp(stream + 80, Uid(0x40).mBytes, 16), 0);
    EXPECT_EQ(Range(stream + 96, 4), (Bytes{'R', '4', 'E', 'S'}));
}

TEST_F(Rho4Writer, WithoutHeaderTheStreamIsThePayload) {
    auto writer = MakeWriter(false);
    writer->WriteBegin();
    writer->WriteBinaryBlock("\x01\x02\x03", 3);
    // Fills from 3 up to the next multiple of 16 with 13 bytes. The second call below starts at 17
    // and adds 15, which makes 32.
    writer->WriteAlignmentPadding(16, 0xCA);
    EXPECT_EQ(writer->GetValueBufferSize(), 16u);
    writer->WriteValue(MakeNumber<std::uint8_t>(db(), rho4::UID_UInt8Type, 9).Get());
    writer->WriteAlignmentPadding(16, 0xCA);
    writer->WriteEnd();
    ASSERT_EQ(writer->GetBytesWritten(), 32u);
    // With no header in front, both pointers have to be the same address.
    EXPECT_EQ(writer->GetBinaryStream(), writer->GetValueBuffer());
    // Start from fill bytes everywhere and put in the four data bytes, so the comparison covers
    // each padding byte as well.
    Bytes expected(32, 0xCA);
    expected[0] = 1;
    expected[1] = 2;
    expected[2] = 3;
    expected[16] = 9;
    EXPECT_EQ(Range(writer->GetBinaryStream(), 32), expected);
}

TEST_F(Rho4Writer, PaddingIsRelativeToThePayload) {
    auto writer = MakeWriter(false);
    writer->WriteBegin();
    writer->WriteHeaderAndFooter(Uid(0), Uid(0), Uid(0), 16, false, Uid(0));
    writer->WriteAlignmentPadding(8, 0xBE); // already aligned: nothing
    EXPECT_EQ(writer->GetValueBufferSize(), 0u);
    writer->WriteBinaryBlock("\x01", 1);
    // Padding accepts an alignment that is not a power of two: from size 1 the next multiple of 3
    // is 3, so two bytes are added. The container alignment is stricter and refuses 3.
    writer->WriteAlignmentPadding(3, 0xBE);
    EXPECT_EQ(writer->GetValueBufferSize(), 3u);
    EXPECT_EQ(Range(writer->GetValueBuffer(), 3), (Bytes{1, 0xBE, 0xBE}));
    // Zero has no multiple to pad to, so it is refused as an argument.
    EXPECT_THROW(writer->WriteAlignmentPadding(0, 0), DataModelEx::InvalidArgument);
}

TEST_F(Rho4Writer, StringsAndDynamicArraysHaveNoBinaryForm) {
    auto& d = db();
    const auto list = d.DefineArrayType(TestId(5), "List", d.GetType(rho4::UID_UInt8Type));
    const auto named = d.DefineClassType(TestId(6), "Named",
                                         {{"id", d.GetType(rho4::UID_UInt32Type)}, {"name", d.GetType(rho4::UID_StringType)}});
    // The third value mixes a writable id with a string. One member without a binary form is
    // enough to reject the whole class value.
    const RHOPtr<IValue> values[] = {rho4test::MakeString(d, "text"), d.CreateValue(*list), d.CreateValue(*named)};
    for (const auto& value : values) {
        auto writer = MakeWriter(false);
        writer->WriteBegin();
        writer->WriteBinaryBlock("ab", 2);
        EXPECT_THROW(writer->WriteValue(value.Get()), DataModelEx::InvalidValueType) << value->GetTypeAsset()->GetName();
        EXPECT_EQ(writer->GetValueBufferSize(), 2u);
        writer->WriteValue(MixedValue().Get()); // the writer is still usable
        // The 2 kept bytes plus the 16 of a Mixed value. The rejected value left neither bytes nor
        // an error state behind.
        EXPECT_EQ(writer->GetValueBufferSize(), 18u);
    }
}

TEST_F(Rho4Writer, MisuseThrowsClearly) {
    rho4test::ReportingOff off;
    const auto value = MixedValue();
    auto writer = MakeWriter(false);
    // Before WriteBegin the writer refuses to write, to end and to hand out its buffer.
    EXPECT_THROW(writer->WriteValue(value.Get()), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->WriteBinaryBlock("a", 1), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->WriteEnd(), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->GetValueBuffer(), DataModelEx::InvalidOperation);
    rho4::VisitControl control;
    // The writer is itself a visitor, so a value can be sent into it without WriteValue; that path
    // must check the state too.
    EXPECT_THROW(value->Accept(*writer, control), DataModelEx::InvalidOperation);

    writer->WriteBegin();
    EXPECT_THROW(writer->WriteBegin(), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->WriteValue(nullptr), rho4::ExBase::NullPtr);
    EXPECT_THROW(writer->WriteBinaryBlock(nullptr, 4), rho4::ExBase::NullPtr);
    // With length 0 no byte is read, so a null pointer is accepted; with length 4 it is not.
    EXPECT_NO_THROW(writer->WriteBinaryBlock(nullptr, 0));
    // Container alignments 3 and 32 are refused, while 1 and 16 are accepted in these tests. A
    // refused call does not count as the header, so the valid call after it still succeeds.
    EXPECT_THROW(writer->WriteHeaderAndFooter(Uid(0), Uid(0), Uid(0), 3, false, Uid(0)), DataModelEx::InvalidArgument);
    EXPECT_THROW(writer->WriteHeaderAndFooter(Uid(0), Uid(0), Uid(0), 32, false, Uid(0)), DataModelEx::InvalidArgument);
    writer->WriteHeaderAndFooter(Uid(0), Uid(0), Uid(0), 1, false, Uid(0));
    EXPECT_THROW(writer->WriteHeaderAndFooter(Uid(0), Uid(0), Uid(0), 1, false, Uid(0)), DataModelEx::InvalidOperation);
    // The total size and the stream exist only after WriteEnd, unlike the value buffer, which can
    // be read while writing.
    EXPECT_THROW(writer->GetBytesWritten(), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->GetBinaryStream(), DataModelEx::InvalidOperation);
    writer->WriteEnd();
    // An empty payload is valid: header and footer stand back to back, and alignment 1 adds no
    // padding.
    EXPECT_EQ(writer->GetBytesWritten(), 48u + 36u);
    // The end is final: a completed writer takes no more data and cannot be ended twice.
    EXPECT_THROW(writer->WriteValue(value.Get()), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->WriteAlignmentPadding(4, 0), DataModelEx::InvalidOperation);
    EXPECT_THROW(writer->WriteEnd(), DataModelEx::InvalidOperation);

    rho4::consoleInfosType platform;
    EXPECT_THROW(rho4::StratusBinaryStrategy(nullptr, platform, true), rho4::ExBase::NullPtr);
    // The default platform is accepted together with a real service, so the null service alone
    // caused the exception above.
    rho4::StratusBinaryStrategy strategy(mService.Get(), platform, false);
    EXPECT_THROW(rho4::StratusBinaryWriter(nullptr, mService.Get(), true), rho4::ExBase::NullPtr);
    EXPECT_THROW(rho4::StratusBinaryWriter(&strategy, nullptr, true), rho4::ExBase::NullPtr);
    // Changed only after the valid strategy was built; with a real service the pointer size is the
    // one cause left for the exception.
    platform.mPointerSize = 16;
    EXPECT_THROW(rho4::StratusBinaryStrategy(mService.Get(), platform, true), DataModelEx::InvalidArgument);
}

// A writer that ends without padding and forwards its per-member and per-element steps.
class PlainEndWriter : public rho4::StratusBinaryWriter {
public:
    using StratusBinaryWriter::StratusBinaryWriter;

    // Counts array elements and attributes together.
    int mSteps = 0;
    // The default value means success; a test sets another one to make WriteEnd fail.
    rho4::rhoResult mPrepareResult{};

    // Counts the step and passes it on unchanged, returning the result of the base class so that
    // the visit continues as usual.
    bool DoVisitArrayElement(const IValue& array, std::uint64_t index, const IValue& element,
                             rho4::VisitControl& control) override {
        ++mSteps;
        return StratusBinaryWriter::DoVisitArrayElement(array, index, element, control);
    }
    bool VisitAttrVal(const rho4::IAttrVal& attribute, rho4::VisitControl& control) override {
        ++mSteps;
        return StratusBinaryWriter::VisitAttrVal(attribute, control);
    }

protected:
    // Takes the place of the base step that pads the payload to the container alignment, so
    // nothing is added at the end. WriteEnd returns a failure from here to its caller.
    rho4::rhoResult PrepareEnd() override { return mPrepareResult; }
};

TEST_F(Rho4Writer, SubclassReplacesTheEndStepAndForwardsVisits) {
    rho4::consoleInfosType platform;
    // Declared before the writer, which keeps only the pointer, so that it is destroyed after it.
    rho4::StratusBinaryStrategy strategy(mService.Get(), platform, true);
    PlainEndWriter writer(&strategy, mService.Get(), true);
    writer.WriteBegin();
    writer.WriteHeaderAndFooter(Uid(1), Uid(2), Uid(3), 16, false, Uid(4));
    const auto pair = db().DefineStaticArrayType(TestId(7), "MixedPair", mMixed, 2);
    writer.WriteValue(db().CreateValue(*pair).Get());
    // Two array elements, each a Mixed value with three attributes: 2 + 6 = 8 steps.
    EXPECT_EQ(writer.mSteps, 2 + 2 * 3);
    writer.WriteBinaryBlock("z", 1);

    writer.mPrepareResult = rho4::rhoResult{5};
    // A failing end step leaves the writer unfinished but not broken: the code comes back as it
    // is, and WriteEnd can be called again, as the second attempt below shows.
    EXPECT_EQ(writer.WriteEnd().mValue, 5);
    EXPECT_FALSE(writer.WritingComplete());

    writer.mPrepareResult = rho4::rhoResult{};
    EXPECT_TRUE(writer.WriteEnd().IsSuccess());
    EXPECT_EQ(writer.GetValueBufferSize(), 33u); // no padding to 16
    EXPECT_EQ(writer.GetBytesWritten(), 48u + 33u + 36u);
    // Offset 12 holds the payload size, low byte first: 32 bytes of array and one for "z". 33 fits
    // in the first byte.
    EXPECT_EQ(writer.GetBinaryStream()[12], 33);
    // The header takes 48 bytes and the array 32, so "z" is the last payload byte, directly before
    // the footer.
    EXPECT_EQ(writer.GetBinaryStream()[48 + 32], 'z');
}

} // namespace
