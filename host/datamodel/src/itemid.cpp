// ItemID: parsing and printing UID texts, validity and ordering.
#include "quill/datamodel/itemid.h"

namespace quill::datamodel {

namespace {

constexpr bool IsDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

ItemID::ItemID(ItemType type, const UID& uid) : mType(type), mUID(uid) {}

ItemID::ItemID(ItemType type, const char* uidText) {
    if (!IsUIDText(uidText)) return;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < kUIDTextLength; ++i) {
        if (IsDashPosition(i)) continue;
        const int high = HexValue(uidText[i]);
        const int low = HexValue(uidText[++i]);
        mUID[byte++] = static_cast<std::uint8_t>(high << 4 | low);
    }
    mType = type;
}

bool ItemID::IsUIDText(const char* text) {
    if (text == nullptr) return false;
    // Stops at the first character that does not fit, so a short text is never read past its end.
    for (std::size_t i = 0; i < kUIDTextLength; ++i) {
        const bool fits = IsDashPosition(i) ? text[i] == '-' : HexValue(text[i]) >= 0;
        if (!fits) return false;
    }
    return text[kUIDTextLength] == '\0';
}

bool ItemID::IsValid() const {
    if (mType == LibType::gInvalid) return false;
    for (std::uint8_t b : mUID)
        if (b != 0) return true;
    return false;
}

std::string ItemID::GetUIDString() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kUIDTextLength);
    for (std::size_t byte = 0; byte < mUID.size(); ++byte) {
        if (byte == 4 || byte == 6 || byte == 8 || byte == 10) text += '-';
        text += kDigits[mUID[byte] >> 4];
        text += kDigits[mUID[byte] & 0xF];
    }
    return text;
}

int ItemID::Compare(const ItemID& a, const ItemID& b) {
    const auto order = a <=> b;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace quill::datamodel
