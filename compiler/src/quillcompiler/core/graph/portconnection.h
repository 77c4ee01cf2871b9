// Connecting an operator port to a datum at sub-paths, keeping the datum's access order.
#pragma once

#include <vector>

#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

// The type a datum or port has at a sub-path; undefined when the path leaves the type.
Type TypeAtPath(const Port& in_rPort, const TypePath& in_rPath);

// Connects the port (at in_rPortPath) to the datum (at in_rDataPath) after a type check. A writer
// goes before the first connector of the datum whose port reads an overlapping portion or writes
// a portion strictly inside the written one; a reader goes at the end. False for a null handle;
// incompatible types raise CompilerError "Cannot perform connection" with the datum's DataID.
bool ConnectPort(const HOperatorPort& in_port, const HData& in_data, const TypePath& in_rPortPath,
                 const TypePath& in_rDataPath);

// ConnectPort with the datum's connector inserted before in_position instead of where ConnectPort
// would search for it.
bool ConnectPortAt(const HOperatorPort& in_port, const HData& in_data, const TypePath& in_rPortPath,
                   const TypePath& in_rDataPath, Port::iterator in_position);

// For each path, the position ConnectPort gives a writer at that path in the datum's list as it is
// now, found in one pass over the list. The paths must be distinct and must not nest
// (std::runtime_error otherwise); then writers at them, inserted in any order, do not move each
// other's positions.
std::vector<Port::iterator> WriterPositions(Data& io_rData, const std::vector<TypePath>& in_rPaths);

} // namespace quill::compiler::core
