#pragma once

#include "quillcompiler/core/handles.h"
#include "quillcompiler/core/typepath.h"

namespace quill::compiler::core {

// The type a datum or port has at a sub-path; undefined when the path leaves the type.
Type TypeAtPath(const Port& in_rPort, const TypePath& in_rPath);

// Connects the port (at in_rPortPath) to the datum (at in_rDataPath) after a type check. A writer
// goes before the first connector of the datum whose port reads an overlapping portion or writes
// a portion strictly inside the written one; a reader goes at the end. False for a null handle;
// incompatible types raise CompilerError "Cannot perform connection" with the datum's DataID.
bool ConnectPort(const HOperatorPort& in_port, const HData& in_data, const TypePath& in_rPortPath,
                 const TypePath& in_rDataPath);

} // namespace quill::compiler::core
