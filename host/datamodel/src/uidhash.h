#pragma once

#include <string_view>

#include "quill/datamodel/itemid.h"

namespace quill::datamodel::detail {

// A name-based UID: the first 16 bytes of the SHA-1 digest of the text, with the version (5) and
// variant bits of name-based UIDs set. The same text always gives the same UID.
ItemID::UID MakeNameBasedUID(std::string_view in_text);

// Texts hashed for the UIDs of types without a given UID and of derived types.
inline constexpr std::string_view kTypeUIDPrefix = "quill.datamodel.type/";
inline constexpr std::string_view kDerivedTypeUIDPrefix = "quill.datamodel.derived/";

} // namespace quill::datamodel::detail
