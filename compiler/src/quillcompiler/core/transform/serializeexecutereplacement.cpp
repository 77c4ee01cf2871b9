// Replacement of serialise-execute solver calls, graph by graph.
#include "quillcompiler/core/transform/serializeexecutereplacement.h"

#include <iterator>
#include <list>
#include <string>
#include <unordered_set>
#include <vector>

#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "quillcompiler/core/graph/serializeexecuteoperator.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/values/mask.h"

namespace quill::compiler::core {

namespace {

constexpr char kSerializeExecuteSignature[] = "QuillSerializeExecute_Solve(*,*)";

// What the steps execute: the element type of an array pointer, the referenced type of a
// reference.
Type StepTypeOf(const Type& in_rReferenceType) {
    if (in_rReferenceType.IsAReference())
        return in_rReferenceType.GetReferencedType();
    return Type(in_rReferenceType.GetTable(), in_rReferenceType.GetArrayElementType());
}

// A new connection from the port to the datum at the path, its data end before the position.
void ConnectBefore(OperatorPort* in_pPort, Data* in_pData, Port::iterator in_position, const TypePath& in_rPath) {
    auto* lConnection = new Connection();
    in_pPort->AppendConnector(lConnection->GetOperatorConnector(), TypePath::kRootPath);
    in_pData->InsertConnector(in_position, lConnection->GetDataConnector(), in_rPath);
}

// Replaces the call when it is one; the operators deleted are added to io_rDeleted.
void ReplaceCall(Graph& io_rGraph, CallSolverOperator* in_pCall, std::unordered_set<const Operator*>& io_rDeleted) {
    const Operator::Ports& lPorts = in_pCall->GetPorts();
    if (lPorts.size() != 2 || in_pCall->GetSignature(false) != kSerializeExecuteSignature)
        return;
    DataConnector* lReferenceEnd = lPorts[0]->GetFirstDataConnector();
    DataConnector* lOutputEnd = lPorts[1]->GetFirstDataConnector();
    if (lReferenceEnd == nullptr || lOutputEnd == nullptr)
        return;
    Data* lReference = lReferenceEnd->GetData();
    Data* lOutput = lOutputEnd->GetData();
    Mask lPortion(lReference->GetType());
    lPortion.Add(lReferenceEnd->GetPath());
    const Connector* lWrite = lReference->IsWrittenBefore(lReferenceEnd->GetPosition(), lPortion);
    const OperatorPort* lWriterPort =
        lWrite != nullptr ? static_cast<const DataConnector*>(lWrite)->GetOperatorPort() : nullptr;
    if (lWriterPort == nullptr)
        return;
    Operator* lWriter = lWriterPort->GetOperator();
    DataConnector* lArrayEnd = nullptr;
    if (IsA<GetReferenceOperator>(lWriter))
        lArrayEnd = lWriter->GetPorts()[0]->GetFirstDataConnector();
    else if (!IsA<InitReferenceOperator>(lWriter))
        return;
    Data* lArray = lArrayEnd != nullptr ? lArrayEnd->GetData() : nullptr;
    const std::uint64_t lSteps = lArray != nullptr ? lArray->GetType().GetMemberCount() : 0;

    auto* lSerial = new SerializeExecuteOperator(in_pCall->GetName(), lOutput->GetType(),
                                                 StepTypeOf(lReference->GetType()), static_cast<std::int64_t>(lSteps),
                                                 &io_rGraph);
    // The steps read the array where the reference operator read it, in step order.
    Port::iterator lStepPosition = lArray != nullptr ? std::next(lArrayEnd->GetPosition()) : Port::iterator();
    for (std::uint64_t i = 0; i < lSteps; ++i)
        ConnectBefore(lSerial->GetPorts()[1 + i], lArray, lStepPosition, lArray->GetType().GetMemberPath(i));
    // The output is written where the call wrote it.
    ConnectBefore(lSerial->GetPorts()[0], lOutput, lOutputEnd->GetPosition(), TypePath::kRootPath);

    io_rDeleted.insert(in_pCall);
    DeleteOperator(io_rGraph, in_pCall);
    if (lReference->size() == 1 && static_cast<const DataConnector*>(*lReference->begin())->GetOperatorPort() == lWriterPort) {
        io_rDeleted.insert(lWriter);
        DeleteOperator(io_rGraph, lWriter);
    }
}

} // namespace

std::int32_t ReplaceSerializeExecuteSolve(Graph* in_pRoot) {
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pRoot, lGraphs);
    for (Graph* lGraph : lGraphs) {
        // A replacement deletes operators: the calls are taken first, and those deleted since are
        // passed over (their addresses are compared, never followed).
        std::vector<CallSolverOperator*> lCalls;
        for (const auto& lEntry : lGraph->GetContainedData())
            if (CallSolverOperator* lCall = AsA<CallSolverOperator>(lEntry.second))
                lCalls.push_back(lCall);
        std::unordered_set<const Operator*> lDeleted;
        for (CallSolverOperator* lCall : lCalls)
            if (lDeleted.count(lCall) == 0)
                ReplaceCall(*lGraph, lCall, lDeleted);
    }
    return 0;
}

} // namespace quill::compiler::core
