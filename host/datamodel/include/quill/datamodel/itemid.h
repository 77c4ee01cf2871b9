// Stand-in item library: item kinds and ItemID, an item's kind and 16-byte UID.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace quill::datamodel {

// Kind of an item of the item library.
using ItemType = std::uint32_t;

// Kinds every item library knows.
struct LibType {
    static constexpr ItemType gInvalid = 0;
    static constexpr ItemType gType = 1;
};

// Kinds of the node-graph language's items.
struct QuillType {
    static constexpr ItemType gSolver = 16;
    static constexpr ItemType gPolymorphicSolver = 17;
    static constexpr ItemType gCompound = 18;
    static constexpr ItemType gCompoundInterface = 19;
    static constexpr ItemType gGlobalConstant = 20;
    // A function that stands for a compound used as a functor value (a controller proxy when its
    // first skip-marked input is a controller asset).
    static constexpr ItemType gProxy = 21;
    // A function that copies its input to its output.
    static constexpr ItemType gForwardingFunction = 22;
    // The built-in functions the compiler recognises by name ("Passthrough", "If", ...).
    static constexpr ItemType gBuiltinFunction = 23;
};

// Identity of an item in the item library: its kind and its 16-byte UID. Ordered by kind, then by
// the UID bytes.
class ItemID {
public:
    using UID = std::array<std::uint8_t, 16>;

    // Length of the UID text form, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
    static constexpr std::size_t kUIDTextLength = 36;

    // The invalid identity: kind LibType::gInvalid, null UID.
    ItemID() = default;
    ItemID(ItemType type, const UID& uid);
    // From the UID text form (hexadecimal digits in either case). A null, malformed or
    // wrongly sized text gives the invalid identity.
    ItemID(ItemType type, const char* uidText);

    ItemType GetType() const { return mType; }
    // A copy of this identity.
    ItemID Clone() const { return *this; }
    // The same UID seen as another kind (GetModel answers a function item for gCompound and
    // gCompoundInterface whatever its own kind).
    void ConvertToType(ItemType type) { mType = type; }
    const UID& GetUID() const { return mUID; }

    // A kind other than LibType::gInvalid and a UID that is not all zero.
    bool IsValid() const;

    // The UID text form, upper-case digits.
    std::string GetUIDString() const;

    // True when the text is a well-formed UID text form.
    static bool IsUIDText(const char* text);

    // Negative, 0 or positive.
    static int Compare(const ItemID& a, const ItemID& b);

    friend bool operator==(const ItemID&, const ItemID&) = default;
    friend auto operator<=>(const ItemID&, const ItemID&) = default;

private:
    ItemType mType = LibType::gInvalid;
    UID mUID = {};
};

} // namespace quill::datamodel
