// Call group settings: ordering, compacting and comparing the bindings of a group's resources.
#include "quillcompiler/core/callgroups/callgroupsettings.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

namespace {

// Name comparisons go through string compare, which may give a result of any size; this brings
// them to the same -1, 0 and 1 that the other sort keys use.
int Sign(int in_value) { return in_value < 0 ? -1 : (in_value > 0 ? 1 : 0); }

// Turns the relation of a path to another into a sort key: a path that contains the other, or
// stands before it, gives -1, so a container sorts ahead of its own parts. A relation without a
// case counts as a tie.
int RelationOrder(ETypePathRelation in_eRelation) {
    switch (in_eRelation) {
    case ETypePathRelation_Equal:
        return 0;
    case ETypePathRelation_Contains:
    case ETypePathRelation_Before:
        return -1;
    case ETypePathRelation_Inside:
    case ETypePathRelation_After:
        return 1;
    }
    return 0;
}

int CompareIds(const NamedAccess& a, const NamedAccess& b) {
    // The ids are unsigned 64-bit numbers, so they are compared and not subtracted: a difference
    // would wrap below zero and might not fit an int. Both entries must have a record.
    if (a.mRecord->mId != b.mRecord->mId)
        return a.mRecord->mId < b.mRecord->mId ? -1 : 1;
    return 0;
}

// The entry of the resource's name in a setting, or its end.
Setting::const_iterator FindEntry(const Setting& in_rSetting, const ParameterRecordRef& in_rResource) {
    return std::find_if(in_rSetting.begin(), in_rSetting.end(), [&](const NamedAccess& lEntry) {
        return CompareResourceNames(lEntry.mResource, in_rResource) == 0;
    });
}

// Sorts by CompareLists and drops each setting that the predicate finds equal to its predecessor.
template <class Same>
void SortAndDropRepeats(Settings& io_rSettings, Same in_same) {
    // The sort has to come first, because unique looks at neighbours only. Of a run of equal
    // settings the first one stays.
    io_rSettings.sort([](const Setting& a, const Setting& b) { return NamedAccess::CompareLists(a, b) < 0; });
    io_rSettings.unique(in_same);
}

} // namespace

int NamedAccess::Compare(const NamedAccess& a, const NamedAccess& b) {
    // The first key that differs decides: ids 3 and 7 give -1 whatever the names and ports are.
    // The later keys matter only for entries whose records share an id.
    if (const int lIds = CompareIds(a, b); lIds != 0)
        return lIds;
    if (const int lNames = Sign(CompareResourceNames(a.mResource, b.mResource)); lNames != 0)
        return lNames;
    const OperatorPort* lPortA = a.mRecord->mPort;
    const OperatorPort* lPortB = b.mRecord->mPort;
    // Past this test the two ports are either both null or both set, so checking one of them is
    // enough below.
    if ((lPortA == nullptr) != (lPortB == nullptr))
        return lPortA == nullptr ? -1 : 1;
    if (lPortA != nullptr) {
        if (const int lPortNames = Sign(lPortA->GetName().compare(lPortB->GetName())); lPortNames != 0)
            return lPortNames;
        const Operator* lOperatorA = lPortA->GetOperator();
        const Operator* lOperatorB = lPortB->GetOperator();
        // When either port has no operator this key is skipped, and the order falls to the paths.
        if (lOperatorA != nullptr && lOperatorB != nullptr) {
            if (const int lOperators = Sign(lOperatorA->GetName().Compare(lOperatorB->GetName())); lOperators != 0)
                return lOperators;
        }
    }
    const ETypePathRelation lPortPaths = a.mRecord->mPortPath.Compare(b.mRecord->mPortPath);
    if (lPortPaths != ETypePathRelation_Equal)
        return RelationOrder(lPortPaths);
    return RelationOrder(a.mRecord->mPullPath.Compare(b.mRecord->mPullPath));
}

int NamedAccess::CompareLists(const Setting& a, const Setting& b) {
    // Size is the first key, so a setting of one entry sorts before any of two. It also keeps the
    // index into b within range in the loop.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const int lOrder = Compare(a[i], b[i]); lOrder != 0)
            return lOrder;
    return 0;
}

// Coarser than CompareLists: ports and paths take no part. Two settings that bind the same names
// to records of the same ids are equal here even when CompareLists tells them apart.
int NamedAccess::CompareListsByName(const Setting& a, const Setting& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (const int lIds = CompareIds(a[i], b[i]); lIds != 0)
            return lIds;
        if (const int lNames = Sign(CompareResourceNames(a[i].mResource, b[i].mResource)); lNames != 0)
            return lNames;
    }
    return 0;
}

// Walks both lists once, like a merge, and advances the side with the smaller setting. With a =
// {s1, s3} and b = {s2, s3}, s1 is passed, then s2, and s3 meets s3. An unsorted list could step
// past a match; an empty one gives false.
bool NamedAccess::ListSetsIntersect(const Settings& a, const Settings& b) {
    auto lA = a.begin();
    auto lB = b.begin();
    while (lA != a.end() && lB != b.end()) {
        const int lOrder = CompareLists(*lA, *lB);
        if (lOrder < 0)
            ++lA;
        else if (lOrder > 0)
            ++lB;
        else
            return true;
    }
    return false;
}

void SortSettingsByName(Settings& io_rSettings) {
    SortAndDropRepeats(io_rSettings,
                       [](const Setting& a, const Setting& b) { return NamedAccess::CompareListsByName(a, b) == 0; });
}

void CompactSettings(Settings& io_rSettings, const ResourceSet& in_rKeys) {
    // Without this case every setting would be stripped to an empty one, and a single empty
    // setting would be left in the list instead of none.
    if (in_rKeys.empty()) {
        io_rSettings.clear();
        return;
    }
    if (io_rSettings.empty())
        return;
    // Dropping entries can make settings equal and changes their order, hence the sort below. With
    // only key x, {x:1, y:5} and {x:1, y:6} both become {x:1}, and one of them stays if the two x
    // entries agree in port and paths.
    for (Setting& lSetting : io_rSettings)
        std::erase_if(lSetting, [&](const NamedAccess& lEntry) { return !in_rKeys.Contains(lEntry.mResource); });
    SortAndDropRepeats(io_rSettings,
                       [](const Setting& a, const Setting& b) { return NamedAccess::CompareLists(a, b) == 0; });
}

bool RemoveSettingsColumn(Settings& io_rSettings, const ParameterRecordRef& in_rResource) {
    bool lRemoved = false;
    bool lAllEmpty = true;
    for (Setting& lSetting : io_rSettings) {
        const auto lEntry = FindEntry(lSetting, in_rResource);
        if (lEntry != lSetting.end()) {
            // One erase per setting is enough, since a setting holds at most one entry for a
            // resource.
            lSetting.erase(lEntry);
            lRemoved = true;
        }
        lAllEmpty = lAllEmpty && lSetting.empty();
    }
    // Nothing was changed, so the list still has its order and needs no new sort.
    if (!lRemoved)
        return false;
    // The removed resource was the last one bound. The list is emptied so that no empty setting
    // stays behind, in line with CompactSettings for an empty key set.
    if (lAllEmpty) {
        io_rSettings.clear();
        return true;
    }
    SortAndDropRepeats(io_rSettings,
                       [](const Setting& a, const Setting& b) { return NamedAccess::CompareLists(a, b) == 0; });
    return true;
}

bool GetUniqueBinding(const Settings& in_rSettings, const ParameterRecordRef& in_rResource,
                      const NamedAccess** out_ppEntry) {
    // Cleared up front so that every early return, and the throw, leaves the caller with null.
    if (out_ppEntry != nullptr)
        *out_ppEntry = nullptr;
    if (in_rSettings.empty())
        return false;
    const Setting& lFirstSetting = in_rSettings.front();
    const auto lFirst = FindEntry(lFirstSetting, in_rResource);
    if (lFirst == lFirstSetting.end())
        throw std::runtime_error("setting != -1");
    for (const Setting& lSetting : in_rSettings) {
        const auto lEntry = FindEntry(lSetting, in_rResource);
        // Only the ids are compared. Entries with one id but different ports or paths still count
        // as one binding, and the caller then gets the entry of the first setting.
        if (lEntry == lSetting.end() || lEntry->mRecord->mId != lFirst->mRecord->mId)
            return false;
    }
    // The pointer leads into the first setting of the caller's list, so it is valid only until
    // that setting is changed or removed.
    if (out_ppEntry != nullptr)
        *out_ppEntry = &*lFirst;
    return true;
}

bool SettingsCompatible(const Settings& in_rSettingsA, const ResourceSet& in_rKeysA, const ResourceSet& in_rKeysB,
                        const Settings& in_rSettingsB) {
    if (in_rSettingsA.empty())
        return true;
    // Equal counts are accepted as they are; the settings themselves are not compared.
    if (in_rSettingsA.size() == in_rSettingsB.size())
        return true;
    if (in_rKeysA.size() == in_rKeysB.size())
        return false;
    // Works on a copy because CompactSettings changes its list. If A has keys {x} and two
    // settings, and B binds x to 1 or 2 and y to 5 or 6 in four settings, the reduction leaves
    // {x:1} and {x:2}, and the counts match.
    Settings lReduced = in_rSettingsB;
    CompactSettings(lReduced, in_rKeysA);
    // CompactSettings drops exact repeats only; this pass also merges neighbours that differ just
    // in port or path.
    lReduced.unique([](const Setting& a, const Setting& b) { return NamedAccess::CompareListsByName(a, b) == 0; });
    return lReduced.size() == in_rSettingsA.size();
}

void CheckSettings(const Settings&) {}

} // namespace quill::compiler::core
