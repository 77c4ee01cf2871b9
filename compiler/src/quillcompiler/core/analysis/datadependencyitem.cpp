// Ordering, merging and folding of data-dependency items.
#include "quillcompiler/core/analysis/datadependencyitem.h"

#include "quillcompiler/core/analysis/portorder.h"

namespace quill::compiler::core {

bool SDataDependency::operator<(const SDataDependency& in_rOther) const {
    if (mLevel != in_rOther.mLevel)
        return mLevel > in_rOther.mLevel;
    // Sources are ordered by ComparePorts rather than by address, and the path decides only
    // between items of one source.
    const int lSources = ComparePorts(mSource, in_rOther.mSource);
    if (lSources != 0)
        return lSources < 0;
    return mSourcePath < in_rOther.mSourcePath;
}

bool MaskItemRules<SDataDependency>::Combine(SDataDependency& io_rItem, const SDataDependency& in_rOther) {
    const bool lSameSource = io_rItem.mSource == in_rOther.mSource && io_rItem.mSourcePath == in_rOther.mSourcePath;
    // Two constants from different sources give Variable, since either value may be the one
    // carried: levels 0 and 0 become 2. Merging the same item again then returns false, as the
    // level cannot rise further.
    const std::uint32_t lLevel = lSameSource ? in_rOther.mLevel : EDataVariability_Variable;
    if (io_rItem.mLevel >= lLevel)
        return false;
    io_rItem.mLevel = lLevel;
    return true;
}

bool MaskItemRules<SDataDependency>::IsSameSubType(const Type& in_rA, const TypePath& in_rPathA, const Type& in_rB,
                                                   const TypePath& in_rPathB) {
    // Each sub-type is paired with the table it comes from, so types of different tables can be
    // compared.
    return Type(in_rA.GetTable(), in_rA.GetSubType(in_rPathA)) == Type(in_rB.GetTable(), in_rB.GetSubType(in_rPathB));
}

} // namespace quill::compiler::core
