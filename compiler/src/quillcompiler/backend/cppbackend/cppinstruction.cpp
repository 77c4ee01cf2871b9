// Instructions of the C++ code model: fragments of finished text and names resolved when written.

#include "quillcompiler/backend/cppbackend/cppinstruction.h"

#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/nameresolver.h"
#include "quillcompiler/backend/cppbackend/variableentries.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// Turns statements and declarations of the generated program into instructions, each a list of
// text fragments and DataIDs, and writes them out as indented source. The constructors fix the
// wording early, while names given as DataIDs stay open until WriteInstruction has Resolve look
// them up. CInstructionBlock stamps its nesting depth on what it appends to a CInstructionTable,
// and the writer adds that depth to the indent of its caller.
const char* HeaderPrefix(EHeaderStyle in_eStyle) { return in_eStyle == EHeaderStyle_Constructor ? "" : "void "; }

} // namespace

// Plain text is returned before the resolver is looked at, so instructions made of text alone can
// be written with a null resolver. Display names end up inside comments and are therefore escaped;
// identifiers are used as they come.
std::string Line::Resolve(CNameResolver* in_pResolver) const {
    if (mKind == EKind_Text)
        return mText;
    if (in_pResolver == nullptr)
        throw InternalError("A name in generated C++ code has no resolver.", mDataID);
    if (mKind == EKind_Identifier)
        return in_pResolver->GetIdentifier(mDataID);
    return EscapeCommentText(in_pResolver->GetDisplayName(mDataID));
}

// Fragments are joined without a separator, and no line break is added at the end, so the caller
// has to supply it.
void WriteInstruction(const CppInstruction& in_rInstruction, CNameResolver* in_pResolver, std::uint64_t in_indent,
                      std::string& io_rOutput) {
    const std::string lIndent(in_indent + in_rInstruction.mIndent, '\t');
    io_rOutput += lIndent;
    for (const Line& lLine : in_rInstruction.mLines) {
        const std::string lText = lLine.Resolve(in_pResolver);
        std::size_t lStart = 0;
        // Repeats the indent after each line break inside a fragment: with one tab, "a\nb" comes
        // out as a tab, a, the break, a tab and b.
        for (std::size_t lBreak; (lBreak = lText.find('\n', lStart)) != std::string::npos; lStart = lBreak + 1) {
            io_rOutput.append(lText, lStart, lBreak + 1 - lStart);
            io_rOutput += lIndent;
        }
        io_rOutput.append(lText, lStart, std::string::npos);
    }
}

FunctionHeaderInstruction::FunctionHeaderInstruction(const std::string& in_rName, EHeaderStyle in_eStyle) {
    mLines.emplace_back(HeaderPrefix(in_eStyle) + in_rName);
    mLines.emplace_back("()");
}

FunctionHeaderInstruction::FunctionHeaderInstruction(const core::DataID& in_rName, EHeaderStyle in_eStyle) {
    // A constructor has no return type, so its header starts directly with the class identifier.
    if (in_eStyle != EHeaderStyle_Constructor)
        mLines.emplace_back(HeaderPrefix(in_eStyle));
    mLines.push_back(Line::Identifier(in_rName));
    mLines.emplace_back("()");
}

// An argument takes precedence over the other forms. For Int32 x, argument 3 gives "Int32 x(3);",
// a const entry "const Int32 x = Int32();", value initialisation "Int32 x{};" and neither "Int32
// x;", with a tab before the name. The const form is needed because C++ rejects a const variable
// of basic type without an initialiser.
VariableDeclarationInstruction::VariableDeclarationInstruction(const CVariableEntry& in_rEntry,
                                                               const std::string& in_rArgument,
                                                               bool in_bValueInitialise) {
    const std::string lType = in_rEntry.GetCppType();
    std::string lText = (in_rEntry.IsConst() ? "const " : "") + lType + "\t" + in_rEntry.GetName();
    if (!in_rArgument.empty())
        lText += "(" + in_rArgument + ")";
    else if (in_rEntry.IsConst())
        lText += " = " + lType + "()";
    else if (in_bValueInitialise)
        lText += "{}";
    mLines.emplace_back(lText + ";");
}

ClassDeclareInstruction::ClassDeclareInstruction(const std::string& in_rName)
    : CppInstruction("class " + in_rName + ";") {}

ClassDeclareInstruction::ClassDeclareInstruction(const core::DataID& in_rName) {
    mLines.emplace_back("class ");
    mLines.push_back(Line::Identifier(in_rName));
    mLines.emplace_back(";");
}

ReturnInstruction::ReturnInstruction() : CppInstruction("return;") {}

ReturnInstruction::ReturnInstruction(const std::string& in_rValue) : CppInstruction("return " + in_rValue + ";") {}

// The text is escaped because a raw line break would end the // comment and turn the rest into
// code.
CommentInstruction::CommentInstruction(const std::string& in_rText) : CppInstruction("// " + EscapeCommentText(in_rText)) {}

CommentInstruction::CommentInstruction(const std::string& in_rText, const core::DataID& in_rDataID)
    : CommentInstruction(in_rText) {
    mLines.emplace_back("  [");
    mLines.push_back(Line::DisplayName(in_rDataID));
    mLines.emplace_back("]");
}

// The template argument comes from the target, not from the default. Both are passed by variable
// name, so both must be declared before this statement.
GetDataInstruction::GetDataInstruction(const std::string& in_rKey, const CVariableEntry& in_rTarget,
                                       const CVariableEntry& in_rDefault)
    : CppInstruction("quill::runtime::GetGlobalParameterData<" + in_rTarget.GetCppType() + ">( " +
                     MakeStringLiteral(in_rKey) + ", " + in_rDefault.GetName() + " /* default value */, " +
                     in_rTarget.GetName() + " );") {}

SetDataInstruction::SetDataInstruction(const std::string& in_rKey, const CVariableEntry& in_rValue)
    : CppInstruction("quill::runtime::SetGlobalParameterData<" + in_rValue.GetCppType() + ">( " +
                     MakeStringLiteral(in_rKey) + ", " + in_rValue.GetName() + " );") {}

// The names are copied into the text here; the instruction keeps no link to the entries.
AssignInstruction::AssignInstruction(const CVariableEntry& in_rLeft, const CVariableEntry& in_rRight)
    : CppInstruction(in_rLeft.GetName() + " = " + in_rRight.GetName() + ";") {}

// Leaves its brace open, so a later instruction must close the block. in_rValue is pasted
// unchanged and must be a valid C++ expression.
IfInstruction::IfInstruction(const CVariableEntry& in_rCondition, const std::string& in_rValue)
    : CppInstruction("if(" + in_rCondition.GetName() + " == " + in_rValue + ") {") {}

// Ids and instructions grow together, so equal positions belong together; a repeated key simply
// adds another pair. The returned reference is to the stored copy.
CppInstruction& CInstructionTable::Add(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) {
    mIds.push_back(in_rKey);
    return mInstructions.emplace_back(in_rInstruction);
}

// Overwrites whatever indent the instruction came with, in the stored copy only. At depth 2,
// written with an indent of 1, it starts with three tabs.
void CInstructionBlock::Append(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) {
    mTable.Add(in_rKey, in_rInstruction).mIndent = mDepth;
}

} // namespace quill::compiler::backend::cppbackend
