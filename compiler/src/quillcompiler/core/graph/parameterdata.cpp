// Parameter data: the external read and write masks of a graph parameter.
#include "quillcompiler/core/graph/parameterdata.h"

namespace quill::compiler::core {

ParameterData::ParameterData(const DataID& in_rName, const std::string& in_rParameterName,
                             const std::pair<Mask, Mask>& in_rMasks, const Type& in_rType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_rType, in_pOwner),
      mExternalReadMask(in_rMasks.first),
      mExternalWriteMask(in_rMasks.second),
      mParameterName(in_rParameterName) {
    SetMemberData(true);
}

ParameterData::ParameterData(const ParameterData& in_rOther)
    : CRTTIHierarchyClass(in_rOther),
      mExternalReadMask(in_rOther.mExternalReadMask),
      mExternalWriteMask(in_rOther.mExternalWriteMask) {}

ParameterData::~ParameterData() = default;

ParameterData* ParameterData::Clone() const { return new ParameterData(*this); }

EAccessLevel ParameterData::GetExternalWriteLevel() const { return GetAccessLevel(mExternalWriteMask); }

EAccessLevel ParameterData::GetExternalReadLevel() const { return GetAccessLevel(mExternalReadMask); }

const Mask& ParameterData::GetExternalWriteMask(Mask&) const { return mExternalWriteMask; }

const Mask& ParameterData::GetExternalReadMask(Mask&) const { return mExternalReadMask; }

const Mask& ParameterData::GetSpecialKindMask(Mask& io_rScratch) const {
    io_rScratch = Mask(GetType());
    return io_rScratch;
}

} // namespace quill::compiler::core
