#include "quillcompiler/dmfrontend/bindnodebuilder.h"

#include "quillcompiler/exceptions.h"

namespace quill::compiler::dmfrontend {

bool BuildBindNode(FunctionBuildState&, const datamodel::NodeAccessor&, std::uint64_t, const core::HGraph&) {
    throw CompilerError("Compound nodes are not supported", core::DataID::kInvalidDataID);
}

} // namespace quill::compiler::dmfrontend
