// Making a bound graph out of part of a graph: the request, the result and the packing entry point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

class BindOperator;
class Data;
class Graph;

// What to pack into a new bound graph of a graph.
struct BindGraphRequest {
    // The base of every name made.
    DataID mName;
    // Data contained in the graph (operators mostly) that move into the bound graph, with every
    // datum that only moved operators use.
    std::vector<Data*> mItems;
    // The datum of the graph that receives the call's result, or null; the result connection goes
    // before mResultPosition of its list (the end when that is the end or when no connector from
    // there on is still on the list), at mResultPath.
    Data* mResultData = nullptr;
    Port::iterator mResultPosition{};
    TypePath mResultPath;
    // The local parameters the items fetch; each becomes a binding and a parameter of the bound
    // graph, in this order.
    std::vector<ParameterRecordRef> mResources;
    // The parameters of the bind operator's functor type.
    std::vector<ParameterRecordRef> mFunctorParameters;
    // Passed on unchanged to the homogenisation of every shared datum.
    bool mAllowTemporary = false;
    std::uint64_t mValueSetting = 0;
};

struct BindGraphResult {
    // The bind operator that calls the bound graph; null on failure.
    BindOperator* mBindOperator = nullptr;
    // The bind operator that runs the bound graph's term-only operators at termination; null when
    // there are none, and on failure.
    BindOperator* mTermOperator = nullptr;
    // Why a shared datum could not be split; empty on success.
    std::string mFailure;
};

// Packs the items into a new bound graph contained in io_rGraph, called by a new bind operator
// "__bind" with its functor datum "__functor", the bound graph's three memory blocks as
// instances, one binding port and one "_param" parameter per resource (each fetch of a resource
// inside becomes a "fetch" copy from its parameter), and a "__result" binding when the result
// datum is not bound otherwise. Data that moved and staying operators both use are split by the
// shared-data homogenisation, so that no connection leads from one graph into the other; a
// parameter of io_rGraph never moves. Answers 0, or -1 when a shared datum could not be split.
// A failure, answered or raised (std::runtime_error for an item of another graph, an undefined
// functor type or a resource without parameter), leaves the graphs as they were; positions into
// connector lists of the shared data do not survive it.
std::int32_t BuildBindGraph(Graph& io_rGraph, const BindGraphRequest& in_rRequest, BindGraphResult& out_rResult);

} // namespace quill::compiler::core
