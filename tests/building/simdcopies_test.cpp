// Tests of copies between containers and their elements through SIMD scope converters and temporaries.
#include "building/buildingfixture.h"
#include "quillcompiler/core/graph/copies.h"

namespace buildingtest {
namespace {

using SIMDCopyTest = BuildingFixture;

// Data flow from the cloud through the converter into a temporary Float, and from there through an
// ordinary copy into the value. The checks follow that chain from one end to the other.
TEST_F(SIMDCopyTest, ContainerSourceIsRefined) {
    core::Data* lCloud = MakeData("cloud", "FloatCloud");
    core::Data* lValue = MakeData("value", "Float");
    ASSERT_TRUE(core::ConnectCopy(lCloud, lValue, {}, {}, B(), false, &mReporter));
    ASSERT_EQ(All<core::SIMDScopeConverter>().size(), 1u);
    core::SIMDScopeConverter* lConverter = All<core::SIMDScopeConverter>()[0];
    EXPECT_EQ(lConverter->GetScopeChange(), core::EContainerScopeChange_Refine);
    EXPECT_TRUE(lConverter->IsFirst());
    EXPECT_TRUE(lConverter->IsMatch());
    EXPECT_EQ(lConverter->GetPorts()[0]->GetName(), "container");
    // The converter is the only operator on the container; the copy never touches it directly.
    EXPECT_EQ(Connectors(lCloud), "cloud_simd_.container@*");
    // When refining, port 0 takes the container and port 1 gives the element, so the temporary
    // hangs on port 1.
    core::Data* lTemporary = lConverter->GetPorts()[1]->GetConnectedData();
    ASSERT_NE(lTemporary, nullptr);
    EXPECT_EQ(Tag(lTemporary), "cloud_temp");
    EXPECT_EQ(lTemporary->GetType(), T("Float"));
    ASSERT_EQ(All<core::CopyOperator>().size(), 1u);
    const std::string lCopy = Tag(All<core::CopyOperator>()[0]);
    // List order is access order: the converter has to write the temporary before the copy reads
    // it.
    EXPECT_EQ(Connectors(lTemporary), "cloud_simd_.output@* | " + lCopy + ".read@*");
    EXPECT_EQ(Connectors(lValue), lCopy + ".write@*");
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// Three calls with the same ends show when a converter is shared. The second differs in nothing
// and adds only a copy; the third differs only in its sixth argument and adds a converter.
TEST_F(SIMDCopyTest, ContainerTargetIsCoarsenedAndReused) {
    core::Data* lValue = MakeData("value", "Float");
    core::Data* lHolder = MakeData("holder", "CloudHolder");
    const core::TypePath lPath = P("CloudHolder", "c");
    ASSERT_TRUE(core::ConnectCopy(lValue, lHolder, {}, lPath, B(), false, &mReporter));
    ASSERT_EQ(All<core::SIMDScopeConverter>().size(), 1u);
    core::SIMDScopeConverter* lConverter = All<core::SIMDScopeConverter>()[0];
    EXPECT_EQ(lConverter->GetScopeChange(), core::EContainerScopeChange_Coarsen);
    EXPECT_TRUE(lConverter->IsMatch());
    // The converter attaches at the path of the container inside the holder, not to the whole
    // holder, though its name comes from the holder's tag.
    EXPECT_EQ(Connectors(lHolder), "holder_simd_.container@c");
    // The element matches the value: no fetch of the current element.
    EXPECT_TRUE(All<core::GetResourceOperator>().empty());

    // The same copy again reuses the converter and its temporary.
    ASSERT_TRUE(core::ConnectCopy(lValue, lHolder, {}, lPath, B(), false, &mReporter));
    EXPECT_EQ(All<core::SIMDScopeConverter>().size(), 1u);
    // Only the conversion is shared: each call still makes a copy operator of its own.
    EXPECT_EQ(All<core::CopyOperator>().size(), 2u);
    // A copy with other flags gets a converter of its own.
    ASSERT_TRUE(core::ConnectCopy(lValue, lHolder, {}, lPath, B(), true, &mReporter));
    EXPECT_EQ(All<core::SIMDScopeConverter>().size(), 2u);
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// Because the copy does not match the element, its current value is fetched into the temporary
// first. The chain is: resource fetch, identifier, getElement, temporary, copy, converter, cloud.
TEST_F(SIMDCopyTest, PartialElementIsFetchedFirst) {
    // A reference to the element type fills the element without matching it.
    core::Data* lReference = MakeData("ref", "FloatRef");
    core::Data* lCloud = MakeData("cloud", "FloatCloud");
    ASSERT_TRUE(core::ConnectCopy(lReference, lCloud, {}, {}, B(), false, &mReporter));
    ASSERT_EQ(All<core::SIMDScopeConverter>().size(), 1u);
    core::SIMDScopeConverter* lConverter = All<core::SIMDScopeConverter>()[0];
    EXPECT_FALSE(lConverter->IsMatch());
    ASSERT_EQ(All<core::GetResourceOperator>().size(), 1u);
    EXPECT_EQ(static_cast<const std::string&>(All<core::GetResourceOperator>()[0]->GetResource()->GetName()),
              "%CurrentFltIterator");
    core::CallSolverOperator* lGetElement = nullptr;
    // Leaves out the resource fetch, so that what remains is the call that gets the element.
    for (core::CallSolverOperator* lCall : All<core::CallSolverOperator>())
        if (!core::IsA<core::GetResourceOperator>(lCall))
            lGetElement = lCall;
    ASSERT_NE(lGetElement, nullptr);
    EXPECT_EQ(Tag(lGetElement), "cloud_simd__getelem");
    EXPECT_EQ(lGetElement->GetFunctionName(), "ctip2@::getElement");
    EXPECT_EQ(lGetElement->GetRequiredModule(), "kestrelcore");
    ASSERT_EQ(lGetElement->GetPorts().size(), 3u);
    EXPECT_EQ(lGetElement->GetPorts()[0]->GetName(), "container");
    EXPECT_EQ(lGetElement->GetPorts()[1]->GetName(), "elemid");
    EXPECT_EQ(lGetElement->GetPorts()[2]->GetName(), "value");
    core::Data* lIdentifier = lGetElement->GetPorts()[1]->GetConnectedData();
    ASSERT_NE(lIdentifier, nullptr);
    EXPECT_EQ(Tag(lIdentifier), "cloud_simd__id");
    // One identifier feeds two ports of the getElement call: its m_id gives the element and its
    // m_parentContainer the container. It is written whole by the resource fetch before either
    // member is read.
    EXPECT_EQ(Connectors(lIdentifier),
              "cloud_simd__getit.value@* | cloud_simd__getelem.elemid@m_id | cloud_simd__getelem.container@m_parentContainer");
    // The temporary is filled by the fetch before the copy writes it and the converter reads it.
    core::Data* lTemporary = lConverter->GetPorts()[0]->GetConnectedData();
    ASSERT_NE(lTemporary, nullptr);
    const std::string lCopy = Tag(All<core::CopyOperator>()[0]);
    EXPECT_EQ(Connectors(lTemporary), "cloud_simd__getelem.value@* | " + lCopy + ".write@* | cloud_simd_.element@*");
}

// The source is one container deep and the target two, so a single conversion closes the gap. The
// converter's element is then itself a FloatCloud, which the copy can fill straight from the inner
// cloud.
TEST_F(SIMDCopyTest, NestedContainersConvertOnlyTheDeeperSide) {
    core::Data* lInner = MakeData("inner", "FloatCloud");
    core::Data* lOuter = MakeData("outer", "CloudOfClouds");
    ASSERT_TRUE(core::ConnectCopy(lInner, lOuter, {}, {}, B(), false, &mReporter));
    ASSERT_EQ(All<core::SIMDScopeConverter>().size(), 1u);
    core::SIMDScopeConverter* lConverter = All<core::SIMDScopeConverter>()[0];
    EXPECT_EQ(lConverter->GetScopeChange(), core::EContainerScopeChange_Coarsen);
    EXPECT_EQ(lConverter->GetPorts()[0]->GetType(), T("FloatCloud"));
    // The inner cloud has the copy as its only reader, which shows that no converter was put on
    // the shallower side.
    EXPECT_EQ(Connectors(lInner), Tag(All<core::CopyOperator>()[0]) + ".read@*");
}

} // namespace
} // namespace buildingtest
