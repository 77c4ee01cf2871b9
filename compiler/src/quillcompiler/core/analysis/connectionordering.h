// Access ordering of one datum in a traversal: connection sets, wait counts and final portions.
#pragma once

// The order between the accesses to one datum during a graph traversal. The datum's connector
// list is the program order; a connection runs only after the earlier accesses it conflicts with
// (read after write, write after write, write after read, per sub-path). The table also holds one
// entry per final portion: a sub-path and the accesses after which nobody touches it any more.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "quillcompiler/core/analysis/connectionset.h"
#include "quillcompiler/core/values/mask.h"

namespace quill::compiler::core {

class Connection;
class Data;

// A set of connection indices, bit k for connection k of the datum's connector list. One word
// serves data with at most kMaxWordConnections connections; larger data list their indices.
using WordConnectionSet = std::uint64_t;
inline constexpr std::size_t kMaxWordConnections = 64;

// Connection sets combine by OR.
template <class Set>
struct ConnectionSetRules {
    static bool Combine(Set& io_rSet, const Set& in_rOther) {
        if constexpr (std::is_same_v<Set, WordConnectionSet>) {
            const bool lGrows = (in_rOther & ~io_rSet) != 0;
            io_rSet |= in_rOther;
            return lGrows;
        } else {
            return io_rSet.Unite(in_rOther);
        }
    }
};

// For each sub-path of a datum, a set of its connections.
template <class Set>
using ConnectionBitMask = MaskT<Set, ConnectionSetRules<Set>>;

// One entry of the table: how many accesses it still waits for, and the entries that wait for
// this entry's connection, in the order they were recorded.
struct ConnectionDependencyState {
    std::uint64_t mWaitCount = 0;
    std::vector<std::uint64_t> mDependents;
};

// The traversal state of one datum.
struct DataTraversalState {
    // For an operator: the connections of its ports that are not ready yet.
    std::uint64_t mNbReferencesUntilReady = 0;
    // One entry per connection in list order, then one per final portion.
    std::vector<ConnectionDependencyState> mConnectionDependencyState;
    std::uint64_t mNbPendingPortions = 0;
    // The final portions, each a mask of the datum's type holding one path.
    std::vector<Mask> mPortions;
    // The connection of each connection entry, and, for data of more than kScannedConnections
    // connections, each connection's entry (smaller data are searched).
    std::vector<Connection*> mConnections;
    std::unordered_map<const Connection*, std::uint64_t> mConnectionIndices;
    // Set once the table above is built.
    bool mOrderingBuilt = false;

    static constexpr std::size_t kScannedConnections = 16;

    std::uint64_t GetConnectionCount() const { return mConnections.size(); }
    // The connection's entry; the connection count when it is not one of the datum's.
    std::uint64_t FindConnection(const Connection* in_pConnection) const {
        if (mConnections.size() <= kScannedConnections) {
            std::uint64_t lIndex = 0;
            while (lIndex < mConnections.size() && mConnections[lIndex] != in_pConnection)
                ++lIndex;
            return lIndex;
        }
        const auto lFound = mConnectionIndices.find(in_pConnection);
        return lFound != mConnectionIndices.end() ? lFound->second : mConnections.size();
    }
};

// Sets the entry's wait count to the number of connections in the set and records the entry as a
// dependent of each of them, in increasing connection index. Returns the wait count.
std::uint64_t RecordDependencies(DataTraversalState& io_rState, std::uint64_t in_uEntry,
                                 const WordConnectionSet& in_rWaits);
std::uint64_t RecordDependencies(DataTraversalState& io_rState, std::uint64_t in_uEntry,
                                 const DynamicConnectionSet& in_rWaits);

// Builds the datum's table over its connector list, walked from last to first when reverse. The
// connection entries whose wait count is 0 are ready at once. Word sets are used up to
// kMaxWordConnections connections, index lists above.
void SetupConnectionDependencies(const Data& in_rData, DataTraversalState& io_rState, bool in_bReverse);
// The same with the given set representation (any size works with index lists).
template <class Set>
void SetupConnectionDependenciesWith(const Data& in_rData, DataTraversalState& io_rState, bool in_bReverse);

} // namespace quill::compiler::core
