// The marks a running graph traversal keeps on data and connections.
#pragma once

#include <cstdint>

namespace quill::compiler::core {

// The mark a running graph traversal keeps on a datum.
enum EDataState : std::uint64_t {
    EDataState_Waiting = 0,
    EDataState_AllDependenciesReady = 1,
    EDataState_Activated = 2,
    EDataState_Completed = 3,
};

// The mark a running graph traversal keeps on a connection. From LockBase on, the value counts
// the locks held: LockBase + n is held by its activated operator and locked n further times.
enum EConnectionState : std::uint32_t {
    EConnectionState_Waiting = 0,
    EConnectionState_Ready = 1,
    EConnectionState_Completed = 2,
    EConnectionState_LockBase = 3,
};

} // namespace quill::compiler::core
