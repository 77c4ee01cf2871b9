// Layout assembling: connections rebuilt from where every value comes from.
#include "quillcompiler/core/transform/layoutassembling.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/analysis/portorder.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/values/mask.h"

namespace quill::compiler::core {

namespace {

// The map is keyed by const ports; assembling connects them.
Port* Mutable(const Port* in_pPort) { return const_cast<Port*>(in_pPort); }

bool IsWhole(const SDataDependency& in_rItem) { return in_rItem.mSourcePath.IsEmpty(); }

bool IsProducer(const OperatorPort* in_pPort) { return in_pPort->GetWriteLevel() != EAccessLevel_None; }

// The name of something assembling makes for a port: its operator, extended by the port's name
// and the postfix.
DataID PortItemName(const OperatorPort* in_pPort, const char* in_pPostfix) {
    return in_pPort->GetOperator()->GetName() + sharedstring(in_pPort->GetName()) + sharedstring(in_pPostfix);
}

// A new datum of the port's type in the port's graph, written or read by the port at the root.
Data* ConnectNewDatum(Graph& io_rGraph, OperatorPort* io_pPort, const char* in_pPostfix) {
    auto* lData = new Data(PortItemName(io_pPort, in_pPostfix), io_pPort->GetType(), &io_rGraph);
    Connection::Connect(new Connection(), io_pPort, lData);
    return lData;
}

// A connection whose operator end is appended to the port at in_rPortPath; its data end is
// returned unattached.
DataConnector* NewConnectionAt(OperatorPort* io_pPort, const TypePath& in_rPortPath) {
    auto* lConnection = new Connection();
    io_pPort->AppendConnector(lConnection->GetOperatorConnector(), in_rPortPath);
    return lConnection->GetDataConnector();
}

// The port reads, at in_rPortPath, the source's value at in_rSourcePath where it lies. The
// connection is owned here until its data end is attached.
void ReadFromSource(OperatorPort* io_pPort, const TypePath& in_rPortPath, Port* in_pSource,
                    const TypePath& in_rSourcePath) {
    auto lConnection = std::make_unique<Connection>();
    ConnectToSource(lConnection->GetDataConnector(), in_pSource, in_rSourcePath);
    io_pPort->AppendConnector(lConnection.release()->GetOperatorConnector(), in_rPortPath);
}

// A datum that a chain of producers may overwrite in place: not a constant (nor a reference to
// one), whose value other readers share.
bool MayBeWrittenInPlace(const Data* in_pData) { return in_pData->GetThirdAccessLevel() == EAccessLevel_None; }

// An optional port that reads and is still unconnected was left out where the graph was built
// (a call without memory blocks, for example): nothing gives it a value, and a temporary would
// be read before anything wrote it. So is the "compound" port of a bind operator that binds no
// graph: its functor only passes its bindings on.
bool IsLeftOut(const OperatorPort* in_pPort) {
    if (const auto* lBind = AsA<BindOperator>(in_pPort->GetOperator()); lBind != nullptr && lBind->GetGraphPort() == in_pPort)
        return true;
    return in_pPort->IsOptional() && in_pPort->GetReadLevel() != EAccessLevel_None;
}

// The "compound" port of a controller bind names the controller's instance: the bind writes its
// binding table there and the controller's solve reads the whole instance, so a copy would cut
// both off from the instance (and it is not of the port's type).
bool ReadsInPlace(const OperatorPort* in_pPort) {
    const auto* lBind = AsA<BindOperator>(in_pPort->GetOperator());
    return lBind != nullptr && lBind->IsControllerFlagSet() && lBind->GetGraphPort() == in_pPort;
}

// The first connector of the datum whose port writes it; end() when there is none.
Port::iterator FirstWriter(Data& io_rData) {
    for (auto lConnector = io_rData.begin(); lConnector != io_rData.end(); ++lConnector) {
        const OperatorPort* lPort = static_cast<const DataConnector*>(*lConnector)->GetOperatorPort();
        if (lPort != nullptr && IsProducer(lPort))
            return lConnector;
    }
    return io_rData.end();
}

// The source port writes its value straight into the target at the target path, and nothing
// written into the target between there and the position overlaps that path: a fetch would copy
// the value onto itself.
bool LiesAtTarget(const Port* in_pSource, const TypePath& in_rSourcePath, const Data* in_pTarget,
                  Port::const_iterator in_position, const TypePath& in_rTargetPath) {
    const auto* lSource = AsA<OperatorPort>(in_pSource);
    if (lSource == nullptr || lSource->size() != 1)
        return false;
    const DataConnector* lWritten = lSource->GetFirstDataConnector();
    if (lWritten == nullptr || lWritten->GetData() != in_pTarget || lWritten->GetPath() + in_rSourcePath != in_rTargetPath)
        return false;
    for (auto lConnector = std::next(Port::const_iterator(lWritten->GetPosition())); lConnector != in_position;
         ++lConnector) {
        if (lConnector == in_pTarget->end())
            return false;
        const Mask lWrite = Connector::GetWritePortion(static_cast<const DataConnector*>(*lConnector));
        for (const auto& lEntry : lWrite)
            if (lEntry.first.Overlaps(in_rTargetPath))
                return false;
    }
    return true;
}

struct PortCandidate {
    OperatorPort* mPort;
    const DataDependencyMask* mLayout;
    std::size_t mWholeSources;
};

// Largest first after the sort: more whole sources, then larger layouts, then later names.
bool ProcessedBefore(const PortCandidate& in_rA, const PortCandidate& in_rB) {
    if (in_rA.mWholeSources != in_rB.mWholeSources)
        return in_rA.mWholeSources < in_rB.mWholeSources;
    if (in_rA.mLayout->size() != in_rB.mLayout->size())
        return in_rA.mLayout->size() < in_rB.mLayout->size();
    return in_rA.mPort->GetName() < in_rB.mPort->GetName();
}

void AssemblePort(Graph& io_rGraph, const PortDependencyMap& in_rLayouts, const PortCandidate& in_rCandidate) {
    OperatorPort* lPort = in_rCandidate.mPort;
    const DataDependencyMask& lLayout = *in_rCandidate.mLayout;
    if (!lPort->empty())
        return;
    const bool lInput = !IsProducer(lPort);
    if (lLayout.size() == 1 && lLayout.begin()->first.IsEmpty()) {
        Port* lSource = lLayout.begin()->second.mSource;
        if (lSource != nullptr && ReadsInPlace(lPort) && (IsA<Data>(lSource) || lSource->size() == 1)) {
            ReadFromSource(lPort, TypePath::kRootPath, lSource, lLayout.begin()->second.mSourcePath);
            return;
        }
        // Only an input reads the source in place: a producer would overwrite it for its other
        // readers, so it works on a temporary filled from the source.
        if (lInput && lSource != nullptr && in_rCandidate.mWholeSources == 1 &&
            (IsA<Data>(lSource) || !lSource->empty())) {
            ReadFromSource(lPort, TypePath::kRootPath, lSource, TypePath::kRootPath);
            return;
        }
    }
    // A solver input made of parts also gets a temporary: the backends pass a solver one datum
    // per port (the VM one address, C++ one variable), so a port reading parts where they lie
    // would lose all but its first part.
    auto* lTemporary = new Data(PortItemName(lPort, "__temp__"), lPort->GetType(), &io_rGraph);
    AssembleData(in_rLayouts, lTemporary, lLayout, TypePath::kRootPath, lTemporary->end());
    Connection::Connect(new Connection(), lPort, lTemporary);
}

} // namespace

void ConnectToSource(DataConnector* io_pEnd, Port* in_pSource, const TypePath& in_rSourcePath) {
    if (Data* lData = AsA<Data>(in_pSource)) {
        lData->PrependConnector(io_pEnd, in_rSourcePath);
        return;
    }
    if (in_pSource->size() != 1)
        throw std::runtime_error("in_pSrcPort->size() == 1");
    const Connector* lWritten = (*in_pSource->begin())->GetOppositeConnector();
    Data* lData = static_cast<const DataConnector*>(lWritten)->GetData();
    lData->InsertConnectorAfter(lWritten->GetPosition(), io_pEnd, lWritten->GetPath() + in_rSourcePath);
}

void FetchIntoData(Port* in_pSource, const TypePath& in_rSourcePath, Data* io_pTarget, Port::iterator in_position,
                   const TypePath& in_rTargetPath) {
    if (in_pSource == io_pTarget && in_rSourcePath.Overlaps(in_rTargetPath))
        return;
    if (LiesAtTarget(in_pSource, in_rSourcePath, io_pTarget, in_position, in_rTargetPath))
        return;
    const Type lType = TypeAtPath(*in_pSource, in_rSourcePath);
    if (lType.IsADynamicArrayPointer())
        return;
    DataConnector* lReadEnd = nullptr;
    DataConnector* lWriteEnd = nullptr;
    InsertCopyOperator(*io_pTarget->GetGraph(),
                       io_pTarget->GetName() + sharedstring(in_rTargetPath.ToString() + "__fetch__"), lType, lReadEnd,
                       lWriteEnd);
    ConnectToSource(lReadEnd, in_pSource, in_rSourcePath);
    io_pTarget->InsertConnector(in_position, lWriteEnd, in_rTargetPath);
}

void FetchPartialSources(const DataDependencyMask& in_rLayout, Data* io_pTarget, Port::iterator in_position,
                         const TypePath& in_rPrefix) {
    for (const auto& [lPath, lItem] : in_rLayout)
        if (lItem.mSource != nullptr && lItem.mSource != io_pTarget && !IsWhole(lItem))
            FetchIntoData(lItem.mSource, lItem.mSourcePath, io_pTarget, in_position, in_rPrefix + lPath);
}

void AssembleData(const PortDependencyMap& in_rLayouts, Data* io_pTarget, const DataDependencyMask& in_rLayout,
                  const TypePath& in_rPrefix, Port::iterator in_position) {
    // A producer that writes into the target is preceded there by the parts of its own layout:
    // one frame per layout being connected, so that long chains need no call stack.
    struct Frame {
        const DataDependencyMask* mLayout;
        DataDependencyMask::const_iterator mNext;
        TypePath mPrefix;
        Port::iterator mPosition;
    };
    std::vector<Frame> lStack{{&in_rLayout, in_rLayout.begin(), in_rPrefix, in_position}};
    while (!lStack.empty()) {
        Frame& lFrame = lStack.back();
        if (lFrame.mNext == lFrame.mLayout->end()) {
            lStack.pop_back();
            continue;
        }
        const auto& [lPath, lItem] = *lFrame.mNext++;
        Port* lSource = lItem.mSource;
        if (lSource == nullptr || !IsWhole(lItem))
            continue;
        const TypePath lTargetPath = lFrame.mPrefix + lPath;
        if (IsA<Data>(lSource) || !lSource->empty()) {
            FetchIntoData(lSource, TypePath::kRootPath, io_pTarget, lFrame.mPosition, lTargetPath);
            continue;
        }
        DataConnector* lEnd = NewConnectionAt(static_cast<OperatorPort*>(lSource), TypePath::kRootPath);
        const Port::iterator lWritten = io_pTarget->InsertConnector(lFrame.mPosition, lEnd, lTargetPath);
        const auto lOwn = in_rLayouts.find(lSource);
        if (lOwn != in_rLayouts.end())
            lStack.push_back({&lOwn->second, lOwn->second.begin(), lTargetPath, lWritten});
    }
}

void CacheInitTimeValues(Graph& io_rGraph, PortDependencyMap& io_rLayouts) {
    // The cache holds the producer's whole value, so a part read of it names the producer at the
    // root; one cache per producer.
    std::set<SDataDependency> lCached;
    for (const auto& [lPort, lLayout] : io_rLayouts) {
        if (const OperatorPort* lReader = AsA<OperatorPort>(lPort))
            if (lReader->GetOperator()->IsInitOnly() || lReader->GetOperator()->IsTermOnly())
                continue;
        for (const auto& [lPath, lItem] : lLayout)
            if (IsA<OperatorPort>(lItem.mSource) && lItem.mSource->empty() &&
                lItem.mLevel < EDataVariability_Variable)
                lCached.insert({lItem.mSource, TypePath::kRootPath, lItem.mLevel});
    }
    for (const SDataDependency& lItem : lCached) {
        auto* lProducer = static_cast<OperatorPort*>(lItem.mSource);
        if (!lProducer->empty())
            continue;
        auto* lCache = new Data(PortItemName(lProducer, "__cache__"), lProducer->GetType(), &io_rGraph);
        lCache->SetMemberData(true);
        DataDependencyMask& lLayout = io_rLayouts[lCache];
        lLayout.ResetWhole(lProducer->GetType(), lItem);
        AssembleData(io_rLayouts, lCache, lLayout, TypePath::kRootPath, lCache->end());
    }
}

StateOpeners FindStateOpeners(const PortDependencyMap& in_rLayouts) {
    StateOpeners lOpeners;
    for (const auto& [lPort, lLayout] : in_rLayouts) {
        OperatorPort* lProducer = AsA<OperatorPort>(Mutable(lPort));
        if (lProducer == nullptr || lProducer->GetReadLevel() != EAccessLevel_None || !IsProducer(lProducer) ||
            lLayout.size() != 1)
            continue;
        const auto& [lPath, lItem] = *lLayout.begin();
        Data* lState = AsA<Data>(lItem.mSource);
        // What the port met there was the member datum's own value, at the root of both.
        if (lState != nullptr && lState->IsMemberData() && !IsA<ParameterData>(lState) && lPath.IsEmpty() &&
            IsWhole(lItem))
            lOpeners.emplace_back(lState, lProducer);
    }
    return lOpeners;
}

void AssembleDataLayouts(Graph& io_rGraph, PortDependencyMap& io_rLayouts, const StateOpeners& in_rOpeners) {
    std::vector<std::pair<Data*, const DataDependencyMask*>> lLater;
    for (const auto& [lPort, lLayout] : io_rLayouts) {
        Data* lData = AsA<Data>(Mutable(lPort));
        if (lData == nullptr)
            continue;
        if (lData->IsMemberData())
            AssembleData(io_rLayouts, lData, lLayout, TypePath::kRootPath, lData->end());
        else
            lLater.emplace_back(lData, &lLayout);
    }
    CacheInitTimeValues(io_rGraph, io_rLayouts);
    for (const auto& [lData, lLayout] : lLater)
        AssembleData(io_rLayouts, lData, *lLayout, TypePath::kRootPath, lData->end());

    // Producers that pass on a whole value in place: from each source its producer (the last one
    // met wins), and the data such chains start from, in map order. The records are looked up by
    // identity only.
    std::unordered_map<const Port*, OperatorPort*> lProducerOf;
    std::vector<Data*> lStarts;
    std::unordered_set<const Data*> lNoted;
    for (const auto& [lPort, lLayout] : io_rLayouts) {
        OperatorPort* lProducer = AsA<OperatorPort>(Mutable(lPort));
        if (lProducer == nullptr || !IsProducer(lProducer) || !lProducer->empty() || lLayout.size() != 1)
            continue;
        const auto& [lPath, lItem] = *lLayout.begin();
        // A producer that reads one part of its value and writes the rest works on that part only;
        // it is no in-place producer.
        if (!IsWhole(lItem) || !lPath.IsEmpty())
            continue;
        if (lItem.mSource == nullptr || !lItem.mSource->empty())
            continue;
        lProducerOf[lItem.mSource] = lProducer;
        if (Data* lStart = AsA<Data>(lItem.mSource))
            if (MayBeWrittenInPlace(lStart) && lNoted.insert(lStart).second)
                lStarts.push_back(lStart);
    }
    // State that a producer opens without reading it (an initialisation) is written in place from
    // there on, unless a producer that passes the datum's own value on starts it already.
    for (const auto& [lState, lOpener] : in_rOpeners) {
        if (!lOpener->empty() || !MayBeWrittenInPlace(lState))
            continue;
        if (lProducerOf.emplace(lState, lOpener).second && lNoted.insert(lState).second)
            lStarts.push_back(lState);
    }
    for (Data* lStart : lStarts) {
        // A state's chain goes after the reads of its own value and before the writers of its
        // final parts that the datum's layout connected; other starts have no connection yet.
        const Port::iterator lPosition = FirstWriter(*lStart);
        const Port* lSource = lStart;
        for (auto lNext = lProducerOf.find(lSource); lNext != lProducerOf.end(); lNext = lProducerOf.find(lSource)) {
            OperatorPort* lProducer = lNext->second;
            if (!lProducer->empty())
                break;
            lStart->InsertConnector(lPosition, NewConnectionAt(lProducer, TypePath::kRootPath), TypePath::kRootPath);
            lSource = lProducer;
        }
    }
}

void AssemblePortLayouts(Graph& io_rGraph, PortDependencyMap& io_rLayouts) {
    std::vector<PortCandidate> lInputs;
    std::vector<PortCandidate> lProducers;
    for (const auto& [lPort, lLayout] : io_rLayouts) {
        OperatorPort* lOperatorPort = AsA<OperatorPort>(Mutable(lPort));
        if (lOperatorPort == nullptr || !lOperatorPort->empty())
            continue;
        std::size_t lWhole = 0;
        for (const auto& lEntry : lLayout)
            if (lEntry.second.mSource != nullptr && IsWhole(lEntry.second))
                ++lWhole;
        (IsProducer(lOperatorPort) ? lProducers : lInputs).push_back({lOperatorPort, &lLayout, lWhole});
    }
    for (std::vector<PortCandidate>* lList : {&lInputs, &lProducers}) {
        std::stable_sort(lList->begin(), lList->end(), ProcessedBefore);
        for (auto lCandidate = lList->rbegin(); lCandidate != lList->rend(); ++lCandidate)
            AssemblePort(io_rGraph, io_rLayouts, *lCandidate);
    }
    // Producers named by a layout that nothing connected get a datum of their own to write.
    for (const auto& [lPort, lLayout] : io_rLayouts)
        for (const auto& lEntry : lLayout) {
            OperatorPort* lSource = AsA<OperatorPort>(lEntry.second.mSource);
            if (lSource != nullptr && IsProducer(lSource) && lSource->empty())
                ConnectNewDatum(io_rGraph, lSource, "__output__");
        }
}

void ConnectPortSources(Graph& /*io_rGraph*/, PortDependencyMap& io_rLayouts) {
    for (const auto& [lPort, lLayout] : io_rLayouts) {
        if (Data* lData = AsA<Data>(Mutable(lPort))) {
            FetchPartialSources(lLayout, lData, lData->end(), TypePath::kRootPath);
            continue;
        }
        auto* lOperatorPort = static_cast<OperatorPort*>(Mutable(lPort));
        if (!lOperatorPort->empty()) {
            if (lOperatorPort->size() != 1)
                throw std::runtime_error("pPort->size() == 1");
            const DataConnector* lEnd = lOperatorPort->GetFirstDataConnector();
            FetchPartialSources(lLayout, lEnd->GetData(), lEnd->GetPosition(), lEnd->GetPath());
            continue;
        }
        if (lLayout.size() > HARDCODED_ASSEMBLING_LIMIT)
            throw std::runtime_error("rLayout.size() <= HARDCODED_ASSEMBLING_LIMIT");
        for (const auto& [lPath, lItem] : lLayout) {
            if (lItem.mSource == nullptr)
                throw std::runtime_error("pSourcePort != NULL");
            ReadFromSource(lOperatorPort, lPath, lItem.mSource, lItem.mSourcePath);
        }
    }
}

void ConnectUnconnectedPorts(Graph& io_rGraph) {
    std::vector<Operator*> lOperators;
    for (const auto& lEntry : io_rGraph.GetContainedData())
        if (Operator* lOperator = AsA<Operator>(lEntry.second))
            lOperators.push_back(lOperator);
    for (Operator* lOperator : lOperators)
        for (OperatorPort* lPort : lOperator->GetPorts())
            if (lPort->empty() && !IsLeftOut(lPort))
                ConnectNewDatum(io_rGraph, lPort, "__temp__");
}

void RemoveWriteOnlyPortions(PortDependencyMap& io_rLayouts) {
    for (auto lEntry = io_rLayouts.begin(); lEntry != io_rLayouts.end();) {
        const OperatorPort* lPort = AsA<OperatorPort>(lEntry->first);
        if (lPort != nullptr && lPort->GetWriteOnlyLevel() != EAccessLevel_None) {
            Mask lScratch;
            SubtractPaths(lEntry->second, lPort->GetWriteOnlyMask(lScratch));
            if (lEntry->second.empty()) {
                lEntry = io_rLayouts.erase(lEntry);
                continue;
            }
        }
        ++lEntry;
    }
}

void AssembleLayouts(Graph& io_rGraph, PortDependencyMap& io_rLayouts) {
    const StateOpeners lOpeners = FindStateOpeners(io_rLayouts);
    RemoveWriteOnlyPortions(io_rLayouts);
    AssembleDataLayouts(io_rGraph, io_rLayouts, lOpeners);
    AssemblePortLayouts(io_rGraph, io_rLayouts);
    ConnectPortSources(io_rGraph, io_rLayouts);
    ConnectUnconnectedPorts(io_rGraph);
}

} // namespace quill::compiler::core
