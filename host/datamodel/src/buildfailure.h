// BuildFailure: the exception that stops a library build, caught by LibraryBuilder::Build.
#pragma once

// The failure that stops a library build (internal to the data model).

#include <string>

#include "quill/datamodel/librarybuilder.h"

namespace quill::datamodel::detail {

// Thrown inside LibraryBuilder::Build only, caught at its end.
struct BuildFailure {
    LibraryError mError;
};

[[noreturn]] inline void Fail(std::string in_path, std::string in_message) {
    throw BuildFailure{{std::move(in_path), std::move(in_message)}};
}

} // namespace quill::datamodel::detail
