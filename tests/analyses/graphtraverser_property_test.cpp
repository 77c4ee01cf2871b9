// Property test of the graph traverser: random acyclic graphs visit each operator once, in access order.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analyses/traversalfixture.h"
#include "quillcompiler/core/graph/traversalmarks.h"

namespace {

namespace core = quill::compiler::core;
using graphtest::Tag;
using traversaltest::TraversalFixture;

// Small random acyclic graphs: operators are made in a fixed order and every datum lists its
// accesses in that order, so no two data order two operators differently. Each port of an
// operator reaches a different datum, with random read and write masks.
class TraversalPropertyTest : public TraversalFixture {
protected:
    void BuildRandomGraph(std::mt19937& io_rRandom) {
        static const char* const kMasks[] = {"{}", "{(root)}", "{a}", "{a.x}", "{b}", "{a.y, c}", "{b, c}"};
        const auto Pick = [&](int in_count) { return std::uniform_int_distribution<int>(0, in_count - 1)(io_rRandom); };
        const int lDataCount = 2 + Pick(4);
        for (int i = 0; i < lDataCount; ++i) {
            const std::string lName = "d" + std::to_string(i);
            switch (Pick(3)) {
            case 0:
                mData.push_back(Input(lName.c_str()));
                break;
            case 1:
                mData.push_back(Output(lName.c_str()));
                break;
            default:
                mData.push_back(MakeData(lName.c_str(), "SABC"));
                break;
            }
        }
        const int lOperatorCount = 2 + Pick(6);
        for (int i = 0; i < lOperatorCount; ++i) {
            const std::string lName = "o" + std::to_string(i);
            core::Operator* lOperator = MakeOperator(lName.c_str(), {});
            std::vector<core::Data*> lTargets = mData;
            std::shuffle(lTargets.begin(), lTargets.end(), io_rRandom);
            const int lPortCount = Pick(std::min<int>(3, static_cast<int>(lTargets.size())) + 1);
            for (int p = 0; p < lPortCount; ++p) {
                const std::string lPort = "p" + std::to_string(p);
                lOperator->AddPort(MakePort(graphtest::Any(lPort, "SABC", kMasks[Pick(7)], kMasks[Pick(7)])));
                link(lOperator, lPort, lTargets[p]);
            }
            mOperators.push_back(lOperator);
        }
    }

    // Two accesses of one datum conflict when one writes what the other reads or writes.
    static bool Conflict(const core::DataConnector* in_pA, const core::DataConnector* in_pB) {
        const core::PortionsAccessed lA = core::Connector::GetPortionsAccessed(in_pA);
        const core::PortionsAccessed lB = core::Connector::GetPortionsAccessed(in_pB);
        const auto Meets = [](const core::Mask& in_rX, const core::Mask& in_rY) {
            return in_rX.size() != 0 && in_rY.size() != 0 && in_rX.Intersects(in_rY);
        };
        return Meets(lA.mWrites, lB.mReads) || Meets(lA.mWrites, lB.mWrites) || Meets(lA.mReads, lB.mWrites);
    }

    static core::Operator* OperatorOf(const core::Connector* in_pConnector) {
        return static_cast<const core::DataConnector*>(in_pConnector)->GetOperatorPort()->GetOperator();
    }

    std::vector<core::Data*> mData;
    std::vector<core::Operator*> mOperators;
};

// Logs visits through the hooks of the recording traverser: operators are the data whose
// activation and completion the owner drives.
class VisitOrderTraverser : public traversaltest::RecordingTraverser {
public:
    std::map<const core::Data*, int> mActivated, mCompleted, mActivations, mCompletions;
    int mStep = 0;

protected:
    bool OnDataActivated(core::Data* in_pData) override {
        mActivated[in_pData] = mStep++;
        ++mActivations[in_pData];
        return true;
    }
    bool OnDataCompleted(core::Data* in_pData) override {
        mCompleted[in_pData] = mStep++;
        ++mCompletions[in_pData];
        return true;
    }
};

TEST_F(TraversalPropertyTest, RandomAcyclicGraphsVisitEveryOperatorOnceInAccessOrder) {
    for (unsigned lSeed = 1; lSeed <= 200; ++lSeed) {
        SCOPED_TRACE("seed " + std::to_string(lSeed));
        std::mt19937 lRandom(lSeed);
        mData.clear();
        mOperators.clear();
        BuildRandomGraph(lRandom);
        for (bool lReverse : {false, true}) {
            SCOPED_TRACE(lReverse ? "reverse" : "forward");
            VisitOrderTraverser lTraverser;
            // Batches of one operator or of every ready operator.
            lTraverser.mTakeAtMost = lSeed % 2 == 0 ? 1 : std::numeric_limits<std::size_t>::max();
            // An output that nothing writes or reads inside the graph is never activated.
            bool lAllReached = true;
            for (const core::ParameterData* lParameter : G()->GetParameters())
                lAllReached = lAllReached && (!lParameter->empty() || lParameter->HasExternalWritePortions());
            ASSERT_EQ(lTraverser.Traverse(G(), lReverse), lAllReached ? 0 : -1);
            for (core::Operator* lOperator : mOperators) {
                EXPECT_EQ(lTraverser.mActivations[lOperator], 1) << Tag(lOperator);
                EXPECT_EQ(lTraverser.mCompletions[lOperator], 1) << Tag(lOperator);
            }
            for (core::Data* lData : mData) {
                if (!lData->empty() || lData->HasExternalWritePortions()) {
                    EXPECT_EQ(lData->GetMark(), core::EDataState_Completed) << Tag(lData);
                }
                // Conflicting accesses run one after the other, in list order or against it.
                std::vector<const core::DataConnector*> lConnectors;
                for (const core::Connector* lConnector : *lData)
                    lConnectors.push_back(static_cast<const core::DataConnector*>(lConnector));
                for (std::size_t i = 0; i < lConnectors.size(); ++i)
                    for (std::size_t j = i + 1; j < lConnectors.size(); ++j) {
                        if (!Conflict(lConnectors[i], lConnectors[j]))
                            continue;
                        const core::Operator* lFirst = OperatorOf(lConnectors[lReverse ? j : i]);
                        const core::Operator* lSecond = OperatorOf(lConnectors[lReverse ? i : j]);
                        EXPECT_LT(lTraverser.mCompleted[lFirst], lTraverser.mActivated[lSecond])
                            << Tag(lData) << ": " << Tag(lFirst) << " before " << Tag(lSecond);
                    }
            }
        }
        mGraph->Clear();
    }
}

} // namespace
