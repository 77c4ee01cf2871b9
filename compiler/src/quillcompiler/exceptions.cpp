// The compiler's exception classes: construction and destruction.
#include "quillcompiler/exceptions.h"

namespace quill::compiler {

Exception::~Exception() = default;

// A null message is stored as empty text, so mMessage is never built from a null pointer.
CompilerError::CompilerError(const char* in_pMessage, const core::DataID& in_rDataID)
    : mMessage(in_pMessage == nullptr ? "" : in_pMessage), mDataID(in_rDataID) {}

CompilerError::CompilerError(const CompilerError& in_rOther) = default;

CompilerError::~CompilerError() = default;

// ParseGroup catches this type and turns it into a failed parse.
InternalError::InternalError(const char* in_pMessage, const core::DataID& in_rDataID)
    : mMessage(in_pMessage == nullptr ? "" : in_pMessage), mDataID(in_rDataID) {}

InternalError::InternalError(const InternalError& in_rOther) = default;

InternalError::~InternalError() = default;

// Carries no message, so BuildSolverDefinition reports its text before throwing.
InvalidGraphDefinition::InvalidGraphDefinition() = default;

InvalidGraphDefinition::~InvalidGraphDefinition() = default;

// Thrown by BuildSolverDefinition for a solver that is not concrete.
EmptyInstructionException::EmptyInstructionException() = default;

EmptyInstructionException::~EmptyInstructionException() = default;

} // namespace quill::compiler
