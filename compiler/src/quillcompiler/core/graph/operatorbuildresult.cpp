// Adding ports, data and their masks to an operator being built.
#include "quillcompiler/core/graph/operatorbuildresult.h"

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/portconnection.h"

namespace quill::compiler::core {

namespace {

// The mask of a path list over in_rType.
Mask MaskFromTexts(const Type& in_rType, const PathTexts& in_rTexts) {
    if (in_rTexts == FullPathTexts())
        return Mask(in_rType, true);
    Mask lMask(in_rType);
    if (in_rTexts == EmptyPathTexts())
        return lMask;
    for (const std::string& lText : in_rTexts)
        lMask.Add(in_rType.ParsePath(lText.c_str()));
    return lMask;
}

} // namespace

const PathTexts& FullPathTexts() {
    static const PathTexts sFull{"full"};
    return sFull;
}

const PathTexts& EmptyPathTexts() {
    static const PathTexts sEmpty{"empty"};
    return sEmpty;
}

OperatorBuildResult::OperatorBuildResult(const HOperator& in_operator, const GraphBuildContext* in_pOwner)
    : mOperator(in_operator) {
    if (in_pOwner != nullptr)
        mOwner = *in_pOwner;
}

OperatorBuildResult::OperatorBuildResult(const OperatorBuildResult& in_rOther)
    : mOwner(in_rOther.mOwner), mOperator(in_rOther.mOperator) {}

OperatorBuildResult& OperatorBuildResult::operator=(const OperatorBuildResult& in_rOther) {
    mOwner = in_rOther.mOwner;
    mOperator = in_rOther.mOperator;
    mInputs.clear();
    mOutputs.clear();
    mWorkspaces.clear();
    return *this;
}

HBindOperator OperatorBuildResult::GetBindOperator() const { return HBindOperator(static_cast<BindOperator*>(mOperator.Get())); }

HOperatorPort OperatorBuildResult::AddPort(const char* in_pName, const HData& in_data, const Mask& in_rRead,
                                           const Mask& in_rWrite, const Mask& in_rThird, bool in_bOptional,
                                           bool in_bFunctorAvoidance, bool in_bDirect, const TypePath& in_rDataPath) {
    if (!mOperator || !in_data)
        return HOperatorPort();
    Graph* lGraph = mOwner.mGraph != nullptr ? mOwner.mGraph : mOperator->GetGraph();
    if (in_bFunctorAvoidance && lGraph == nullptr)
        return HOperatorPort();

    OperatorPort* lPort = CreateOperatorPort(in_pName, {in_rRead, in_rWrite}, in_rThird, TypeAtPath(*in_data.Get(), in_rDataPath));
    lPort->SetOptional(in_bOptional);
    try {
        // A bind operator refuses the overridable insertion.
        if (IsA<BindOperator>(mOperator.Get()))
            mOperator->AppendPort(lPort);
        else
            mOperator->AddPort(lPort);
    } catch (...) {
        if (lPort->GetOperator() == nullptr)
            delete lPort;
        throw;
    }

    if (in_bFunctorAvoidance) {
        // The port reads a private copy of the datum taken just before it.
        Data* lClone = in_data->Clone();
        lClone->SetDataID(lGraph->MakeUniqueDataID(in_data->GetName() + sharedstring("functoravoidance")));
        lGraph->AddContainedData(lClone);
        const GraphBuildContext lContext{lGraph, mOwner.mCompileContext};
        ConnectCopy(in_data, lClone, TypePath::kRootPath, TypePath::kRootPath, &lContext, false, nullptr);
        ConnectPort(lPort, lClone, TypePath::kRootPath, TypePath::kRootPath);
    } else if (in_bDirect) {
        Connection::Connect(new Connection(), lPort, in_data.Get(), in_rDataPath);
    } else {
        ConnectPort(lPort, in_data, TypePath::kRootPath, in_rDataPath);
    }
    return HOperatorPort(lPort);
}

HOperatorPort OperatorBuildResult::AddPortFromPaths(const char* in_pName, const HData& in_data,
                                                    const PathTexts& in_rRead, const PathTexts& in_rWrite,
                                                    const PathTexts& in_rThird, bool in_bOptional) {
    if (!mOperator || !in_data)
        return HOperatorPort();
    const Type& lType = in_data->GetType();
    Mask lRead = MaskFromTexts(lType, in_rRead);
    Mask lWrite = MaskFromTexts(lType, in_rWrite);
    const Mask lThird = MaskFromTexts(lType, in_rThird);
    if (in_bOptional) {
        lRead = Mask(lType, true);
        lWrite = Mask(lType);
    }
    return AddPort(in_pName, in_data, lRead, lWrite, lThird, in_bOptional, false, false, TypePath::kRootPath);
}

HData OperatorBuildResult::AddDataPort(const char* in_pPortName, std::vector<HData>& io_rList, const DataID& in_rName,
                                       const Type& in_rType, const PathTexts& in_rRead, const PathTexts& in_rWrite) {
    if (!HasOwner())
        return HData();
    const HData lData = CreateData(&mOwner, in_rName, in_rType);
    if (!lData)
        return HData();
    io_rList.push_back(lData);
    AddPortFromPaths(in_pPortName, lData, in_rRead, in_rWrite, EmptyPathTexts(), false);
    return lData;
}

HData OperatorBuildResult::AddInputPort(const DataID& in_rName, const Type& in_rType, const PathTexts& in_rRead,
                                        const PathTexts& in_rWrite) {
    return AddDataPort("InputPort", mInputs, in_rName, in_rType, in_rRead, in_rWrite);
}

HData OperatorBuildResult::AddOutputPort(const DataID& in_rName, const Type& in_rType, const PathTexts& in_rRead,
                                         const PathTexts& in_rWrite) {
    return AddDataPort("OutputPort", mOutputs, in_rName, in_rType, in_rRead, in_rWrite);
}

HData OperatorBuildResult::AddWorkSpacePort(const DataID& in_rName, const Type& in_rType, const PathTexts& in_rRead,
                                            const PathTexts& in_rWrite) {
    return AddDataPort("WorkSpacePort", mWorkspaces, in_rName, in_rType, in_rRead, in_rWrite);
}

} // namespace quill::compiler::core
