// Headers, parameter lists and body braces of the generated Init, Evaluate and Term functions.

#include "quillcompiler/backend/cppbackend/functionsignature.h"

#include <algorithm>

#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

// Builds the text frame of a generated function in stages held on the Function object: the header
// and opening bracket first, then one header entry per graph parameter, then the closing bracket.
// The two extra parameters of an Evaluate function are created at the start but written into the
// header only on closing, so they follow the graph parameters added in between. mDepth carries the
// bracket balance from opening to the final check.
void BuildFunctionSignature(Function& io_rFunction, CIdentifierMapper& io_rMapper) {
    const core::DataID& lName = io_rFunction.GetName();
    switch (io_rFunction.GetFunctionKind()) {
    case FUNCTION_TYPE_INIT: {
        // Without an owning class the function's own DataID heads the constructor.
        const CompoundClass* lOwner = io_rFunction.GetOwner();
        if (lOwner != nullptr && lOwner->HasName())
            io_rFunction.mHeader =
                std::make_unique<FunctionHeaderInstruction>(lOwner->GetName(nullptr), EHeaderStyle_Constructor);
        else
            io_rFunction.mHeader = std::make_unique<FunctionHeaderInstruction>(
                lOwner != nullptr ? lOwner->GetName() : lName, EHeaderStyle_Constructor);
        break;
    }
    case FUNCTION_TYPE_EVALUATE:
        io_rFunction.mHeader = std::make_unique<FunctionHeaderInstruction>("Evaluate", EHeaderStyle_Member);
        io_rFunction.mVersionStateParam = std::make_unique<CGeneratedVariableEntry>(
            io_rMapper, "quill::runtime::VersionState", lName + "_versionStateParam", ERegisterKind_ParamBase, false,
            true, "");
        io_rFunction.mForceDirtyParam = std::make_unique<CGeneratedVariableEntry>(
            io_rMapper, "bool", lName + "_forceDirtyParam", ERegisterKind_ParamBase, false, false, "");
        break;
    case FUNCTION_TYPE_TERM:
        io_rFunction.mHeader = std::make_unique<FunctionHeaderInstruction>("Term", EHeaderStyle_Term);
        break;
    default:
        break;
    }
    io_rFunction.Append(lName + kOpenBracketKey, OpenBracketInstruction());
    ++io_rFunction.mDepth;
    if (io_rFunction.GetFunctionKind() == FUNCTION_TYPE_EVALUATE)
        io_rFunction.Append(lName + kChildVersionKey, CppInstruction("quill::runtime::VersionNumber childversion;"));
}

void AddParameter(FunctionHeaderInstruction& io_rHeader, const CVariableEntry& in_rEntry,
                  const std::string& in_rDefault) {
    // The last header line is overwritten by the opening parenthesis, and the closing one becomes
    // the new last line, which later insertions rely on.
    if (io_rHeader.mParameterCount == 0) {
        io_rHeader.mLines.back() = Line("\n(");
        io_rHeader.mLines.emplace_back("\n)");
    }
    // A first parameter x, a const float by reference, becomes "\n\tfloat const \t\t&x"; the next
    // one starts with ",\n\t".
    std::string lText = io_rHeader.mParameterCount == 0 ? "\n\t" : ",\n\t";
    lText += in_rEntry.GetCppType();
    if (in_rEntry.IsConst())
        lText += " const";
    lText += " \t\t";
    if (in_rEntry.IsReference())
        lText += "&";
    lText += in_rEntry.GetName();
    if (!in_rDefault.empty())
        lText += " = " + in_rDefault;
    // Inserting before the last line keeps the closing parenthesis at the end, so nothing else may
    // be appended to mLines once a parameter is there.
    io_rHeader.mLines.insert(io_rHeader.mLines.end() - 1, Line(std::move(lText)));
    ++io_rHeader.mParameterCount;
}

void AddFunctionParameter(Function& io_rFunction, const CVariableEntry& in_rEntry, const TargetPlatform& in_rPlatform) {
    if (!io_rFunction.mHeader)
        throw InternalError("A parameter was added to a function without a header.", io_rFunction.GetName());
    AddParameter(*io_rFunction.mHeader, in_rEntry);
    // A negative size counts as 0; cast directly, -1 would become 18446744073709551615.
    io_rFunction.AddParameterSize(static_cast<std::uint64_t>(std::max(in_rEntry.GetSize(in_rPlatform), 0)));
}

void CloseFunctionBody(Function& io_rFunction) {
    // The order matters: C++ wants every parameter after a defaulted one to have a default too, so
    // the bool with "= false" must be the very last. Call this once per function, since each call
    // appends both again.
    if (io_rFunction.GetFunctionKind() == FUNCTION_TYPE_EVALUATE && io_rFunction.mHeader) {
        AddParameter(*io_rFunction.mHeader, *io_rFunction.mVersionStateParam);
        AddParameter(*io_rFunction.mHeader, *io_rFunction.mForceDirtyParam, "false");
    }
    // Tested before the decrement, so a body closed too often raises an error instead of taking
    // the depth below 0.
    if (io_rFunction.mDepth == 0)
        throw InternalError("brackets not matched.", io_rFunction.GetName());
    --io_rFunction.mDepth;
    io_rFunction.Append(io_rFunction.GetName() + kCloseBracketKey, CloseBracketInstruction());
}

void CheckBracketsClosed(const Function& in_rFunction) {
    if (in_rFunction.mDepth != 0)
        throw InternalError("brackets not matched.", in_rFunction.GetName());
}

} // namespace quill::compiler::backend::cppbackend
