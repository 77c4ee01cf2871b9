// The container stream writer: state checks, padding, header and footer, and values in layout.
#include "rho4/binarywriter.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "rho4/exceptions.h"
#include "rho4/values.h"

namespace rho4 {

namespace {

// Collects bytes in mPayload and, in WriteEnd, turns them into the finished mStream, either
// unchanged or framed by a header and a footer. The state goes from Idle through Writing to
// Complete, and everything that appends bytes first requires Writing. Values arrive through double
// dispatch: WriteValue calls Accept, which calls back the visit method for the value's kind, and
// classes and static arrays recurse the same way for their parts. Sizes and offsets come from the
// layout service for the strategy's platform, and the gaps between parts are filled with zeros.
constexpr std::uint8_t kHeaderMagic[4] = {'R', '4', 'B', 'S'};
constexpr std::uint8_t kEndMarker[4] = {'R', '4', 'E', 'S'};
constexpr std::uint16_t kFormatVersion = 1;

// Lowest byte first whatever byte order the strategy asks for, so PutLittle(at, 0x0102, 2) stores
// 02 01. The size may be at most 8, since a shift by 64 or more is undefined.
void PutLittle(std::uint8_t* at, std::uint64_t bits, unsigned size) {
    for (unsigned i = 0; i < size; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Empty because the visit methods keep their progress in the writer itself; Accept only needs some
// context to hand on.
class WriteControl final : public VisitControl {};

} // namespace

StratusBinaryStrategy::StratusBinaryStrategy(ICppService* service, const consoleInfosType& platform,
                                             bool optionFlag)
    : mService(service), mPlatform(platform), mOptionFlag(optionFlag) {
    // The layout service refuses the same sizes, but checking here makes a bad platform fail at
    // construction instead of at the first value.
    if (platform.mPointerSize != 4 && platform.mPointerSize != 8)
        throw DataModelEx::InvalidArgument("pointer size " + std::to_string(platform.mPointerSize) +
                                           " is not 4 or 8");
}

StratusBinaryStrategy::~StratusBinaryStrategy() = default;

StratusBinaryWriter::StratusBinaryWriter(BinaryStrategy* strategy, ICppService* service, bool optionFlag)
    : mStrategy(strategy), mService(service), mOptionFlag(optionFlag) {
    // The strategy is dereferenced later without a test, for each value's layout and for the
    // header's byte-order flag.
    if (strategy == nullptr)
        ThrowNullPtr("StratusBinaryWriter: strategy");
}

StratusBinaryWriter::~StratusBinaryWriter() = default;

// The operation name only goes into the message, so that the caller sees which call came at the
// wrong time.
void StratusBinaryWriter::RequireWriting(const char* operation) const {
    if (mState == EState::Writing)
        return;
    const char* state = mState == EState::Idle ? "before WriteBegin" : "after WriteEnd";
    throw DataModelEx::InvalidOperation(std::string("StratusBinaryWriter: ") + operation + " called " + state);
}

rhoResult StratusBinaryWriter::WriteBegin() {
    // WriteEnd leaves the state at Complete, not Idle, so a finished writer cannot be begun again.
    if (mState != EState::Idle)
        throw DataModelEx::InvalidOperation("StratusBinaryWriter: WriteBegin called twice");
    mState = EState::Writing;
    return rhoResult{};
}

// Only records the fields; no payload bytes are added, so it may come before or after the content
// as long as the writer is in Writing. Having mContainer set is what makes WriteEnd pad the
// payload and frame it.
rhoResult StratusBinaryWriter::WriteHeaderAndFooter(const binary::Quill::RuntimeUID& headerUid0,
                                                    const binary::Quill::RuntimeUID& headerUid1,
                                                    const binary::Quill::RuntimeUID& footerUid0,
                                                    std::uint32_t alignment, bool flag,
                                                    const binary::Quill::RuntimeUID& footerUid1) {
    RequireWriting("WriteHeaderAndFooter");
    if (mContainer)
        throw DataModelEx::InvalidOperation("StratusBinaryWriter: WriteHeaderAndFooter called twice");
    // has_single_bit is false for 0, so only 1, 2, 4, 8 and 16 pass, and PrepareEnd can never hand
    // a zero alignment to the padding step.
    if (!std::has_single_bit(alignment) || alignment > 16)
        throw DataModelEx::InvalidArgument("container alignment " + std::to_string(alignment) +
                                           " is not a power of two up to 16");
    mContainer = Container{headerUid0, headerUid1, footerUid0, footerUid1, alignment, flag};
    return rhoResult{};
}

rhoResult StratusBinaryWriter::WriteBinaryBlock(const void* bytes, std::uint64_t length) {
    RequireWriting("WriteBinaryBlock");
    // Tested before the pointer, so a null pointer with length 0 succeeds and adds nothing.
    if (length == 0)
        return rhoResult{};
    if (bytes == nullptr)
        ThrowNullPtr("StratusBinaryWriter::WriteBinaryBlock");
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    mPayload.insert(mPayload.end(), first, first + length);
    return rhoResult{};
}

rhoResult StratusBinaryWriter::WriteAlignmentPadding(std::uint32_t alignment, std::uint8_t fill) {
    RequireWriting("WriteAlignmentPadding");
    if (alignment == 0)
        throw DataModelEx::InvalidArgument("StratusBinaryWriter: padding alignment 0");
    // Measured from the start of the payload, not of the framed stream. With 13 bytes and
    // alignment 8 the remainder is 5, so 3 fill bytes bring the size to 16. The alignment need not
    // be a power of two here.
    const std::uint64_t remainder = mPayload.size() % alignment;
    if (remainder != 0)
        mPayload.insert(mPayload.end(), alignment - remainder, fill);
    return rhoResult{};
}

rhoResult StratusBinaryWriter::WriteValue(const IValue* value) {
    RequireWriting("WriteValue");
    if (value == nullptr)
        ThrowNullPtr("StratusBinaryWriter::WriteValue");
    // Remembered so that a value failing halfway, such as a class with a string as its last
    // member, leaves the payload as it was before the call.
    const std::size_t start = mPayload.size();
    try {
        WriteControl control;
        // A false answer becomes an exception inside the try block, so it is rolled back like any
        // other failure.
        if (!value->Accept(*this, control))
            throw DataModelEx::InvalidValueType("a value of type '" + value->GetTypeAsset()->GetName() +
                                                "' cannot be written");
    } catch (...) {
        mPayload.resize(start);
        throw;
    }
    return rhoResult{};
}

// Runs while the state is still Writing, which WriteAlignmentPadding requires. The zeros it adds
// count as payload, so they are included in the length stored in the header.
rhoResult StratusBinaryWriter::PrepareEnd() {
    if (mContainer)
        WriteAlignmentPadding(mContainer->mAlignment, 0);
    return rhoResult{};
}

rhoResult StratusBinaryWriter::WriteEnd() {
    RequireWriting("WriteEnd");
    const rhoResult prepared = PrepareEnd();
    if (!prepared.IsSuccess())
        return prepared;
    if (!mContainer) {
        // Without a container the stream is a plain copy of the payload, with no padding added at
        // the end.
        mStream = mPayload;
        mState = EState::Complete;
        return rhoResult{};
    }
    // The header holds the length in 4 bytes, and PutLittle would silently drop the higher ones.
    if (mPayload.size() > std::numeric_limits<std::uint32_t>::max())
        throw DataModelEx::InvalidOperation("StratusBinaryWriter: a payload of " + std::to_string(mPayload.size()) +
                                            " bytes does not fit the container");
    const Container& c = *mContainer;
    // Filling with zeros first gives a defined value to any header or footer byte that the stores
    // below do not reach.
    mStream.assign(kHeaderSize + mPayload.size() + kFooterSize, 0);
    std::uint8_t* header = mStream.data();
    std::memcpy(header, kHeaderMagic, 4);
    PutLittle(header + 4, kFormatVersion, 2);
    // Tells a reader the byte order of the values in the payload; the header's own numbers are
    // little-endian either way.
    header[6] = mStrategy->IsBigEndian() ? 1 : 0;
    header[7] = c.mFlag ? 1 : 0;
    PutLittle(header + 8, c.mAlignment, 4);
    PutLittle(header + 12, mPayload.size(), 4);
    std::memcpy(header + 16, c.mHeaderUid0.mBytes, 16);
    std::memcpy(header + 32, c.mHeaderUid1.mBytes, 16);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!mPayload.empty())
        std::memcpy(header + kHeaderSize, mPayload.data(), mPayload.size());
    std::uint8_t* footer = header + kHeaderSize + mPayload.size();
    std::memcpy(footer, c.mFooterUid0.mBytes, 16);
    std::memcpy(footer + 16, c.mFooterUid1.mBytes, 16);
    std::memcpy(footer + 32, kEndMarker, 4);
    // Set last, so if anything above throws, the getters that need a complete stream keep
    // refusing.
    mState = EState::Complete;
    return rhoResult{};
}

std::uint64_t StratusBinaryWriter::GetBytesWritten() const {
    if (mState != EState::Complete)
        throw DataModelEx::InvalidOperation("StratusBinaryWriter: GetBytesWritten called before WriteEnd");
    return mStream.size();
}

// During Writing the pointer leads into mPayload, and a later append may reallocate and invalidate
// it. After WriteEnd it leads into mStream, so a pointer fetched earlier does not point into the
// finished stream.
const std::uint8_t* StratusBinaryWriter::GetValueBuffer() const {
    if (mState == EState::Idle)
        throw DataModelEx::InvalidOperation("StratusBinaryWriter: GetValueBuffer called before WriteBegin");
    // Skips the header, so callers see the first payload byte with or without a container.
    if (mState == EState::Complete)
        return mStream.data() + (mContainer ? kHeaderSize : 0);
    return mPayload.data();
}

const std::uint8_t* StratusBinaryWriter::GetBinaryStream() const {
    if (mState != EState::Complete)
        throw DataModelEx::InvalidOperation("StratusBinaryWriter: GetBinaryStream called before WriteEnd");
    return mStream.data();
}

// Values.

TypeLayout StratusBinaryWriter::LayoutOf(const IValue& value) const {
    return mService->GetTypeLayout(*value.GetTypeAsset(), mStrategy->GetConsoleInfos());
}

// For bits 0x01020304 and size 4, big-endian takes bytes 3, 2, 1, 0 and appends 01 02 03 04;
// little-endian appends 04 03 02 01.
void StratusBinaryWriter::AppendScalar(std::uint64_t bits, unsigned size) {
    const bool bigEndian = mStrategy->IsBigEndian();
    for (unsigned i = 0; i < size; ++i) {
        const unsigned byte = bigEndian ? size - 1 - i : i;
        mPayload.push_back(static_cast<std::uint8_t>(bits >> (8 * byte)));
    }
}

// Only ever grows the payload. Being past the offset already means the preceding bytes overran
// their layout, and resizing would cut them off, so it throws instead.
void StratusBinaryWriter::PadTo(std::uint64_t offset) {
    if (mPayload.size() > offset)
        throw DataModelEx::LayoutOverflow("StratusBinaryWriter: a value is larger than its platform layout");
    mPayload.resize(offset, 0);
}

// Moves to start + mSize; mAlignment is not read. The first test keeps that sum from wrapping to a
// small offset. A 4-byte number whose platform layout has size 8, started at 20, ends at 24 and is
// padded to 28.
void StratusBinaryWriter::FinishValue(std::uint64_t start, const TypeLayout& layout) {
    if (layout.mSize > std::numeric_limits<std::uint64_t>::max() - start)
        throw DataModelEx::LayoutOverflow("StratusBinaryWriter: a value's layout does not fit 64 bits");
    PadTo(start + layout.mSize);
}

// Writes the number's own sizeof(T) bytes, then pads to the layout's size; a layout smaller than
// the number makes FinishValue throw.
template <class T>
bool StratusBinaryWriter::WriteNumber(const IValue& value, T number) {
    RequireWriting("a value visit");
    const TypeLayout layout = LayoutOf(value);
    const std::uint64_t start = mPayload.size();
    std::uint64_t bits = 0;
    // Floating-point numbers keep their exact bit pattern. Signed integers pass through the
    // unsigned type of the same width, so an int8 of -1 becomes 0xFF without sign extension.
    if constexpr (std::is_same_v<T, bool>)
        bits = number ? 1 : 0;
    else if constexpr (std::is_same_v<T, float>)
        bits = std::bit_cast<std::uint32_t>(number);
    else if constexpr (std::is_same_v<T, double>)
        bits = std::bit_cast<std::uint64_t>(number);
    else
        bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(number));
    AppendScalar(bits, sizeof(T));
    FinishValue(start, layout);
    return true;
}

bool StratusBinaryWriter::VisitAttrVal(const IAttrVal& attribute, VisitControl& control) {
    return attribute.GetValue()->Accept(*this, control);
}

bool StratusBinaryWriter::DoVisitArrayElement(const IValue&, std::uint64_t, const IValue& element,
                                              VisitControl& control) {
    return element.Accept(*this, control);
}

// Offsets are relative to where this class starts, so nested classes work at any position.
bool StratusBinaryWriter::VisitClassVal(const IClassVal& value, VisitControl& control) {
    RequireWriting("a value visit");
    const RHOPtr<ITypeAsset> type = value.GetTypeAsset();
    const TypeLayout layout = mService->GetTypeLayout(*type, mStrategy->GetConsoleInfos());
    const std::vector<std::uint64_t> offsets = mService->GetAttributeOffsets(*type, mStrategy->GetConsoleInfos());
    const std::uint64_t start = mPayload.size();
    for (std::size_t i = 0; i < value.GetAttributeCount(); ++i) {
        // Pads up to the member's offset by passing it as a size. For a UInt8 followed by an Int32
        // the offsets are 0 and 4: started at 100, the first member ends at 101, zeros fill up to
        // 104, and the second ends at 108. A member that ran past the next offset throws here.
        FinishValue(start, TypeLayout{offsets.at(i), 1});
        if (!VisitAttrVal(*value.GetAttribute(i), control))
            return false;
    }
    // Adds the tail padding, or the extra room of a platform override.
    FinishValue(start, layout);
    return true;
}

bool StratusBinaryWriter::VisitStaticArrayVal(const IStaticArrayVal& value, VisitControl& control) {
    RequireWriting("a value visit");
    const RHOPtr<ITypeAsset> type = value.GetTypeAsset();
    const consoleInfosType& platform = mStrategy->GetConsoleInfos();
    const TypeLayout layout = mService->GetTypeLayout(*type, platform);
    // An element's size includes its own tail padding, so it is also the distance between the
    // starts of neighbouring elements.
    const std::uint64_t stride = mService->GetTypeLayout(*type->GetElementType(), platform).mSize;
    const std::uint64_t start = mPayload.size();
    for (std::uint64_t i = 0; i < value.GetElementCount(); ++i) {
        FinishValue(start, TypeLayout{i * stride, 1});
        if (!DoVisitArrayElement(value, i, *value.GetElement(i), control))
            return false;
    }
    FinishValue(start, layout);
    return true;
}

// The value is an int32, so an enum takes the same four-byte path as an Int32, named value or not.
bool StratusBinaryWriter::VisitEnumVal(const IEnumVal& value, VisitControl&) {
    return WriteNumber(value, value.GetValue());
}

// The layout service does give strings a size, so the refusal has to happen here. Inside a class
// it surfaces after earlier members were appended, and WriteValue removes those.
bool StratusBinaryWriter::VisitStringVal(const IStringVal& value, VisitControl&) {
    throw DataModelEx::InvalidValueType("string value of type '" + value.GetTypeAsset()->GetName() +
                                        "' has no binary form");
}

bool StratusBinaryWriter::VisitArrayVal(const IArrayVal& value, VisitControl&) {
    throw DataModelEx::InvalidValueType("dynamic array value of type '" + value.GetTypeAsset()->GetName() +
                                        "' has no binary form");
}

// Defines one override per number type; T of WriteNumber is deduced from GetValue, so the width
// written follows the type listed.
#define RHO4_WRITE_NUMBER(TYPE)                                                                      \
    bool StratusBinaryWriter::VisitNumericVal(const INumericVal<TYPE>& value, VisitControl&) {      \
        return WriteNumber(value, value.GetValue());                                                 \
    }
RHO4_WRITE_NUMBER(std::uint64_t)
RHO4_WRITE_NUMBER(std::int64_t)
RHO4_WRITE_NUMBER(std::uint32_t)
RHO4_WRITE_NUMBER(std::int32_t)
RHO4_WRITE_NUMBER(std::uint16_t)
RHO4_WRITE_NUMBER(std::int16_t)
RHO4_WRITE_NUMBER(std::uint8_t)
RHO4_WRITE_NUMBER(std::int8_t)
RHO4_WRITE_NUMBER(double)
RHO4_WRITE_NUMBER(float)
RHO4_WRITE_NUMBER(bool)
#undef RHO4_WRITE_NUMBER

} // namespace rho4
