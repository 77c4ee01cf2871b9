// SIMD contexts: the container levels a value lives in, as items and results of their evaluation.
#pragma once

// The container contexts that values live in: which operators opened (accessed) the SIMD
// containers whose elements a value belongs to, innermost last; the payload item of the
// SIMD-context evaluation and its result.

#include <cstdint>
#include <map>
#include <vector>

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/values/sharedsortedset.h"
#include "quillcompiler/core/values/simdcontainertype.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Operator;
class OperatorPort;

// One container level: the operator that accesses or fills the container, the port through which
// it does, the container's sub-path in that port's type (the root path for a filling operator) and
// the container type.
struct SIMDContextEntry {
    Operator* mOperator = nullptr;
    OperatorPort* mPort = nullptr;
    TypePath mPath;
    SIMDContainerType mContainer;

    // By the operators' DataIDs, then for one operator by path (a containing or earlier path
    // first, equal paths equal).
    static int Compare(const SIMDContextEntry& in_rA, const SIMDContextEntry& in_rB);
};

struct SIMDContextEntryLess {
    bool operator()(const SIMDContextEntry& in_rA, const SIMDContextEntry& in_rB) const {
        return SIMDContextEntry::Compare(in_rA, in_rB) < 0;
    }
};

// One context in which a value lives: context ids and the container levels, outermost first.
struct SIMDContextStack {
    std::vector<std::uint64_t> mContextIds;
    std::vector<SIMDContextEntry> mLevels;

    // Fewer levels first, then by context ids, then level by level.
    static int Compare(const SIMDContextStack& in_rA, const SIMDContextStack& in_rB);
    // Element by element as unsigned values over the common length, then the shorter list first.
    static int CompareContextIds(const std::vector<std::uint64_t>& in_rA, const std::vector<std::uint64_t>& in_rB);
};

struct SIMDContextStackOrder {
    bool operator()(const SIMDContextStack& in_rA, const SIMDContextStack& in_rB) const {
        return SIMDContextStack::Compare(in_rA, in_rB) < 0;
    }
};

using SIMDContextSet = SharedSortedSet<SIMDContextStack, SIMDContextStackOrder>;
using SIMDContextSetPool = SharedSortedSetPool<SIMDContextStack, SIMDContextStackOrder>;

// The contexts one sub-path lives in; the empty set is no container context.
struct SSIMDContextSetLayoutItem {
    SIMDContextSet mStacks;

    bool operator==(const SSIMDContextSetLayoutItem&) const = default;
};

template <>
struct MaskItemRules<SSIMDContextSetLayoutItem>
    : SetLayoutItemRules<SSIMDContextSetLayoutItem, &SSIMDContextSetLayoutItem::mStacks> {};

using SIMDContextMask = PayloadMask<SSIMDContextSetLayoutItem>;

// For each filling operator (its output port, the root path and the output's container type), the
// innermost levels of the contexts it closes, one per incoming context in set order.
using ContainerAccessMap = std::map<SIMDContextEntry, std::vector<SIMDContextEntry>, SIMDContextEntryLess>;

struct SIMDContextResult {
    ContainerAccessMap mContainerAccessMap;
    // Where new stack sets are interned; owned by the caller.
    SIMDContextSetPool* m_pPool = nullptr;
};

// The compatibility of the contexts that meet at one operator: every stack must have the first
// stack's context ids, its number of levels and, level by level, its container names. Raises the
// container errors as CompilerError with the operator's DataID.
void CheckContainerStacks(const Operator* in_pOperator, const SIMDContextSet& in_rStacks);

} // namespace quill::compiler::core
