/*
 * Places copy operators into a graph at the level of single connectors. The basic step makes one
 * operator with a connection on each port and leaves both data ends loose. The portion step
 * repeats this for each path of a mask and inserts the loose ends into the source and the target,
 * in either direction.
 */
#include "quillcompiler/core/copyinsertion.h"

#include "quillcompiler/core/connection.h"
#include "quillcompiler/core/graph.h"

namespace quill::compiler::core {

CopyOperator* InsertCopyOperator(Graph& io_rGraph, const DataID& in_rName, const Type& in_rType,
                                 DataConnector*& out_pReadEnd, DataConnector*& out_pWriteEnd) {
    auto* lCopy = new CopyOperator(in_rName, in_rType, &io_rGraph);
    auto* lRead = new Connection();
    lCopy->GetPorts()[0]->AppendConnector(lRead->GetOperatorConnector(), TypePath::kRootPath);
    auto* lWrite = new Connection();
    lCopy->GetPorts()[1]->AppendConnector(lWrite->GetOperatorConnector(), TypePath::kRootPath);
    out_pReadEnd = lRead->GetDataConnector();
    out_pWriteEnd = lWrite->GetDataConnector();
    return lCopy;
}

void InsertPortionCopies(Graph& io_rGraph, Port::ConnectorRange& out_rRange, bool in_bFromSource,
                         const Mask& in_rPortions, const std::string& in_rPostfix, Data* in_pSource,
                         Port::iterator in_sourcePosition, Data* in_pTarget, Port::iterator in_targetPosition,
                         const TypePath& in_rSourcePrefix, const TypePath& in_rTargetPrefix) {
    // Start and end are equal at first, which is already the right answer for an empty mask.
    out_rRange = {in_targetPosition, in_targetPosition};
    bool lFirst = true;
    for (const auto& lEntry : in_rPortions) {
        const TypePath& lPath = lEntry.first;
        // Moves the portion from the source's prefix to the target's: with source prefix .a and
        // target prefix .x, the portion .a.b lands at .x.b.
        const TypePath lTargetPath = in_rTargetPrefix + in_rSourcePrefix.StripPrefix(lPath);
        const Type lType(in_pSource->GetType().GetTable(), in_pSource->GetType().GetSubType(lPath));
        const DataID lName = in_pSource->GetName() + sharedstring(in_rPostfix) + sharedstring(lPath.ToString());
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        InsertCopyOperator(io_rGraph, lName, lType, lReadEnd, lWriteEnd);
        // Only the roles of the two ends swap with the direction; names, types and paths always
        // come from the source side.
        DataConnector* lSourceEnd = in_bFromSource ? lReadEnd : lWriteEnd;
        DataConnector* lTargetEnd = in_bFromSource ? lWriteEnd : lReadEnd;
        in_pSource->InsertConnector(in_sourcePosition, lSourceEnd, lPath);
        // Each insertion goes before the same fixed position, so the new connectors stand in mask
        // order. The position has to stay valid through all insertions, as it is also the end of
        // the range.
        const Port::iterator lInserted = in_pTarget->InsertConnector(in_targetPosition, lTargetEnd, lTargetPath);
        if (lFirst)
            out_rRange.first = lInserted;
        lFirst = false;
    }
}

} // namespace quill::compiler::core
