// Data grouping: data of one group colour are packed into one struct datum.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/parameteroptimizer.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

// Sorts the graph's data into buckets by colour, then hands each bucket of two or more to
// GroupDataBucket, which moves their connections onto one struct datum. The buckets are filled
// completely before the first is grouped, so the contained data are not changed while they are
// walked. out_rChanged is only ever set to true, so a change noted earlier by the caller survives.
// A negative result ends the loop and leaves the earlier buckets grouped.
std::int32_t ParameterOptimizer::GroupData(Graph* in_pGraph, SGraphParameterInfo& io_rInfo, bool& out_rChanged) {
    // No group colour handed out: every datum has colour 0.
    if (io_rInfo.mNextColor <= kFirstGroupColor)
        return 0;
    std::vector<std::vector<Data*>> lBuckets(io_rInfo.mNextColor);
    for (const auto& lEntry : in_pGraph->GetContainedData()) {
        const std::uint64_t lColor = lEntry.second->mColor;
        if (lColor == EColor_None)
            continue;
        // The colour indexes the buckets: with mNextColor at 5 the highest colour allowed is 4.
        if (lColor >= lBuckets.size())
            throw std::runtime_error("pData->mColor < in_rInfo.mNextColor");
        lBuckets[lColor].push_back(lEntry.second);
    }
    for (const std::vector<Data*>& lBucket : lBuckets) {
        if (lBucket.size() <= 1)
            continue;
        const std::int32_t lResult = GroupDataBucket(in_pGraph, lBucket);
        if (lResult < 0)
            return lResult;
        out_rChanged = true;
    }
    return 0;
}

std::int32_t ParameterOptimizer::GroupDataBucket(Graph* in_pGraph, const std::vector<Data*>& in_rBucket) {
    std::vector<std::pair<std::string, Type>> lMembers;
    lMembers.reserve(in_rBucket.size());
    // Members are named by bucket position: three data give m0, m1 and m2, and the same index
    // later picks the member path for each datum's connections.
    for (std::size_t lIndex = 0; lIndex < in_rBucket.size(); ++lIndex)
        lMembers.emplace_back("m" + std::to_string(lIndex), in_rBucket[lIndex]->GetType());
    TypeTable* lTable = in_pGraph->GetType().GetTable();
    const Type lStruct = lTable != nullptr ? lTable->GetStructType("__unnamed__", lMembers) : Type();
    if (!lStruct.IsDefined())
        throw std::runtime_error("newstructtype.IsDefined()");
    // The first datum stands for the bucket: the grouped datum takes its name, member flag and
    // weak constancy.
    const Data* lSample = in_rBucket.front();
    if (IsA<ParameterData>(lSample))
        throw std::runtime_error("!IsA<ParameterData>( pSampleBlock )");
    auto* lGrouped = new Data(lSample->GetName() + sharedstring("_grouped"), lStruct, in_pGraph);
    lGrouped->SetMemberData(lSample->IsMemberData());
    lGrouped->SetWeaklyConstant(lSample->IsWeaklyConstant());
    for (std::size_t lIndex = 0; lIndex < in_rBucket.size(); ++lIndex) {
        Data* lData = in_rBucket[lIndex];
        lGrouped->MoveConnections(*lData, lData->end(), lGrouped->end(), TypePath::kRootPath, TypePath::kRootPath,
                                  lStruct.GetMemberPath(lIndex), true);
    }
    return 0;
}

} // namespace quill::compiler::core
