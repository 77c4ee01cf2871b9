// Container scope conversion: scope converters become calls of the runtime's container functions.
#include <map>
#include <string>

#include <boost/format.hpp>

#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
#include "quillcompiler/core/graph/solverdescription.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

constexpr const char* kRuntimeModule = "kestrelcore";

// The ports of the converters: coarsening "element" then "container", refining "container" then
// "output".
constexpr std::size_t kCoarseningElement = 0;
constexpr std::size_t kCoarseningContainer = 1;
constexpr std::size_t kRefiningContainer = 0;
constexpr std::size_t kRefiningOutput = 1;

// The data end of the port's first connection: the converter's argument there.
DataConnector* ConnectorOf(const Operator& in_rConverter, std::size_t in_uPort) {
    // Looks at the first connection alone. Callers may use the connector and its data without a
    // null check, since an unconnected port throws here.
    DataConnector* lConnector = in_rConverter.GetPorts()[in_uPort]->GetFirstDataConnector();
    if (lConnector == nullptr || lConnector->GetData() == nullptr)
        throw InternalError("A container scope converter has an unconnected port.", in_rConverter.GetName());
    return lConnector;
}

// How a runtime call is described: the letters set the flags in MakeRuntimeCall, and mResultPort
// is the index of the result among the ports in the order they are added. For "::getElement" the
// ports are container, elemid and value, so the result is 2; -1 names no result port.
struct CallForm {
    const char* mFlags; // letters of c, s, t, e, f, i
    std::int32_t mResultPort = -1;
};

// A runtime container call of the description, in the root graph.
CallSolverOperator* MakeRuntimeCall(const DataID& in_rName, const std::string& in_rFunction, const CallForm& in_rForm,
                                    Graph* in_pRoot) {
    // The description serves to build the encoded function name, and the operator receives that
    // text. The operator comes without the ports of the call: the caller adds them, in the order
    // that mResultPort counts.
    SolverDescription lDescription;
    lDescription.mName = in_rFunction;
    for (const char* lFlag = in_rForm.mFlags; *lFlag != '\0'; ++lFlag) {
        // A letter without a case is skipped silently, so a new flag needs its case here.
        switch (*lFlag) {
        case 'c': lDescription.mMemberCall = true; break;
        case 's': lDescription.mStatic = true; break;
        case 't': lDescription.mAccessExpression = true; break;
        case 'e': lDescription.mExecuteFlag = true; break;
        case 'f': lDescription.mNoResultAssign = true; break;
        case 'i': lDescription.mIndirect = true; break;
        default: break;
        }
    }
    lDescription.mResultPort = in_rForm.mResultPort;
    std::string lText;
    MakeRuntimeFunctionName(lDescription, lText);
    return new CallSolverOperator(in_rName, true, false, false, lText, kRuntimeModule, in_pRoot);
}

template <class PortKind>
OperatorPort* AddPort(Operator* in_pOperator, const char* in_pName, const Type& in_rType) {
    OperatorPort* lPort = new PortKind(in_pName, in_rType);
    in_pOperator->AddPort(lPort);
    return lPort;
}

// The new connection's data end takes the old connector's place (and path): before it.
void ConnectBefore(OperatorPort* in_pPort, const DataConnector* in_pOld, const TypePath& in_rPath) {
    // The old connector is still in place at this point and gives the position; it goes when the
    // converter is retired.
    Connection::ConnectAt(new Connection(), in_pPort, in_pOld->GetData(), in_rPath, in_pOld->GetPosition());
}
void ConnectBefore(OperatorPort* in_pPort, const DataConnector* in_pOld) {
    ConnectBefore(in_pPort, in_pOld, in_pOld->GetPath());
}

// The new connection's data end goes right after the old connector, at its path.
void ConnectAfter(OperatorPort* in_pPort, const DataConnector* in_pOld) {
    // The operator's end is attached first, at the root of the port; then the data end is put into
    // the data's list behind the old connector.
    auto* lConnection = new Connection();
    in_pPort->AppendConnector(lConnection->GetOperatorConnector(), TypePath::kRootPath);
    in_pOld->GetData()->InsertConnectorAfter(in_pOld->GetPosition(), lConnection->GetDataConnector(), in_pOld->GetPath());
}

void ConnectAppended(OperatorPort* in_pPort, Data* in_pData, const TypePath& in_rPath) {
    Connection::Connect(new Connection(), in_pPort, in_pData, in_rPath);
}

// Callers do this last, because the connectors they work with were taken from the converter's
// ports.
void Retire(Operator* in_pConverter) { DeleteOperator(*in_pConverter->GetGraph(), in_pConverter); }

// The resource through which the runtime names the element being worked on.
ParameterRecordRef CurrentIterator(const SIMDContainerType& in_rContainer) {
    // The doubled percent sign yields a single one: the short name Foo gives %CurrentFooIterator.
    // The reader of the identifier and the functor parameter in CreateContainerSetCall both get
    // the name from here, so that they mean the same resource.
    const std::string lName = (boost::format("%%Current%1%Iterator") % in_rContainer.GetShortName()).str();
    return MakeParameterRecord(sharedstring(lName), in_rContainer.GetIteratorType());
}

// The current element's identifier C + "_id", filled by the reader C + "_getit" of the iterator.
Data* MakeElementIdentifier(const DataID& in_rConverter, const SIMDContainerType& in_rContainer,
                            const Type& in_rIteratorType, Graph* in_pRoot) {
    auto* lIdentifier = new Data(in_rConverter + sharedstring("_id"), in_rIteratorType, in_pRoot);
    auto* lReader = new GetResourceOperator(in_rConverter + sharedstring("_getit"), CurrentIterator(in_rContainer),
                                            in_pRoot);
    ConnectAppended(lReader->GetPorts()[0], lIdentifier, TypePath::kRootPath);
    return lIdentifier;
}

// The part's type stays in the type table of the whole.
Type PartType(const Type& in_rType, const TypePath& in_rPath) {
    return Type(in_rType.GetTable(), in_rType.GetSubType(in_rPath));
}

} // namespace

// Goes through the access map in two steps. An entry without refining converters becomes a
// creation from an element; the others become set calls, and their refining converters are
// gathered on the way. The gathered converters are converted at the end. The result is 0; an
// unconnected port is reported by an exception.
int Preconditioner::ConvertContainerAccesses(SIMDContextResult& io_rResult, Graph* in_pRoot) {
    // Each refining converter once, with the iterator of the last coarsening point that lists it.
    std::map<SIMDContextEntry, Type, SIMDContextEntryLess> lRefining;
    for (const auto& [lEntry, lRefiningEntries] : io_rResult.mContainerAccessMap) {
        if (lRefiningEntries.empty()) {
            ConvertCreateFromElement(lEntry, in_pRoot);
            continue;
        }
        // The first refining entry serves as the example from which a temporary container is set
        // up.
        ConvertCoarseningScope(lEntry, lRefiningEntries.front(), in_pRoot);
        for (const SIMDContextEntry& lRefiningEntry : lRefiningEntries)
            lRefining.insert_or_assign(lRefiningEntry, lEntry.mContainer.GetIteratorType());
    }
    // This has to wait until the coarsening points are done: they read the connection of their
    // first refining converter, and ConvertRefiningScope retires it. The map also keeps a
    // converter listed by two coarsening points from being converted twice.
    for (const auto& [lEntry, lIteratorType] : lRefining)
        ConvertRefiningScope(lEntry, lIteratorType, in_pRoot);
    return 0;
}

// An entry whose operator is not a scope converter is left as it is, with result 0; the two
// conversions below do the same.
int Preconditioner::ConvertCreateFromElement(const SIMDContextEntry& in_rEntry, Graph* in_pRoot) {
    auto* lConverter = AsA<SIMDScopeConverter>(in_rEntry.mOperator);
    if (lConverter == nullptr)
        return 0;
    const DataConnector* lContainer = ConnectorOf(*lConverter, kCoarseningContainer);
    const DataConnector* lElement = ConnectorOf(*lConverter, kCoarseningElement);
    CallSolverOperator* lCall = MakeRuntimeCall(lConverter->GetName(), "::createFromElement", {"ct"}, in_pRoot);
    // Both ports take the places of the converter's connectors, so the call stands in the same
    // order among the other users of the two data.
    ConnectBefore(AddPort<OperatorOutputPort>(lCall, "container", lContainer->GetType()), lContainer);
    ConnectBefore(AddPort<OperatorInputPort>(lCall, "element", lElement->GetType()), lElement);
    Retire(lConverter);
    return 0;
}

// Replaces the converter by a set call on the container, framed by an init and a delete call when
// the container is temporary. Unless the container has whole value access, the set call runs over
// the elements.
int Preconditioner::ConvertCoarseningScope(const SIMDContextEntry& in_rEntry, const SIMDContextEntry& in_rFirstRefining,
                                           Graph* in_pRoot) {
    auto* lConverter = AsA<SIMDScopeConverter>(in_rEntry.mOperator);
    if (lConverter == nullptr)
        return 0;
    const DataID lName = lConverter->GetName();
    const SIMDContainerType& lContainerType = in_rEntry.mContainer;
    DataConnector* lContainer = ConnectorOf(*lConverter, kCoarseningContainer);
    DataConnector* lElement = ConnectorOf(*lConverter, kCoarseningElement);

    // The order at the container's data matters. With the converter followed by readers R1 and R2,
    // init goes before the converter, delete to the end and the set call right behind the
    // converter. Once the converter is retired, the order is init, set, R1, R2, delete.
    if (lConverter->NeedsTemporaryContainer()) {
        const std::string lTypeName = lContainerType.GetType().GetNamePart(true);
        CallSolverOperator* lInit = MakeRuntimeCall(lName + sharedstring("_init"), lTypeName + "::initTemporaryData",
                                                    {"c"}, in_pRoot);
        ConnectBefore(AddPort<OperatorInputOutputPort>(lInit, "container", lContainerType.GetType()), lContainer);
        const DataConnector* lExample = in_rFirstRefining.mPort->GetFirstDataConnector();
        if (lExample == nullptr || lExample->GetData() == nullptr)
            throw InternalError("A container access point has an unconnected port.", in_rFirstRefining.mOperator->GetName());
        // The example is the container that the refining point reads, so the path of the entry is
        // added to the path of the connection.
        ConnectBefore(AddPort<OperatorInputPort>(lInit, "example", in_rFirstRefining.mContainer.GetType()), lExample,
                      lExample->GetPath() + in_rFirstRefining.mPath);
        CallSolverOperator* lDelete = MakeRuntimeCall(lName + sharedstring("_init"),
                                                      lTypeName + "::deleteTemporaryData", {"c"}, in_pRoot);
        ConnectAppended(AddPort<OperatorInputOutputPort>(lDelete, "container", lContainerType.GetType()),
                        lContainer->GetData(), lContainer->GetPath());
    }

    const bool lSame = lConverter->GetPorts()[kCoarseningElement]->GetType() == lContainerType.GetValueType();
    const bool lElementWise = !lContainerType.HasWholeValueAccess();
    // Three things together call for setElement: the converter writes elements, the element's type
    // is not the container's value type, and there is no whole value access. If one is missing,
    // the element goes to the set call directly.
    if (lConverter->WritesElements() && !lSame && lElementWise) {
        const Type lGlueType = in_pRoot->GetType().GetAsFunctor().GetReturnType();
        auto* lGlue = new Data(lName + sharedstring("_glue"), lGlueType, in_pRoot);
        // This must come before the set call: it makes the first connection of the glue datum,
        // which the next statement takes with begin(). The loop over the elements then evaluates
        // the result of setElement instead of the element.
        CreateSetElementCall(lName, lContainerType, lContainerType.GetIteratorType(), lElement, lGlue, in_pRoot);
        CreateContainerSetCall("::forEachElementValue", lContainerType, lName, true,
                               static_cast<DataConnector*>(*lGlue->begin()), lContainer, in_pRoot);
    } else {
        // With whole value access the value is handed over once; otherwise it becomes a functor of
        // the current iterator.
        CreateContainerSetCall(lElementWise ? "::forEachElementValue" : "::setContainerValue", lContainerType, lName,
                               lElementWise, lElement, lContainer, in_pRoot);
    }
    Retire(lConverter);
    return 0;
}

// Replaces the converter by one of three readings: getElement when there is no whole value access,
// a plain copy when the types allow it, and getContainerValue in the remaining cases. The
// container type is the converter's own; the iterator type comes from the coarsening point.
int Preconditioner::ConvertRefiningScope(const SIMDContextEntry& in_rEntry, const Type& in_rIteratorType,
                                         Graph* in_pRoot) {
    auto* lConverter = AsA<SIMDScopeConverter>(in_rEntry.mOperator);
    if (lConverter == nullptr)
        return 0;
    const DataID lName = lConverter->GetName();
    const SIMDContainerType& lContainerType = lConverter->GetContainerType();
    DataConnector* lContainer = ConnectorOf(*lConverter, kRefiningContainer);
    DataConnector* lOutput = ConnectorOf(*lConverter, kRefiningOutput);
    const Type lOutputPortType = lConverter->GetPorts()[kRefiningOutput]->GetType();

    // The runtime reads the value unless a plain copy can: one that reads and writes one type.
    // Copied into another type, the container instance (it has no bytes of its own) would pass
    // for its value.
    const bool lCopies = lContainerType.GetValueType() != lOutput->GetType() && lContainer->GetType() == lOutputPortType;
    // Tested first, so lCopies has no effect on a container that is read element by element.
    if (!lContainerType.HasWholeValueAccess()) {
        CreateGetElementCall(lName, lContainerType, in_rIteratorType, lContainer, lOutput, in_pRoot);
    } else if (!lCopies) {
        // The ports are container and value, hence result port 1.
        CallSolverOperator* lCall =
            MakeRuntimeCall(lName + sharedstring("_getcontvalue"), "::getContainerValue", {"c", 1}, in_pRoot);
        ConnectBefore(AddPort<OperatorInputPort>(lCall, "container", lContainer->GetType()), lContainer);
        ConnectBefore(AddPort<OperatorOutputPort>(lCall, "value", lOutputPortType), lOutput);
    } else {
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        // The copy operator hands back its two free data ends. They are put where the converter's
        // connectors are, so that the copy keeps the converter's place in both lists.
        InsertCopyOperator(*in_pRoot, lName + sharedstring("_copy"), lOutputPortType, lReadEnd, lWriteEnd);
        lContainer->GetData()->InsertConnector(lContainer->GetPosition(), lReadEnd, lContainer->GetPath());
        lOutput->GetData()->InsertConnector(lOutput->GetPosition(), lWriteEnd, lOutput->GetPath());
    }
    Retire(lConverter);
    return 0;
}

// Adds a call that changes the container, hence the input-output port. With in_bIterate the value
// port gets a functor type with the current iterator as its parameter, so the runtime can ask for
// the value element by element; without it the port has the plain type of the value.
void Preconditioner::CreateContainerSetCall(const std::string& in_rFunction, const SIMDContainerType& in_rContainer,
                                            const DataID& in_rConverter, bool in_bIterate, DataConnector* in_pValue,
                                            DataConnector* in_pContainer, Graph* in_pRoot) {
    CallSolverOperator* lCall = MakeRuntimeCall(in_rConverter + sharedstring("_set"), in_rFunction, {"ct"}, in_pRoot);
    Type lValueType = in_pValue->GetType();
    if (in_bIterate)
        lValueType = lValueType.MakeFunctorTypeOneParameter(CurrentIterator(in_rContainer)).GetType();
    OperatorPort* lContainerPort = AddPort<OperatorInputOutputPort>(lCall, "container", in_pContainer->GetType());
    OperatorPort* lValuePort = AddPort<OperatorInputPort>(lCall, "value", lValueType);
    // Both ends go behind the converter's connectors, and so also behind an init call that was put
    // before them.
    ConnectAfter(lContainerPort, in_pContainer);
    ConnectAfter(lValuePort, in_pValue);
}

// Reads one element: the container comes from the converter's connection, the element's id from
// the identifier datum that MakeElementIdentifier fills with the current iterator.
void Preconditioner::CreateGetElementCall(const DataID& in_rConverter, const SIMDContainerType& in_rContainer,
                                          const Type& in_rIteratorType, DataConnector* in_pContainer,
                                          DataConnector* in_pOutput, Graph* in_pRoot) {
    Data* lIdentifier = MakeElementIdentifier(in_rConverter, in_rContainer, in_rIteratorType, in_pRoot);
    // One path gives both the type of the elemid port and the place it reads in the identifier, so
    // the two agree.
    const TypePath lIdPath = in_rIteratorType.ParsePath("m_id");
    CallSolverOperator* lCall =
        MakeRuntimeCall(in_rConverter + sharedstring("_accesselem"), "::getElement", {"ct", 2}, in_pRoot);
    OperatorPort* lContainerPort = AddPort<OperatorInputPort>(lCall, "container", in_rContainer.GetType());
    OperatorPort* lIdPort = AddPort<OperatorInputPort>(lCall, "elemid", PartType(in_rIteratorType, lIdPath));
    OperatorPort* lValuePort = AddPort<OperatorOutputPort>(lCall, "value", in_pOutput->GetType());
    ConnectBefore(lContainerPort, in_pContainer);
    ConnectAppended(lIdPort, lIdentifier, lIdPath);
    ConnectBefore(lValuePort, in_pOutput);
}

// Writes one element from within the loop of the set call. Container and id are both parts of the
// current iterator, so the call needs no connection to the container datum itself.
void Preconditioner::CreateSetElementCall(const DataID& in_rConverter, const SIMDContainerType& in_rContainer,
                                          const Type& in_rIteratorType, DataConnector* in_pValue, Data* in_pGlue,
                                          Graph* in_pRoot) {
    Data* lIdentifier = MakeElementIdentifier(in_rConverter, in_rContainer, in_rIteratorType, in_pRoot);
    const TypePath lParentPath = in_rIteratorType.ParsePath("m_parentContainer");
    const TypePath lIdPath = in_rIteratorType.ParsePath("m_id");
    CallSolverOperator* lCall =
        MakeRuntimeCall(in_rConverter + sharedstring("_accesselem"), "::setElement", {"ctfi", 3}, in_pRoot);
    OperatorPort* lContainerPort = AddPort<OperatorInputPort>(lCall, "container", PartType(in_rIteratorType, lParentPath));
    OperatorPort* lIdPort = AddPort<OperatorInputPort>(lCall, "elemid", PartType(in_rIteratorType, lIdPath));
    OperatorPort* lValuePort = AddPort<OperatorInputPort>(lCall, "value", in_pValue->GetType());
    OperatorPort* lExecPort = AddPort<OperatorOutputPort>(lCall, "exec", in_pGlue->GetType());
    ConnectAppended(lContainerPort, lIdentifier, lParentPath);
    ConnectAppended(lIdPort, lIdentifier, lIdPath);
    ConnectBefore(lValuePort, in_pValue);
    // ConvertCoarseningScope relies on this connection being the first one of the new glue datum.
    ConnectAppended(lExecPort, in_pGlue, TypePath::kRootPath);
}

} // namespace quill::compiler::core
