// Headers, parameter lists and body braces of the generated Init, Evaluate and Term functions.
#pragma once

#include <string>

#include "quillcompiler/backend/cppbackend/codemodel.h"

namespace quill::compiler::backend::cppbackend {

class CIdentifierMapper;

// Postfixes of the keys under which the signature's instructions enter the function's table.
inline constexpr const char* kOpenBracketKey = "_open";
inline constexpr const char* kChildVersionKey = "_dummyflag";
inline constexpr const char* kCloseBracketKey = "_close";

// Gives a new function its header and opens its body; called once, right after construction.
// Init: the class's constructor, headed by the class's explicit name or its identifier; Evaluate:
// "void Evaluate", with the two extra parameters made now (a quill::runtime::VersionState
// reference and a bool that defaults to false, named by the mapper, DataIDs function +
// "_versionStateParam" / "_forceDirtyParam") and the body's first line
// "quill::runtime::VersionNumber childversion;"; Term: "void Term". Any other type gets no
// header. Every function then gets "{" and its depth becomes 1.
void BuildFunctionSignature(Function& io_rFunction, CIdentifierMapper& io_rMapper);

// Appends one parameter to a header: "\n\t" + type + (" const" when const) + " \t\t" + ("&"
// when by reference) + name + (" = " + default when a default is given), after a "," when a
// parameter precedes it. The first parameter turns "()" into "\n(" ... "\n)".
void AddParameter(FunctionHeaderInstruction& io_rHeader, const CVariableEntry& in_rEntry,
                  const std::string& in_rDefault = {});

// Adds a graph parameter to a function: to its header, and its size to the function's parameter
// sizes.
void AddFunctionParameter(Function& io_rFunction, const CVariableEntry& in_rEntry, const TargetPlatform& in_rPlatform);

// Completes the function: an Evaluate function gets its two extra parameters last, then the
// depth is lowered and "}" appended. The depth must then be 0 (the caller checks: InternalError
// "brackets not matched." with the function's DataID; see CheckBracketsClosed).
void CloseFunctionBody(Function& io_rFunction);

// Raises InternalError "brackets not matched." naming the function when its depth is not 0.
void CheckBracketsClosed(const Function& in_rFunction);

} // namespace quill::compiler::backend::cppbackend
