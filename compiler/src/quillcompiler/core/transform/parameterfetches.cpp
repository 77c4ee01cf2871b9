// Parameter fetches: the resources the root group fetches become parameters of the root graph.
#include <map>
#include <utility>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/copyforwarding.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

// Replaces each resource fetch in the root graph by reads of a graph parameter. The first fetch of
// a resource name creates the parameter and records the resource with the root group, and later
// fetches of that name share it. Each datum fed by a fetch gets a copy operator that reads the
// parameter, which goes away again when its two ends can be forwarded. The fetch operator is
// removed last.
void Preconditioner::CreateParameterFetches(Graph* in_pRoot, CallGroup* in_pRootGroup) {
    // One parameter per resource name.
    std::map<ParameterRecordRef, ParameterData*, ResourceNameLess> lParameters;
    const Graph::ContainedData& lData = in_pRoot->GetContainedData();
    for (auto lEntry = lData.begin(); lEntry != lData.end();) {
        auto* lFetch = AsA<GetResourceOperator>(lEntry->second);
        // Stepping on before the body runs keeps the loop off the entry of the fetch that the body
        // removes.
        ++lEntry;
        if (lFetch == nullptr)
            continue;
        // A new name gets a null entry, and through the reference the parameter made below lands
        // in the map.
        ParameterData*& rParameter = lParameters[lFetch->GetResource()];
        OperatorPort* lValuePort = lFetch->GetPorts()[0];
        if (rParameter == nullptr) {
            const Type& lType = lValuePort->GetType();
            rParameter = new ParameterData(lFetch->GetName() + sharedstring("_param"), "", {Mask(lType, false), Mask(lType, true)},
                                           lType, in_pRoot);
            rParameter->SetMemberData(true);
            in_pRoot->AddParameter(rParameter);
            in_pRootGroup->AddResourceDependency(lFetch->GetResource());
        }
        // The connections are looked at before any copy is made: forwarding moves connectors.
        std::vector<std::pair<DataConnector*, TypePath>> lTargets;
        for (Connector* lConnector : *lValuePort)
            lTargets.emplace_back(static_cast<DataConnector*>(lConnector->GetOppositeConnector()), lConnector->GetPath());
        for (const auto& [lTarget, lPortPath] : lTargets) {
            if (lTarget == nullptr || lTarget->GetData() == nullptr)
                continue;
            DataConnector* lReadEnd = nullptr;
            DataConnector* lWriteEnd = nullptr;
            CopyOperator* lCopy =
                InsertCopyOperator(*in_pRoot, lFetch->GetName() + sharedstring("fetch"), lTarget->GetType(), lReadEnd,
                                   lWriteEnd);
            rParameter->AppendConnector(lReadEnd, lPortPath);
            // The write goes right after the connector through which the fetch delivered its
            // value, at the same path, so later accesses of the datum find the value in place.
            lTarget->GetData()->InsertConnectorAfter(lTarget->GetPosition(), lWriteEnd, lTarget->GetPath());
            if (TryForwardConnections(*in_pRoot, lReadEnd, lWriteEnd))
                DeleteOperator(*in_pRoot, lCopy);
        }
        // Removed only now, because lTargets points at the far ends of this operator's own
        // connections.
        in_pRootGroup->RemoveOperatorByName(lFetch);
    }
}

} // namespace quill::compiler::core
