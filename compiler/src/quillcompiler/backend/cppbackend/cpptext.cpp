// Spelling outside text in generated C++: string literals, comments and the checks of type names.

#include "quillcompiler/backend/cppbackend/cpptext.h"

#include <vector>

#include "quillcompiler/core/values/type.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// Always writes three digits, two bits and then three and three: byte 10 gives \012 and byte 200
// gives \310. The parameter is unsigned so that high bytes do not shift as negative numbers.
void AppendOctal(std::string& io_rText, unsigned char in_byte) {
    io_rText += '\\';
    io_rText += static_cast<char>('0' + ((in_byte >> 6) & 7));
    io_rText += static_cast<char>('0' + ((in_byte >> 3) & 7));
    io_rText += static_cast<char>('0' + (in_byte & 7));
}

// Plain ASCII ranges, independent of the locale; the underscore counts as a letter.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A quoted form of a text for a message: printable bytes as they are, the rest escaped.
std::string Quoted(std::string_view in_text) { return MakeStringLiteral(in_text); }

} // namespace

std::string EscapeStringLiteral(std::string_view in_text) {
    std::string lText;
    lText.reserve(in_text.size() + 2);
    // Holds the previous byte of the source, not of the escaped output, so a run of question marks
    // is broken at each step: three of them become ?\?\?.
    char lPrevious = '\0';
    for (const char c : in_text) {
        const auto lByte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            lText += "\\\\";
            break;
        case '"':
            lText += "\\\"";
            break;
        case '\n':
            lText += "\\n";
            break;
        case '\t':
            lText += "\\t";
            break;
        case '?':
            lText += lPrevious == '?' ? "\\?" : "?";
            break;
        default:
            // An octal escape ends after three digits, so byte 1 followed by the character 2 gives
            // \0012 and reads back as two bytes. A hexadecimal escape would swallow the following
            // digit.
            if (lByte < 32 || lByte > 126)
                AppendOctal(lText, lByte);
            else
                lText += c;
        }
        lPrevious = c;
    }
    return lText;
}

std::string MakeStringLiteral(std::string_view in_text) { return "\"" + EscapeStringLiteral(in_text) + "\""; }

std::string MakeStringValue(std::string_view in_text) {
    if (in_text.find('\0') == std::string_view::npos)
        return MakeStringLiteral(in_text);
    // The length is that of the source text, not of the escaped one: the three bytes a, NUL, b
    // give std::string("a\000b", 3). A bare literal would be cut at the NUL when converted to
    // std::string.
    return "std::string(" + MakeStringLiteral(in_text) + ", " + std::to_string(in_text.size()) + ")";
}

// Made for reading, not for reading back: backslashes are not doubled, so an escaped byte and the
// same characters typed in the source look alike.
std::string EscapeCommentText(std::string_view in_text) {
    std::string lText;
    lText.reserve(in_text.size());
    char lPrevious = '\0';
    for (const char c : in_text) {
        const auto lByte = static_cast<unsigned char>(c);
        // Unlike in string literals, bytes above 127 pass unchanged here, while a TAB becomes
        // \011.
        if (lByte < 32 || lByte == 127)
            AppendOctal(lText, lByte);
        else if (c == '?' && lPrevious == '?')
            lText += "\\?";
        else if (c == '/' && lPrevious == '*')
            lText += " /";
        else
            lText += c;
        lPrevious = c;
    }
    // A backslash before the end of the line, blanks between them or not, would join the next
    // line to the comment.
    const std::size_t lLast = lText.find_last_not_of(' ');
    // A text that is empty or all blanks has no last character and is left alone. The dot goes
    // after the blanks, so a backslash followed by one blank ends as backslash, blank, dot.
    if (lLast != std::string::npos && lText[lLast] == '\\')
        lText += '.';
    return lText;
}

// Tests the characters only: a keyword such as "class" passes, so callers that need a usable name
// must also ask CIdentifierMapper::IsKeyword.
bool IsIdentifierText(std::string_view in_text) {
    if (in_text.empty() || !IsLetter(in_text[0]))
        return false;
    for (const char c : in_text)
        if (!IsLetter(c) && !IsDigit(c))
            return false;
    return true;
}

bool IsTypeSpelling(std::string_view in_text) {
    if (in_text.empty())
        return false;
    // Stack of the brackets still open, innermost last. Counting alone would accept crossed pairs
    // such as "<(>)".
    std::vector<char> lOpen;
    for (const char c : in_text) {
        if (IsLetter(c) || IsDigit(c))
            continue;
        switch (c) {
        case ' ':
        case ':':
        case ',':
        case '*':
        case '&':
            continue;
        case '<':
        case '(':
        case '[':
            lOpen.push_back(c);
            continue;
        case '>':
        case ')':
        case ']': {
            // Each closer must match the innermost opener. In "A<B<int>>" the two closers are
            // handled one by one, so the stack goes from two entries to none.
            const char lOpener = c == '>' ? '<' : c == ')' ? '(' : '[';
            if (lOpen.empty() || lOpen.back() != lOpener)
                return false;
            lOpen.pop_back();
            continue;
        }
        // Slashes, quotes, semicolons and braces end up here, and so do TABs and line breaks, as
        // the only blank accepted is the space.
        default:
            return false;
        }
    }
    // An opener left over, as in "A<int", makes the text no type.
    return lOpen.empty();
}

void CheckTypeSpelling(const std::string& in_rSpelling, const core::DataID& in_rWhere) {
    if (!IsTypeSpelling(in_rSpelling))
        throw CompilerError(("The C++ type name " + Quoted(in_rSpelling) +
                             " holds characters that no C++ type name can hold.")
                                .c_str(),
                            in_rWhere);
}

// The two checks run in this order so that each failure gets its own message: a spelling with a
// stray character fails the first, while one like "a::b" passes it and fails the second only when
// the unqualified name was asked for.
std::string GetCheckedTypeSpelling(const core::Type& in_rType, bool in_bQualified, const core::DataID& in_rWhere) {
    std::string lSpelling = in_rType.GetNamePart(in_bQualified);
    if (!IsTypeSpelling(lSpelling))
        throw CompilerError(("The C++ type name " + Quoted(lSpelling) + " of the type " + Quoted(in_rType.GetName()) +
                             " holds characters that no C++ type name can hold.")
                                .c_str(),
                            in_rWhere);
    if (!in_bQualified && !IsIdentifierText(lSpelling))
        throw CompilerError(("The unqualified C++ type name " + Quoted(lSpelling) + " of the type " +
                             Quoted(in_rType.GetName()) + " is no C++ identifier.")
                                .c_str(),
                            in_rWhere);
    return lSpelling;
}

} // namespace quill::compiler::backend::cppbackend
