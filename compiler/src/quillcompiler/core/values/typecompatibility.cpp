// The compatibility rule of types: kinds, references, SIMD containers and functor results.
#include "quillcompiler/core/values/typecompatibility.h"

#include <algorithm>
#include <vector>

#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/simdcontainertype.h"

namespace quill::compiler::core {

namespace {

bool IsASIMDContainer(const Type& in_rType) { return in_rType.HasProperty(ETypeProperty_SIMDContainer); }

bool AreMutuallyKinds(const Type& in_rA, const Type& in_rB) { return in_rA.IsA(in_rB) && in_rB.IsA(in_rA); }

// in_rFunctor is a functor whose return type is in_rResult or related to it both ways.
bool ReturnsType(const Type& in_rFunctor, const Type& in_rResult) {
    if (!in_rFunctor.IsAFunctor())
        return false;
    const Type lReturn = in_rFunctor.GetAsFunctor().GetReturnType();
    return lReturn == in_rResult || AreMutuallyKinds(lReturn, in_rResult);
}

} // namespace

bool AreTypesCompatible(const Type& in_rDataType, const Type& in_rPortType, bool in_bReads, bool in_bWrites) {
    const Type& a = in_rDataType;
    const Type& b = in_rPortType;
    if (!a.IsDefined() || !b.IsDefined())
        return false;
    // Same record or identity; SIMD containers of one name over equal elements; otherwise the
    // data model's equality.
    if (a == b)
        return true;
    if (AreMutuallyKinds(a, b))
        return true;
    if (a.IsAReference())
        return AreTypesCompatible(a.GetReferencedType(), b, in_bReads, in_bWrites);
    if (b.IsAReference())
        return AreTypesCompatible(a, b.GetReferencedType(), in_bReads, in_bWrites);
    if (IsASIMDContainer(a) || IsASIMDContainer(b)) {
        // Innermost element type first; the levels above it must have equal container names.
        const std::vector<Type> lNestingA = a.GetContainerNesting();
        const std::vector<Type> lNestingB = b.GetContainerNesting();
        const std::size_t lLevels = std::min(lNestingA.size(), lNestingB.size());
        for (std::size_t i = 1; i < lLevels; ++i)
            if (lNestingA[i].GetAsSIMDContainer().GetName() != lNestingB[i].GetAsSIMDContainer().GetName())
                return false;
        return AreTypesCompatible(lNestingA[0], lNestingB[0], in_bReads, in_bWrites);
    }
    if (!in_bWrites) {
        if (ReturnsType(b, a))
            return true;
        return !(in_bReads && !a.IsA(b));
    }
    return ReturnsType(a, b);
}

} // namespace quill::compiler::core
