// Rules and quoting for the texts of a library: names, plain texts, JSON pointer tokens.
#pragma once

#include <string>
#include <string_view>

namespace quill::datamodel::detail {

// Longest name of a type, member, parameter, enum value or folder segment.
inline constexpr std::size_t kMaxNameLength = 256;
// Longest C++ spelling and container name.
inline constexpr std::size_t kMaxTextLength = 1024;

// [A-Za-z_][A-Za-z0-9_]*, at most kMaxNameLength bytes.
bool IsIdentifier(std::string_view in_text);
// Non-empty, at most kMaxTextLength bytes, no control characters.
bool IsPlainText(std::string_view in_text);
// The text in double quotes; quotes, backslashes and bytes outside printable ASCII escaped.
std::string Quote(std::string_view in_text);
// An identifier as it is, anything else quoted: tells every text apart.
std::string NameText(std::string_view in_text);
// A reference token of a JSON pointer ("~" as "~0", "/" as "~1").
std::string PointerToken(std::string_view in_text);

} // namespace quill::datamodel::detail
