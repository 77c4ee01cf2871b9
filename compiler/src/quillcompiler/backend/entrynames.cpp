// The readable and postfix names of a graph's Init, Evaluate and Term functions.
#include "quillcompiler/backend/entrynames.h"

namespace quill::compiler::backend {

std::string GetInitFunctionName(bool in_bReadable) { return in_bReadable ? "Init" : "_INIT"; }

std::string GetEvaluateFunctionName(bool in_bReadable) { return in_bReadable ? "Evaluate" : "_EVALUATE"; }

std::string GetTermFunctionName(bool in_bReadable) { return in_bReadable ? "Term" : "_TERM"; }

} // namespace quill::compiler::backend
