// Names of a graph's entry functions, readable or as identity postfixes.
#pragma once

#include <string>

namespace quill::compiler::backend {

// Names of a graph's entry functions: "Init", "Evaluate", "Term" when in_bReadable is true,
// otherwise the postfixes "_INIT", "_EVALUATE", "_TERM" that the compiler appends to a graph's
// identity.
std::string GetInitFunctionName(bool in_bReadable);
std::string GetEvaluateFunctionName(bool in_bReadable);
std::string GetTermFunctionName(bool in_bReadable);

} // namespace quill::compiler::backend
