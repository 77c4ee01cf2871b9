// The write-only portions of a port filtered by execution level.
#include "quillcompiler/core/analysis/executionconditionmap.h"

#include <stdexcept>

#include "quillcompiler/core/graph/accesslevel.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

// Selects, from a port's recorded conditions, the paths written without reading that lie on one
// side of an execution level. This overload looks up the port's entry, and the other filters it
// into the caller's mask, which is also what both return. A port with no write-only part skips the
// search, because a missing entry is no error for it.
const Mask& GetWriteOnlyPortion(const ExecutionConditionMap& in_rConditions, std::int32_t in_iLevel,
                                const OperatorPort* in_pPort, Mask& out_rMask, bool in_bWithin) {
    const auto lookup = in_pPort->GetWriteOnlyLevel() != EAccessLevel_None ? in_rConditions.find(in_pPort)
                                                                            : in_rConditions.end();
    return GetWriteOnlyPortion(in_rConditions, lookup, in_iLevel, in_pPort, out_rMask, in_bWithin);
}

const Mask& GetWriteOnlyPortion(const ExecutionConditionMap& in_rConditions,
                                ExecutionConditionMap::const_iterator lookup, std::int32_t in_iLevel,
                                const OperatorPort* in_pPort, Mask& out_rMask, bool in_bWithin) {
    out_rMask.Reset(in_pPort->GetType());
    const EAccessLevel lWriteOnly = in_pPort->GetWriteOnlyLevel();
    if (lWriteOnly == EAccessLevel_None)
        return out_rMask;
    if (lookup == in_rConditions.end())
        throw std::runtime_error("lookup != end()");
    // With conditions a:1 and b:3 and level 2, in_bWithin true keeps a, and false keeps b.
    for (const auto& lEntry : lookup->second)
        if ((lEntry.second.mCondition <= in_iLevel) == in_bWithin)
            out_rMask.Add(lEntry.first);
    // The conditions can also cover paths the port reads, so a partly write-only port needs this
    // cut.
    if (!out_rMask.empty() && lWriteOnly == EAccessLevel_Partial) {
        Mask lScratch;
        out_rMask.IntersectWith(in_pPort->GetWriteOnlyMask(lScratch));
    }
    return out_rMask;
}

} // namespace quill::compiler::core
