// Text rules and quoting for library names and messages.
#include "texts.h"

namespace quill::datamodel::detail {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool IsIdentifier(std::string_view in_text) {
    if (in_text.empty() || in_text.size() > kMaxNameLength || !IsLetter(in_text[0]))
        return false;
    for (char c : in_text)
        if (!IsLetter(c) && !IsDigit(c))
            return false;
    return true;
}

bool IsPlainText(std::string_view in_text) {
    if (in_text.empty() || in_text.size() > kMaxTextLength)
        return false;
    for (char c : in_text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string Quote(std::string_view in_text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (char c : in_text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            quoted += "\\x";
            quoted += kDigits[byte >> 4];
            quoted += kDigits[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string NameText(std::string_view in_text) {
    return IsIdentifier(in_text) ? std::string(in_text) : Quote(in_text);
}

std::string PointerToken(std::string_view in_text) {
    std::string token;
    for (char c : in_text) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

} // namespace quill::datamodel::detail
