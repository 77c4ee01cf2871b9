#pragma once

#include <string>

#include "quillcompiler/backend/basefunction.h"

namespace quill::compiler::backend {

// Names of a graph's entry functions: "Init", "Evaluate", "Term" when in_bReadable is true,
// otherwise the postfixes "_INIT", "_EVALUATE", "_TERM" that the compiler appends to a graph's
// identity.
std::string GetInitFunctionName(bool in_bReadable);
std::string GetEvaluateFunctionName(bool in_bReadable);
std::string GetTermFunctionName(bool in_bReadable);

// The postfix of an entry function of the type: the names above ("_UNKNOWN" / "Unknown" for
// FUNCTION_TYPE_NONE); empty for a value that is no function type.
std::string FunctionTypeSuffix(TFUNC in_type, bool in_bReadable);

} // namespace quill::compiler::backend
