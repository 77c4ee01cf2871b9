// CallSolverOperator: a call of a native solver function named by a solver description.
#pragma once

#include <string>

#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

// A call of a native solver function. Its ports are added by the builder; the function text is
// a solver description (see solverdescription.h).
class CallSolverOperator : public CRTTIHierarchyClass<CallSolverOperator, Operator> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::CallSolverOperator";

    CallSolverOperator(const DataID& in_rName, bool in_bDeterministic, bool in_bWritesExternal, bool in_bRequired,
                       const std::string& in_rFunctionName, const std::string& in_rRequiredModule, Graph* in_pOwner);
    CallSolverOperator(const CallSolverOperator& in_rOther) = default;

    CallSolverOperator* Clone() const override;
    bool IsDeterministic() const override { return mDeterministic; }
    bool WritesExternal() const override { return mWritesExternal; }
    bool IsRequired() const override { return mRequired; }

    const std::string& GetFunctionName() const { return mFunctionName; }
    // The library that provides the function; empty when none.
    std::string GetRequiredModule() const { return mRequiredModule; }
    // The name, "(", one "*" per port joined by ",", and ")". With in_bFull the name is the whole
    // function text and the result port, the object port and the execute port of the description
    // are not counted; otherwise the name is the description's name and every port counts.
    std::string GetSignature(bool in_bFull) const;

private:
    std::string mFunctionName;
    std::string mRequiredModule;
    bool mDeterministic;
    bool mWritesExternal;
    bool mRequired;
};

} // namespace quill::compiler::core
