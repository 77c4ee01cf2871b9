// Class: owning a graph's entry functions and registering them by name.
#include "quillcompiler/backend/vmbackend/vmclass.h"

namespace quill::compiler::backend::vmbackend {

Class::Class(const core::DataID& in_rName, const TargetPlatform& in_rPlatform, std::uint64_t in_parameterCount)
    : mName(in_rName), mMemoryCompiler(in_rPlatform) {
    mMemoryCompiler.Reset(in_parameterCount);
}

Class::~Class() {
    for (Function* lFunction : mFunctions.GetItems())
        delete lFunction;
}

Function* Class::AddFunction(std::unique_ptr<Function> in_pFunction) {
    if (!in_pFunction || !mFunctions.AddItem(in_pFunction->GetName(), in_pFunction.get()))
        return nullptr;
    return in_pFunction.release();
}

} // namespace quill::compiler::backend::vmbackend
