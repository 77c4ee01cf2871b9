// Building the per-datum table that orders conflicting accesses during a traversal.
#include "quillcompiler/core/analysis/connectionordering.h"

#include <bit>
#include <stdexcept>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/analysis/payloadmasks.h"

namespace quill::compiler::core {

namespace {

// Making and walking the two set representations, sized to the datum's connection count.
template <class Set>
struct ConnectionSets;

template <>
struct ConnectionSets<WordConnectionSet> {
    // The count is ignored because a word has a fixed width; the parameter keeps both
    // specialisations callable in the same way.
    static WordConnectionSet Empty(std::size_t) { return 0; }
    // The index must be below the word's bit width, since a larger shift is undefined.
    static WordConnectionSet Single(std::size_t, std::size_t in_uIndex) { return WordConnectionSet(1) << in_uIndex; }
    static std::uint64_t Count(const WordConnectionSet& in_rSet) { return std::popcount(in_rSet); }
    template <class Visit>
    static void ForEach(const WordConnectionSet& in_rSet, Visit&& in_visit) {
        // Each round clears the lowest set bit, so indices come out in ascending order: for binary
        // 10100 the visits are 2, then 4.
        for (WordConnectionSet lRest = in_rSet; lRest != 0; lRest &= lRest - 1)
            in_visit(static_cast<std::size_t>(std::countr_zero(lRest)));
    }
};

template <>
struct ConnectionSets<DynamicConnectionSet> {
    static DynamicConnectionSet Empty(std::size_t in_uCount) { return DynamicConnectionSet(in_uCount); }
    // Every set is sized to the full connection count, not to the index, so that the sets of one
    // datum have equal sizes when they are combined.
    static DynamicConnectionSet Single(std::size_t in_uCount, std::size_t in_uIndex) {
        DynamicConnectionSet lSet(in_uCount);
        lSet.set(in_uIndex);
        return lSet;
    }
    static std::uint64_t Count(const DynamicConnectionSet& in_rSet) { return in_rSet.count(); }
    template <class Visit>
    static void ForEach(const DynamicConnectionSet& in_rSet, Visit&& in_visit) {
        for (const std::uint64_t lIndex : in_rSet)
            in_visit(static_cast<std::size_t>(lIndex));
    }
};

// Stores a dependency in both directions: the entry gets the number of connections it waits for,
// and each of those lists the entry as a dependent. Entry 4 waiting for connections 0 and 2 gets a
// count of 2, and 4 is appended to the dependents of both. The waits name connections only,
// whereas the entry itself may also be a final portion.
template <class Set>
std::uint64_t Record(DataTraversalState& io_rState, std::uint64_t in_uEntry, const Set& in_rWaits) {
    using Sets = ConnectionSets<Set>;
    io_rState.mConnectionDependencyState[in_uEntry].mWaitCount = Sets::Count(in_rWaits);
    Sets::ForEach(in_rWaits, [&](std::size_t in_uConnection) {
        io_rState.mConnectionDependencyState[in_uConnection].mDependents.push_back(in_uEntry);
    });
    return io_rState.mConnectionDependencyState[in_uEntry].mWaitCount;
}

} // namespace

std::uint64_t RecordDependencies(DataTraversalState& io_rState, std::uint64_t in_uEntry,
                                 const WordConnectionSet& in_rWaits) {
    return Record(io_rState, in_uEntry, in_rWaits);
}

std::uint64_t RecordDependencies(DataTraversalState& io_rState, std::uint64_t in_uEntry,
                                 const DynamicConnectionSet& in_rWaits) {
    return Record(io_rState, in_uEntry, in_rWaits);
}

// Walks the connections once in traversal order, keeping for each sub-path its last writer and the
// readers since that write. A read waits for the last writer; a write waits for that writer and
// those readers. With a write 0, reads 1 and 2 and a write 3 on one sub-path, 1 and 2 wait for 0,
// and 3 waits for 0, 1 and 2.
template <class Set>
void SetupConnectionDependenciesWith(const Data& in_rData, DataTraversalState& io_rState, bool in_bReverse) {
    using Sets = ConnectionSets<Set>;
    const std::size_t lCount = in_rData.size();
    if (std::is_same_v<Set, WordConnectionSet> && lCount > kMaxWordConnections)
        throw std::runtime_error("in_rData.size() <= kMaxWordConnections");

    std::vector<const DataConnector*> lConnectors;
    lConnectors.reserve(lCount);
    io_rState.mConnections.clear();
    io_rState.mConnections.reserve(lCount);
    io_rState.mConnectionIndices.clear();
    // The index map is filled only above this threshold. Below it the map stays empty, and a
    // connection's index is its position in mConnections.
    const bool lIndexed = lCount > DataTraversalState::kScannedConnections;
    if (lIndexed)
        io_rState.mConnectionIndices.reserve(lCount);
    for (const Connector* lConnector : in_rData) {
        if (lIndexed)
            io_rState.mConnectionIndices.emplace(lConnector->GetConnection(), lConnectors.size());
        io_rState.mConnections.push_back(lConnector->GetConnection());
        lConnectors.push_back(static_cast<const DataConnector*>(lConnector));
    }
    // All connection entries must exist before the walk, because recording one connection appends
    // to the entries of others, which have higher indices in a reverse walk.
    io_rState.mConnectionDependencyState.assign(lCount, ConnectionDependencyState());
    io_rState.mPortions.clear();
    io_rState.mNbPendingPortions = 0;
    // Set before the early return, so a datum without connections also counts as built, with no
    // pending portions.
    io_rState.mOrderingBuilt = true;
    if (lCount == 0)
        return;

    const Type& lType = in_rData.GetType();
    ConnectionBitMask<Set> lLastWriters(lType);
    ConnectionBitMask<Set> lReaders(lType);
    for (std::size_t lStep = 0; lStep < lCount; ++lStep) {
        // A reverse walk over three connections visits 2, 1, 0. Indices keep their forward
        // numbering, so the entries still match mConnections.
        const std::size_t lIndex = in_bReverse ? lCount - 1 - lStep : lStep;
        const Set lThis = Sets::Single(lCount, lIndex);
        Set lWaits = Sets::Empty(lCount);
        const Mask lRead = Connector::GetReadPortion(lConnectors[lIndex]);
        const Mask lWrite = Connector::GetWritePortion(lConnectors[lIndex]);
        // A connection that reads and writes a sub-path takes its read waits before it becomes
        // that sub-path's last writer, so it never waits for itself.
        if (lRead.size() != 0)
            CollectItems(lLastWriters, lRead, lWaits);
        if (lWrite.size() != 0) {
            // The previous writers must be collected before this connection replaces them;
            // afterwards the lookup would find the connection itself.
            CollectItems(lLastWriters, lWrite, lWaits);
            AssignOver(lLastWriters, lWrite, lThis);
            CollectItems(lReaders, lWrite, lWaits);
            // Readers of the overwritten part can be dropped: a later writer waits for this
            // connection, which already waits for them.
            SubtractPaths(lReaders, lWrite);
        }
        // Added after the subtraction, so a connection that reads and writes stays listed as a
        // reader too. A later writer may then find it in both masks, but the set holds it once and
        // the wait count stays right.
        if (lRead.size() != 0)
            MergeItemOver(lReaders, lRead, lThis);
        Record(io_rState, lIndex, lWaits);
    }

    // Each sub-path of the last writers and the readers since is one final portion.
    ConnectionBitMask<Set> lFinal(lType);
    lFinal.Swap(lLastWriters);
    lFinal.Merge(lReaders);
    // Portion entries follow the connection entries: with 4 connections and 2 portions they are 4
    // and 5. The table must grow before the loop records into them, and portion i of mPortions
    // belongs to entry lCount + i.
    io_rState.mConnectionDependencyState.resize(lCount + lFinal.size());
    io_rState.mNbPendingPortions = lFinal.size();
    io_rState.mPortions.reserve(lFinal.size());
    std::uint64_t lEntry = lCount;
    for (const auto& lPortion : lFinal) {
        Mask lMask(lType);
        lMask.Add(lPortion.first);
        io_rState.mPortions.push_back(std::move(lMask));
        Record(io_rState, lEntry++, lPortion.second);
    }
}

// The template's body is in this source file, so other translation units can link only against the
// two instantiations made here.
template void SetupConnectionDependenciesWith<WordConnectionSet>(const Data&, DataTraversalState&, bool);
template void SetupConnectionDependenciesWith<DynamicConnectionSet>(const Data&, DataTraversalState&, bool);

void SetupConnectionDependencies(const Data& in_rData, DataTraversalState& io_rState, bool in_bReverse) {
    if (in_rData.size() <= kMaxWordConnections)
        SetupConnectionDependenciesWith<WordConnectionSet>(in_rData, io_rState, in_bReverse);
    else
        SetupConnectionDependenciesWith<DynamicConnectionSet>(in_rData, io_rState, in_bReverse);
}

} // namespace quill::compiler::core
