// Tests of the hashes of data, ports, operators and graphs, spelled out byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graph/graphfixture.h"
#include "quill/runtime/hash.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;

class HashTest : public GraphFixture {};

// The 12-byte key {u64, u32}, spelled out byte by byte in little-endian order.
std::uint32_t Murmur(std::uint64_t in_uWide, std::uint32_t in_uNarrow, std::uint32_t in_uSeed) {
    std::array<unsigned char, 12> lKey{};
    for (std::size_t i = 0; i < 8; ++i)
        lKey[i] = static_cast<unsigned char>((in_uWide >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < 4; ++i)
        lKey[8 + i] = static_cast<unsigned char>((in_uNarrow >> (8 * i)) & 0xFF);
    return MurmurHashNeutral2(lKey.data(), 12, in_uSeed);
}

std::uint32_t PortHash(std::uint64_t in_uConnectors, const char* in_pName, bool in_bOptional) {
    const std::uint32_t lCount = Murmur(in_uConnectors, 0, 199);
    const std::uint32_t lName = MurmurHashNeutral2(in_pName, static_cast<int>(std::strlen(in_pName)), 199);
    return Murmur(in_bOptional ? 1 : 0, Murmur(lName, lCount, 199), 199);
}

TEST_F(HashTest, DataHashCountsConnectorsOnly) {
    Data* lData = MakeData("d", "Vec2");
    const unsigned char kZeroKey[12] = {};
    EXPECT_EQ(lData->GetHash(), MurmurHashNeutral2(kZeroKey, 12, 0));
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), Out("b", "Vec2")});
    link(lOperator, "a", lData);
    link(lOperator, "b", lData, "x");
    const unsigned char kTwoKey[12] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(lData->GetHash(), MurmurHashNeutral2(kTwoKey, 12, 0));
    // Name, type and kind take no part.
    ConstantData* lConstant = MakeConstant("other", "SAB");
    link(lOperator, "a", lConstant);
    link(lOperator, "a", lConstant);
    EXPECT_EQ(lConstant->GetHash(), lData->GetHash());
    ParameterData* lParameter = MakeParameter("p", "Int32", "{(root)}", "{}");
    EXPECT_EQ(lParameter->GetHash(), MurmurHashNeutral2(kZeroKey, 12, 0));
}

TEST_F(HashTest, PortHash) {
    TestOperator* lOperator = MakeOperator("op", {In("read", "Vec2")});
    link(lOperator, "read", MakeData("d", "Vec2"));
    const OperatorPort* lPort = lOperator->GetPorts()[0];
    EXPECT_EQ(lPort->GetHash(), PortHash(1, "read", false));

    OperatorInputPort lA("read", T("Vec2"));
    OperatorOutputPort lSameButType("read", T("SAB"));
    OperatorInputPort lOtherName("write", T("Vec2"));
    OperatorInputPort lOptional("read", T("Vec2"));
    lOptional.SetOptional(true);
    EXPECT_EQ(lA.GetHash(), PortHash(0, "read", false));
    EXPECT_EQ(lA.GetHash(), lSameButType.GetHash());
    EXPECT_NE(lA.GetHash(), lOtherName.GetHash());
    EXPECT_NE(lA.GetHash(), lOptional.GetHash());
    EXPECT_EQ(lOptional.GetHash(), PortHash(0, "read", true));
}

TEST_F(HashTest, OperatorAndGraphHashesChainTheirParts) {
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), Out("bb", "Vec2")});
    Data* lData = MakeData("d", "Vec2");
    link(lOperator, "a", lData);
    // The operator as a datum has no connectors: seed = hash of {0, 0}, seed 0.
    const std::uint32_t lSeed = Murmur(0, 0, 0);
    std::uint32_t lExpected = Murmur(2, 0, lSeed);
    lExpected = Murmur(PortHash(1, "a", false), lExpected, lSeed);
    lExpected = Murmur(PortHash(0, "bb", false), lExpected, lSeed);
    EXPECT_EQ(lOperator->GetHash(), lExpected);

    // Contained data in DataID order; the graph's own seed is its connector count's hash.
    std::uint32_t lGraph = Murmur(G()->GetContainedData().size(), 0, lSeed);
    for (const auto& lEntry : G()->GetContainedData())
        lGraph = Murmur(lEntry.second->GetHash(), lGraph, lSeed);
    EXPECT_EQ(G()->GetHash(), lGraph);
    // The operator was named first, so its instance number puts it first.
    EXPECT_EQ(G()->GetHash(), Murmur(lData->GetHash(), Murmur(lOperator->GetHash(), Murmur(2, 0, lSeed), lSeed), lSeed));

    // A graph with one datum, fully spelled out.
    Graph lSmall(Id("small"), T("Job"));
    MakeData("only", "Vec2", &lSmall);
    EXPECT_EQ(lSmall.GetHash(), Murmur(Murmur(0, 0, 0), Murmur(1, 0, lSeed), lSeed));
    lSmall.Clear();
}

} // namespace
} // namespace graphtest
