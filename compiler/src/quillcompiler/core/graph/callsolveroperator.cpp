// Solver call operators and their signature text.
#include "quillcompiler/core/graph/callsolveroperator.h"

#include <cstdint>

#include "quillcompiler/core/graph/solverdescription.h"

namespace quill::compiler::core {

// Holds a native solver call as text plus flags and turns it into a signature. The constructor
// stores the function text without parsing it; GetSignature parses it on each call and counts the
// ports present at that moment, so its answer changes while ports are still being added.
CallSolverOperator::CallSolverOperator(const DataID& in_rName, bool in_bDeterministic, bool in_bWritesExternal,
                                       bool in_bRequired, const std::string& in_rFunctionName,
                                       const std::string& in_rRequiredModule, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_pOwner), mFunctionName(in_rFunctionName), mRequiredModule(in_rRequiredModule),
      mDeterministic(in_bDeterministic), mWritesExternal(in_bWritesExternal), mRequired(in_bRequired) {}

CallSolverOperator* CallSolverOperator::Clone() const { return new CallSolverOperator(*this); }

std::string CallSolverOperator::GetSignature(bool in_bFull) const {
    const SolverDescription lDescription = ParseSolverDescription(mFunctionName);
    const std::int64_t lPortCount = static_cast<std::int64_t>(GetPorts().size());
    std::int64_t lCount = lPortCount;
    if (in_bFull) {
        // With five ports, result port 1, a non-static member call and the execute flag, three
        // ports drop out and two stars remain. The comparisons with lResult keep a result at port
        // 0 or at the last port from being subtracted twice.
        const std::int32_t lResult = lDescription.mResultPort;
        if (lResult >= 0)
            --lCount;
        if (lDescription.mMemberCall && !lDescription.mStatic && lResult != 0)
            --lCount;
        if (lDescription.mExecuteFlag && lResult != lPortCount - 1)
            --lCount;
    }
    std::string lSignature = in_bFull ? mFunctionName : lDescription.mName;
    lSignature += '(';
    // The count is signed, so a value below zero simply gives "()".
    for (std::int64_t i = 0; i < lCount; ++i)
        lSignature += i == 0 ? "*" : ",*";
    lSignature += ')';
    return lSignature;
}

} // namespace quill::compiler::core
