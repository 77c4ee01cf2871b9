// SDataDependency: the payload item saying where and how variably a sub-path was last written.
#pragma once

// The payload item of the data-dependency evaluation: where the value of one sub-path was last
// written. An item is relative to its entry: the entry (P, {source, S, level}) says that the value
// at P is the value at S of the source, so an item handed to a deeper path extends S alike.

#include <cstdint>
#include <iterator>
#include <optional>

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

// How often a value can change: fixed at compile time, computed at initialisation only, or on any
// evaluation (also when its source is not unique).
enum EDataVariability : std::uint32_t {
    EDataVariability_Constant = 0,
    EDataVariability_InitOnly = 1,
    EDataVariability_Variable = 2,
};

struct SDataDependency {
    // An operator port, a datum or a parameter; null when no source is named.
    Port* mSource = nullptr;
    TypePath mSourcePath;
    std::uint32_t mLevel = EDataVariability_Variable;

    void AppendPath(const TypePath& in_rPath) { mSourcePath.Append(in_rPath); }
    void AppendElement(const TypeElement* in_pElement) { mSourcePath.AppendElement(in_pElement); }

    bool operator==(const SDataDependency& in_rOther) const {
        return mSource == in_rOther.mSource && mSourcePath == in_rOther.mSourcePath && mLevel == in_rOther.mLevel;
    }
    // Higher level first, then the source (PortOrder, none first), then the source path.
    bool operator<(const SDataDependency& in_rOther) const;
};

template <>
struct MaskItemRules<SDataDependency> {
    // The same source and path keep the larger level; another source makes the value variable,
    // the entry keeping its own source.
    static bool Combine(SDataDependency& io_rItem, const SDataDependency& in_rOther);
    static bool AreEqual(const SDataDependency& in_rA, const SDataDependency& in_rB) { return in_rA == in_rB; }
    static void Narrow(SDataDependency& io_rItem, const TypePath& in_rFrom, const TypePath& in_rTo) {
        io_rItem.AppendPath(in_rFrom.StripPrefix(in_rTo));
    }
    // Children fold into their parent when they name the matching members of one parent value of
    // one source at one level.
    template <class Iterator>
    static std::optional<SDataDependency> Fold(const Type& in_rMaskType, const TypePath& in_rParent, Iterator in_first,
                                               Iterator in_last) {
        const SDataDependency& lFirst = in_first->second;
        if (lFirst.mSource == nullptr || lFirst.mSourcePath.IsEmpty())
            return std::nullopt;
        const TypePath lBase = lFirst.mSourcePath.GetParent();
        if (!IsSameSubType(lFirst.mSource->GetType(), lBase, in_rMaskType, in_rParent))
            return std::nullopt;
        for (Iterator lChild = in_first; lChild != in_last; ++lChild) {
            const SDataDependency& lItem = lChild->second;
            if (lItem.mSource != lFirst.mSource || lItem.mLevel != lFirst.mLevel ||
                !(lItem.mSourcePath == lBase + lChild->first.GetLast()))
                return std::nullopt;
        }
        return SDataDependency{lFirst.mSource, lBase, lFirst.mLevel};
    }
    static bool IsSameSubType(const Type& in_rA, const TypePath& in_rPathA, const Type& in_rB,
                              const TypePath& in_rPathB);
};

using DataDependencyMask = PayloadMask<SDataDependency>;

} // namespace quill::compiler::core
