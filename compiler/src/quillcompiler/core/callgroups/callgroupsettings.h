// Settings: consistent bindings of a call group's resources, and the operations on their lists.
#pragma once

#include <list>
#include <vector>

#include "quillcompiler/core/callgroups/resourcedependency.h"
#include "quillcompiler/core/callgroups/resourceset.h"

namespace quill::compiler::core {

// One binding of a setting: the resource and the record that provides it.
struct NamedAccess {
    ParameterRecordRef mResource;
    const ResourceDependency* mRecord = nullptr;

    // Record id, resource name, port-less first, port name, port operator, then the port paths
    // and the pull paths; negative, zero or positive.
    static int Compare(const NamedAccess& a, const NamedAccess& b);
    // The shorter first, then entry by entry with Compare.
    static int CompareLists(const std::vector<NamedAccess>& a, const std::vector<NamedAccess>& b);
    // The shorter first, then entry by entry by record id and resource name.
    static int CompareListsByName(const std::vector<NamedAccess>& a, const std::vector<NamedAccess>& b);
    // Both lists sorted by CompareLists: true when a setting of one equals one of the other.
    static bool ListSetsIntersect(const std::list<std::vector<NamedAccess>>& a,
                                  const std::list<std::vector<NamedAccess>>& b);
};

// A consistent binding of a group's resources, in resource-name order, one entry per bound
// resource.
using Setting = std::vector<NamedAccess>;
// The settings of a group, sorted by NamedAccess::CompareLists, without duplicates.
using Settings = std::list<Setting>;

// Sorts by CompareLists and drops each setting that equals its predecessor by CompareListsByName.
void SortSettingsByName(Settings& io_rSettings);
// Keeps in every setting only the entries whose resource is a key, then sorts and drops exact
// duplicates. No keys leave no settings.
void CompactSettings(Settings& io_rSettings, const ResourceSet& in_rKeys);
// Removes the resource's entry from every setting; true when one had it. When every setting is
// left empty, no setting remains.
bool RemoveSettingsColumn(Settings& io_rSettings, const ParameterRecordRef& in_rResource);
// True when every setting binds the resource to records of one id; the first setting's entry is
// stored when asked (null otherwise). The first setting must bind it ("setting != -1").
bool GetUniqueBinding(const Settings& in_rSettings, const ParameterRecordRef& in_rResource,
                      const NamedAccess** out_ppEntry = nullptr);
// Whether B's settings reduced to A's keys give as many distinct settings as A has.
bool SettingsCompatible(const Settings& in_rSettingsA, const ResourceSet& in_rKeysA, const ResourceSet& in_rKeysB,
                        const Settings& in_rSettingsB);
// A check hook after a settings list was re-sorted; it changes nothing.
void CheckSettings(const Settings& in_rSettings);

} // namespace quill::compiler::core
