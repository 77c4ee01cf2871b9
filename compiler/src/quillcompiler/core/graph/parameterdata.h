// ParameterData: a graph parameter and the portions its caller reads and writes.
#pragma once

#include <string>
#include <utility>

#include "quillcompiler/core/graph/data.h"

namespace quill::compiler::core {

// A parameter of its graph: the portions its caller reads (outputs) and writes (inputs). Register
// it in the graph's parameter list after construction (Graph::AddParameter / InsertParameter).
class ParameterData : public CRTTIHierarchyClass<ParameterData, Data> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::ParameterData";

    // in_rMasks.first: external read mask, in_rMasks.second: external write mask. Member data.
    ParameterData(const DataID& in_rName, const std::string& in_rParameterName,
                  const std::pair<Mask, Mask>& in_rMasks, const Type& in_rType, Graph* in_pOwner);
    // Both masks and the flags; the parameter name is left empty.
    ParameterData(const ParameterData& in_rOther);
    ~ParameterData() override;

    ParameterData* Clone() const override;
    EAccessLevel GetExternalWriteLevel() const override;
    EAccessLevel GetExternalReadLevel() const override;
    const Mask& GetExternalWriteMask(Mask& io_rScratch) const override;
    const Mask& GetExternalReadMask(Mask& io_rScratch) const override;
    // Empty.
    const Mask& GetSpecialKindMask(Mask& io_rScratch) const override;

    const std::string& GetParameterName() const { return mParameterName; }
    const Mask& GetReadMask() const { return mExternalReadMask; }
    const Mask& GetWriteMask() const { return mExternalWriteMask; }

private:
    Mask mExternalReadMask;
    Mask mExternalWriteMask;
    std::string mParameterName;
};

} // namespace quill::compiler::core
