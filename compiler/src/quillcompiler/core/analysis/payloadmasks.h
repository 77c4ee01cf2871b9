// The payload items of the analyses and the mask operations common to every payload kind.
#pragma once

// The payload items of the analyses (one value per sub-path of a datum or port) and the mask
// operations that work the same for every payload kind.

#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/callgroups/resourceset.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

// A payload mask: a Type and one item per sub-path.
template <class Item>
using PayloadMask = MaskT<Item>;

// When a value is needed: 0 not needed, 1 at initialisation, 2 at termination, 3 on every
// evaluation. Two needs of one sub-path combine to the larger.
struct SExecutionCondition {
    std::int32_t mCondition = 0;

    bool operator==(const SExecutionCondition&) const = default;
};

template <>
struct MaskItemRules<SExecutionCondition> {
    static bool Combine(SExecutionCondition& io_rItem, const SExecutionCondition& in_rOther) {
        if (in_rOther.mCondition <= io_rItem.mCondition)
            return false;
        io_rItem = in_rOther;
        return true;
    }
    static bool AreEqual(const SExecutionCondition& in_rA, const SExecutionCondition& in_rB) { return in_rA == in_rB; }
};

// The call groups that pull one sub-path (ordered by the groups' DataIDs).
struct SCallGroupsSetLayoutItem {
    GroupSet mCallGroups;

    bool operator==(const SCallGroupsSetLayoutItem&) const = default;
};

// The resources on which one sub-path depends.
struct SResourceDependencySetLayoutItem {
    ResourceSet mResources;

    bool operator==(const SResourceDependencySetLayoutItem&) const = default;
};

// The rules of the interned-set items: merging unites the sets (true when an element was added),
// and two items are equal when they hold the same elements. Copying shares the set.
template <class Item, auto kMember>
struct SetLayoutItemRules {
    static bool Combine(Item& io_rItem, const Item& in_rOther) { return (io_rItem.*kMember).Merge(in_rOther.*kMember); }
    static bool AreEqual(const Item& in_rA, const Item& in_rB) { return in_rA.*kMember == in_rB.*kMember; }
};

template <>
struct MaskItemRules<SCallGroupsSetLayoutItem>
    : SetLayoutItemRules<SCallGroupsSetLayoutItem, &SCallGroupsSetLayoutItem::mCallGroups> {};

template <>
struct MaskItemRules<SResourceDependencySetLayoutItem>
    : SetLayoutItemRules<SResourceDependencySetLayoutItem, &SResourceDependencySetLayoutItem::mResources> {};

using ExecutionConditionMask = PayloadMask<SExecutionCondition>;
using CallGroupsMask = PayloadMask<SCallGroupsSetLayoutItem>;
using ResourceDependencyMask = PayloadMask<SResourceDependencySetLayoutItem>;

// The entry strictly containing the path; end() when none does or an entry lies at or inside it.
template <class Item, class Rules>
auto FindContaining(MaskT<Item, Rules>& io_rMask, const TypePath& in_rPath) -> typename MaskT<Item, Rules>::iterator {
    const auto lEntry = io_rMask.Find(in_rPath);
    if (lEntry != io_rMask.end() && lEntry->first.Compare(in_rPath) == ETypePathRelation_Contains)
        return lEntry;
    return io_rMask.end();
}

// Expands entries containing the path until none does; stops silently at an entry whose type has
// no elements.
template <class Item, class Rules>
void SplitAt(MaskT<Item, Rules>& io_rMask, const TypePath& in_rPath) {
    for (auto lEntry = FindContaining(io_rMask, in_rPath); lEntry != io_rMask.end();
         lEntry = FindContaining(io_rMask, in_rPath))
        if (!io_rMask.Expand(lEntry))
            return;
}

// The other's entries replace what this mask holds on their paths. True when something was
// removed or the other has entries.
template <class Item, class Rules>
bool SubtractAndTest(MaskT<Item, Rules>& io_rMask, const MaskT<Item, Rules>& in_rOther) {
    const bool lRemoved = io_rMask.Subtract(in_rOther);
    io_rMask.AddAll(in_rOther);
    return lRemoved || in_rOther.size() != 0;
}

// Merges the part of the source at or under in_rFrom, moved under in_rTo; false for an empty
// source, else whether this mask changed.
template <class Item, class Rules>
bool MergeAt(MaskT<Item, Rules>& io_rMask, const MaskT<Item, Rules>& in_rSource, const TypePath& in_rFrom,
             const TypePath& in_rTo) {
    if (in_rSource.size() == 0)
        return false;
    MaskT<Item, Rules> lMoved(io_rMask.GetType());
    lMoved.CopySubMask(in_rSource, in_rFrom, in_rTo);
    return io_rMask.Merge(lMoved);
}

// Combines into io_rItem the item of every entry inside, at or containing the path.
template <class Item, class Rules>
void CollectItems(const MaskT<Item, Rules>& in_rMask, const TypePath& in_rPath, Item& io_rItem) {
    for (auto lEntry = in_rMask.Find(in_rPath); lEntry != in_rMask.end(); ++lEntry) {
        const ETypePathRelation lRelation = lEntry->first.Compare(in_rPath);
        if (lRelation == ETypePathRelation_After)
            return;
        if (lRelation == ETypePathRelation_Before)
            continue;
        Rules::Combine(io_rItem, lEntry->second);
        if (lRelation != ETypePathRelation_Inside)
            return;
    }
}

// The variants below take the paths of a plain mask, which must be of the payload mask's type.
template <class Item, class Rules>
void RequireSameType(const MaskT<Item, Rules>& in_rMask, const Mask& in_rPaths) {
    if (!(in_rPaths.GetType() == in_rMask.GetType()))
        throw std::runtime_error("in_rMask.GetType() == GetType()");
}

// CollectItems for every path of the plain mask.
template <class Item, class Rules>
void CollectItems(const MaskT<Item, Rules>& in_rMask, const Mask& in_rPaths, Item& io_rItem) {
    RequireSameType(in_rMask, in_rPaths);
    for (const auto& lPath : in_rPaths)
        CollectItems(in_rMask, lPath.first, io_rItem);
}

// Removes the region of every path of the plain mask, splitting entries that contain one.
template <class Item, class Rules>
bool SubtractPaths(MaskT<Item, Rules>& io_rMask, const Mask& in_rPaths) {
    RequireSameType(io_rMask, in_rPaths);
    bool lRemoved = false;
    for (const auto& lPath : in_rPaths)
        lRemoved = io_rMask.Remove(lPath.first) || lRemoved;
    return lRemoved;
}

// The paths of the plain mask get the item (handed down from the root path to each), replacing
// what this mask held there.
template <class Item, class Rules>
void AssignOver(MaskT<Item, Rules>& io_rMask, const Mask& in_rPaths, const Item& in_rItem) {
    SubtractPaths(io_rMask, in_rPaths);
    for (const auto& lPath : in_rPaths)
        io_rMask.Add(lPath.first, MaskT<Item, Rules>::ItemBelow(in_rItem, TypePath::kRootPath, lPath.first));
}

// Merges the item over the paths of the plain mask; true when this mask changed.
template <class Item, class Rules>
bool MergeItemOver(MaskT<Item, Rules>& io_rMask, const Mask& in_rPaths, const Item& in_rItem) {
    RequireSameType(io_rMask, in_rPaths);
    MaskT<Item, Rules> lAdded(io_rMask.GetType());
    for (const auto& lPath : in_rPaths)
        lAdded.Add(lPath.first, MaskT<Item, Rules>::ItemBelow(in_rItem, TypePath::kRootPath, lPath.first));
    return io_rMask.Merge(lAdded);
}

} // namespace quill::compiler::core
