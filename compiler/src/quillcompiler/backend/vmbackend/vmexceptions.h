// The VM backend's own exceptions: an instruction that cannot be encoded, an unknown datum.
#pragma once

#include "quillcompiler/export.h"

namespace quill::compiler::backend::vmbackend {

// An instruction that cannot be encoded for the binary: a job whose name index has no entry in
// the names section. Carries no message and has no base class.
class QUILLCPPDLLEXPORT InvalidInstruction {};

// The memory compiler knows no datum of the name asked for. Carries no message and has no base
// class.
class QUILLCPPDLLEXPORT NoIdFound {};

} // namespace quill::compiler::backend::vmbackend
