#pragma once

#include <string>
#include <utility>

#include "quillcompiler/core/connector.h"
#include "quillcompiler/core/copyoperator.h"
#include "quillcompiler/core/mask.h"
#include "quillcompiler/core/typepath.h"

namespace quill::compiler::core {

class Data;
class Graph;

// A new CopyOperator of that name, both ports of the type, contained in the graph, with one new
// connection on each port (operator end appended at the root path). The two data ends come back
// detached, for the caller to insert where the copy reads and where it writes.
CopyOperator* InsertCopyOperator(Graph& io_rGraph, const DataID& in_rName, const Type& in_rType,
                                 DataConnector*& out_pReadEnd, DataConnector*& out_pWriteEnd);

// One copy per path p of the portions, in mask order, named source name + postfix + text of p, of
// the source's type at p. From the source: it reads the source at p (before in_sourcePosition) and
// writes the target at in_rTargetPrefix + (p without in_rSourcePrefix's length), before
// in_targetPosition. Otherwise the directions are swapped: it reads the target and writes the
// source. out_rRange becomes (the first connector inserted into the target, in_targetPosition),
// both in_targetPosition when the mask is empty.
void InsertPortionCopies(Graph& io_rGraph, Port::ConnectorRange& out_rRange, bool in_bFromSource,
                         const Mask& in_rPortions, const std::string& in_rPostfix, Data* in_pSource,
                         Port::iterator in_sourcePosition, Data* in_pTarget, Port::iterator in_targetPosition,
                         const TypePath& in_rSourcePrefix, const TypePath& in_rTargetPrefix);

} // namespace quill::compiler::core
