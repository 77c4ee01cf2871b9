// Replacing an inner graph's run of connectors by a parameter and a port of the calling operator.
#include "quillcompiler/core/graph/externalreferences.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

namespace {

Type TypeAt(const Type& in_rType, const TypePath& in_rPath) {
    return Type(in_rType.GetTable(), in_rType.GetSubType(in_rPath));
}

// The type the run accesses at the path of the datum: a functor stands for its return value
// unless the last connector writing there writes exactly that path through a functor-typed port
// (the functor itself is passed), or nothing writes there.
Type ResolveType(const Data& in_rData, const TypePath& in_rPath, const Port::ConnectorRange& in_rRun) {
    const Type lType = TypeAt(in_rData.GetType(), in_rPath);
    if (!lType.IsAFunctor())
        return lType;
    for (Port::iterator lPosition = in_rRun.second; lPosition != in_rRun.first;) {
        --lPosition;
        const auto* lConnector = static_cast<const DataConnector*>(*lPosition);
        Mask lWrites = Connector::GetWritePortion(lConnector);
        if (!lWrites.GetType().IsDefined())
            continue;
        Mask::KeepPortion(lWrites, in_rPath);
        if (lWrites.empty())
            continue;
        const OperatorPort* lPort = lConnector->GetOperatorPort();
        if (lWrites.size() == 1 && lWrites.begin()->first == in_rPath && lPort != nullptr &&
            lPort->GetType().IsAFunctor())
            return lType;
        return lType.GetAsFunctor().GetReturnType();
    }
    return lType;
}

// The mask's single path, or the root path.
TypePath SinglePathOr(const Mask& in_rMask, const TypePath& in_rOtherwise) {
    return in_rMask.size() == 1 ? in_rMask.begin()->first : in_rOtherwise;
}

// The part of in_rMask at or under in_rPath, re-rooted at the root of in_rType.
Mask ReRooted(const Mask& in_rMask, const TypePath& in_rPath, const Type& in_rType) {
    Mask lResult(in_rType);
    lResult.CopySubMask(in_rMask, in_rPath, TypePath::kRootPath);
    return lResult;
}

// Moves every connector of the run to the end of the target, its path stripped of in_rPrefix.
void MoveRun(Data& io_rData, Port::ConnectorRange& io_rRun, Data& io_rTarget, const TypePath& in_rPrefix) {
    while (io_rRun.first != io_rRun.second) {
        Connector* lConnector = *io_rRun.first;
        const TypePath lPath = in_rPrefix.StripPrefix(lConnector->GetPath());
        io_rRun.first = io_rData.EraseConnector(io_rRun.first);
        io_rTarget.AppendConnector(lConnector, lPath);
    }
}

} // namespace

void CreateExternalReferences(Graph* io_pInner, Operator* io_pOperator, Data* io_pData,
                              const PortionsAccessed& in_rAccessed, const Mask& in_rExtra, bool in_bWritesNeededAfter,
                              bool in_bAllowTemporary, Port::ConnectorRange& io_rRun) {
    Data& lData = *io_pData;
    const Type& lDataType = lData.GetType();

    Mask lAddressed(lDataType);
    for (Port::iterator lPosition = io_rRun.first; lPosition != io_rRun.second; ++lPosition) {
        Mask lOne(lDataType);
        lOne.Add((*lPosition)->GetPath());
        lAddressed.Merge(lOne);
    }
    lAddressed.Merge(in_rExtra);
    lAddressed.Simplify();
    const TypePath lP = SinglePathOr(lAddressed, TypePath::kRootPath);
    const Type lT = ResolveType(lData, lP, io_rRun);

    const bool lTemporary = in_bAllowTemporary && !in_bWritesNeededAfter && !in_rAccessed.mWrites.empty();
    const DataID lTemporaryName = lData.GetName() + sharedstring("_externalreference_temp");
    if (lTemporary && in_rAccessed.mReads.empty()) {
        // Nothing flows in or out: the run's datum becomes private to the inner graph.
        auto* lPrivate = new Data(lTemporaryName, lT, io_pInner);
        MoveRun(lData, io_rRun, *lPrivate, lP);
        return;
    }

    Mask lE = lTemporary ? in_rAccessed.mReads : lAddressed;
    lE.Simplify();
    const TypePath lQ = SinglePathOr(lE, lP);
    const Type lT2 = lE.size() == 1 ? ResolveType(lData, lQ, io_rRun) : lT;

    const Mask lR = ReRooted(in_rAccessed.mReads, lQ, lT2);
    const Mask lW = lTemporary ? Mask(lT2) : ReRooted(in_rAccessed.mWrites, lQ, lT2);

    auto* lParameter = new ParameterData(lData.GetName() + sharedstring("_externalreference"), std::string(),
                                         {lW, lR}, lT2, io_pInner);
    lParameter->SetMemberData(true);
    io_pInner->AddParameter(lParameter);

    Data* lTarget = lParameter;
    if (lTemporary) {
        auto* lTemp = new Data(lTemporaryName, lT, io_pInner);
        const TypePath lQInP = lP.StripPrefix(lQ);
        for (const auto& lEntry : lR) {
            DataConnector* lReadEnd = nullptr;
            DataConnector* lWriteEnd = nullptr;
            InsertCopyOperator(*io_pInner, lTemp->GetName() + sharedstring("_externalrefcopy"),
                               TypeAt(lT2, lEntry.first), lReadEnd, lWriteEnd);
            lParameter->AppendConnector(lReadEnd, lEntry.first);
            lTemp->AppendConnector(lWriteEnd, lQInP + lEntry.first);
        }
        lTarget = lTemp;
    }

    Mask lPortReads = lR;
    Mask lExtraReads = ReRooted(in_rExtra, lQ, lT2);
    lExtraReads.Subtract(lW);
    lPortReads.Merge(lExtraReads);
    OperatorPort* lPort = CreateOperatorPort((lP.ToString() + "parameterref").c_str(), {lPortReads, lW}, Mask(lT2), lT2);
    lPort->SetOptional(true);
    io_pOperator->AppendPort(lPort);

    MoveRun(lData, io_rRun, *lTarget, lP);
    Connection::ConnectAt(new Connection(), lPort, &lData, lQ, io_rRun.second);
    if (io_rRun.first != io_rRun.second)
        throw std::runtime_error("in_rSegregatedConnectors.first == in_rSegregatedConnectors.second");
}

} // namespace quill::compiler::core
