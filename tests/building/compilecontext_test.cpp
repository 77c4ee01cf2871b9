// Tests of the compile context: items by name and kind, its cache of names, types and the type table.
#include <set>
#include <string>

#include "building/buildingfixture.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/typetable.h"

namespace buildingtest {
namespace {

using CompileContextTest = BuildingFixture;

dm::ItemType KindOf(const dm::ItemAccessor& in_rItem) { return in_rItem.GetItemID().GetType(); }

// Checks the kind that a name leads to, then that it is the right item of that kind. Between them
// the cases show a compound winning over a solver and a constant, and a solver winning over a
// type.
TEST_F(CompileContextTest, EarlierKindWinsASharedName) {
    const struct {
        const char* mName;
        dm::ItemType mKind;
    } kCases[] = {
        // A solver, a compound and a global constant: the compound, though the solver comes first.
        {"Shared", dm::QuillType::gCompound},
        {"Vec2", dm::QuillType::gSolver},
        {"Float", dm::LibType::gType},
        // Names carry their folder path.
        {"Tools/Other", dm::QuillType::gSolver},
    };
    const dm::ItemLibraryAccessor lLibrary = mLibrary->GetAccessor();
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        const dm::ItemAccessor lFound = mContext->CollectLibraryItems(lCase.mName);
        // Fatal on purpose: the scan below goes through the table of the expected kind and would
        // tell nothing about an item of another kind.
        ASSERT_EQ(KindOf(lFound), lCase.mKind);
        // The very item of that kind and name.
        std::size_t lMatches = 0;
        for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(lCase.mKind)) {
            std::string lName;
            // Asks for the name in the form the lookup takes, folder included, or Tools/Other
            // would match nothing.
            if (lLibrary.GetItemName(lItem, lName, true, nullptr) && lName == lCase.mName) {
                EXPECT_EQ(lFound.GetItemID(), lItem.GetItemID());
                ++lMatches;
            }
        }
        // Without this count, a scan that matched nothing would pass, as the comparison inside the
        // loop would not have run.
        EXPECT_EQ(lMatches, 1u);
    }
    EXPECT_FALSE(mContext->CollectLibraryItems("Other").IsValid());
}

TEST_F(CompileContextTest, UnknownNameFillsTheCacheWithEveryNamedItem) {
    // Still zero after SetUp, so neither filling the type cache nor creating the root graph puts
    // items into this cache.
    EXPECT_EQ(mContext->GetCachedItemCount(), 0u);
    EXPECT_FALSE(mContext->CollectLibraryItems("NoSuchItem").IsValid());

    const dm::ItemLibraryAccessor lLibrary = mLibrary->GetAccessor();
    // A set, because the cache holds one entry per name and not per item: Shared stands for three
    // items and Vec2 for two, yet each counts once.
    std::set<std::string> lNames;
    for (dm::ItemType lKind : {dm::QuillType::gPolymorphicSolver, dm::QuillType::gCompound,
                               dm::QuillType::gGlobalConstant, dm::QuillType::gSolver, dm::LibType::gType})
        for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(lKind)) {
            std::string lName;
            ASSERT_TRUE(lLibrary.GetItemName(lItem, lName, true, nullptr));
            lNames.insert(lName);
        }
    EXPECT_EQ(mContext->GetCachedItemCount(), lNames.size());
    // A second unknown lookup walks again and finds nothing new.
    EXPECT_FALSE(mContext->CollectLibraryItems("NoSuchItem").IsValid());
    EXPECT_EQ(mContext->GetCachedItemCount(), lNames.size());
}

TEST_F(CompileContextTest, CachedTypesAndDefaultGraphType) {
    EXPECT_EQ(mContext->GetDefaultExecuteType(), T("DefaultExecute"));
    EXPECT_EQ(mContext->GetBoolType(), T("Bool"));
    EXPECT_EQ(mContext->GetBlackboardType(), T("Blackboard"));

    // The root graph was created without a type, so it shows the default: a functor that returns
    // DefaultExecute and takes no parameters.
    const core::Type& lGraphType = G()->GetType();
    ASSERT_TRUE(lGraphType.IsAFunctor());
    EXPECT_EQ(lGraphType, mContext->GetDefaultFunctorType());
    const core::FunctorType lFunctor = lGraphType.GetAsFunctor();
    EXPECT_EQ(lFunctor.GetReturnType(), mContext->GetDefaultExecuteType());
    EXPECT_EQ(lFunctor.GetParameterCount(), 0u);

    // The second graph joins the context's list after the root graph, and TearDown frees it from
    // there.
    const core::GraphBuildContext lTyped = mContext->CreateGraph(Id("typed"), T("Fn"));
    EXPECT_EQ(lTyped.mGraph->GetType(), T("Fn"));
    EXPECT_EQ(lTyped.mCompileContext, mContext.get());
    ASSERT_EQ(mContext->GetCreatedGraphs().size(), 2u);
    EXPECT_EQ(mContext->GetCreatedGraphs()[0].Get(), G());
    EXPECT_EQ(mContext->GetCreatedGraphs()[1].Get(), lTyped.mGraph);
}

TEST_F(CompileContextTest, GivenTableIsUsedAndNotOwned) {
    // Declared before the context, so it is destroyed after it; the context holds a plain pointer
    // to this table.
    core::TypeTable lTable;
    quill::compiler::CompileContext lContext;
    lContext.InitTypeDescriptorCache(mLibrary->GetAccessor(), &lTable);
    EXPECT_EQ(lContext.GetTypeTable(), &lTable);
    // Filling the cache wrote its records into the given table, not into one of the context's own.
    EXPECT_GT(lTable.GetRecordCount(), 0u);
    // Drops the pointer to the table and the library accessor together, but leaves the table's
    // records alone.
    lContext.Reset();
    EXPECT_EQ(lContext.GetTypeTable(), nullptr);
    EXPECT_FALSE(lContext.GetItemLibraryAccessor().IsValid());
    // The table outlives the reset.
    EXPECT_GT(lTable.GetRecordCount(), 0u);
}

TEST_F(CompileContextTest, TypeByNameFindsTypesBehindOtherKinds) {
    // "Vec2" names a solver first; the type of that name is still found.
    EXPECT_TRUE(T("Vec2").IsAStruct());
    // Three items carry this name, but none is a type. The constant's own type, Int32, does not
    // count.
    EXPECT_FALSE(core::GetTypeByName(B(), "Shared").IsDefined());
    EXPECT_FALSE(core::GetTypeByName(B(), "NoSuchType").IsDefined());
    // A graph without a compile context, like a null build context below, gives an undefined type
    // even for a name the library has.
    const core::GraphBuildContext lWithoutCompile{G(), nullptr};
    EXPECT_FALSE(core::GetTypeByName(&lWithoutCompile, "Float").IsDefined());
    EXPECT_FALSE(core::GetTypeByName(nullptr, "Float").IsDefined());
}

} // namespace
} // namespace buildingtest
