// Builders of solver call and bind operators from the front end's port descriptions.
#pragma once

#include <string>
#include <vector>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/graph/operatorbuildresult.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

// The options of a solver call, in this order.
struct CallSolverOptions {
    bool mDeterministic = false;
    bool mWritesExternal = false;
    bool mRequired = false;
    bool mRefine = false;
    bool mCoarsen = false;
};

using CallPortSpecs = std::vector<CallPortSpec>;

// A CallSolverOperator with one port and datum per CallPortSpec (inputs, outputs, working spaces) and a
// constant copied in for every default of an input or output. Coarsen wins over refine. An empty
// result without a graph.
OperatorBuildResult CreateCallSolverOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                             const std::string& in_rFunction, const std::string& in_rModule,
                                             const CallSolverOptions& in_rOptions, const CallPortSpecs& in_rInputs,
                                             const CallPortSpecs& in_rOutputs, const CallPortSpecs& in_rWorkspaces);
// A call of the bound graph: a BindOperator with its functor datum, the three memory blocks of
// the bound graph, a reference to the graph on its "compound" port, then the interface ports. An
// empty result without a graph or a bound graph.
OperatorBuildResult CreateBindOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                       const HGraph& in_boundGraph, const CallPortSpecs& in_rInputs,
                                       const CallPortSpecs& in_rOutputs);
// A BindOperator with its functor datum and the interface ports only.
OperatorBuildResult CreateFunctorBindOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                              const CallPortSpecs& in_rInputs, const CallPortSpecs& in_rOutputs);
// The input and output ports of the specs, with their defaults, named after in_rName.
void AddInterfacePorts(const GraphBuildContext* in_pContext, const DataID& in_rName, OperatorBuildResult& io_rResult,
                       const CallPortSpecs& in_rInputs, const CallPortSpecs& in_rOutputs);

} // namespace quill::compiler::core
