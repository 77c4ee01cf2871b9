// SetDataOperator: writes a blackboard entry.
#pragma once

#include <string>

#include "quillcompiler/core/graph/operatorkindsupport.h"

namespace quill::compiler::core {

// Writes a blackboard entry: port 0 "result" Out of the result type, port 1 "inputvalue" In of
// the input type.
class SetDataOperator : public CRTTIHierarchyClass<SetDataOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::SetDataOperator";

    SetDataOperator(const DataID& in_rName, const std::string& in_rKey, const Type& in_rInputType,
                    const Type& in_rResultType, Graph* in_pOwner);
    SetDataOperator(const SetDataOperator& in_rOther) = default;

    SetDataOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return true; }

    // The name of the blackboard entry.
    const std::string& GetKey() const { return mKey; }

private:
    std::string mKey;
};

} // namespace quill::compiler::core
