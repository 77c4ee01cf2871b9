// A scope of variable entries: a generated function or class, inside its enclosing scope.
#pragma once

#include "quillcompiler/dataid.h"

namespace quill::compiler::backend::cppbackend {

// Entries are registered per scope (CVariableManager); a lookup that misses in a scope goes on
// in its parent, and last in the global scope (no scope). A scope is identified by its DataID
// (the function's or the class's), which orders the manager's entries.
class VariableScope {
public:
    VariableScope(const VariableScope* in_pParent, core::DataID in_scopeID)
        : mParent(in_pParent), mScopeID(std::move(in_scopeID)) {}
    virtual ~VariableScope() = default;

    const VariableScope* GetParent() const { return mParent; }
    const core::DataID& GetScopeID() const { return mScopeID; }

protected:
    // A function made before its class knew it joins the class's scope when the class takes it.
    void SetParent(const VariableScope* in_pParent) { mParent = in_pParent; }

private:
    const VariableScope* mParent;
    core::DataID mScopeID;
};

} // namespace quill::compiler::backend::cppbackend
