// Ordering of SIMD context entries and stacks, and the container compatibility check.
#include "quillcompiler/core/analysis/simdcontexts.h"

#include <algorithm>
#include <string>

#include <boost/format.hpp>

#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

int SIMDContextEntry::Compare(const SIMDContextEntry& in_rA, const SIMDContextEntry& in_rB) {
    if (in_rA.mOperator != in_rB.mOperator) {
        const int lOrder = in_rA.mOperator->GetName().Compare(in_rB.mOperator->GetName());
        if (lOrder != 0)
            return lOrder;
    }
    switch (in_rA.mPath.Compare(in_rB.mPath)) {
    case ETypePathRelation_Equal:
        return 0;
    case ETypePathRelation_Contains:
    case ETypePathRelation_Before:
        return -1;
    default:
        return 1;
    }
}

int SIMDContextStack::CompareContextIds(const std::vector<std::uint64_t>& in_rA,
                                        const std::vector<std::uint64_t>& in_rB) {
    const std::size_t lCommon = std::min(in_rA.size(), in_rB.size());
    for (std::size_t i = 0; i < lCommon; ++i)
        if (in_rA[i] != in_rB[i])
            return in_rA[i] < in_rB[i] ? -1 : 1;
    if (in_rA.size() == in_rB.size())
        return 0;
    return in_rA.size() < in_rB.size() ? -1 : 1;
}

int SIMDContextStack::Compare(const SIMDContextStack& in_rA, const SIMDContextStack& in_rB) {
    if (in_rA.mLevels.size() != in_rB.mLevels.size())
        return in_rA.mLevels.size() < in_rB.mLevels.size() ? -1 : 1;
    if (const int lIds = CompareContextIds(in_rA.mContextIds, in_rB.mContextIds); lIds != 0)
        return lIds;
    for (std::size_t i = 0; i < in_rA.mLevels.size(); ++i)
        if (const int lLevel = SIMDContextEntry::Compare(in_rA.mLevels[i], in_rB.mLevels[i]); lLevel != 0)
            return lLevel;
    return 0;
}

void CheckContainerStacks(const Operator* in_pOperator, const SIMDContextSet& in_rStacks) {
    if (in_rStacks.empty())
        return;
    const SIMDContextStack& lFirst = *in_rStacks.begin();
    for (auto lOther = in_rStacks.begin() + 1; lOther != in_rStacks.end(); ++lOther) {
        if (lOther->mContextIds != lFirst.mContextIds)
            throw CompilerError("Container error; multiple context ids used by the same node.", in_pOperator->GetName());
        if (lOther->mLevels.size() != lFirst.mLevels.size())
            throw CompilerError("Container error; multiple types of container stacks not supported (e.g., a node that "
                                "takes in a Vector<data> and Vector<Vector<data>>.",
                                in_pOperator->GetName());
        for (std::size_t i = 0; i < lFirst.mLevels.size(); ++i) {
            const std::string lOtherName = lOther->mLevels[i].mContainer.GetName();
            const std::string lFirstName = lFirst.mLevels[i].mContainer.GetName();
            if (lOtherName != lFirstName) {
                const std::string lText =
                    (boost::format("Container error; multiple types of container stacks not supported: %1% to %2%") %
                     lOtherName % lFirstName)
                        .str();
                throw CompilerError(lText.c_str(), in_pOperator->GetName());
            }
        }
    }
}

} // namespace quill::compiler::core
