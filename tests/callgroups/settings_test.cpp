// Tests of call-group settings: rebuilding, propagating, compacting, unique bindings and compatibility.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callgroupfixture.h"
#include "core/typefixture.h"

namespace callgrouptest {
namespace {

using coretypetest::RuntimeErrorText;

// Covers the settings of call groups: sets of bindings written as "{%a:1,%b:2}|{%a:1,%b:3}", where
// each number is the id of the record that binds the resource. The first tests rebuild a group's
// settings from its parents and its record and pass them down the graph. The others call the
// functions on settings directly, mostly from tables of cases. Two rules return throughout:
// settings that become equal fold into one, and a change means a different number of settings, not
// different contents.
class SettingsTest : public CallGroupFixture {};

// Input and outcome of one rebuild. The last field is the returned flag, which compares the number
// of settings before and after.
struct RebuildCase {
    std::vector<std::string> mParentSettings; // one parent per text; "" for none
    std::vector<std::string> mKeys;
    bool mWithRecord;
    std::vector<std::string> mRecordParams; // the record (id 9) binds these
    std::string mSettings;
    bool mChanged;
};

TEST_F(SettingsTest, RebuildSettingsFromParentsAndRecord) {
    const std::vector<RebuildCase> lCases = {
        {{"{%a:1,%b:2}|{%a:1,%b:3}"}, {"%a", "%b"}, false, {}, "{%a:1,%b:2}|{%a:1,%b:3}", true},
        // the record binds b: both become {a: 1, b: record} and fold into one
        {{"{%a:1,%b:2}|{%a:1,%b:3}"}, {"%a", "%b"}, true, {"b"}, "{%a:1,%b:9}", true},
        // keys the parent does not bind get no entry; an empty setting is kept
        {{"{%a:1}|{%c:4}"}, {"%a", "%b"}, false, {}, "{}|{%a:1}", true},
        // two parents with the same binding give one setting
        {{"{%a:1}", "{%a:1,%b:2}"}, {"%a"}, false, {}, "{%a:1}", true},
        // no parents: the record alone, or nothing when it binds no key
        {{}, {"%a", "%b"}, true, {"a"}, "{%a:9}", true},
        {{}, {"%a"}, true, {"q"}, "", false},
        {{"{%a:1}"}, {}, true, {"a"}, "", false},
    };
    for (std::size_t i = 0; i < lCases.size(); ++i) {
        const RebuildCase& lCase = lCases[i];
        std::vector<CallGroup*> lParents;
        for (const std::string& lText : lCase.mParentSettings) {
            // The parents have all three keys, so the group's own keys and the record alone decide
            // what is left out.
            CallGroup* lParent = Group("p", {"%a", "%b", "%c"});
            SettingsOf(lParent) = Parse(lText);
            lParents.push_back(lParent);
        }
        CallGroup* lGroup = Group("g", lCase.mKeys, lParents);
        // Creating a group with parents already builds its settings. Clearing them makes the
        // rebuild start from zero, so the flag is true exactly in the cases that end with a
        // setting.
        SettingsOf(lGroup).clear();
        if (lCase.mWithRecord)
            lGroup->SetResourceDependency(Record(9, lCase.mRecordParams));
        EXPECT_EQ(lGroup->RebuildSettings(), lCase.mChanged) << "case " << i;
        Check();
        EXPECT_EQ(Text(lGroup->GetSettings()), lCase.mSettings) << "case " << i;
    }
}

// The first rebuild goes from two settings to two and reports no change. With b bound by record 5,
// both become {%a:1,%b:5} and fold into one, which is a change.
TEST_F(SettingsTest, RebuildReportsAChangeOfTheNumberOfSettings) {
    CallGroup* lParent = Group("p", {"%a", "%b"});
    SettingsOf(lParent) = Parse("{%a:1,%b:2}|{%a:1,%b:3}");
    CallGroup* lGroup = Group("g", {"%a", "%b"}, {lParent});
    EXPECT_EQ(Text(lGroup->GetSettings()), "{%a:1,%b:2}|{%a:1,%b:3}"); // built at creation
    EXPECT_FALSE(lGroup->RebuildSettings());
    lGroup->SetResourceDependency(Record(5, {"b"}));
    EXPECT_TRUE(lGroup->RebuildSettings()); // 2 to 1
    EXPECT_EQ(Text(lGroup->GetSettings()), "{%a:1,%b:5}");
}

TEST_F(SettingsTest, PropagateSettingsDescendsOnlyOnAChange) {
    CallGroup* lRoot = Group("root", {"%a"});
    CallGroup* lMiddle = Group("middle", {"%a"}, {lRoot});
    CallGroup* lLeaf = Group("leaf", {"%a"}, {lMiddle});
    // Set after the groups were created, so the middle and the leaf still have no settings.
    SettingsOf(lRoot) = Parse("{%a:1}");
    // The middle goes from none to one setting, so the walk continues to the leaf.
    lMiddle->PropagateSettings();
    Check();
    EXPECT_EQ(Text(lLeaf->GetSettings()), "{%a:1}");
    // Same number of settings in the middle: the leaf keeps its settings.
    SettingsOf(lRoot) = Parse("{%a:2}");
    lMiddle->PropagateSettings();
    EXPECT_EQ(Text(lMiddle->GetSettings()), "{%a:2}");
    EXPECT_EQ(Text(lLeaf->GetSettings()), "{%a:1}");
}

// The settings before, the keys to keep, and the settings after.
struct CompactCase {
    std::string mSettings;
    std::vector<std::string> mKeys;
    std::string mResult;
};

// Dropping %b from {%a:1,%b:2} and {%a:1,%b:3} leaves {%a:1} twice, which folds into one, while
// dropping %a leaves two distinct settings. With no keys to keep, the result has no settings at
// all, not one empty setting.
TEST_F(SettingsTest, CompactSettingsKeepsTheKeysColumns) {
    const std::vector<CompactCase> lCases = {
        {"{%a:1,%b:2}|{%a:1,%b:3}", {"%a"}, "{%a:1}"},
        {"{%a:1,%b:2}|{%a:1,%b:3}", {"%b"}, "{%b:2}|{%b:3}"},
        {"{%a:1,%b:2}|{%a:1,%b:3}", {"%a", "%b", "%c"}, "{%a:1,%b:2}|{%a:1,%b:3}"},
        {"{%a:1,%b:2}|{%a:1,%b:3}", {}, ""},
        {"", {"%a"}, ""},
        // columns found by name in each setting
        {"{%a:1}|{%b:2}", {"%b"}, "{}|{%b:2}"},
        {"{%a:1,%c:3}|{%b:1,%c:3}", {"%c"}, "{%c:3}"},
    };
    for (const CompactCase& lCase : lCases) {
        Settings lSettings = Parse(lCase.mSettings);
        CompactSettings(lSettings, Keys(lCase.mKeys));
        EXPECT_EQ(Text(lSettings), lCase.mResult) << lCase.mSettings;
    }
}

// One column removal. The flag says whether the resource was found in the settings.
struct ColumnCase {
    std::string mSettings;
    std::string mResource;
    bool mRemoved;
    std::string mResult;
};

// If the removed column was the only one everywhere, no settings remain. If another setting still
// has an entry, the emptied one is kept: taking %b from {%a:1}|{%b:2} gives {}|{%a:1}. A resource
// that is absent, whether it sorts between the columns or after them, changes nothing and gives
// false.
TEST_F(SettingsTest, RemoveSettingsColumn) {
    const std::vector<ColumnCase> lCases = {
        {"{%a:1}|{%a:2}", "%a", true, ""},
        {"{%a:1,%b:2}|{%a:1,%b:3}", "%b", true, "{%a:1}"},
        {"{%a:1,%b:2}|{%a:1,%b:3}", "%a", true, "{%b:2}|{%b:3}"},
        {"{%a:1,%b:2}", "%c", false, "{%a:1,%b:2}"},
        {"{%a:1,%b:2}", "%a0", false, "{%a:1,%b:2}"},
        {"", "%a", false, ""},
        {"{%a:1}|{%b:2}", "%b", true, "{}|{%a:1}"},
    };
    for (const ColumnCase& lCase : lCases) {
        Settings lSettings = Parse(lCase.mSettings);
        EXPECT_EQ(RemoveSettingsColumn(lSettings, R(lCase.mResource)), lCase.mRemoved) << lCase.mSettings;
        EXPECT_EQ(Text(lSettings), lCase.mResult) << lCase.mSettings << " - " << lCase.mResource;
    }
}

struct BindingCase {
    std::string mSettings;
    std::string mResource;
    std::string mAnswer; // "unique 1", "no", or the error text
};

// A binding is unique when every setting binds the resource to the same record. With two settings,
// one lacking the resource gives "no"; a single setting without it is an error.
TEST_F(SettingsTest, GetUniqueBinding) {
    const std::vector<BindingCase> lCases = {
        {"{%a:1,%b:2}|{%a:1,%b:3}", "%a", "unique 1"},
        {"{%a:1,%b:2}|{%a:1,%b:3}", "%b", "no"},
        {"{%a:1,%b:2}", "%b", "unique 2"},
        {"", "%a", "no"},
        {"{%a:1}|{%b:1}", "%a", "no"}, // a setting without the resource
        {"{%a:1,%b:2}", "%c", "setting != -1"},
    };
    for (const BindingCase& lCase : lCases) {
        const Settings lSettings = Parse(lCase.mSettings);
        // The pointer starts at a dummy entry, so the null expected for "no" must have been
        // written by the call and cannot be left from the start.
        const NamedAccess lSentinel{};
        const NamedAccess* lEntry = &lSentinel;
        std::string lAnswer;
        // If the call raises, the lambda ends before it sets the answer, and the error text takes
        // its place below.
        const std::string lError = RuntimeErrorText([&] {
            const bool lUnique = GetUniqueBinding(lSettings, R(lCase.mResource), &lEntry);
            lAnswer = lUnique ? "unique " + std::to_string(lEntry->mRecord->mId) : "no";
        });
        if (lError != "<none>")
            lAnswer = lError;
        EXPECT_EQ(lAnswer, lCase.mAnswer) << lCase.mSettings << " - " << lCase.mResource;
        if (lAnswer == "no") {
            EXPECT_EQ(lEntry, nullptr);
        }
    }
    // The entry pointer can be left out when only the yes or no matters.
    EXPECT_TRUE(GetUniqueBinding(Parse("{%a:1}"), R("%a")));
}

// Two sides, each with its settings and keys. The fields stand in the order in which the call
// takes them.
struct CompatibleCase {
    std::string mSettingsA;
    std::vector<std::string> mKeysA;
    std::vector<std::string> mKeysB;
    std::string mSettingsB;
    bool mCompatible;
};

// Equal numbers of settings are enough, even with different records, as in the second case.
// Otherwise the side with more keys is reduced to the other's keys: {%a:1,%b:2}|{%a:1,%b:3}
// becomes the single {%a:1} and matches one setting, while {%a:1,%b:2}|{%a:4,%b:3} still has two
// and does not.
TEST_F(SettingsTest, SettingsCompatible) {
    const std::vector<CompatibleCase> lCases = {
        {"", {"%a"}, {"%a", "%b"}, "{%a:1}|{%a:2}", true},                     // A has none
        {"{%a:1}|{%a:2}", {"%a"}, {"%a", "%b"}, "{%a:3,%b:1}|{%a:4,%b:1}", true}, // as many
        {"{%a:1}", {"%a"}, {"%b"}, "{%b:1}|{%b:2}", false},                     // as many keys
        {"{%a:1}", {"%a"}, {"%a", "%b"}, "{%a:1,%b:2}|{%a:1,%b:3}", true},     // B reduces to one
        {"{%a:1}", {"%a"}, {"%a", "%b"}, "{%a:1,%b:2}|{%a:4,%b:3}", false},    // B stays at two
    };
    for (const CompatibleCase& lCase : lCases) {
        EXPECT_EQ(SettingsCompatible(Parse(lCase.mSettingsA), Keys(lCase.mKeysA), Keys(lCase.mKeysB),
                                     Parse(lCase.mSettingsB)),
                  lCase.mCompatible)
            << lCase.mSettingsA << " / " << lCase.mSettingsB;
    }
}

// The sets must share a whole setting. {%a:2} is in both sets of the first pair; in the second,
// {%a:1} does not match {%a:1,%b:1}, although that contains it. An empty set shares nothing.
TEST_F(SettingsTest, ListSetsIntersect) {
    EXPECT_TRUE(NamedAccess::ListSetsIntersect(Parse("{%a:1}|{%a:2}"), Parse("{%a:2}|{%a:3}")));
    EXPECT_FALSE(NamedAccess::ListSetsIntersect(Parse("{%a:1}|{%a:2}"), Parse("{%a:3}|{%a:1,%b:1}")));
    EXPECT_FALSE(NamedAccess::ListSetsIntersect(Parse(""), Parse("{%a:1}")));
}

// Entries order by record id, then resource name, then port-less records first, then the port's
// name and operator, then the paths.
TEST_F(SettingsTest, NamedAccessOrder) {
    auto* lOperator = MakeOperator("op", {graphtest::In("x", "Float"), graphtest::In("y", "Float")});
    // Three records have the id 1, so comparisons among them are decided by the later criteria.
    const ResourceDependency* lPortless = Record(1, {});
    const ResourceDependency* lOnX = Record(1, {}, PortOf(lOperator, "x"));
    const ResourceDependency* lOnY = Record(1, {}, PortOf(lOperator, "y"));
    const ResourceDependency* lLater = Record(2, {});
    const NamedAccess lA{R("%a"), lPortless};
    EXPECT_EQ(NamedAccess::Compare(lA, lA), 0);
    EXPECT_LT(NamedAccess::Compare(lA, {R("%a"), lLater}), 0);
    // The record id outranks the name: b with record 1 comes before a with record 2.
    EXPECT_LT(NamedAccess::Compare({R("%b"), lPortless}, {R("%a"), lLater}), 0);
    EXPECT_LT(NamedAccess::Compare(lA, {R("%b"), lPortless}), 0);
    EXPECT_LT(NamedAccess::Compare(lA, {R("%a"), lOnX}), 0);
    EXPECT_GT(NamedAccess::Compare({R("%a"), lOnY}, {R("%a"), lOnX}), 0);
    // By name alone the ports do not count, so the two entries that differ in the line above are
    // equal here.
    EXPECT_EQ(NamedAccess::CompareListsByName({{R("%a"), lOnY}}, {{R("%a"), lOnX}}), 0);
    // A list that is the beginning of a longer one comes first.
    EXPECT_LT(NamedAccess::CompareLists({lA}, {lA, lA}), 0);
}

} // namespace
} // namespace callgrouptest
