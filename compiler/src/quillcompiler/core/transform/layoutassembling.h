// Rebuilds the connections of a graph from the data dependencies of its ports.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "quillcompiler/core/analysis/datadependencyevaluator.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Data;
class DataConnector;
class Graph;
class OperatorPort;

// The largest number of layout entries from which an unconnected operator port may be assembled
// by direct connections.
constexpr std::size_t HARDCODED_ASSEMBLING_LIMIT = 2;

// Connects every port of a graph that holds no connection from its layout (the map of the
// dependency evaluation, in which assembling stores the layouts of the caches it makes): a producer
// writes straight where its value is needed when it can, values already stored elsewhere are
// fetched by copies, values known at initialisation that later evaluations read are cached in
// member data, and every port left over but an optional reading one gets a temporary.
// RemoveWriteOnlyPortions, then the four steps below, in order. Broken layouts raise
// std::runtime_error with the failed condition.
void AssembleLayouts(Graph& io_rGraph, PortDependencyMap& io_rLayouts);

// A port's layout is what it reads and passes on: the portion it only writes (which the
// evaluation leaves in the layout of a port written at initialisation but needed later) is taken
// out, and a layout left empty leaves the map.
void RemoveWriteOnlyPortions(PortDependencyMap& io_rLayouts);

// Producers that only write, whole, a member datum (not a parameter) that still held its own value
// where they wrote it, with that datum; in map order. Found before RemoveWriteOnlyPortions.
using StateOpeners = std::vector<std::pair<Data*, OperatorPort*>>;
StateOpeners FindStateOpeners(const PortDependencyMap& in_rLayouts);

// Data layouts (member data first, then the caches, then the other data), then the chains of
// producers that pass a whole value on in place, each written into the datum it starts from; a
// chain also starts from a state opener's datum that nothing else starts from.
void AssembleDataLayouts(Graph& io_rGraph, PortDependencyMap& io_rLayouts, const StateOpeners& in_rOpeners = {});
// Operator ports with a layout, inputs before producers, each list from the most whole sources
// down: an input whose one whole source is stored already reads it there, every other port gets a
// temporary assembled from its layout. Then one output datum per producer that a layout names and
// nothing connects yet.
void AssemblePortLayouts(Graph& io_rGraph, PortDependencyMap& io_rLayouts);
// The partial sources of every layout, fetched where the port or datum reads them; a port still
// unconnected (none is, after the step before) would read each part where it lies.
void ConnectPortSources(Graph& io_rGraph, PortDependencyMap& io_rLayouts);
// A temporary for every port still without connection, operators in DataID order, except an
// optional port that reads: it was left out where the graph was built, and stays so.
void ConnectUnconnectedPorts(Graph& io_rGraph);

// Connects the whole sources of the layout into the target at in_rPrefix + their paths, before
// in_position: a datum or a connected port by a fetch, an unconnected port by writing there
// itself, after the parts of its own layout.
void AssembleData(const PortDependencyMap& in_rLayouts, Data* io_pTarget, const DataDependencyMask& in_rLayout,
                  const TypePath& in_rPrefix, Port::iterator in_position);
// A copy named after the target and path with "__fetch__" that reads the source at its path and
// writes the target at in_rTargetPath before in_position. Nothing for a source that is the target
// at an overlapping path, nor for a dynamic array pointer.
void FetchIntoData(Port* in_pSource, const TypePath& in_rSourcePath, Data* io_pTarget, Port::iterator in_position,
                   const TypePath& in_rTargetPath);
// Attaches the data end to where the source's value lies: the front of a source datum, or right
// after the one connection of a source port ("in_pSrcPort->size() == 1").
void ConnectToSource(DataConnector* io_pEnd, Port* in_pSource, const TypePath& in_rSourcePath);
// FetchIntoData for every entry with a partial source other than the target.
void FetchPartialSources(const DataDependencyMask& in_rLayout, Data* io_pTarget, Port::iterator in_position,
                         const TypePath& in_rPrefix);
// One member datum "__cache__" per unconnected producer whose value, known at initialisation, a
// port running at every evaluation (or a datum) reads; the producer writes into it.
void CacheInitTimeValues(Graph& io_rGraph, PortDependencyMap& io_rLayouts);

} // namespace quill::compiler::core
