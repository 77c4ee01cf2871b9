// Class: the bytecode of one graph, its entry functions and the memory compiler of its data.
#pragma once

#include <cstdint>
#include <memory>

#include "quillcompiler/backend/repository.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::vmbackend {

// The bytecode of one graph: its entry functions, in registration order, and the memory compiler
// that lays out the graph's data. The class owns its functions.
class Class {
public:
    // The memory compiler starts with the graph's parameter count.
    Class(const core::DataID& in_rName, const TargetPlatform& in_rPlatform, std::uint64_t in_parameterCount);
    ~Class();

    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    // Registers and takes the function; null, and the function is destroyed, when a function of
    // its name is registered already.
    Function* AddFunction(std::unique_ptr<Function> in_pFunction);

    const Repository<Function>& GetFunctions() const { return mFunctions; }
    // The function of a name, or null.
    Function* FindFunction(const core::DataID& in_rName) const { return mFunctions.FindItem(in_rName); }

    const core::DataID& GetName() const { return mName; }
    MemoryCompiler& GetMemoryCompiler() { return mMemoryCompiler; }
    const MemoryCompiler& GetMemoryCompiler() const { return mMemoryCompiler; }

private:
    Repository<Function> mFunctions;
    core::DataID mName;
    MemoryCompiler mMemoryCompiler;
};

// The classes of a program, one per graph, in registration order (callees first): the form the
// bytecode generator hands to the post-bytecode optimiser and the binary builder. It does not own
// the classes.
using ClassRepository = Repository<Class>;

} // namespace quill::compiler::backend::vmbackend
