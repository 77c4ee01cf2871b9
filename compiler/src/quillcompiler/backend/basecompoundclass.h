// The per-graph class both backends share: its identity and the entry functions it owns.
#pragma once

#include <memory>
#include <utility>

#include "quillcompiler/backend/repository.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::backend {

// A generated graph's class: the graph's DataID and its functions in the order they were added,
// each registered under its own DataID. The class owns its functions.
template <class TFunction>
class BaseCompoundClass {
public:
    explicit BaseCompoundClass(core::DataID in_name) : mName(std::move(in_name)) {}
    virtual ~BaseCompoundClass() {
        for (TFunction* lFunction : mFunctions.GetItems())
            delete lFunction;
    }

    BaseCompoundClass(const BaseCompoundClass&) = delete;
    BaseCompoundClass& operator=(const BaseCompoundClass&) = delete;

    // Registers and takes the function; null, and the function is destroyed, when a function of
    // its DataID is registered already.
    TFunction* AddFunction(std::unique_ptr<TFunction> in_pFunction) {
        if (!in_pFunction || !mFunctions.AddItem(in_pFunction->GetName(), in_pFunction.get()))
            return nullptr;
        return in_pFunction.release();
    }

    const Repository<TFunction>& GetFunctions() const { return mFunctions; }
    // The function of a DataID, or null.
    TFunction* FindFunction(const core::DataID& in_rName) const { return mFunctions.FindItem(in_rName); }

    // The class's identity, the graph's DataID.
    const core::DataID& GetName() const { return mName; }

private:
    core::DataID mName;
    Repository<TFunction> mFunctions;
};

} // namespace quill::compiler::backend
