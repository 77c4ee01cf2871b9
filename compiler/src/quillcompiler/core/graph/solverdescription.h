// SolverDescription: the native function a solver call names, and its text form.
#pragma once

#include <cstdint>
#include <string>

namespace quill::compiler::core {

// The native function a CallSolverOperator calls, as its function text carries it: the letters of
// the set flags (c, s, t, e, f, i in that order), "p" and the decimal index when a port has the result
// role, then "@" and the name. A text without "@" is a bare name.
struct SolverDescription {
    std::string mName;
    bool mMemberCall = false;     // c
    bool mStatic = false;         // s
    bool mAccessExpression = false; // t
    bool mExecuteFlag = false;    // e
    bool mNoResultAssign = false; // f
    bool mIndirect = false;       // i
    std::int32_t mResultPort = -1; // p, -1 when none
};

// Reads a function text. Letters other than the six flags and "p" are ignored before "@"; "p"
// takes every decimal digit after it. A "p" without a digit after it (before "@"), or with a
// number past the 32-bit range, raises std::out_of_range "invalid string position".
SolverDescription ParseSolverDescription(const std::string& in_rText);

// Writes the text form into out_rText and returns it.
std::string& MakeRuntimeFunctionName(const SolverDescription& in_rDescription, std::string& out_rText);

} // namespace quill::compiler::core
