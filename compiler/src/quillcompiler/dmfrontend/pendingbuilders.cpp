// Placeholders for the node, connection, loop, default and adaptor builders until they exist:
// an empty compound and a root without adapted parameters build; anything else is refused with a
// CompilerError rather than built wrongly.
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::dmfrontend {

bool MemoryModelFrontEnd::BuildLoop(FunctionBuildState&, const core::HGraph&) {
    throw CompilerError("Looping compounds are not supported", core::DataID::kInvalidDataID);
}


} // namespace quill::compiler::dmfrontend
