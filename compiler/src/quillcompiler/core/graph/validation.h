// The check that every portion of every datum is supplied before it is read.
#pragma once

#include <cstdint>

#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"

namespace quill::compiler::core {

class Graph;

// Checks that every portion of every datum that is read is supplied first: by an earlier write,
// from outside the graph, or by its type. Each portion read before anything supplies it, and each
// portion the caller reads that nothing supplies, is reported at level 0 as "Disconnected input
// for port <path> node <name>" when both the name provider and the reporter are given. Constants,
// graphs and graph-data instances are not checked, nor data of an undefined type. 0 or -1.
std::int32_t ValidateAllDataInitialized(const Graph& in_rGraph, const IFrontEnd* in_pNames, ErrorReporter* in_pReporter);

// The same over the root graph and every graph bound in it, bound graphs first; stops at the first
// graph that fails. A null root answers 0.
std::int32_t ValidateRecursivelyAllDataInitialized(Graph* in_pRoot, const IFrontEnd* in_pNames,
                                                   ErrorReporter* in_pReporter);

} // namespace quill::compiler::core
