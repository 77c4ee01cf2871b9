#include <set>
#include <string>

#include "building/buildingfixture.h"
#include "quillcompiler/core/functortype.h"
#include "quillcompiler/core/typetable.h"

namespace buildingtest {
namespace {

using CompileContextTest = BuildingFixture;

dm::ItemType KindOf(const dm::ItemAccessor& in_rItem) { return in_rItem.GetItemID().GetType(); }

TEST_F(CompileContextTest, EarlierKindWinsASharedName) {
    // Function names are unique across the function kinds, so the order shows between a compound
    // and a global constant, and between a solver and a type.
    EXPECT_EQ(KindOf(mContext->CollectLibraryItems("Shared")), dm::QuillType::gCompound);
    EXPECT_EQ(KindOf(mContext->CollectLibraryItems("Vec2")), dm::QuillType::gSolver);
    EXPECT_EQ(KindOf(mContext->CollectLibraryItems("Float")), dm::LibType::gType);
    // Names carry their folder path.
    EXPECT_EQ(KindOf(mContext->CollectLibraryItems("Tools/Other")), dm::QuillType::gSolver);
    EXPECT_FALSE(mContext->CollectLibraryItems("Other").IsValid());
}

TEST_F(CompileContextTest, UnknownNameFillsTheCacheWithEveryNamedItem) {
    EXPECT_EQ(mContext->GetCachedItemCount(), 0u);
    EXPECT_FALSE(mContext->CollectLibraryItems("NoSuchItem").IsValid());

    const dm::ItemLibraryAccessor lLibrary = mLibrary->GetAccessor();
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

    const core::Type& lGraphType = G()->GetType();
    ASSERT_TRUE(lGraphType.IsAFunctor());
    EXPECT_EQ(lGraphType, mContext->GetDefaultFunctorType());
    const core::FunctorType lFunctor = lGraphType.GetAsFunctor();
    EXPECT_EQ(lFunctor.GetReturnType(), mContext->GetDefaultExecuteType());
    EXPECT_EQ(lFunctor.GetParameterCount(), 0u);

    const core::GraphBuildContext lTyped = mContext->CreateGraph(Id("typed"), T("Fn"));
    EXPECT_EQ(lTyped.mGraph->GetType(), T("Fn"));
    EXPECT_EQ(lTyped.mCompileContext, mContext.get());
    ASSERT_EQ(mContext->GetCreatedGraphs().size(), 2u);
    EXPECT_EQ(mContext->GetCreatedGraphs()[0].Get(), G());
    EXPECT_EQ(mContext->GetCreatedGraphs()[1].Get(), lTyped.mGraph);
}

TEST_F(CompileContextTest, GivenTableIsUsedAndNotOwned) {
    core::TypeTable lTable;
    quill::compiler::CompileContext lContext;
    lContext.InitTypeDescriptorCache(mLibrary->GetAccessor(), &lTable);
    EXPECT_EQ(lContext.GetTypeTable(), &lTable);
    EXPECT_GT(lTable.GetRecordCount(), 0u);
    lContext.Reset();
    EXPECT_EQ(lContext.GetTypeTable(), nullptr);
    EXPECT_FALSE(lContext.GetItemLibraryAccessor().IsValid());
    // The table outlives the reset.
    EXPECT_GT(lTable.GetRecordCount(), 0u);
}

TEST_F(CompileContextTest, TypeByNameFindsTypesBehindOtherKinds) {
    // "Vec2" names a solver first; the type of that name is still found.
    EXPECT_TRUE(T("Vec2").IsAStruct());
    EXPECT_FALSE(core::GetTypeByName(B(), "Shared").IsDefined());
    EXPECT_FALSE(core::GetTypeByName(B(), "NoSuchType").IsDefined());
    const core::GraphBuildContext lWithoutCompile{G(), nullptr};
    EXPECT_FALSE(core::GetTypeByName(&lWithoutCompile, "Float").IsDefined());
    EXPECT_FALSE(core::GetTypeByName(nullptr, "Float").IsDefined());
}

} // namespace
} // namespace buildingtest
