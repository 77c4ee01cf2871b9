// Whether a datum of one type may connect to a port of another for reads and/or writes.
#pragma once

#include "quillcompiler/core/values/type.h"

namespace quill::compiler::core {

// Whether a datum of type in_rDataType may be connected to a port (or copied into a datum) of
// type in_rPortType by an access that reads and/or writes. A read accepts the port's type or a
// kind of it, a write needs the two related both ways; references stand for what they refer to,
// a SIMD container for its elements, and a functor where its result is expected. Undefined types
// are never compatible.
bool AreTypesCompatible(const Type& in_rDataType, const Type& in_rPortType, bool in_bReads, bool in_bWrites);

} // namespace quill::compiler::core
