// Name-based UIDs for types and items declared without one.
#pragma once

#include <string_view>

#include "quill/datamodel/itemid.h"

namespace quill::datamodel::detail {

// A name-based UID: the first 16 bytes of the SHA-1 digest of the text, with the version (5) and
// variant bits of name-based UIDs set. The same text always gives the same UID.
ItemID::UID MakeNameBasedUID(std::string_view in_text);

// Texts hashed for the UIDs of types and items without a given UID and of derived types.
inline constexpr std::string_view kTypeUIDPrefix = "quill.datamodel.type/";
inline constexpr std::string_view kDerivedTypeUIDPrefix = "quill.datamodel.derived/";
// Items without a given UID: the prefix, the kind name, "/" and the name.
inline constexpr std::string_view kItemUIDPrefix = "quill.datamodel.item/";

} // namespace quill::datamodel::detail
