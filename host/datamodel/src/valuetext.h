// Values of a library's types and metadata, read from JSON texts.
#pragma once

// Values of the library's types read from JSON texts (internal to the data model).

#include <string>

#include "libraryitems.h"

namespace quill::datamodel::detail {

// The default of a port (or the value of a constant) of type in_type from a JSON text: null for
// the type's default; numbers, booleans and strings for the built-in scalars; an enum value's
// name or integer; an object of members (any subset) for structs and simple types with members;
// an array (at most the count) for static arrays; an array of elements for a dynamic array. A
// struct or static array without values (one holding a dynamic array) takes the same object or
// array, each part given read as a default of its own type. With in_pBase (a default of the same
// type) the value changes the base: the members and static-array elements it does not give keep
// the base's defaults; a dynamic array's elements are given whole. Fails the build at in_path on a
// value that does not fit.
PortDefault ReadDefault(const ItemLibrary::Impl& in_rLibrary, std::uint32_t in_type, const std::string& in_text,
                        const std::string& in_path, const PortDefault* in_pBase = nullptr);

// A metadata value: a boolean, an integer (Int32, UInt32 or UInt64 as it fits), a number or a
// string.
CSimpleValue ReadMetadata(const std::string& in_text, const std::string& in_path);

} // namespace quill::datamodel::detail
