// GetDataOperator: reads a blackboard entry, with a default value.
#pragma once

#include <string>

#include "quillcompiler/core/graph/operatorkindsupport.h"

namespace quill::compiler::core {

// Reads a blackboard entry: port 0 "result" Out of the result type, port 1 "defaultvalue" In of
// the default type when one is given, else of the result type.
class GetDataOperator : public CRTTIHierarchyClass<GetDataOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::GetDataOperator";

    GetDataOperator(const DataID& in_rName, const std::string& in_rKey, const Type& in_rResultType, Graph* in_pOwner,
                    const Type* in_pDefaultType = nullptr);
    GetDataOperator(const GetDataOperator& in_rOther) = default;

    GetDataOperator* Clone() const override;
    bool IsDeterministic() const override { return false; }
    bool WritesExternal() const override { return false; }

    // The name of the blackboard entry.
    const std::string& GetKey() const { return mKey; }

private:
    std::string mKey;
};

} // namespace quill::compiler::core
