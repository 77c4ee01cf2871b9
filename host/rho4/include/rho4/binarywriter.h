// Stand-in value database: BinaryWriter, writing values as a container stream for a platform.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quill/runtime/runtimeuid.h"
#include "rho4/consoleinfos.h"
#include "rho4/cppservice.h"
#include "rho4/refcounted.h"
#include "rho4/visitor.h"

namespace rho4 {

class IValue;

// Result of a writer operation: 0 is success.
struct rhoResult {
    std::int32_t mValue = 0;

    constexpr bool IsSuccess() const noexcept { return mValue == 0; }
};

// The platform a writer writes for and the layout service it uses.
class BinaryStrategy {
public:
    virtual ~BinaryStrategy() = default;

    virtual const consoleInfosType& GetConsoleInfos() const noexcept = 0;
    virtual const ICppService& GetCppService() const noexcept = 0;
    bool IsBigEndian() const noexcept { return GetConsoleInfos().mBigEndian; }
};

class StratusBinaryStrategy : public BinaryStrategy {
public:
    // A null service prints the null-pointer report and throws ExBase::NullPtr; a pointer size
    // other than 4 or 8 is DataModelEx::InvalidArgument. The option flag is kept and changes
    // nothing.
    StratusBinaryStrategy(ICppService* service, const consoleInfosType& platform, bool optionFlag);
    ~StratusBinaryStrategy() override;

    const consoleInfosType& GetConsoleInfos() const noexcept override { return mPlatform; }
    const ICppService& GetCppService() const noexcept override { return *mService; }
    bool GetOptionFlag() const noexcept { return mOptionFlag; }

private:
    RHOPtrNotNull<ICppService> mService;
    consoleInfosType mPlatform;
    bool mOptionFlag;
};

// Writes a container stream: an optional 48-byte header, the payload (blocks, padding and values
// written between WriteBegin and WriteEnd) and an optional footer. Misuse (an operation in the
// wrong state, see each operation) throws DataModelEx::InvalidOperation.
class BinaryWriter {
public:
    static constexpr std::uint32_t kHeaderSize = 48;
    static constexpr std::uint32_t kFooterSize = 36;

    virtual ~BinaryWriter() = default;

    // Starts the payload; once per writer.
    virtual rhoResult WriteBegin() = 0;
    // While writing, at most once: puts a header in front of the payload and a footer after it.
    // The alignment must be a power of two up to 16 (DataModelEx::InvalidArgument).
    virtual rhoResult WriteHeaderAndFooter(const binary::Quill::RuntimeUID& headerUid0,
                                           const binary::Quill::RuntimeUID& headerUid1,
                                           const binary::Quill::RuntimeUID& footerUid0,
                                           std::uint32_t alignment, bool flag,
                                           const binary::Quill::RuntimeUID& footerUid1) = 0;
    // While writing: appends bytes (null with a length above 0: ExBase::NullPtr).
    virtual rhoResult WriteBinaryBlock(const void* bytes, std::uint64_t length) = 0;
    // While writing: appends the fill byte until the payload size is a multiple of the alignment
    // (0: DataModelEx::InvalidArgument).
    virtual rhoResult WriteAlignmentPadding(std::uint32_t alignment, std::uint8_t fill) = 0;
    // While writing: appends the value's binary form at the current position. A null value
    // prints the null-pointer report and throws ExBase::NullPtr. A value that cannot be written
    // throws and leaves the payload as it was.
    virtual rhoResult WriteValue(const IValue* value) = 0;
    // While writing: finishes the stream.
    virtual rhoResult WriteEnd() = 0;

    virtual bool WritingComplete() const noexcept = 0;
    // Payload bytes written so far (the final payload size once complete).
    virtual std::uint64_t GetValueBufferSize() const noexcept = 0;
    // Once complete: the length of the whole stream.
    virtual std::uint64_t GetBytesWritten() const = 0;
    // After WriteBegin: payload byte 0 (valid until the next write while writing).
    virtual const std::uint8_t* GetValueBuffer() const = 0;
    // Once complete: the first byte of the stream.
    virtual const std::uint8_t* GetBinaryStream() const = 0;
    // The header size, kHeaderSize; the payload lies that far into a stream with a header.
    virtual std::uint32_t GetHeaderSize() const noexcept = 0;
};

// The writer of values: each value is written in the strategy's byte order at its layout on the
// strategy's platform (through the C++ service): numbers at their size, bool as one byte 0 or 1,
// enums as 32-bit integers, class members at their offsets with zero padding between them and up
// to the class size, static arrays element by element at the element size. A value whose type has
// a larger platform size is followed by zero bytes up to it; one that does not fit its platform
// size throws DataModelEx::LayoutOverflow. Strings and dynamic arrays have no fixed binary form:
// DataModelEx::InvalidValueType.
class StratusBinaryWriter : public BinaryWriter, public IPathElementConstVisitor {
public:
    // The strategy is not owned and must outlive the writer. A null strategy or service prints
    // the null-pointer report and throws ExBase::NullPtr. The option flag is kept and changes
    // nothing.
    StratusBinaryWriter(BinaryStrategy* strategy, ICppService* service, bool optionFlag);
    ~StratusBinaryWriter() override;

    rhoResult WriteBegin() override;
    rhoResult WriteHeaderAndFooter(const binary::Quill::RuntimeUID& headerUid0,
                                   const binary::Quill::RuntimeUID& headerUid1,
                                   const binary::Quill::RuntimeUID& footerUid0, std::uint32_t alignment,
                                   bool flag, const binary::Quill::RuntimeUID& footerUid1) override;
    rhoResult WriteBinaryBlock(const void* bytes, std::uint64_t length) override;
    rhoResult WriteAlignmentPadding(std::uint32_t alignment, std::uint8_t fill) override;
    rhoResult WriteValue(const IValue* value) override;
    // Calls PrepareEnd; when it fails, returns its result and stays writing. Otherwise builds the
    // stream (header, payload, footer; the payload alone without WriteHeaderAndFooter).
    rhoResult WriteEnd() override;

    bool WritingComplete() const noexcept override { return mState == EState::Complete; }
    std::uint64_t GetValueBufferSize() const noexcept override { return mPayload.size(); }
    std::uint64_t GetBytesWritten() const override;
    const std::uint8_t* GetValueBuffer() const override;
    const std::uint8_t* GetBinaryStream() const override;
    std::uint32_t GetHeaderSize() const noexcept override { return kHeaderSize; }

    bool GetOptionFlag() const noexcept { return mOptionFlag; }

    // The visits write the value at the current payload position; they are only valid while
    // writing. Strings and dynamic arrays throw DataModelEx::InvalidValueType.
    bool VisitAttrVal(const IAttrVal& attribute, VisitControl& control) override;
    bool DoVisitArrayElement(const IValue& array, std::uint64_t index, const IValue& element,
                             VisitControl& control) override;
    bool VisitClassVal(const IClassVal& value, VisitControl& control) override;
    bool VisitStaticArrayVal(const IStaticArrayVal& value, VisitControl& control) override;
    bool VisitEnumVal(const IEnumVal& value, VisitControl& control) override;
    bool VisitStringVal(const IStringVal& value, VisitControl& control) override;
    bool VisitArrayVal(const IArrayVal& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::uint64_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::int64_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::uint32_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::int32_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::uint16_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::int16_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::uint8_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<std::int8_t>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<double>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<float>& value, VisitControl& control) override;
    bool VisitNumericVal(const INumericVal<bool>& value, VisitControl& control) override;

protected:
    // The step WriteEnd takes before it builds the stream. This one pads the payload with zero
    // bytes to the header's alignment when a header was requested.
    virtual rhoResult PrepareEnd();

private:
    enum class EState { Idle, Writing, Complete };

    struct Container {
        binary::Quill::RuntimeUID mHeaderUid0;
        binary::Quill::RuntimeUID mHeaderUid1;
        binary::Quill::RuntimeUID mFooterUid0;
        binary::Quill::RuntimeUID mFooterUid1;
        std::uint32_t mAlignment;
        bool mFlag;
    };

    void RequireWriting(const char* operation) const;
    TypeLayout LayoutOf(const IValue& value) const;
    void AppendScalar(std::uint64_t bits, unsigned size);
    void PadTo(std::uint64_t offset);
    void FinishValue(std::uint64_t start, const TypeLayout& layout);
    template <class T>
    bool WriteNumber(const IValue& value, T number);

    BinaryStrategy* mStrategy;
    RHOPtrNotNull<ICppService> mService;
    bool mOptionFlag;
    EState mState = EState::Idle;
    std::optional<Container> mContainer;
    std::vector<std::uint8_t> mPayload;
    std::vector<std::uint8_t> mStream;
};

} // namespace rho4
