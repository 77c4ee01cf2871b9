// Turning SIMD containers on a copy's path into element access through scope converters.
#include "quillcompiler/core/graph/simdelementaccess.h"

#include <string>

#include <boost/format.hpp>

#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
#include "quillcompiler/core/graph/solverdescription.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// Walks the path of one side of a copy and, where it has to open a SIMD container, carries on in a
// temporary datum standing for one element. AccessSIMDElement drives the walk and hands each such
// container to ConvertLevel as a bundle of references valid for that call. ConvertLevel looks for
// a fitting converter on the datum, or else adds a converter and a temporary to the graph. On the
// target side, FetchCurrentElement also loads the present element when the element type differs
// from the other side's type.
struct ContainerLevel {
    Graph& mGraph;
    Data& mData;         // the datum holding the container
    const TypePath& mPath; // the container's path in it
    const SIMDContainerType& mContainer;
    const Type& mOtherType;
    bool mFirst;
    bool mInitOnly;
    bool mSourceSide;
};

void ConnectPlain(OperatorPort* in_pPort, Data* in_pData, const TypePath& in_rPath) {
    Connection::Connect(new Connection(), in_pPort, in_pData, in_rPath);
}

// The temporary datum of a converter made earlier for the same level, or null.
Data* FindReusableTemporary(const ContainerLevel& in_rLevel, bool in_bMatch) {
    // The container sits on port 0 of a refining converter and on port 1 of a coarsening one, as
    // the SIMDScopeConverter constructor lays them out.
    const std::size_t lDataSide = in_rLevel.mSourceSide ? 0 : 1;
    for (auto lIt = in_rLevel.mData.end(); lIt != in_rLevel.mData.begin();) {
        const DataConnector* lConnector = AsA<DataConnector>(*--lIt);
        if (lConnector == nullptr || lConnector->GetPath() != in_rLevel.mPath)
            continue;
        const OperatorPort* lPort = lConnector->GetOperatorPort();
        const SIMDScopeConverter* lConverter =
            lPort != nullptr ? AsA<SIMDScopeConverter>(lPort->GetOperator()) : nullptr;
        // The port test matters for nested containers: a temporary is attached at its root to the
        // element port of the converter that made it, and that converter must not be taken for one
        // that opens the temporary itself.
        if (lConverter == nullptr || lConverter->IsInitOnly() != in_rLevel.mInitOnly ||
            lConverter->IsFirst() != in_rLevel.mFirst ||
            lConverter->IsMatch() != (in_rLevel.mSourceSide ? false : in_bMatch) ||
            lConverter->GetPorts()[lDataSide] != lPort)
            continue;
        const DataConnector* lElementSide = lConverter->GetPorts()[1 - lDataSide]->GetFirstDataConnector();
        if (lElementSide == nullptr || lElementSide->GetData() == nullptr)
            continue;
        // The walk restarts at the root of the returned datum, so an element side attached at a
        // sub-path would shift the rest of the path.
        if (!lElementSide->GetPath().IsEmpty())
            throw CompilerError("SIMD Converter not attached to root?", in_rLevel.mData.GetName());
        return lElementSide->GetData();
    }
    return nullptr;
}

// Fills the temporary element with the container's current element before the copy writes a
// part of it: the current iterator is fetched as a resource and "::getElement" reads through it.
void FetchCurrentElement(const ContainerLevel& in_rLevel, const SIMDScopeConverter& in_rConverter,
                         const DataID& in_rConverterName, const Type& in_rElementType, Data& io_rTemporary) {
    Graph& lGraph = in_rLevel.mGraph;
    const Type lIteratorType = in_rLevel.mContainer.GetIteratorType();
    // In the format, %% is a literal percent sign: a short name of Foo gives
    // "%CurrentFooIterator".
    const std::string lResourceName =
        (boost::format("%%Current%1%Iterator") % in_rLevel.mContainer.GetShortName()).str();
    const ParameterRecordRef lIterator = MakeParameterRecord(sharedstring(lResourceName), lIteratorType);

    auto* lIdentifier = new Data(in_rConverter.GetName() + sharedstring("_id"), lIteratorType, &lGraph);
    auto* lFetch = new GetResourceOperator(in_rConverter.GetName() + sharedstring("_getit"), lIterator, &lGraph);
    ConnectPlain(lFetch->GetPorts()[0], lIdentifier, TypePath::kRootPath);

    // These fields yield the text "ctip2@::getElement". The 2 is the index of the value port, so
    // the ports below have to be added in the order container, elemid, value.
    SolverDescription lDescription;
    lDescription.mName = "::getElement";
    lDescription.mMemberCall = true;
    lDescription.mAccessExpression = true;
    lDescription.mIndirect = true;
    lDescription.mResultPort = 2;
    std::string lFunction;
    MakeRuntimeFunctionName(lDescription, lFunction);
    auto* lGetElement = new CallSolverOperator(in_rConverterName + sharedstring("_getelem"), true, false, false,
                                               lFunction, "kestrelcore", &lGraph);
    // The fetch writes the iterator datum whole, at its root; the call then reads the container
    // and the id from two sub-paths of it.
    const TypePath lContainerPath = lIteratorType.ParsePath("m_parentContainer");
    const TypePath lIdPath = lIteratorType.ParsePath("m_id");
    auto* lContainerPort = new OperatorInputPort("container", TypeAtPath(*lIdentifier, lContainerPath));
    lGetElement->AddPort(lContainerPort);
    auto* lIdPort = new OperatorInputPort("elemid", TypeAtPath(*lIdentifier, lIdPath));
    lGetElement->AddPort(lIdPort);
    auto* lValuePort = new OperatorOutputPort("value", in_rElementType);
    lGetElement->AddPort(lValuePort);

    ConnectPlain(lIdPort, lIdentifier, lIdPath);
    ConnectPlain(lContainerPort, lIdentifier, lContainerPath);
    ConnectPlain(lValuePort, &io_rTemporary, TypePath::kRootPath);
}

// One container level: the datum of element scope that stands for the container's element.
Data* ConvertLevel(const ContainerLevel& in_rLevel) {
    const SIMDContainerType& lContainer = in_rLevel.mContainer;
    Type lElementType = lContainer.GetValueType();
    // The value type is tried first; failing that, the element type is used whether it matches or
    // not. lMatch stays false when neither equals the other side's type, for instance when the
    // copy reaches a single member of the element.
    bool lMatch = lElementType == in_rLevel.mOtherType;
    if (!lMatch) {
        lElementType = lContainer.GetElementType();
        lMatch = lElementType == in_rLevel.mOtherType;
    }
    // The walk goes on in a datum of this type, so an element equal to its container would be
    // opened again without end.
    if (lElementType == lContainer.GetType())
        throw InternalError("SIMD container whose element is the container itself", in_rLevel.mData.GetName());
    // Looked up before anything is created, so a hit adds nothing to the graph and does not repeat
    // the element fetch.
    if (Data* lReused = FindReusableTemporary(in_rLevel, lMatch))
        return lReused;

    Graph& lGraph = in_rLevel.mGraph;
    const DataID lName = lGraph.MakeUniqueDataID(in_rLevel.mData.GetName() + sharedstring("_simd_"));
    const Type& lContainerType = lContainer.GetType();
    const bool lToContainer = !in_rLevel.mSourceSide;
    // The input type comes first: the element type when coarsening, the container type when
    // refining. The port indices below flip in the same way.
    auto* lConverter = new SIMDScopeConverter(lName, lContainer, lToContainer ? lElementType : lContainerType,
                                              lToContainer ? lContainerType : lElementType, lToContainer,
                                              in_rLevel.mFirst, lMatch, &lGraph);
    lConverter->SetInitOnly(in_rLevel.mInitOnly);
    auto* lTemporary = new Data(in_rLevel.mData.GetName() + sharedstring("_temp"), lElementType, &lGraph);
    // Done before the converter is connected, so that the fetch's write is attached to the
    // temporary ahead of the converter's read.
    if (lToContainer && !lMatch)
        FetchCurrentElement(in_rLevel, *lConverter, lName, lElementType, *lTemporary);

    OperatorPort* lContainerPort = lConverter->GetPorts()[lToContainer ? 1 : 0];
    OperatorPort* lElementPort = lConverter->GetPorts()[lToContainer ? 0 : 1];
    ConnectPort(lContainerPort, &in_rLevel.mData, TypePath::kRootPath, in_rLevel.mPath);
    ConnectPort(lElementPort, lTemporary, TypePath::kRootPath, TypePath::kRootPath);
    return lTemporary;
}

} // namespace

bool AccessSIMDElement(const HData& in_data, const TypePath& in_rPath, const Type& in_rOtherType, HData& out_data,
                       TypePath& out_rPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                       bool in_bSourceSide) {
    Graph* lGraph = GraphOf(in_pContext);
    // Both outputs are left untouched on this exit.
    if (!in_data || lGraph == nullptr)
        return false;
    Data* lData = in_data.Get();
    // lPrefix is the part already walked inside lData, lRest what remains. For a path a.b where a
    // is a container of structs with a member b, the prefix grows to a, a temporary replaces the
    // container and the prefix returns to the root, then b is appended: the result is the
    // temporary with path b.
    TypePath lPrefix;
    TypePath lRest = in_rPath;
    bool lFirst = true;
    for (;;) {
        const Type lType = TypeAtPath(*lData, lPrefix);
        const bool lIsContainer = lType.HasProperty(ETypeProperty_SIMDContainer);
        // A container at the end of the path stays whole when the other side has the same type;
        // otherwise it is opened even with nothing left in lRest.
        if (lRest.IsEmpty() && (!lIsContainer || lType == in_rOtherType)) {
            out_data = lData;
            out_rPath = lPrefix;
            return true;
        }
        if (lIsContainer) {
            // Raises for a container nested in itself, which would never end this walk.
            lType.GetContainerNesting();
            const SIMDContainerType lContainer = lType.GetAsSIMDContainer();
            // The level refers to *lData and lPrefix, so both are replaced after the conversion.
            // lRest stays, as stepping into an element uses up no part of the path. An element
            // that is itself a container comes round again with lFirst false.
            lData = ConvertLevel(
                {*lGraph, *lData, lPrefix, lContainer, in_rOtherType, lFirst, in_bInitOnly, in_bSourceSide});
            lPrefix = TypePath();
            lFirst = false;
        } else {
            // lRest cannot be empty here, since a non-container with nothing left has returned
            // above.
            lPrefix.AppendElement(lRest.GetFirst());
            lRest = lRest.DropFirst();
        }
    }
}

} // namespace quill::compiler::core
