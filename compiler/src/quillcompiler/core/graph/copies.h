// Builders that copy one datum, or parts of it, into another through copy operators.
#pragma once

#include <string>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/errorreporter.h"

namespace quill::compiler::core {

class CopyOperator;
class DataConnector;

// A copy operator of type in_rSourceType can read the source and write the target: the types
// are compatible for the read of the source and for the write of the target.
bool CanCopy(const Type& in_rSourceType, const Type& in_rTargetType);

// Copies the source (at its sub-path) into the target (at its sub-path). Unresolvable sub-paths
// and incompatible types are reported at level 0 (nothing is written without a reporter) and
// answered false. When a SIMD container lies on a path, the container side is first turned into
// element access, so that the copy joins values of matching scope. False for null handles or a
// context without a graph.
bool ConnectCopy(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                 const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                 ErrorReporter* in_pReporter);

// ConnectCopy with the copy's connector on the target inserted before in_targetPosition (found
// with WriterPositions) instead of searched for.
bool ConnectCopyBefore(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                       const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                       ErrorReporter* in_pReporter, Port::iterator in_targetPosition);

// ConnectCopy from the source at P to the target at P for every path P of the mask, in mask order;
// the first failure answers false. The graph is the one those calls make, but the target's list is
// searched once for all the copies instead of once per copy.
bool ConnectCopies(const HData& in_source, const HData& in_target, const Mask& in_rPaths,
                   const GraphBuildContext* in_pContext, bool in_bInitOnly, ErrorReporter* in_pReporter);

// The copy step of ConnectCopy: one CopyOperator reading the source and writing the target,
// named after both. False, and nothing made, for null handles or types a copy cannot join.
bool MakeCopyOperator(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                      const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly);

// The plain copy used for constants: no message, no container conversion; false, and nothing
// made, when a sub-path does not resolve or the types do not match.
bool AddCopyOperator(const GraphBuildContext* in_pContext, const HData& in_source, const HData& in_target,
                     const TypePath& in_rSourcePath, const TypePath& in_rTargetPath, bool in_bInitOnly);

// A CopyOperator of that name with both ports of the type, contained in the graph, and one new
// connection on each port. The data ends of the "read" and the "write" connection are handed back
// unattached, for the caller to insert where the copy reads and where it writes.
CopyOperator* InsertCopyOperator(Graph& io_rGraph, const DataID& in_rName, const Type& in_rType,
                                 DataConnector*& out_pReadEnd, DataConnector*& out_pWriteEnd);

// One copy per path P of the portions (a mask of the source's type), in mask order, of the
// source's type at P and named source + postfix + the text of P. With in_bFromSource it reads the
// source at P and writes the target at in_rTargetPrefix + (P without in_rSourcePrefix); otherwise
// it reads that place of the target and writes the source at P. The connectors go just before the
// given positions, which stay where they are, so successive copies keep mask order.
// out_rRange: the first connector inserted into the target, and in_targetPosition (both that
// position for an empty mask). Before anything is made: a mask of another type or a prefix that
// does not lead to a path raises std::runtime_error with the failed condition, and a target place
// that a copy cannot join raises CompilerError "Cannot perform connection" with the target's DataID.
void InsertPortionCopies(Graph& io_rGraph, Port::ConnectorRange& out_rRange, bool in_bFromSource,
                         const Mask& in_rPortions, const std::string& in_rPostfix, Data* in_pSource,
                         Port::iterator in_sourcePosition, Data* in_pTarget, Port::iterator in_targetPosition,
                         const TypePath& in_rSourcePrefix, const TypePath& in_rTargetPrefix);

} // namespace quill::compiler::core
