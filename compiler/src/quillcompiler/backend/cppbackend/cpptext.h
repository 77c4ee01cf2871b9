// Spelling outside text in generated C++: string literals, comments and the checks of type names.
#pragma once

#include <string>
#include <string_view>

#include "quillcompiler/dataid.h"

namespace quill::compiler::core {
class Type;
}

namespace quill::compiler::backend::cppbackend {

// The text as the contents of a narrow string literal, without the quotes: backslash, double
// quote, newline and TAB by their simple escapes, a '?' that follows a '?' as "\?" (no trigraph
// can form), and every other byte outside 32 to 126 as a three-digit octal escape, which never
// takes a following digit along. Every byte of the text survives.
std::string EscapeStringLiteral(std::string_view in_text);

// A string literal holding the text: the escaped text in double quotes.
std::string MakeStringLiteral(std::string_view in_text);

// An expression whose value is the text as a std::string: the string literal, or, for a text
// holding a NUL byte, std::string(literal, length) so that nothing after the NUL is lost.
std::string MakeStringValue(std::string_view in_text);

// The text made safe inside a "//" comment: control bytes (CR and LF among them) written as
// "\ooo", a '?' after a '?' as "\?", "*/" broken up, and a '.' after a backslash that only
// blanks follow, so that the comment ends at the end of its line and nothing of it becomes code.
std::string EscapeCommentText(std::string_view in_text);

// [A-Za-z_][A-Za-z0-9_]*.
bool IsIdentifierText(std::string_view in_text);

// Whether the text can be the spelling of a C++ type: not empty, only letters, digits, '_',
// blanks and the characters : < > , * & ( ) [ ], with balanced brackets. Anything else (quotes,
// semicolons, braces, comment openers, line breaks, ...) could make the text more than a type.
bool IsTypeSpelling(std::string_view in_text);

// The type's C++ spelling (Type::GetNamePart), qualified or not. Raises CompilerError with
// in_rWhere when the spelling is no type spelling (IsTypeSpelling), or when the unqualified
// spelling asked for is no identifier.
std::string GetCheckedTypeSpelling(const core::Type& in_rType, bool in_bQualified, const core::DataID& in_rWhere);

// The same check for a type text that does not come from a Type (generated entries).
void CheckTypeSpelling(const std::string& in_rSpelling, const core::DataID& in_rWhere);

} // namespace quill::compiler::backend::cppbackend
