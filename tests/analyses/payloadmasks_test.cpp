// Tests of condition, resource and connection masks: merging, folding and the operations all share.
#include <gtest/gtest.h>

#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/masktestsupport.h"
#include "core/typefixture.h"
#include "quillcompiler/core/analysis/connectionordering.h"
#include "quillcompiler/core/analysis/payloadmasks.h"

namespace quill::compiler::core {
// Condition masks as texts, "{a:1, b:3}".
std::ostream& operator<<(std::ostream& io_rStream, const SExecutionCondition& in_rItem) {
    return io_rStream << in_rItem.mCondition;
}
std::istream& operator>>(std::istream& io_rStream, SExecutionCondition& out_rItem) {
    return io_rStream >> out_rItem.mCondition;
}
} // namespace quill::compiler::core

namespace {

namespace core = quill::compiler::core;
using core::testing::MakeMask;
using core::testing::MakePayloadMask;
using core::testing::MaskText;
using core::testing::ParsePathText;

// Types: SABC {a: Vec2 {x, y}, b: Int32, c: Int32}.
class PayloadMaskTest : public coretypetest::TypeFixture {
protected:
    core::ExecutionConditionMask C(const char* in_pText) {
        return MakePayloadMask<core::ExecutionConditionMask>(T("SABC"), in_pText);
    }
    core::TypePath Path(const char* in_pText) { return ParsePathText(T("SABC"), in_pText); }

    // A resource set of the named records ("%a", "%b", ...), made in the test's pool.
    core::ResourceSet Resources(const std::vector<int>& in_indices) {
        core::ResourceSet lSet;
        for (int lIndex : in_indices)
            lSet.Merge(core::ResourceSet(&mPool, mRecords.at(lIndex)));
        return lSet;
    }
    static std::string SetText(const core::ResourceSet& in_rSet) {
        std::string lText = "[";
        for (const core::ParameterRecordRef& lRecord : in_rSet)
            lText += (lText.size() > 1 ? "," : "") + static_cast<const std::string&>(lRecord->GetName());
        return lText + "]";
    }
    static std::string Text(const core::ResourceDependencyMask& in_rMask) {
        std::string lText = "{";
        for (const auto& lEntry : in_rMask)
            lText += (lText.size() > 1 ? ", " : "") + core::testing::PathText(lEntry.first) + ":" +
                     SetText(lEntry.second.mResources);
        return lText + "}";
    }

    void SetUp() override {
        TypeFixture::SetUp();
        // Made out of name order, so the sets must sort them; record 3 repeats the name of 1.
        for (const char* lName : {"%b", "%a", "%c", "%a"})
            mRecords.push_back(core::MakeParameterRecord(core::sharedstring(lName), T("Int32")));
    }

    // The pool outlives the sets of a test; the records outlive the pool.
    std::vector<core::ParameterRecordRef> mRecords;
    core::ResourceSetPool mPool;
};

// Merging two condition masks: the larger condition wins on every sub-element both cover.
TEST_F(PayloadMaskTest, ExecutionConditionMergeTable) {
    struct Case {
        const char* mThis;
        const char* mOther;
        const char* mResult;
        bool mChanged;
    };
    const std::vector<Case> lCases = {
        {"{a:1}", "{(root):3}", "{a:3, b:3, c:3}", true},
        {"{(root):3}", "{a.x:1}", "{a.x:3, a.y:3, b:3, c:3}", false},
        {"{a:2}", "{a:1}", "{a:2}", false},
        {"{a:2, b:1}", "{a:2, b:1}", "{a:2, b:1}", false},
        {"{a.x:0}", "{a:2}", "{a.x:2, a.y:2}", true},
        {"{}", "{b:1}", "{b:1}", true},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(std::string(lCase.mThis) + " + " + lCase.mOther);
        core::ExecutionConditionMask lMask = C(lCase.mThis);
        EXPECT_EQ(lMask.Merge(C(lCase.mOther)), lCase.mChanged);
        EXPECT_EQ(MaskText(lMask), lCase.mResult);
    }
}

TEST_F(PayloadMaskTest, ExecutionConditionSimplifyFoldsEqualConditionsOnly) {
    struct Case {
        const char* mMask;
        const char* mResult;
        bool mFolded;
    };
    for (const Case& lCase : std::vector<Case>{{"{a.x:1, a.y:1, b:1, c:1}", "{(root):1}", true},
                                               {"{a.x:1, a.y:1, b:2, c:1}", "{a:1, b:2, c:1}", true},
                                               {"{a.x:1, a.y:2, b:1, c:1}", "{a.x:1, a.y:2, b:1, c:1}", false},
                                               {"{a.x:1, b:1, c:1}", "{a.x:1, b:1, c:1}", false}}) {
        core::ExecutionConditionMask lMask = C(lCase.mMask);
        EXPECT_EQ(lMask.Simplify(), lCase.mFolded) << lCase.mMask;
        EXPECT_EQ(MaskText(lMask), lCase.mResult) << lCase.mMask;
    }
}

// The operations every payload kind shares, shown on conditions.
TEST_F(PayloadMaskTest, SharedOperationTable) {
    struct Case {
        const char* mName;
        const char* mMask;
        std::function<std::string(core::ExecutionConditionMask&)> mRun;
        const char* mResult;
    };
    const auto Text = [](const core::ExecutionConditionMask& in_rMask) { return MaskText(in_rMask); };
    // The answer of an operation, then the mask it left (read after the operation ran).
    const auto Answer = [](bool in_bAnswer, const core::ExecutionConditionMask& in_rMask) {
        return std::to_string(in_bAnswer) + MaskText(in_rMask);
    };
    const std::vector<Case> lCases = {
        {"FindContaining of a path inside an entry", "{a:1, b:2}",
         [&](auto& m) { return core::testing::PathText(core::FindContaining(m, Path("a.x"))->first); }, "a"},
        {"FindContaining of an entry's own path", "{a:1, b:2}",
         [&](auto& m) { return std::string(core::FindContaining(m, Path("a")) == m.end() ? "none" : "found"); },
         "none"},
        {"SplitAt separates the path", "{(root):1}",
         [&](auto& m) { core::SplitAt(m, Path("a.y")); return Text(m); }, "{a.x:1, a.y:1, b:1, c:1}"},
        {"SplitAt stops at an elementless type", "{b:1}",
         [&](auto& m) {
             core::SplitAt(m, Path("b") + &T("Vec2").GetMember(0));
             return Text(m);
         },
         "{b:1}"},
        {"SubtractAndTest replaces the other's paths", "{(root):1}",
         [&](auto& m) { return Answer(core::SubtractAndTest(m, C("{a.x:3}")), m); },
         "1{a.x:3, a.y:1, b:1, c:1}"},
        {"SubtractAndTest with nothing to do", "{a:1}",
         [&](auto& m) { return Answer(core::SubtractAndTest(m, C("{}")), m); }, "0{a:1}"},
        {"MergeAt moves the source under another path", "{b:1}",
         [&](auto& m) { return Answer(core::MergeAt(m, C("{a.x:2, b:3}"), Path("b"), Path("c")), m); },
         "1{b:1, c:3}"},
        {"MergeAt of an empty source", "{b:1}",
         [&](auto& m) { return Answer(core::MergeAt(m, C("{}"), Path("a"), Path("a")), m); },
         "0{b:1}"},
        {"CollectItems combines entries inside the path", "{a.x:1, a.y:2, b:3}",
         [&](auto& m) {
             core::SExecutionCondition lItem;
             core::CollectItems(m, Path("a"), lItem);
             return std::to_string(lItem.mCondition);
         },
         "2"},
        {"CollectItems takes the entry containing the path", "{(root):1}",
         [&](auto& m) {
             core::SExecutionCondition lItem;
             core::CollectItems(m, Path("a.x"), lItem);
             return std::to_string(lItem.mCondition);
         },
         "1"},
        {"AssignOver a plain mask", "{(root):1}",
         [&](auto& m) { core::AssignOver(m, MakeMask(T("SABC"), "{a.x, c}"), {3}); return Text(m); },
         "{a.x:3, a.y:1, b:1, c:3}"},
        {"MergeItemOver a plain mask", "{a:2}",
         [&](auto& m) { return Answer(core::MergeItemOver(m, MakeMask(T("SABC"), "{a.x, b}"), {1}), m); },
         "1{a.x:2, a.y:2, b:1}"},
        {"SubtractPaths of a plain mask", "{(root):1}",
         [&](auto& m) { return Answer(core::SubtractPaths(m, MakeMask(T("SABC"), "{a.y, b}")), m); },
         "1{a.x:1, c:1}"},
    };
    for (const Case& lCase : lCases) {
        core::ExecutionConditionMask lMask = C(lCase.mMask);
        EXPECT_EQ(lCase.mRun(lMask), lCase.mResult) << lCase.mName;
    }
}

TEST_F(PayloadMaskTest, PlainMaskVariantsRequireTheSameType) {
    core::ExecutionConditionMask lMask = C("{a:1}");
    const core::Mask lOther = MakeMask(T("SAB"), "{a}");
    core::SExecutionCondition lItem;
    for (const auto& lCall : std::vector<std::function<void()>>{
             [&] { core::CollectItems(lMask, lOther, lItem); }, [&] { core::SubtractPaths(lMask, lOther); },
             [&] { core::AssignOver(lMask, lOther, lItem); }, [&] { core::MergeItemOver(lMask, lOther, lItem); }})
        EXPECT_EQ(coretypetest::RuntimeErrorText(lCall), "in_rMask.GetType() == GetType()");
    EXPECT_EQ(coretypetest::RuntimeErrorText([] {
                  core::ExecutionConditionMask lUndefined;
                  core::SplitAt(lUndefined, core::TypePath::kRootPath);
              }),
              "mType.IsDefined()");
}

TEST_F(PayloadMaskTest, ResourceSetsAreSortedByNameAndUnitedOnMerge) {
    EXPECT_EQ(SetText(Resources({0, 1, 2})), "[%a,%b,%c]");
    // Two records of one name are one resource.
    EXPECT_EQ(Resources({1, 0}), Resources({3, 0}));
    EXPECT_EQ(Resources({1, 0}).GetBody(), Resources({0, 1}).GetBody());

    const core::Type lType = T("SABC");
    core::ResourceDependencyMask lMask(lType, true, {Resources({0})});
    core::ResourceDependencyMask lOther(lType);
    lOther.Add(Path("a"), {Resources({1})});
    lOther.Add(Path("b"), {Resources({0})});
    EXPECT_TRUE(lMask.Merge(lOther));
    EXPECT_EQ(Text(lMask), "{a:[%a,%b], b:[%b], c:[%b]}");
    // Merging what is already there changes nothing.
    EXPECT_FALSE(lMask.Merge(lOther));
    const core::ResourceDependencyMask lCopy = lMask;
    EXPECT_FALSE(lMask.Merge(lCopy));
    // The members b and c hold equal sets, a does not: nothing folds until a matches.
    EXPECT_FALSE(lMask.Simplify());
    lMask.Remove(Path("a"));
    lMask.Add(Path("a"), {Resources({0})});
    EXPECT_TRUE(lMask.Simplify());
    EXPECT_EQ(Text(lMask), "{(root):[%b]}");
}

TEST_F(PayloadMaskTest, ResourceItemRules) {
    using Rules = core::MaskItemRules<core::SResourceDependencySetLayoutItem>;
    struct Case {
        std::vector<int> mThis;
        std::vector<int> mOther;
        const char* mResult;
        bool mChanged;
    };
    for (const Case& lCase : std::vector<Case>{{{}, {0}, "[%b]", true},
                                               {{0}, {}, "[%b]", false},
                                               {{0, 1}, {3}, "[%a,%b]", false},
                                               {{0}, {1, 2}, "[%a,%b,%c]", true}}) {
        core::SResourceDependencySetLayoutItem lItem{Resources(lCase.mThis)};
        const core::SResourceDependencySetLayoutItem lOther{Resources(lCase.mOther)};
        EXPECT_EQ(Rules::Combine(lItem, lOther), lCase.mChanged) << lCase.mResult;
        EXPECT_EQ(SetText(lItem.mResources), lCase.mResult);
        EXPECT_TRUE(Rules::AreEqual(lItem, core::SResourceDependencySetLayoutItem{Resources(lCase.mThis)}) ||
                    lCase.mChanged);
    }
    // Taking the other's set into an empty one shares its body.
    core::SResourceDependencySetLayoutItem lEmpty;
    const core::SResourceDependencySetLayoutItem lFull{Resources({0, 2})};
    Rules::Combine(lEmpty, lFull);
    EXPECT_EQ(lEmpty.mResources.GetBody(), lFull.mResources.GetBody());
}

TEST_F(PayloadMaskTest, ConnectionSetsCombineByOr) {
    using WordRules = core::ConnectionSetRules<core::WordConnectionSet>;
    core::WordConnectionSet lWord = 0b0101;
    EXPECT_TRUE(WordRules::Combine(lWord, 0b0011));
    EXPECT_EQ(lWord, 0b0111u);
    EXPECT_FALSE(WordRules::Combine(lWord, 0b0110));

    using DynamicRules = core::ConnectionSetRules<core::DynamicConnectionSet>;
    core::DynamicConnectionSet lDynamic(100), lOther(100);
    lOther.set(99);
    EXPECT_TRUE(DynamicRules::Combine(lDynamic, lOther));
    EXPECT_FALSE(DynamicRules::Combine(lDynamic, lOther));
    EXPECT_EQ(lDynamic.count(), 1u);
}

} // namespace
