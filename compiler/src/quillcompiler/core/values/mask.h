// Masks: ordered maps from type paths to items, with the add, subtract, intersect and merge operations.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/core/values/typerecord.h"

namespace quill::compiler::core {

// The item of the plain mask: it carries nothing.
struct NoMaskItem {
    bool operator==(const NoMaskItem&) const = default;
};

// How the items of a mask instance combine. A rules type provides, for the operations that need
// them:
//   static bool Combine(Item& io_rItem, const Item& in_rOther);
//       Merge: folds the other mask's item into an entry's item where entries meet; true when
//       io_rItem changed.
//   static bool AreEqual(const Item& in_rA, const Item& in_rB);
//       Simplify: children fold into their parent only when their items are equal.
// Optional, for items that name a place inside another value relative to their own entry:
//   static void Narrow(Item& io_rItem, const TypePath& in_rFrom, const TypePath& in_rTo);
//       an item of an entry at in_rFrom passes to the deeper path in_rTo (Expand, narrowing).
//   template <class It> static std::optional<Item> Fold(const Type& in_rMaskType,
//       const TypePath& in_rParent, It in_first, It in_last);
//       Simplify: the item of the parent for a complete set of children, or nothing to keep them.
// An instance whose items are never merged or compared needs neither; its Merge and Simplify do
// not compile. Specialise for an item type, or pass a rules type to MaskT directly.
template <class Item>
struct MaskItemRules {};

template <>
struct MaskItemRules<NoMaskItem> {
    static bool Combine(NoMaskItem&, const NoMaskItem&) { return false; }
    static bool AreEqual(const NoMaskItem&, const NoMaskItem&) { return true; }
};

// A type and an ordered map from paths to items, selecting the parts of a value that the paths
// name. The whole value is the single root path; an empty mask selects nothing. Paths of a mask do
// not nest: every operation keeps that, except Add, which inserts as asked. Every operation on the
// entries needs a defined type ("mType.IsDefined()").
template <class Item, class Rules = MaskItemRules<Item>>
class MaskT {
public:
    using ItemType = Item;
    using RulesType = Rules;
    using Entries = std::map<TypePath, Item>;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    static constexpr bool kIsPlain = std::is_same_v<Item, NoMaskItem>;

    // Empty, of the undefined Type.
    MaskT() = default;
    // Empty.
    explicit MaskT(const Type& in_rType) : mType(in_rType) {}
    // Empty, or the whole value with the item.
    MaskT(const Type& in_rType, bool in_bWhole, const Item& in_rItem) : mType(in_rType) {
        if (in_bWhole)
            mEntries.emplace(TypePath::kRootPath, in_rItem);
    }
    MaskT(const Type& in_rType, bool in_bWhole)
        requires kIsPlain
        : MaskT(in_rType, in_bWhole, Item()) {}

    const Type& GetType() const { return mType; }
    // Entries stay.
    void SetType(const Type& in_rType) { mType = in_rType; }
    void Clear() {
        RequireDefined();
        mEntries.clear();
    }
    void Reset(const Type& in_rType) {
        SetType(in_rType);
        Clear();
    }
    void ResetToType(const Type& in_rType) { Reset(in_rType); }
    void SetWhole(const Item& in_rItem) {
        Clear();
        mEntries.emplace(TypePath::kRootPath, in_rItem);
    }
    void SetWhole()
        requires kIsPlain
    {
        SetWhole(Item());
    }
    void ResetWhole(const Type& in_rType, const Item& in_rItem) {
        SetType(in_rType);
        SetWhole(in_rItem);
    }
    void ResetWhole(const Type& in_rType)
        requires kIsPlain
    {
        ResetWhole(in_rType, Item());
    }
    // Exchanges type and entries with a mask of an equal type.
    void Swap(MaskT& io_rOther) {
        RequireDefined();
        if (!(io_rOther.mType == mType))
            throw std::runtime_error("in_rOther.GetType() == GetType()");
        std::swap(mType, io_rOther.mType);
        mEntries.swap(io_rOther.mEntries);
    }

    // Same type and pairwise equal entries.
    bool operator==(const MaskT& in_rOther) const {
        return mType == in_rOther.mType && mEntries == in_rOther.mEntries;
    }

    // The item an entry at in_rFrom hands to the deeper path in_rTo (a copy unless the rules
    // narrow it).
    static Item ItemBelow(const Item& in_rItem, const TypePath& in_rFrom, const TypePath& in_rTo) {
        if constexpr (requires(Item& io_rItem) { Rules::Narrow(io_rItem, in_rFrom, in_rTo); }) {
            Item lItem = in_rItem;
            Rules::Narrow(lItem, in_rFrom, in_rTo);
            return lItem;
        } else {
            return in_rItem;
        }
    }

    bool empty() const {
        RequireDefined();
        return mEntries.empty();
    }
    // Exactly the root path.
    bool IsWhole() const {
        RequireDefined();
        return mEntries.size() == 1 && mEntries.begin()->first.IsEmpty();
    }
    std::size_t size() const { return mEntries.size(); }
    iterator begin() { return mEntries.begin(); }
    iterator end() { return mEntries.end(); }
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

    // Inserts the entry; an entry of an equal path stays with its item. Nesting is not checked.
    iterator Add(const TypePath& in_rPath, const Item& in_rItem) {
        RequireDefined();
        return mEntries.try_emplace(LowerBoundNearEnds(mEntries, in_rPath), in_rPath, in_rItem);
    }
    iterator Add(const TypePath& in_rPath)
        requires kIsPlain
    {
        return Add(in_rPath, Item());
    }
    // Adds the other's region with its items; where this mask already covers a part, its entries
    // keep their items there.
    void AddAll(const MaskT& in_rOther) {
        RequireDefined();
        if (&in_rOther != this)
            UniteWith<false>(in_rOther);
    }
    // Adds the other's region with one item; true when the other has any path.
    bool AddAll(const MaskT& in_rOther, const Item& in_rItem) {
        RequireDefined();
        MaskT lAdded(mType);
        for (const auto& lEntry : in_rOther.mEntries)
            lAdded.mEntries.emplace_hint(lAdded.mEntries.end(), lEntry.first,
                                         ItemBelow(in_rItem, TypePath::kRootPath, lEntry.first));
        const bool lHadPaths = !lAdded.mEntries.empty();
        AdoptOrUnite(lAdded);
        return lHadPaths;
    }

    // The first entry equal to or inside the path, else the entry containing it, else end().
    iterator Find(const TypePath& in_rPath) {
        RequireDefined();
        return FindIn(mEntries, in_rPath, false);
    }
    const_iterator Find(const TypePath& in_rPath) const {
        RequireDefined();
        return FindIn(mEntries, in_rPath, false);
    }
    // The entry equal to or containing the path, else end().
    iterator FindCovering(const TypePath& in_rPath) {
        RequireDefined();
        return FindIn(mEntries, in_rPath, true);
    }
    const_iterator FindCovering(const TypePath& in_rPath) const {
        RequireDefined();
        return FindIn(mEntries, in_rPath, true);
    }
    bool Contains(const TypePath& in_rPath) const { return Find(in_rPath) != mEntries.end(); }

    // Replaces the entry by one entry per element of the type at its path, each with the entry's
    // item, and moves the position to the first of them. False, nothing changed, when that type
    // has no elements.
    bool Expand(iterator& io_rPosition) {
        RequireDefined();
        const TypeRecord* lRecord = mType.GetSubType(io_rPosition->first);
        if (lRecord->GetElementCount() == 0)
            return false;
        const iterator lNext = std::next(io_rPosition);
        for (const TypeElement& lElement : lRecord->GetElements()) {
            TypePath lChild = io_rPosition->first + &lElement;
            Item lItem = ItemBelow(io_rPosition->second, io_rPosition->first, lChild);
            mEntries.try_emplace(lNext, std::move(lChild), std::move(lItem));
        }
        const iterator lFirst = std::next(io_rPosition);
        mEntries.erase(io_rPosition);
        io_rPosition = lFirst;
        return true;
    }

    // Removes the path's region, splitting an entry that contains it; true when anything was
    // erased.
    bool Remove(const TypePath& in_rPath) {
        RequireDefined();
        bool lChanged = false;
        iterator lEntry = FindIn(mEntries, in_rPath, false);
        while (lEntry != mEntries.end()) {
            switch (lEntry->first.Compare(in_rPath)) {
            case ETypePathRelation_Inside:
                lEntry = mEntries.erase(lEntry);
                lChanged = true;
                break;
            case ETypePathRelation_Equal:
                mEntries.erase(lEntry);
                return true;
            case ETypePathRelation_Contains:
                ExpandOrThrow(lEntry);
                break;
            case ETypePathRelation_Before:
                ++lEntry;
                break;
            case ETypePathRelation_After:
                return lChanged;
            }
        }
        return lChanged;
    }

    // Removes the region of in_rMask; true when an entry was erased.
    bool Subtract(const MaskT& in_rMask) {
        RequireDefined();
        if (!(in_rMask.mType == mType))
            throw std::runtime_error("in_rMask.GetType() == GetType()");
        if (&in_rMask == this) {
            const bool lHadEntries = !mEntries.empty();
            mEntries.clear();
            return lHadEntries;
        }
        if (in_rMask.mEntries.empty())
            return false;
        bool lChanged = false;
        const_iterator lOther = in_rMask.mEntries.begin();
        iterator lEntry = WalkStart(lOther->first);
        while (lEntry != mEntries.end() && lOther != in_rMask.mEntries.end()) {
            switch (lEntry->first.Compare(lOther->first)) {
            case ETypePathRelation_Inside:
                lEntry = mEntries.erase(lEntry);
                lChanged = true;
                break;
            case ETypePathRelation_Equal:
                lEntry = mEntries.erase(lEntry);
                ++lOther;
                lChanged = true;
                break;
            case ETypePathRelation_Contains:
                ExpandOrThrow(lEntry);
                break;
            case ETypePathRelation_Before:
                StepToward(mEntries, lEntry, lOther->first);
                break;
            case ETypePathRelation_After:
                StepToward(in_rMask.mEntries, lOther, lEntry->first);
                break;
            }
        }
        return lChanged;
    }

    // Some path of this mask and some path of the other are equal or nested.
    bool Intersects(const MaskT& in_rOther) const {
        RequireDefined();
        if (!(in_rOther.mType == mType))
            throw std::runtime_error("in_rOther.GetType() == GetType()");
        if (&in_rOther == this)
            return !mEntries.empty();
        if (in_rOther.mEntries.empty())
            return false;
        const_iterator lOther = in_rOther.mEntries.begin();
        const_iterator lEntry = WalkStart(lOther->first);
        while (lEntry != mEntries.end() && lOther != in_rOther.mEntries.end()) {
            switch (lEntry->first.Compare(lOther->first)) {
            case ETypePathRelation_Before:
                StepToward(mEntries, lEntry, lOther->first);
                break;
            case ETypePathRelation_After:
                StepToward(in_rOther.mEntries, lOther, lEntry->first);
                break;
            default:
                return true;
            }
        }
        return false;
    }

    // Adds the part of in_rOther within in_rMask, with in_rOther's items. True when an entry of
    // in_rOther was narrowed to a path of in_rMask or passed over as lying outside it, before the
    // walk reached the end of in_rMask.
    bool AddIntersection(const MaskT& in_rOther, const MaskT& in_rMask) {
        RequireDefined();
        CheckIntersectionTypes(in_rOther, in_rMask);
        if (in_rMask.mEntries.empty())
            return false;
        bool lResult = false;
        MaskT lAdded(mType);
        const_iterator lMask = in_rMask.mEntries.begin();
        const_iterator lOther = in_rOther.mEntries.begin();
        while (lMask != in_rMask.mEntries.end() && lOther != in_rOther.mEntries.end()) {
            switch (lMask->first.Compare(lOther->first)) {
            case ETypePathRelation_Equal:
                lAdded.Append(lOther->first, lOther->second);
                ++lMask;
                ++lOther;
                break;
            case ETypePathRelation_Contains:
                lAdded.Append(lOther->first, lOther->second);
                ++lOther;
                break;
            case ETypePathRelation_Inside:
                lAdded.Append(lMask->first, ItemBelow(lOther->second, lOther->first, lMask->first));
                ++lMask;
                lResult = true;
                break;
            case ETypePathRelation_Before:
                ++lMask;
                break;
            case ETypePathRelation_After:
                ++lOther;
                lResult = true;
                break;
            }
        }
        AdoptOrUnite(lAdded);
        return lResult;
    }

    // Keeps only the part of this mask within in_rMask; answers what AddIntersection answers.
    bool IntersectWith(const MaskT& in_rMask) {
        RequireDefined();
        CheckIntersectionTypes(*this, in_rMask);
        if (&in_rMask == this)
            return false;
        MaskT lOld(mType);
        lOld.mEntries.swap(mEntries);
        return AddIntersection(lOld, in_rMask);
    }

    // Unites in_rOther into this mask. Entries of this mask inside a path of the other keep their
    // paths (with the other's item combined in) and the rest of that path is covered with the
    // other's item; equal paths combine their items; entries containing a path of the other are
    // split. Nothing is folded into a parent. True when the region grew or an item changed, so that
    // merging what is already there answers false.
    bool Merge(const MaskT& in_rOther) {
        RequireDefined();
        if (!(in_rOther.mType == mType || in_rOther.mType.IsA(mType)))
            throw std::runtime_error("in_rOther.GetType() == GetType() || in_rOther.GetType().IsA( GetType() )");
        if (&in_rOther == this)
            return false;
        return UniteWith<true>(in_rOther);
    }

    // Folds every complete set of direct children with equal items into their parent, deepest and
    // last first, cascading upwards; true when anything was folded.
    bool Simplify() {
        RequireDefined();
        std::set<TypePath> lParents;
        for (const auto& lEntry : mEntries)
            if (!lEntry.first.IsEmpty())
                lParents.insert(lEntry.first.GetParent());
        bool lFolded = false;
        while (!lParents.empty()) {
            const auto lLast = std::prev(lParents.end());
            const TypePath lParent = *lLast;
            lParents.erase(lLast);
            const Type lType(mType.GetTable(), mType.GetSubType(lParent));
            if (!lType.IsDefined())
                throw std::runtime_error("lType.IsDefined()");
            const std::size_t lCount = lType.GetRecord()->GetElementCount();
            if (lCount == 0)
                continue;
            const iterator lFirst = mEntries.lower_bound(lParent);
            iterator lChild = lFirst;
            std::size_t lChildren = 0;
            for (; lChild != mEntries.end() && IsDirectChild(lChild->first, lParent); ++lChild, ++lChildren) {
            }
            if (lChildren != lCount)
                continue;
            std::optional<Item> lItem = FoldChildren(lParent, lFirst, lChild);
            if (!lItem)
                continue;
            const iterator lHint = mEntries.erase(lFirst, lChild);
            mEntries.emplace_hint(lHint, lParent, std::move(*lItem));
            lFolded = true;
            if (!lParent.IsEmpty())
                lParents.insert(lParent.GetParent());
        }
        return lFolded;
    }

    // Copies the part of in_rOther at or under in_rFrom into this mask, re-rooted at in_rTo, with
    // its items. True when in_rOther also covers something outside in_rFrom.
    bool CopySubMask(const MaskT& in_rOther, const TypePath& in_rFrom, const TypePath& in_rTo) {
        RequireDefined();
        if (in_rOther.mEntries.empty())
            return false;
        const_iterator lEntry = FindIn(in_rOther.mEntries, in_rFrom, false);
        if (lEntry == in_rOther.mEntries.end())
            return true;
        MaskT lAdded(mType);
        bool lResult = true;
        switch (lEntry->first.Compare(in_rFrom)) {
        case ETypePathRelation_Equal:
            lAdded.Append(in_rTo, lEntry->second);
            lResult = in_rOther.mEntries.size() > 1;
            break;
        case ETypePathRelation_Contains:
            lAdded.Append(in_rTo, ItemBelow(lEntry->second, lEntry->first, in_rFrom));
            break;
        default: {
            const bool lSamePlace = in_rFrom == in_rTo;
            std::size_t lCopied = 0;
            for (; lEntry != in_rOther.mEntries.end() && lEntry->first.Compare(in_rFrom) == ETypePathRelation_Inside;
                 ++lEntry, ++lCopied)
                lAdded.Append(lSamePlace ? lEntry->first : in_rTo + in_rFrom.StripPrefix(lEntry->first),
                              lEntry->second);
            lResult = in_rOther.mEntries.size() > lCopied;
            break;
        }
        }
        AdoptOrUnite(lAdded);
        return lResult;
    }
    bool AddPortion(const MaskT& in_rOther, const TypePath& in_rPath) {
        return CopySubMask(in_rOther, in_rPath, in_rPath);
    }

    // Keeps the mask's part at or under the path: entries inside it stay, an entry equal to or
    // containing it becomes the path itself, others go. Answers what AddPortion answers.
    static bool KeepPortion(MaskT& io_rMask, const TypePath& in_rPath) {
        MaskT lOld(io_rMask.mType);
        lOld.Swap(io_rMask);
        return io_rMask.AddPortion(lOld, in_rPath);
    }

private:
    void RequireDefined() const {
        if (!mType.IsDefined())
            throw std::runtime_error("mType.IsDefined()");
    }
    void CheckIntersectionTypes(const MaskT& in_rOther, const MaskT& in_rMask) const {
        if (!(in_rOther.mType == mType && in_rOther.mType == in_rMask.mType))
            throw std::runtime_error(
                "in_rOther.GetType() == GetType() && in_rOther.GetType() == in_rMask.GetType()");
    }
    void ExpandOrThrow(iterator& io_rPosition) {
        if (!Expand(io_rPosition))
            throw std::runtime_error("false");
    }

    // The parent's item for the complete set of children [in_first, in_last), or nothing when
    // they stay apart: by default the common item of children that are all equal.
    std::optional<Item> FoldChildren(const TypePath& in_rParent, const_iterator in_first, const_iterator in_last) const {
        if constexpr (requires { Rules::Fold(mType, in_rParent, in_first, in_last); }) {
            return Rules::Fold(mType, in_rParent, in_first, in_last);
        } else {
            for (const_iterator lChild = in_first; lChild != in_last; ++lChild)
                if (!Rules::AreEqual(lChild->second, in_first->second))
                    return std::nullopt;
            return in_first->second;
        }
    }

    static bool IsDirectChild(const TypePath& in_rPath, const TypePath& in_rParent) {
        return in_rPath.GetLength() == in_rParent.GetLength() + 1 &&
               in_rPath.Compare(in_rParent) == ETypePathRelation_Inside;
    }

    // With in_bCovering false: the first entry equal to or inside the path, else the entry
    // containing it. With in_bCovering true: the entry equal to or containing it. Paths met in
    // order, as connectors list them, are found at the ends without a search.
    template <class Map>
    static auto FindIn(Map& io_rEntries, const TypePath& in_rPath, bool in_bCovering) -> decltype(io_rEntries.end()) {
        auto lEntry = LowerBoundNearEnds(io_rEntries, in_rPath);
        if (lEntry != io_rEntries.end()) {
            const ETypePathRelation lRelation = lEntry->first.Compare(in_rPath);
            if (lRelation == ETypePathRelation_Equal || (!in_bCovering && lRelation == ETypePathRelation_Inside))
                return lEntry;
        }
        if (lEntry != io_rEntries.begin()) {
            const auto lPrevious = std::prev(lEntry);
            if (lPrevious->first.Compare(in_rPath) == ETypePathRelation_Contains)
                return lPrevious;
        }
        return io_rEntries.end();
    }

    // Where a walk against a mask whose first path is in_rPath begins: the entry containing that
    // path, else the first entry not before it. Entries before it cannot meet the other mask.
    iterator WalkStart(const TypePath& in_rPath) { return WalkStartIn(mEntries, in_rPath); }
    const_iterator WalkStart(const TypePath& in_rPath) const { return WalkStartIn(mEntries, in_rPath); }
    template <class Map>
    static auto WalkStartIn(Map& io_rEntries, const TypePath& in_rPath) -> decltype(io_rEntries.end()) {
        auto lEntry = LowerBoundNearEnds(io_rEntries, in_rPath);
        if (lEntry != io_rEntries.begin() && std::prev(lEntry)->first.Compare(in_rPath) == ETypePathRelation_Contains)
            --lEntry;
        return lEntry;
    }

    // Moves a walk's position past an entry that lies before in_rPath. When the next entry lies
    // before it too, the position jumps there with a search, so a walk of a small mask against a
    // large one costs what it touches rather than every entry in between.
    template <class Map, class Iterator>
    static void StepToward(Map& in_rEntries, Iterator& io_rPosition, const TypePath& in_rPath) {
        ++io_rPosition;
        if (io_rPosition != in_rEntries.end() && io_rPosition->first.Compare(in_rPath) == ETypePathRelation_Before)
            io_rPosition = WalkStartIn(in_rEntries, in_rPath);
    }

    // Appends an entry that sorts after every entry already present.
    void Append(const TypePath& in_rPath, const Item& in_rItem) {
        mEntries.emplace_hint(mEntries.end(), in_rPath, in_rItem);
    }

    // Takes the entries of io_rAdded when this mask is empty, else unites them in keeping the
    // items this mask holds.
    void AdoptOrUnite(MaskT& io_rAdded) {
        if (mEntries.empty())
            mEntries.swap(io_rAdded.mEntries);
        else
            UniteWith<false>(io_rAdded);
    }

    // One walk over both masks that adds the other's region to this one. With kCombine (Merge) the
    // other's items are combined into this mask's where entries meet and an entry containing a
    // path of the other is split; without it this mask's entries keep their items and an entry
    // covering a path of the other leaves it out. Where entries of this mask lie inside a path of
    // the other, only the rest of that path is added, split around them. True when the region grew
    // or an item changed.
    template <bool kCombine>
    bool UniteWith(const MaskT& in_rOther) {
        if (in_rOther.mEntries.empty())
            return false;
        bool lChanged = false;
        const_iterator lOther = in_rOther.mEntries.begin();
        iterator lEntry = WalkStart(lOther->first);
        while (lOther != in_rOther.mEntries.end()) {
            const ETypePathRelation lRelation =
                lEntry == mEntries.end() ? ETypePathRelation_After : lEntry->first.Compare(lOther->first);
            switch (lRelation) {
            case ETypePathRelation_Inside: {
                // The rest of the other's path is worked out before this mask changes.
                MaskT lInside(mType);
                iterator lAfter = lEntry;
                for (; lAfter != mEntries.end() && lAfter->first.Compare(lOther->first) == ETypePathRelation_Inside;
                     ++lAfter)
                    lInside.Append(lAfter->first, lAfter->second);
                MaskT lRest(mType);
                lRest.mEntries.emplace(lOther->first, lOther->second);
                lRest.Subtract(lInside);
                if constexpr (kCombine)
                    for (; lEntry != lAfter; ++lEntry)
                        lChanged = Rules::Combine(lEntry->second, ItemBelow(lOther->second, lOther->first, lEntry->first)) ||
                                   lChanged;
                lChanged = lChanged || !lRest.mEntries.empty();
                mEntries.merge(lRest.mEntries);
                lEntry = lAfter;
                ++lOther;
                break;
            }
            case ETypePathRelation_Equal:
                if constexpr (kCombine)
                    lChanged = Rules::Combine(lEntry->second, lOther->second) || lChanged;
                ++lEntry;
                ++lOther;
                break;
            case ETypePathRelation_Contains:
                if constexpr (kCombine)
                    ExpandOrThrow(lEntry);
                else
                    ++lOther;
                break;
            case ETypePathRelation_Before:
                StepToward(mEntries, lEntry, lOther->first);
                break;
            case ETypePathRelation_After:
                mEntries.emplace_hint(lEntry, lOther->first, lOther->second);
                lChanged = true;
                ++lOther;
                break;
            }
        }
        return lChanged;
    }

    Type mType;
    Entries mEntries;
};

// The plain mask: paths without items.
using Mask = MaskT<NoMaskItem>;

} // namespace quill::compiler::core
