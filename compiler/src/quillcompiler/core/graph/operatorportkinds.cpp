#include "quillcompiler/core/graph/operatorportkinds.h"

#include "quillcompiler/core/graph/anyaccessport.h"

namespace quill::compiler::core {

namespace {

const Mask& Fill(Mask& io_rScratch, const Type& in_rType, bool in_bWhole) {
    io_rScratch = Mask(in_rType, in_bWhole);
    return io_rScratch;
}

} // namespace

OperatorInputPort* OperatorInputPort::Clone() const { return new OperatorInputPort(*this); }
const Mask& OperatorInputPort::GetReadMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }
const Mask& OperatorInputPort::GetWriteMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), false); }
const Mask& OperatorInputPort::GetReadWriteMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), false); }
const Mask& OperatorInputPort::GetWriteOnlyMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), false); }
const Mask& OperatorInputPort::GetAccessedMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }

OperatorOutputPort* OperatorOutputPort::Clone() const { return new OperatorOutputPort(*this); }
const Mask& OperatorOutputPort::GetReadMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), false); }
const Mask& OperatorOutputPort::GetWriteMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }
const Mask& OperatorOutputPort::GetReadWriteMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), false); }
const Mask& OperatorOutputPort::GetWriteOnlyMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }
const Mask& OperatorOutputPort::GetAccessedMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }

OperatorInputOutputPort* OperatorInputOutputPort::Clone() const { return new OperatorInputOutputPort(*this); }
const Mask& OperatorInputOutputPort::GetReadMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }
const Mask& OperatorInputOutputPort::GetWriteMask(Mask& io_rScratch) const { return Fill(io_rScratch, GetType(), true); }
const Mask& OperatorInputOutputPort::GetReadWriteMask(Mask& io_rScratch) const {
    return Fill(io_rScratch, GetType(), true);
}
const Mask& OperatorInputOutputPort::GetWriteOnlyMask(Mask& io_rScratch) const {
    return Fill(io_rScratch, GetType(), false);
}
const Mask& OperatorInputOutputPort::GetAccessedMask(Mask& io_rScratch) const {
    return Fill(io_rScratch, GetType(), true);
}

OperatorPort* CreateOperatorPort(const char* in_pName, const std::pair<Mask, Mask>& in_rReadWrite,
                                 const Mask& in_rThird, const Type& in_rType) {
    if (in_rThird.size() == 0) {
        const EAccessLevel lRead = GetAccessLevel(in_rReadWrite.first);
        const EAccessLevel lWrite = GetAccessLevel(in_rReadWrite.second);
        if (lRead == EAccessLevel_Whole && lWrite == EAccessLevel_None)
            return new OperatorInputPort(in_pName, in_rType);
        if (lRead == EAccessLevel_None && lWrite == EAccessLevel_Whole)
            return new OperatorOutputPort(in_pName, in_rType);
        if (lRead == EAccessLevel_Whole && lWrite == EAccessLevel_Whole)
            return new OperatorInputOutputPort(in_pName, in_rType);
    }
    return new OperatorAnyAccessPort(in_pName, in_rReadWrite, in_rThird, in_rType);
}

} // namespace quill::compiler::core
