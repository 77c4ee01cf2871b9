// Names of a graph's entry functions, readable or as identity postfixes.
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
// "Unknown" / "_UNKNOWN": the name of a function of no known type.
std::string GetUnknownFunctionName(bool in_bReadable);

// The name of an entry function by its type in either form; the empty text for a value that is no
// function type.
std::string FunctionTypeSuffix(TFUNC in_eType, bool in_bReadable);

} // namespace quill::compiler::backend
