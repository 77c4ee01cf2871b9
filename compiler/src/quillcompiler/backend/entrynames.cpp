// The readable and postfix names of a graph's Init, Evaluate and Term functions.
#include "quillcompiler/backend/entrynames.h"

namespace quill::compiler::backend {

// Maps each entry function type to its readable name or its postfix, with FunctionTypeSuffix
// choosing among the four single-name functions.
std::string GetInitFunctionName(bool in_bReadable) { return in_bReadable ? "Init" : "_INIT"; }

std::string GetEvaluateFunctionName(bool in_bReadable) { return in_bReadable ? "Evaluate" : "_EVALUATE"; }

std::string GetTermFunctionName(bool in_bReadable) { return in_bReadable ? "Term" : "_TERM"; }

std::string GetUnknownFunctionName(bool in_bReadable) { return in_bReadable ? "Unknown" : "_UNKNOWN"; }

std::string FunctionTypeSuffix(TFUNC in_eType, bool in_bReadable) {
    switch (in_eType) {
    // NONE is a listed type and yields the Unknown name, not the empty text.
    case FUNCTION_TYPE_NONE:
        return GetUnknownFunctionName(in_bReadable);
    case FUNCTION_TYPE_INIT:
        return GetInitFunctionName(in_bReadable);
    case FUNCTION_TYPE_EVALUATE:
        return GetEvaluateFunctionName(in_bReadable);
    case FUNCTION_TYPE_TERM:
        return GetTermFunctionName(in_bReadable);
    }
    // Reached only by a value outside the four cases, since each of them returns.
    return {};
}

} // namespace quill::compiler::backend
