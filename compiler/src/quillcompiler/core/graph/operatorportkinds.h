#pragma once

#include <utility>

#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

// Reads the whole value.
class OperatorInputPort : public CRTTIHierarchyClass<OperatorInputPort, OperatorPort> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::OperatorInputPort";

    OperatorInputPort(const char* in_pName, const Type& in_rType) : CRTTIHierarchyClass(in_pName, in_rType) {}
    OperatorInputPort(const OperatorInputPort& in_rOther) = default;

    OperatorInputPort* Clone() const override;
    EAccessLevel GetReadLevel() const override { return EAccessLevel_Whole; }
    EAccessLevel GetWriteLevel() const override { return EAccessLevel_None; }
    EAccessLevel GetReadWriteLevel() const override { return EAccessLevel_None; }
    EAccessLevel GetWriteOnlyLevel() const override { return EAccessLevel_None; }
    EAccessLevel GetReadOnlyLevel() const override { return EAccessLevel_Whole; }
    const Mask& GetReadMask(Mask& io_rScratch) const override;
    const Mask& GetWriteMask(Mask& io_rScratch) const override;
    const Mask& GetReadWriteMask(Mask& io_rScratch) const override;
    const Mask& GetWriteOnlyMask(Mask& io_rScratch) const override;
    const Mask& GetAccessedMask(Mask& io_rScratch) const override;
};

// Writes the whole value.
class OperatorOutputPort : public CRTTIHierarchyClass<OperatorOutputPort, OperatorPort> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::OperatorOutputPort";

    OperatorOutputPort(const char* in_pName, const Type& in_rType) : CRTTIHierarchyClass(in_pName, in_rType) {}
    OperatorOutputPort(const OperatorOutputPort& in_rOther) = default;

    OperatorOutputPort* Clone() const override;
    EAccessLevel GetReadLevel() const override { return EAccessLevel_None; }
    EAccessLevel GetWriteLevel() const override { return EAccessLevel_Whole; }
    EAccessLevel GetReadWriteLevel() const override { return EAccessLevel_None; }
    EAccessLevel GetWriteOnlyLevel() const override { return EAccessLevel_Whole; }
    EAccessLevel GetReadOnlyLevel() const override { return EAccessLevel_None; }
    const Mask& GetReadMask(Mask& io_rScratch) const override;
    const Mask& GetWriteMask(Mask& io_rScratch) const override;
    const Mask& GetReadWriteMask(Mask& io_rScratch) const override;
    const Mask& GetWriteOnlyMask(Mask& io_rScratch) const override;
    const Mask& GetAccessedMask(Mask& io_rScratch) const override;
};

// Reads and writes the whole value.
class OperatorInputOutputPort : public CRTTIHierarchyClass<OperatorInputOutputPort, OperatorPort> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::OperatorInputOutputPort";

    OperatorInputOutputPort(const char* in_pName, const Type& in_rType) : CRTTIHierarchyClass(in_pName, in_rType) {}
    OperatorInputOutputPort(const OperatorInputOutputPort& in_rOther) = default;

    OperatorInputOutputPort* Clone() const override;
    EAccessLevel GetReadLevel() const override { return EAccessLevel_Whole; }
    EAccessLevel GetWriteLevel() const override { return EAccessLevel_Whole; }
    EAccessLevel GetReadWriteLevel() const override { return EAccessLevel_Whole; }
    EAccessLevel GetWriteOnlyLevel() const override { return EAccessLevel_None; }
    EAccessLevel GetReadOnlyLevel() const override { return EAccessLevel_None; }
    const Mask& GetReadMask(Mask& io_rScratch) const override;
    const Mask& GetWriteMask(Mask& io_rScratch) const override;
    const Mask& GetReadWriteMask(Mask& io_rScratch) const override;
    const Mask& GetWriteOnlyMask(Mask& io_rScratch) const override;
    const Mask& GetAccessedMask(Mask& io_rScratch) const override;
};

// A new port (the caller owns it until it is inserted into an operator): with an empty third
// mask, an input port for read {root} / write {}, an output port for read {} / write {root}, an
// input-output port for both {root}; an OperatorAnyAccessPort in every other case.
OperatorPort* CreateOperatorPort(const char* in_pName, const std::pair<Mask, Mask>& in_rReadWrite,
                                 const Mask& in_rThird, const Type& in_rType);

} // namespace quill::compiler::core
