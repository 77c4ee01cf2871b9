// Ports with explicit read, write and third masks, and the masks derived from them.
#include "quillcompiler/core/graph/anyaccessport.h"

#include <stdexcept>

namespace quill::compiler::core {

namespace {

// Checked before anything is made.
const Type& CheckMaskTypes(const std::pair<Mask, Mask>& in_rReadWrite, const Type& in_rType) {
    if (!(in_rReadWrite.first.GetType() == in_rType && in_rReadWrite.second.GetType() == in_rType))
        throw std::runtime_error("in_rInputMask.GetType() == in_rType && in_rOutputMask.GetType() == in_rType");
    // Handing the type back lets the check sit inside the base class argument, which is evaluated
    // before the members are copied.
    return in_rType;
}

void SimplifyIfAny(Mask& io_rMask) {
    if (io_rMask.size() != 0)
        io_rMask.Simplify();
}

} // namespace

OperatorAnyAccessPort::OperatorAnyAccessPort(const char* in_pName, const std::pair<Mask, Mask>& in_rReadWrite,
                                             const Mask& in_rThird, const Type& in_rType)
    : CRTTIHierarchyClass(in_pName, CheckMaskTypes(in_rReadWrite, in_rType)),
      mReadMask(in_rReadWrite.first),
      mWriteMask(in_rReadWrite.second),
      mThirdMask(in_rThird) {
    // The masks are simplified before their levels are taken, because GetAccessLevel goes by form:
    // only a single root path counts as Whole, and any other non-empty mask is Partial.
    SimplifyIfAny(mReadMask);
    SimplifyIfAny(mWriteMask);
    SimplifyIfAny(mThirdMask);
    mReadLevel = GetAccessLevel(mReadMask);
    mWriteLevel = GetAccessLevel(mWriteMask);
    mThirdLevel = GetAccessLevel(mThirdMask);
    // With one side empty nothing can be both read and written, so each exclusive level is simply
    // the level of its own side.
    if (mReadLevel == EAccessLevel_None || mWriteLevel == EAccessLevel_None) {
        mReadWriteLevel = EAccessLevel_None;
        mWriteOnlyLevel = mWriteLevel;
        mReadOnlyLevel = mReadLevel;
    } else if (mReadLevel == EAccessLevel_Whole) {
        // Everything is read, so the overlap is whatever is written and nothing is written only. A
        // Partial write gives Partial, None and Partial for read-write, write-only and read-only;
        // a Whole write gives Whole, None and None.
        mReadWriteLevel = mWriteLevel;
        mWriteOnlyLevel = EAccessLevel_None;
        mReadOnlyLevel = mWriteLevel != EAccessLevel_Whole ? EAccessLevel_Partial : EAccessLevel_None;
    } else if (mWriteLevel == EAccessLevel_Whole) {
        // The read can only be Partial here: it forms the overlap, and the rest of the datum is
        // written only.
        mReadWriteLevel = EAccessLevel_Partial;
        mWriteOnlyLevel = EAccessLevel_Partial;
        mReadOnlyLevel = EAccessLevel_None;
    } else {
        // Two partial masks need the real intersection. Reading {.a} and writing {.a, .b} share
        // {.a}: that equals the read mask, so read-only is None, while read-write and write-only
        // are Partial.
        Mask lBoth(in_rType);
        lBoth.AddIntersection(mReadMask, mWriteMask);
        mReadWriteLevel = lBoth.empty() ? EAccessLevel_None : EAccessLevel_Partial;
        mWriteOnlyLevel = AreMasksEqual(lBoth, mWriteMask) ? EAccessLevel_None : EAccessLevel_Partial;
        mReadOnlyLevel = AreMasksEqual(lBoth, mReadMask) ? EAccessLevel_None : EAccessLevel_Partial;
    }
}

OperatorAnyAccessPort::OperatorAnyAccessPort(const OperatorAnyAccessPort& in_rOther) = default;

OperatorAnyAccessPort::~OperatorAnyAccessPort() = default;

OperatorAnyAccessPort* OperatorAnyAccessPort::Clone() const { return new OperatorAnyAccessPort(*this); }

// The stored mask is returned and the scratch argument is not touched. Callers must therefore use
// the returned reference and not look into their scratch mask.
const Mask& OperatorAnyAccessPort::GetThirdAccessMask(Mask&) const { return mThirdMask; }

const Mask& OperatorAnyAccessPort::GetReadMask(Mask&) const { return mReadMask; }

const Mask& OperatorAnyAccessPort::GetWriteMask(Mask&) const { return mWriteMask; }

const Mask& OperatorAnyAccessPort::GetReadWriteMask(Mask& io_rScratch) const {
    // Starts afresh with the port's type, so nothing from an earlier use of the scratch mask
    // remains. The result refers to the caller's mask and lives only as long as that does.
    io_rScratch = Mask(GetType());
    if (mReadMask.size() != 0 && mWriteMask.size() != 0)
        io_rScratch.AddIntersection(mWriteMask, mReadMask);
    SimplifyIfAny(io_rScratch);
    return io_rScratch;
}

const Mask& OperatorAnyAccessPort::GetWriteOnlyMask(Mask& io_rScratch) const {
    if (mWriteMask.size() == 0) {
        io_rScratch = Mask(GetType());
        return io_rScratch;
    }
    // Without reads the whole write mask is write-only, so the stored mask itself is returned and
    // the scratch keeps its old content.
    if (mReadMask.size() == 0)
        return mWriteMask;
    io_rScratch = mWriteMask;
    // Subtracts on a copy, which keeps the stored mask intact: writing {.a, .b} and reading {.b}
    // leaves {.a}.
    io_rScratch.Subtract(mReadMask);
    SimplifyIfAny(io_rScratch);
    return io_rScratch;
}

const Mask& OperatorAnyAccessPort::GetAccessedMask(Mask& io_rScratch) const {
    // The assignment replaces the scratch's old content and type with those of the write mask; the
    // read paths are then added to it.
    io_rScratch = mWriteMask;
    if (mReadMask.size() != 0)
        io_rScratch.AddAll(mReadMask);
    SimplifyIfAny(io_rScratch);
    return io_rScratch;
}

} // namespace quill::compiler::core
