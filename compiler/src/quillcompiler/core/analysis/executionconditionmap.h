// The per-port and per-operator results of the execution evaluation, and its write-only filter.
#pragma once

// The per-port result of the execution evaluation, which every other evaluation reads, and the
// execution-level filter of what a port overwrites.

#include <cstdint>
#include <map>

#include "quillcompiler/core/analysis/graphtraverser.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/analysis/portorder.h"

namespace quill::compiler::core {

class Operator;
class OperatorPort;

// For every writing port of an evaluated operator: the conditions demanded of what it writes.
using ExecutionConditionMap = std::map<const OperatorPort*, ExecutionConditionMask, PortOrder>;
// For every evaluated operator: the condition under which it runs.
using OperatorExecutionConditionMap = std::map<const Operator*, std::int32_t, DataIDOrder>;

// The sub-paths the port writes without reading whose condition k satisfies (k <= in_iLevel) ==
// in_bWithin, within the port's write-only mask; an empty mask of the port's type when the port
// writes nothing without reading. A write-only port without conditions raises "lookup != end()".
const Mask& GetWriteOnlyPortion(const ExecutionConditionMap& in_rConditions, std::int32_t in_iLevel,
                                const OperatorPort* in_pPort, Mask& out_rMask, bool in_bWithin);
// The same with the port's conditions found already: the map's end when it has none.
const Mask& GetWriteOnlyPortion(const ExecutionConditionMap& in_rConditions,
                                ExecutionConditionMap::const_iterator in_conditions, std::int32_t in_iLevel,
                                const OperatorPort* in_pPort, Mask& out_rMask, bool in_bWithin);

} // namespace quill::compiler::core
