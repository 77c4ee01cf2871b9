// The operator ports of fixed access: whole-value input, output and input-output ports.
#pragma once

#include <utility>

#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

// A port that reads (kReads) and/or writes (kWrites) the whole value of its type; every level and
// mask follows from the two flags.
template <bool kReads, bool kWrites>
class WholeAccessPort : public CRTTIHierarchyClass<WholeAccessPort<kReads, kWrites>, OperatorPort> {
    static_assert(kReads || kWrites, "a port of fixed access reads or writes");
    using Base = CRTTIHierarchyClass<WholeAccessPort<kReads, kWrites>, OperatorPort>;

public:
    static constexpr const char* kClassName = kReads && kWrites ? "quill::compiler::core::OperatorInputOutputPort"
                                              : kReads          ? "quill::compiler::core::OperatorInputPort"
                                                                : "quill::compiler::core::OperatorOutputPort";

    WholeAccessPort(const char* in_pName, const Type& in_rType) : Base(in_pName, in_rType) {}
    WholeAccessPort(const WholeAccessPort& in_rOther) = default;

    WholeAccessPort* Clone() const override { return new WholeAccessPort(*this); }
    EAccessLevel GetReadLevel() const override { return Level(kReads); }
    EAccessLevel GetWriteLevel() const override { return Level(kWrites); }
    EAccessLevel GetReadWriteLevel() const override { return Level(kReads && kWrites); }
    EAccessLevel GetWriteOnlyLevel() const override { return Level(kWrites && !kReads); }
    EAccessLevel GetReadOnlyLevel() const override { return Level(kReads && !kWrites); }
    const Mask& GetReadMask(Mask& io_rScratch) const override { return Fill(io_rScratch, kReads); }
    const Mask& GetWriteMask(Mask& io_rScratch) const override { return Fill(io_rScratch, kWrites); }
    const Mask& GetReadWriteMask(Mask& io_rScratch) const override { return Fill(io_rScratch, kReads && kWrites); }
    const Mask& GetWriteOnlyMask(Mask& io_rScratch) const override { return Fill(io_rScratch, kWrites && !kReads); }
    const Mask& GetAccessedMask(Mask& io_rScratch) const override { return Fill(io_rScratch, true); }

private:
    static constexpr EAccessLevel Level(bool in_bWhole) { return in_bWhole ? EAccessLevel_Whole : EAccessLevel_None; }
    const Mask& Fill(Mask& io_rScratch, bool in_bWhole) const {
        io_rScratch = Mask(this->GetType(), in_bWhole);
        return io_rScratch;
    }
};

// Reads the whole value.
using OperatorInputPort = WholeAccessPort<true, false>;
// Writes the whole value.
using OperatorOutputPort = WholeAccessPort<false, true>;
// Reads and writes the whole value.
using OperatorInputOutputPort = WholeAccessPort<true, true>;

// A new port (the caller owns it until it is inserted into an operator): with an empty third
// mask, an input port for read {root} / write {}, an output port for read {} / write {root}, an
// input-output port for both {root}; an OperatorAnyAccessPort in every other case.
OperatorPort* CreateOperatorPort(const char* in_pName, const std::pair<Mask, Mask>& in_rReadWrite,
                                 const Mask& in_rThird, const Type& in_rType);

} // namespace quill::compiler::core
