// Graphs: contained data, parameters, unique names, copied contents, hashes and execution flags.
#include "quillcompiler/core/graph/graph.h"

#include "quillcompiler/core/graph/graphrollback.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/values/structuralhash.h"

namespace quill::compiler::core {

namespace {

// Keeps a graph's data in a map ordered by name, with the parameters also listed in their own
// order. AddContainedData and RemoveContainedData keep the map, each datum's mGraph and any active
// rollback in step, and the other methods go through them to add or drop data. Copying first
// checks that no connection leaves the source, then clones the data, then rebuilds the connections
// between the clones. Clear deletes whatever is contained, so a graph owns its data.
const Type& TypeOfOwner(const Graph* in_pOwner) {
    if (in_pOwner == nullptr)
        throw std::runtime_error("in_pOwner != nullptr");
    return in_pOwner->GetType();
}

[[noreturn]] void ThrowLeavesGraph() { throw std::runtime_error("Graph copy: a connection leads outside the graph"); }

} // namespace

Graph::Graph(const DataID& in_rName, const Type& in_rType) : CRTTIHierarchyClass(in_rName, DataValue(), in_rType) {}

Graph::Graph(const DataID& in_rName, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, DataValue(), TypeOfOwner(in_pOwner), in_pOwner) {}

Graph::Graph(const Graph& in_rOther) : CRTTIHierarchyClass(in_rOther) {
    // Runs before the try block because nothing has been copied yet, so a refusal here needs no
    // clean-up.
    CheckSelfContained(in_rOther);
    try {
        CopyContentsOf(in_rOther);
    } catch (...) {
        // When a constructor throws, its own destructor does not run, so the data copied so far
        // must be deleted here.
        Clear();
        throw;
    }
}

Graph::~Graph() { Clear(); }

Graph* Graph::Clone() const { return new Graph(*this); }

// Looks at connections from both ends: a datum here may be joined to an operator elsewhere, and an
// operator here to a datum elsewhere. An unattached far end gives null and is allowed.
// CopyContentsOf relies on this check when it looks up far ends with at().
void Graph::CheckSelfContained(const Graph& in_rOther) {
    for (const auto& lEntry : in_rOther.mContainedData) {
        for (const Connector* lConnector : *lEntry.second) {
            const OperatorPort* lPort = static_cast<const DataConnector*>(lConnector)->GetOperatorPort();
            if (lPort != nullptr && (lPort->GetOperator() == nullptr || lPort->GetOperator()->GetGraph() != &in_rOther))
                ThrowLeavesGraph();
        }
        const Operator* lOperator = AsA<Operator>(lEntry.second);
        if (lOperator == nullptr)
            continue;
        for (const OperatorPort* lPort : lOperator->GetPorts())
            for (const Connector* lConnector : *lPort) {
                const Data* lData = static_cast<const OperatorConnector*>(lConnector)->GetData();
                if (lData != nullptr && lData->GetGraph() != &in_rOther)
                    ThrowLeavesGraph();
            }
    }
}

void Graph::CopyContentsOf(const Graph& in_rOther) {
    // Looked up only, never walked: the copy's order comes from the other graph's lists.
    std::map<const Data*, Data*> lCopies;
    auto lAdd = [&](const Data* in_pOriginal) {
        // The unique_ptr owns the clone until it is registered, so a throw from AddContainedData
        // does not leak it.
        std::unique_ptr<Data> lCopy(in_pOriginal->Clone());
        AddContainedData(lCopy.get());
        lCopies.emplace(in_pOriginal, lCopy.get());
        return lCopy.release();
    };
    // Parameters go first, in list order, because the map is ordered by name and could not give
    // that order back. The next loop then skips them, as a second clone would clash by name.
    for (const ParameterData* lParameter : in_rOther.mParameters)
        mParameters.push_back(static_cast<ParameterData*>(lAdd(lParameter)));
    for (const auto& lEntry : in_rOther.mContainedData)
        if (lCopies.count(lEntry.second) == 0)
            lAdd(lEntry.second);

    for (const auto& lEntry : in_rOther.mContainedData) {
        Data* lDataCopy = lCopies.at(lEntry.second);
        // Connections are rebuilt from the data side only. Each has one data connector, so it is
        // met once, and appending during the walk keeps every datum's connector order.
        for (const Connector* lConnector : *lEntry.second) {
            const Connector* lFar = lConnector->GetOppositeConnector();
            if (!lFar->IsAttached())
                continue;
            const OperatorPort* lPort = static_cast<const OperatorPort*>(lFar->GetPort());
            const Operator* lOperator = lPort->GetOperator();
            const Operator* lOperatorCopy = static_cast<const Operator*>(lCopies.at(lOperator));
            // Ports are matched by index, so Clone must reproduce an operator's ports in the same
            // order: a connection to port 2 of the original goes to port 2 of the clone.
            OperatorPort* lPortCopy = lOperatorCopy->GetPorts()[lOperator->GetPortIndex(lPort)];
            Connection* lConnection = new Connection();
            lPortCopy->AppendConnector(lConnection->GetOperatorConnector(), lFar->GetPath());
            lDataCopy->AppendConnector(lConnection->GetDataConnector(), lConnector->GetPath());
        }
    }
}

std::uint32_t Graph::GetHash() const {
    const std::uint32_t lSeed = Data::GetHash();
    // The count is mixed in first, then each datum's hash is chained onto the previous result, so
    // the hash depends on the map's name order.
    std::uint32_t lHash = HashKey(mContainedData.size(), 0, lSeed);
    for (const auto& lEntry : mContainedData)
        lHash = HashKey(lEntry.second->GetHash(), lHash, lSeed);
    return lHash;
}

bool Graph::IsDeterministic() const {
    // Only contained operators are asked, and the first one that is not deterministic settles it;
    // a graph without operators counts as deterministic.
    for (const auto& lEntry : mContainedData)
        if (const Operator* lOperator = AsA<Operator>(lEntry.second); lOperator != nullptr && !lOperator->IsDeterministic())
            return false;
    return true;
}

bool Graph::WritesExternal() const {
    for (const auto& lEntry : mContainedData)
        if (const Operator* lOperator = AsA<Operator>(lEntry.second); lOperator != nullptr && lOperator->WritesExternal())
            return true;
    return false;
}

bool Graph::IsRequired() const {
    for (const auto& lEntry : mContainedData)
        if (const Operator* lOperator = AsA<Operator>(lEntry.second); lOperator != nullptr && lOperator->IsRequired())
            return true;
    return false;
}

Graph::ContainedData::iterator Graph::AddContainedData(Data* in_pData) {
    if (in_pData == nullptr || in_pData->GetGraph() != nullptr)
        throw std::runtime_error("in_pData->GetGraph() == nullptr");
    // A graph must not end up inside itself: Clear would delete it twice.
    for (const Graph* lGraph = this; lGraph != nullptr; lGraph = lGraph->GetGraph())
        if (lGraph == in_pData)
            throw std::runtime_error("in_pData is not this graph or one that contains it");
    // One search finds both a clash and the place of the new entry.
    const ContainedData::iterator lPlace = mContainedData.lower_bound(in_pData->GetName());
    // lower_bound gives the first key not less than the name, so a clash exists only if the name
    // is not less than that key either. With keys a and c, adding b stops at c and passes, while
    // adding c stops at c and throws.
    if (lPlace != mContainedData.end() && !mContainedData.key_comp()(in_pData->GetName(), lPlace->first))
        throw std::runtime_error("mContainedData.find( in_pData->GetName() ) == mContainedData.end()");
    const ContainedData::iterator lEntry = mContainedData.emplace_hint(lPlace, in_pData->GetName(), in_pData);
    in_pData->mGraph = this;
    if (mRollback != nullptr)
        mRollback->NoteContained(in_pData, true);
    return lEntry;
}

Graph::ContainedData::iterator Graph::RemoveContainedData(Data* in_pData) {
    ContainedData::iterator lEntry = in_pData != nullptr ? mContainedData.find(in_pData->GetName()) : mContainedData.end();
    // A different datum may hold the same name. It must not be removed in place of this one, so
    // the entry becomes end() and the overload below throws, as it does for null.
    if (lEntry != mContainedData.end() && lEntry->second != in_pData)
        lEntry = mContainedData.end();
    return RemoveContainedData(lEntry);
}

Graph::ContainedData::iterator Graph::RemoveContainedData(ContainedData::const_iterator in_position) {
    if (in_position == mContainedData.end())
        throw std::runtime_error("it != mContainedData.end()");
    Data* lData = in_position->second;
    // A datum that leaves the graph must leave the parameter list as well, or mParameters would
    // keep a pointer to something no longer contained.
    const Parameters::iterator lParameter = std::find(mParameters.begin(), mParameters.end(), lData);
    if (lParameter != mParameters.end())
        mParameters.erase(lParameter);
    lData->mGraph = nullptr;
    if (mRollback != nullptr)
        mRollback->NoteContained(lData, false);
    return mContainedData.erase(in_position);
}

// Unlike RemoveContainedData, this tolerates a datum that has no entry: it checks the entry first,
// since a throw would end the program under noexcept, and clears mGraph either way.
void Graph::ReleaseContainedData(Data* in_pData) noexcept {
    const ContainedData::iterator lEntry = mContainedData.find(in_pData->GetName());
    if (lEntry != mContainedData.end() && lEntry->second == in_pData)
        RemoveContainedData(lEntry);
    in_pData->mGraph = nullptr;
}

void Graph::AddParameter(ParameterData* in_pParameter) { InsertParameter(in_pParameter, mParameters.end()); }

void Graph::InsertParameter(ParameterData* in_pParameter, Parameters::const_iterator in_position) {
    // The datum has to be contained already, so AddContainedData or construction with this graph
    // as owner comes before this call.
    if (in_pParameter == nullptr || in_pParameter->GetGraph() != this)
        throw std::runtime_error("in_pParameter->GetGraph() == this");
    if (std::find(mParameters.begin(), mParameters.end(), in_pParameter) != mParameters.end())
        throw std::runtime_error("std::find( mParameters.begin(), mParameters.end(), in_pParameter ) == mParameters.end()");
    mParameters.insert(in_position, in_pParameter);
}

DataID Graph::MakeUniqueDataID(const DataID& in_rName) {
    DataID lName = in_rName;
    // At least one number is drawn, and another if the result equals the input: a name already
    // numbered 7 that draws 7 tries again. The graph's own entries are not consulted.
    do {
        lName = in_rName;
        lName.SetInstanceNumber(NextInstanceNumber());
    } while (lName == in_rName);
    return lName;
}

bool Graph::Clear() {
    while (!mContainedData.empty()) {
        Data* lData = mContainedData.begin()->second;
        // The entry goes before the datum is deleted, so neither the map nor mGraph refers to a
        // dying object. Taking begin() afresh on each pass avoids holding an iterator across the
        // delete.
        RemoveContainedData(mContainedData.begin());
        // An operator is also a datum, so it is unplugged twice: here from connectors on itself as
        // a port, and below through Operator's own DisconnectAll.
        lData->Port::DisconnectAll();
        if (Operator* lOperator = AsA<Operator>(lData))
            lOperator->DisconnectAll();
        delete lData;
    }
    return DetachConnectors();
}

} // namespace quill::compiler::core
