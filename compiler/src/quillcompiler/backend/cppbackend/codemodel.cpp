// The C++ code model: generated classes and their member functions, written as text at the end.

#include "quillcompiler/backend/cppbackend/codemodel.h"

#include "quillcompiler/backend/cppbackend/nameresolver.h"

namespace quill::compiler::backend::cppbackend {

// Keeps generated code as lists of instructions and turns it into text only when Write is called.
// AddFunction makes a class the owner and enclosing scope of its function. Append stamps each
// instruction with the bracket depth of that moment, so the depth must be right when an
// instruction is appended; changing it later does not move stored lines. Writing a class writes
// its functions first and its members last.
Function::Function(core::DataID in_name, TFUNC in_eType, CompoundClass* in_pOwner)
    : BaseFunction<CInstructionTable>(in_name, in_eType), BracketObject(in_pOwner, in_name), mOwner(in_pOwner) {}

Function::~Function() = default;

void Function::SetOwner(CompoundClass* in_pOwner) {
    // Owner and parent scope change together, so that variable lookup from the body continues in
    // the class that holds the function.
    mOwner = in_pOwner;
    SetParent(in_pOwner);
}

void Function::Append(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) {
    mInstructions.Add(in_rKey, in_rInstruction).mIndent = mDepth;
}

void Function::AddParameterSize(std::uint64_t in_size) {
    // Only the first parameter can trigger the padding. After it, each push_back lands at
    // ERegisterKind_ParamBase plus the parameter's index.
    if (mRegisterSizes.size() < ERegisterKind_ParamBase)
        mRegisterSizes.resize(ERegisterKind_ParamBase, 0);
    mRegisterSizes.push_back(in_size);
}

void Function::Write(CNameResolver* in_pResolver, std::string& io_rOutput, std::uint64_t in_indent) const {
    if (mTemplateParamCount > 0) {
        io_rOutput.append(in_indent + 1, '\t');
        io_rOutput += "template <";
        // A count of 2 gives "template <typename T0, typename T1>".
        for (std::uint64_t i = 0; i < mTemplateParamCount; ++i)
            io_rOutput += (i == 0 ? "typename T" : ", typename T") + std::to_string(i);
        io_rOutput += ">\n";
    }
    if (mHeader) {
        WriteInstruction(*mHeader, in_pResolver, in_indent + 1, io_rOutput);
        io_rOutput += '\n';
    }
    for (const CppInstruction& lInstruction : mInstructions.GetInstructions()) {
        WriteInstruction(lInstruction, in_pResolver, in_indent + 1, io_rOutput);
        io_rOutput += '\n';
    }
}

CompoundClass::CompoundClass(const core::DataID& in_rName) : CompoundClass(in_rName, true) {}

CompoundClass::CompoundClass(const core::DataID& in_rName, bool in_bIsCluster)
    : BaseCompoundClass<Function>(in_rName), BracketObject(nullptr, in_rName), mIsCluster(in_bIsCluster) {}

CompoundClass::CompoundClass(const core::DataID& in_rName, const TargetPlatform&, std::uint64_t)
    : CompoundClass(in_rName, true) {}

Function* CompoundClass::AddFunction(std::unique_ptr<Function> in_pFunction) {
    // The owner is set before the move, because in_pFunction is null afterwards.
    if (in_pFunction)
        in_pFunction->SetOwner(this);
    return BaseCompoundClass<Function>::AddFunction(std::move(in_pFunction));
}

std::string CompoundClass::GetName(CNameResolver* in_pResolver) const {
    if (HasName())
        return mName;
    return Line::Identifier(GetName()).Resolve(in_pResolver);
}

void CompoundClass::Write(CNameResolver* in_pResolver, std::string& io_rOutput, std::uint64_t in_indent) const {
    const std::string lIndent(in_indent, '\t');
    io_rOutput += lIndent + "class " + GetName(in_pResolver) + "\n";
    if (mIsCluster)
        io_rOutput += lIndent + "\t: public quill::runtime::BaseCluster\n";
    io_rOutput += lIndent + "{\n" + lIndent + "public:\n";
    for (const Function* lFunction : GetFunctions().GetItems()) {
        // The indent is passed on unchanged because Function::Write adds one tab itself: a class
        // at indent 0 gets its functions at one tab.
        lFunction->Write(in_pResolver, io_rOutput, in_indent);
        io_rOutput += '\n';
    }
    if (!mMembers.empty()) {
        io_rOutput += "\n" + lIndent + "private:\n";
        for (const CppInstruction& lMember : mMembers) {
            WriteInstruction(lMember, in_pResolver, in_indent + 1, io_rOutput);
            io_rOutput += '\n';
        }
    }
    io_rOutput += lIndent + "};\n";
}

} // namespace quill::compiler::backend::cppbackend
