// Homogenisation: splitting data shared between a bound graph and its outer graph.
#pragma once

#include <cstdint>

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/rewriteoutcome.h"

namespace quill::compiler::core {

class Data;
class Graph;
class Operator;

// Splits a datum of the outer graph that operators of the bound graph (in_pBound, bound by
// in_pBindOperator) and other operators both use, so that each graph's operators touch only data
// of their own graph. In order of preference the bound graph gets a private copy of the datum
// (its accesses need nothing from before and feed nothing after, and nothing refers to the
// datum), a "constref" reference (the datum is a graph, which the bound graph must not write), a
// private copy (a constant), or an external reference through a new port of the bind operator.
// in_rResult holds the call's result sub-path when the datum receives the result (else empty);
// it counts as read after the bound graph. in_bAllowTemporary and in_uContext are passed on to
// the external references and to the repair of interleaved accesses. A failure names the datum
// whose accesses could not be separated.
RewriteOutcome HomogenizeSharedData(Graph* io_pGraph, Graph* io_pBound, Operator* io_pBindOperator, Data* io_pData,
                                    const Mask& in_rResult, bool in_bAllowTemporary, std::uint64_t in_uContext);

} // namespace quill::compiler::core
