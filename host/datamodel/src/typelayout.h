// Completes a declared type: its layouts on every platform and its value-database type.
#pragma once

#include <string>

#include "libraryitems.h"

namespace quill::datamodel::detail {

// Completes a type whose member and element types are complete: its descriptor kind, nesting,
// layout on every platform slot and, for a type with values, its type in the library's value
// database (with the same layouts set). Returns an error text, empty when the type is complete.
std::string FinishType(ItemLibrary::Impl& io_rLibrary, TypeItem& io_rType);

} // namespace quill::datamodel::detail
