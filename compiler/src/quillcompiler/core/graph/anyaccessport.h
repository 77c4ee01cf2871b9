// OperatorAnyAccessPort: a port whose read, write and third masks are given explicitly.
#pragma once

#include <utility>

#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

// A port with explicit read, write and third masks over its type; all levels are fixed by the
// constructor.
class OperatorAnyAccessPort : public CRTTIHierarchyClass<OperatorAnyAccessPort, OperatorPort> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::OperatorAnyAccessPort";

    // in_rReadWrite.first is the read mask, .second the write mask; both must be of in_rType
    // ("in_rInputMask.GetType() == in_rType && in_rOutputMask.GetType() == in_rType"). The
    // three masks are simplified, and so are the read-write, write-only and accessed masks made
    // from them.
    OperatorAnyAccessPort(const char* in_pName, const std::pair<Mask, Mask>& in_rReadWrite, const Mask& in_rThird,
                          const Type& in_rType);
    OperatorAnyAccessPort(const OperatorAnyAccessPort& in_rOther);
    ~OperatorAnyAccessPort() override;

    OperatorAnyAccessPort* Clone() const override;
    EAccessLevel GetThirdAccessLevel() const override { return mThirdLevel; }
    const Mask& GetThirdAccessMask(Mask& io_rScratch) const override;
    EAccessLevel GetReadLevel() const override { return mReadLevel; }
    EAccessLevel GetWriteLevel() const override { return mWriteLevel; }
    EAccessLevel GetReadWriteLevel() const override { return mReadWriteLevel; }
    EAccessLevel GetWriteOnlyLevel() const override { return mWriteOnlyLevel; }
    EAccessLevel GetReadOnlyLevel() const override { return mReadOnlyLevel; }
    const Mask& GetReadMask(Mask& io_rScratch) const override;
    const Mask& GetWriteMask(Mask& io_rScratch) const override;
    const Mask& GetReadWriteMask(Mask& io_rScratch) const override;
    const Mask& GetWriteOnlyMask(Mask& io_rScratch) const override;
    const Mask& GetAccessedMask(Mask& io_rScratch) const override;

private:
    Mask mReadMask;
    Mask mWriteMask;
    Mask mThirdMask;
    EAccessLevel mReadLevel = EAccessLevel_None;
    EAccessLevel mWriteLevel = EAccessLevel_None;
    EAccessLevel mThirdLevel = EAccessLevel_None;
    EAccessLevel mReadWriteLevel = EAccessLevel_None;
    EAccessLevel mWriteOnlyLevel = EAccessLevel_None;
    EAccessLevel mReadOnlyLevel = EAccessLevel_None;
};

} // namespace quill::compiler::core
