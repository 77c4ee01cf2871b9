// What a node of a compound becomes in its graph, decided from the function it instantiates.
#pragma once

#include <string>
#include <string_view>

#include "quill/datamodel/items.h"

namespace quill::compiler::dmfrontend {

// What a node of a compound becomes in the compound's graph.
enum class ENodeKind {
    BindNode,              // a compound or a proxy: a bind operator
    LocalParameterFetch,   // a solver that reads a local resource
    Copy,                  // "Passthrough", forwarding functions, solvers without code
    SolverCall,            // any other solver
    Conditional,           // "If"
    FunctorEvaluation,     // "EvalWithLocal"
    LocalParameterSharing, // "ShareLocal"
    ArrayEvaluation,       // "EvalArrayWithLocal"
    BlackboardRead,        // "GetData"
    BlackboardWrite,       // "SetData"
    Ambiguous,             // no kind: the node is reported
};

// The kind of a built-in function by its item name. The plain names must match exactly; the
// local-parameter functions are found anywhere in the name, "EvalWithLocal" before "ShareLocal".
ENodeKind NodeKindFromName(std::string_view in_name);

// The kind of the function a node instantiates, with the solver it calls and the solver's first
// solve signature. A resolved polymorphic solver is replaced, as function and as solver, by
// its specialisation.
struct NodeDispatch {
    ENodeKind mKind = ENodeKind::Ambiguous;
    datamodel::FunctionAccessor mFunction;
    datamodel::SolverAccessor mSolver;
    std::string mFirstSolve;
};

NodeDispatch ClassifyNodeFunction(const datamodel::FunctionAccessor& in_rFunction);

// The local parameter a fetch node reads: named in its first solve signature after
// "::GetLocalResource_" (up to the next "::solve", or to the end of the text when there is none),
// else by the display name of its first output port.
std::string GetLocalParameterName(const std::string& in_rFirstSolve, const datamodel::PortAccessor& in_rFirstOutput);

} // namespace quill::compiler::dmfrontend
