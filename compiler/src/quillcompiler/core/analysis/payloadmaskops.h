// Mask operations shared by the set-item evaluations: item unions, scoped merges, cross-type merges.
#pragma once

// Mask operations shared by the set-item evaluations (SIMD contexts, resources, call groups):
// unions of the items of a region, merges within the paths of a plain mask, and the transfer of
// a payload between masks of different types.

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

// Combines every entry's item into io_rItem.
template <class Item, class Rules>
void UnionAllItems(const MaskT<Item, Rules>& in_rMask, Item& io_rItem) {
    for (const auto& lEntry : in_rMask)
        Rules::Combine(io_rItem, lEntry.second);
}

// Combines into io_rItem the item of every entry inside, at or containing a path of the plain
// mask.
template <class Item, class Rules>
void UnionItemsWithin(const MaskT<Item, Rules>& in_rMask, const Mask& in_rPaths, Item& io_rItem) {
    CollectItems(in_rMask, in_rPaths, io_rItem);
}

// Merges the entries of the other at or under each path of the plain mask, at the same paths;
// true when this mask changed.
template <class Item, class Rules>
bool MergeWithin(MaskT<Item, Rules>& io_rMask, const MaskT<Item, Rules>& in_rOther, const Mask& in_rPaths) {
    bool lChanged = false;
    for (const auto& lPath : in_rPaths)
        lChanged = MergeAt(io_rMask, in_rOther, lPath.first, lPath.first) || lChanged;
    return lChanged;
}

// Merges a whole mask holding the item; true when this mask changed.
template <class Item, class Rules>
bool MergeWholeItem(MaskT<Item, Rules>& io_rMask, const Item& in_rItem) {
    return io_rMask.Merge(MaskT<Item, Rules>(io_rMask.GetType(), true, in_rItem));
}

// The path's region holds exactly the item afterwards.
template <class Item, class Rules>
void ReplaceAt(MaskT<Item, Rules>& io_rMask, const TypePath& in_rPath, const Item& in_rItem) {
    io_rMask.Remove(in_rPath);
    io_rMask.Add(in_rPath, in_rItem);
}

// A payload mask over the paths of a plain mask, each with the item.
template <class Item, class Rules = MaskItemRules<Item>>
MaskT<Item, Rules> PayloadOver(const Mask& in_rPaths, const Item& in_rItem) {
    MaskT<Item, Rules> lMask(in_rPaths.GetType());
    for (const auto& lPath : in_rPaths)
        lMask.Add(lPath.first, in_rItem);
    return lMask;
}

// Merges a payload of another type into this mask. Paths mean something only in their own type,
// so a payload of a different type (not a kind of this one) gives the union of its items on the
// whole value; for the functor-typed values that meet such masks that is their only entry.
template <class Item, class Rules>
bool MergeAcrossTypes(MaskT<Item, Rules>& io_rMask, const MaskT<Item, Rules>& in_rOther) {
    if (in_rOther.size() == 0)
        return false;
    if (in_rOther.GetType() == io_rMask.GetType() || in_rOther.GetType().IsA(io_rMask.GetType()))
        return io_rMask.Merge(in_rOther);
    Item lUnion;
    UnionAllItems(in_rOther, lUnion);
    return MergeWholeItem(io_rMask, lUnion);
}

} // namespace quill::compiler::core
