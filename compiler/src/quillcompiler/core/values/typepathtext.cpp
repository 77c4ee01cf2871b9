// The text form of type paths: printing and parsing paths such as "a.b[2]".
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/core/values/typerecord.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// Converts between type paths and their text form. ToString walks a range of the path's elements
// and writes member names and bracketed indices. Parse goes the other way, one character at a
// time: it collects a name or an index, looks it up in the record reached so far, appends the
// element found and moves on to that element's sub-type. Text that fits neither the grammar nor
// the type ends in an InternalError.
[[noreturn]] void ThrowBadlyFormed() { throw InternalError("Badly formed path", DataID::kInvalidDataID); }

bool IsNameCharacter(char in_c) {
    return (in_c >= 'a' && in_c <= 'z') || (in_c >= 'A' && in_c <= 'Z') || (in_c >= '0' && in_c <= '9') ||
           in_c == '_';
}

} // namespace

std::string TypePath::ToString(std::size_t in_uFrom, std::size_t in_uTo) const {
    // An end of 0 or one past the path means the whole rest, so for a.b[3].c the range (1, 0)
    // gives "b[3].c". A start at or past the end gives an empty text.
    const std::size_t lEnd = (in_uTo == 0 || in_uTo > GetLength()) ? GetLength() : in_uTo;
    std::string lText;
    for (std::size_t i = in_uFrom; i < lEnd; ++i) {
        const TypeElement* lElement = At(i);
        if (lElement->GetElementType() == TypeElement::StructMember) {
            if (i != in_uFrom)
                lText += '.';
            lText += lElement->GetName();
        } else if (lElement->GetElementType() == TypeElement::ArrayIndex) {
            lText += '[';
            lText += std::to_string(static_cast<std::int32_t>(lElement->GetIndex()));
            lText += ']';
        } else {
            throw std::runtime_error("GetElementType() == ArrayIndex");
        }
    }
    return lText;
}

TypePath TypePath::Parse(const TypeRecord* in_pType, const char* in_pText) {
    const TypeRecord* lType = in_pType != nullptr ? in_pType : &TypeRecord::GetEmptyRecord();
    const char* lText = in_pText != nullptr ? in_pText : "";
    TypePath lPath;
    std::string lName;
    bool lInIndex = false;
    bool lHasDigits = false;
    std::uint64_t lIndex = 0;

    // The path and lType must advance together: the next name or index is looked up in lType, the
    // type the path has reached.
    const auto lAppend = [&](const TypeElement* in_pElement) {
        lPath.AppendElement(in_pElement);
        lType = lType->GetElementSubType(*in_pElement);
    };

    for (const char* p = lText;; ++p) {
        const char c = *p;
        if (lInIndex) {
            if (c >= '0' && c <= '9') {
                const std::uint64_t lDigit = static_cast<std::uint64_t>(c - '0');
                // Tests before multiplying, since unsigned overflow would wrap round to a small
                // index that looks valid. After 1844674407370955161 a digit 5 still fits in 64
                // bits, while a digit 6 is refused.
                if (lIndex > (std::numeric_limits<std::uint64_t>::max() - lDigit) / 10)
                    ThrowBadlyFormed();
                lIndex = lIndex * 10 + lDigit;
                lHasDigits = true;
                continue;
            }
            // Refuses "[]", an index at or past the element count, and an unclosed "[3": there the
            // terminating zero arrives in place of "]", and the throw keeps the loop from reading
            // beyond the text.
            if (c != ']' || !lHasDigits || lIndex >= lType->GetElementCount())
                ThrowBadlyFormed();
            lAppend(&lType->GetElements()[lIndex]);
            lInIndex = false;
            continue;
        }
        if (c == '.' || c == '[' || c == '\0') {
            // The name is empty when a separator follows "]", as in "a[2].b"; the element is
            // already appended then, so nothing is looked up.
            if (!lName.empty()) {
                const TypeElement* lMember = lType->FindMember(lName.c_str());
                if (lMember == nullptr)
                    ThrowBadlyFormed();
                lAppend(lMember);
                lName.clear();
            }
            if (c == '\0')
                return lPath;
            if (c == '[') {
                lInIndex = true;
                lHasDigits = false;
                lIndex = 0;
            }
            continue;
        }
        if (!IsNameCharacter(c))
            ThrowBadlyFormed();
        lName += c;
    }
}

} // namespace quill::compiler::core
