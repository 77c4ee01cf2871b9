// Copy forwarding: moving accesses across a copy so that the copy carries nothing.
#pragma once

namespace quill::compiler::core {

class DataConnector;
class Graph;

// For a copy reading the source S through in_pSourceEnd (at path p1) and writing the target T
// through in_pTargetEnd (at p2): moves S's writers before the copy onto T, or else T's readers
// after the copy onto S, so that the copy carries nothing. False, and nothing changed, when
// neither move is allowed.
bool TryForwardConnections(Graph& io_rGraph, DataConnector* in_pSourceEnd, DataConnector* in_pTargetEnd);

// S is not member data and has no external access, something precedes the copy on S, nothing
// after the copy on S overlaps p1, and everything before it on S only writes, within p1: each
// connector at or under p1 moves to T just before the copy, at p2 + the rest of its path.
bool TryForwardEarlierConnections(Graph& io_rGraph, DataConnector* in_pSourceEnd, DataConnector* in_pTargetEnd);

// T is not member data and is not read from outside, and everything after the copy on T only
// reads, within p2: each connector at or under p2 moves to S at the copy's place, at p1 + the rest
// of its path.
bool TryForwardLaterConnections(Graph& io_rGraph, DataConnector* in_pSourceEnd, DataConnector* in_pTargetEnd);

} // namespace quill::compiler::core
