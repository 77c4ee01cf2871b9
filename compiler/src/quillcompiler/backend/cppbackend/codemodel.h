// The C++ code model: generated classes and their member functions, written as text at the end.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "quillcompiler/backend/basecompoundclass.h"
#include "quillcompiler/backend/basefunction.h"
#include "quillcompiler/backend/cppbackend/cppinstruction.h"
#include "quillcompiler/backend/cppbackend/variableentries.h"
#include "quillcompiler/backend/cppbackend/variablescope.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler {
class TargetPlatform;
}

namespace quill::compiler::backend::cppbackend {

class CNameResolver;
class CompoundClass;

// A function or class of the model: a scope of variables with the bracket depth of its body.
// The depth is raised after every "{" the generator opens and lowered before its "}"; each
// appended instruction takes the depth of that moment as its indentation.
class BracketObject : public VariableScope {
public:
    BracketObject(const BracketObject* in_pEnclosing, core::DataID in_scopeID)
        : VariableScope(in_pEnclosing, std::move(in_scopeID)) {}

    // Appends the whole object as text, ending with a newline; names are resolved through the
    // resolver (which may be null when nothing needs resolving).
    virtual void Write(CNameResolver* in_pResolver, std::string& io_rOutput, std::uint64_t in_indent) const = 0;

    std::uint64_t mDepth = 0;
};

// One generated member function (Init as the class's constructor, Evaluate, Term). Built
// through BuildFunctionSignature, AddFunctionParameter and CloseFunctionBody
// (functionsignature.h); the generator appends the body's instructions through Append (the
// sink), which stores a copy indented at the current depth, after the framework's own hook on
// appended instructions has run. Variables of the body are registered with the function as
// their scope (CVariableManager).
class Function : public BaseFunction<CInstructionTable>, public BracketObject, public CInstructionSink {
public:
    // The owner is also the function's parent scope.
    Function(core::DataID in_name, TFUNC in_eType, CompoundClass* in_pOwner);
    // The framework's form: the owner is set when a class takes the function (AddFunction).
    Function(core::DataID in_name, TFUNC in_eType) : Function(std::move(in_name), in_eType, nullptr) {}
    ~Function() override;

    void Write(CNameResolver* in_pResolver, std::string& io_rOutput, std::uint64_t in_indent) const override;

    const core::DataID& GetKeyBase() const override { return GetName(); }
    void Append(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) override;
    std::uint64_t& Depth() override { return mDepth; }

    // Records the byte size of the next parameter: it becomes the size of register kind
    // ERegisterKind_ParamBase + its index (GetRegisterSize), kinds below that stay 0.
    void AddParameterSize(std::uint64_t in_size);

    CompoundClass* GetOwner() const { return mOwner; }
    void SetOwner(CompoundClass* in_pOwner);

    CompoundClass* mOwner;
    std::unique_ptr<FunctionHeaderInstruction> mHeader;
    // Template parameters T0, T1, ...; 0 when the function is no template.
    std::uint64_t mTemplateParamCount = 0;
    // The two extra parameters of an Evaluate function; null otherwise.
    std::unique_ptr<CGeneratedVariableEntry> mVersionStateParam;
    std::unique_ptr<CGeneratedVariableEntry> mForceDirtyParam;
};

// One generated class: an evaluation cluster deriving quill::runtime::BaseCluster, or a plain
// class ("Bootstrap"). Its functions are written in the order they were added, its members
// after "private:".
class CompoundClass : public BaseCompoundClass<Function>, public BracketObject {
public:
    // A cluster.
    explicit CompoundClass(const core::DataID& in_rName);
    CompoundClass(const core::DataID& in_rName, bool in_bIsCluster);
    // The framework's form: a cluster for a graph (platform and parameter count not needed).
    CompoundClass(const core::DataID& in_rName, const TargetPlatform& in_rPlatform, std::uint64_t in_parameterCount);

    void Write(CNameResolver* in_pResolver, std::string& io_rOutput, std::uint64_t in_indent) const override;

    using BaseCompoundClass<Function>::GetName;
    // Takes the function as the base does, and becomes its owner and enclosing scope.
    Function* AddFunction(std::unique_ptr<Function> in_pFunction);
    // The explicit name, or the identifier of the class's DataID (through the resolver, which
    // may be null for a class with an explicit name).
    std::string GetName(CNameResolver* in_pResolver) const;
    void SetName(std::string in_name) { mName = std::move(in_name); }
    bool HasName() const { return !mName.empty(); }
    bool IsCluster() const { return mIsCluster; }

    void AddMember(const CppInstruction& in_rInstruction) { mMembers.push_back(in_rInstruction); }
    const std::list<CppInstruction>& GetMembers() const { return mMembers; }

private:
    std::list<CppInstruction> mMembers;
    std::string mName;
    bool mIsCluster;
};

} // namespace quill::compiler::backend::cppbackend
