// Checks of a compound's connections as a whole (internal to the data model).
#pragma once

#include <string>
#include <vector>

#include "libraryitems.h"
#include "quill/datamodel/librarybuilder.h"

namespace quill::datamodel::detail {

// Fails the build at the connection concerned when two connections of one kind (ordinary, or loop
// feedback) feed one input or overlapping parts of it, when a loop feedback connection feeds an
// input that no ordinary connection feeds (the feedback has no first value), or when ordinary
// connections close a cycle of data between nodes. in_rDeclared are the compound's connections
// as declared, in the order of its records; in_rPath the compound's JSON pointer.
void CheckConnections(const ItemLibrary::Impl& in_rLibrary, const CompoundItem& in_rCompound,
                      const std::vector<ConnectionSpec>& in_rDeclared, const std::string& in_rPath);

} // namespace quill::datamodel::detail
