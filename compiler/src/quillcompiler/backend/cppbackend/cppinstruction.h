// Instructions of the C++ code model: fragments of finished text and names resolved when written.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "quillcompiler/dataid.h"

namespace quill::compiler::backend::cppbackend {

class CNameResolver;
class CVariableEntry;

// One fragment of an instruction. A text fragment is written exactly as stored: it is never
// parsed as a format, so '%' and any other character stay as they are. A name fragment is
// resolved by the writer: an identifier fragment becomes the item's C++ identifier, a display
// fragment the item's readable name escaped for a comment.
class Line {
public:
    enum EKind : std::uint8_t { EKind_Text, EKind_Identifier, EKind_DisplayName };

    Line(std::string in_text) : mText(std::move(in_text)) {}
    Line(const char* in_pText) : mText(in_pText) {}
    static Line Identifier(const core::DataID& in_rDataID) { return Line(EKind_Identifier, in_rDataID); }
    static Line DisplayName(const core::DataID& in_rDataID) { return Line(EKind_DisplayName, in_rDataID); }

    EKind GetKind() const { return mKind; }
    // The text of a text fragment.
    const std::string& GetText() const { return mText; }
    // The item of a name fragment; invalid for a text fragment.
    const core::DataID& GetDataID() const { return mDataID; }

    // The fragment's text: the stored text, or the resolved name. A name fragment without a
    // resolver raises InternalError.
    std::string Resolve(CNameResolver* in_pResolver) const;

private:
    Line(EKind in_eKind, const core::DataID& in_rDataID) : mDataID(in_rDataID), mKind(in_eKind) {}

    std::string mText;
    core::DataID mDataID;
    EKind mKind = EKind_Text;
};

// One instruction: fragments written one after the other with no separator (a fragment starts
// a new source line only by holding "\n"), and an indentation level in TABs added to the one
// the writer is given. Instructions are values; every kind below only builds fragments, so a
// stored copy of any kind is a plain CppInstruction.
class CppInstruction {
public:
    CppInstruction() = default;
    explicit CppInstruction(std::string in_text) { mLines.emplace_back(std::move(in_text)); }

    std::vector<Line> mLines;
    std::uint64_t mIndent = 0;
};

// Appends one instruction: (in_indent + mIndent) TABs, then every fragment, each "\n" in it
// followed by the same TABs, so every source line of the instruction has the same indentation.
// No newline at the end.
void WriteInstruction(const CppInstruction& in_rInstruction, CNameResolver* in_pResolver, std::uint64_t in_indent,
                      std::string& io_rOutput);

struct OpenBracketInstruction : CppInstruction {
    OpenBracketInstruction() : CppInstruction("{") {}
};

struct CloseBracketInstruction : CppInstruction {
    CloseBracketInstruction() : CppInstruction("}") {}
};

// Header styles of a member function.
enum EHeaderStyle : std::uint32_t {
    EHeaderStyle_Member = 0,      // "void " + name
    EHeaderStyle_Constructor = 1, // the class's name, no return type
    EHeaderStyle_Term = 2,        // "void " + name
};

// The header of a member function: the style's prefix, the name, then "()"; parameters added
// later (AddParameter) turn "()" into "\n(" ... "\n)" with one fragment per parameter.
struct FunctionHeaderInstruction : CppInstruction {
    // The name as a fixed identifier of the generated code ("Evaluate", "Term", "Bootstrap").
    FunctionHeaderInstruction(const std::string& in_rName, EHeaderStyle in_eStyle);
    // The name of an item, resolved to its identifier when written (a cluster's constructor).
    FunctionHeaderInstruction(const core::DataID& in_rName, EHeaderStyle in_eStyle);

    std::uint64_t mParameterCount = 0;
};

// "const " when the entry is const, the C++ type, a TAB, the name, then "(" + argument + ")"
// for an argument text; without one " = " + type + "()" for a const entry, "{}" when asked to
// value-initialise, else nothing; then ";".
struct VariableDeclarationInstruction : CppInstruction {
    VariableDeclarationInstruction(const CVariableEntry& in_rEntry, const std::string& in_rArgument,
                                   bool in_bValueInitialise = false);
};

// "class " + name + ";": a fixed name, or an item's identifier resolved when written.
struct ClassDeclareInstruction : CppInstruction {
    explicit ClassDeclareInstruction(const std::string& in_rName);
    explicit ClassDeclareInstruction(const core::DataID& in_rName);
};

// "return " + value + ";", or "return;" without a value.
struct ReturnInstruction : CppInstruction {
    ReturnInstruction();
    explicit ReturnInstruction(const std::string& in_rValue);
};

// "// " + the text, escaped for a comment; with a DataID followed by "  [" + the item's display
// name, escaped when written, + "]".
struct CommentInstruction : CppInstruction {
    explicit CommentInstruction(const std::string& in_rText);
    CommentInstruction(const std::string& in_rText, const core::DataID& in_rDataID);
};

// quill::runtime::GetGlobalParameterData<T>( "key", default /* default value */, target );
// with T the target's C++ type and the key as an escaped string literal.
struct GetDataInstruction : CppInstruction {
    GetDataInstruction(const std::string& in_rKey, const CVariableEntry& in_rTarget,
                       const CVariableEntry& in_rDefault);
};

// quill::runtime::SetGlobalParameterData<T>( "key", value ); with T the value's C++ type.
struct SetDataInstruction : CppInstruction {
    SetDataInstruction(const std::string& in_rKey, const CVariableEntry& in_rValue);
};

// left = right;
struct AssignInstruction : CppInstruction {
    AssignInstruction(const CVariableEntry& in_rLeft, const CVariableEntry& in_rRight);
};

// if(condition == value) {
struct IfInstruction : CppInstruction {
    IfInstruction(const CVariableEntry& in_rCondition, const std::string& in_rValue);
};

// } else {
struct ElseInstruction : CppInstruction {
    ElseInstruction() : CppInstruction("} else {") {}
};

// A call of a solver. It carries the solver's description text (flags and function name) and
// the argument variables in port order; the generator builds the call's fragments from these
// parts.
class CallSolverInstruction : public CppInstruction {
public:
    explicit CallSolverInstruction(std::string in_solverDescription)
        : mSolverDescription(std::move(in_solverDescription)) {}

    const std::string& GetSolverDescription() const { return mSolverDescription; }
    void AddArgument(const CVariableEntry* in_pEntry) { mArguments.push_back(in_pEntry); }
    const std::vector<const CVariableEntry*>& GetArguments() const { return mArguments; }

private:
    std::string mSolverDescription;
    std::vector<const CVariableEntry*> mArguments;
};

// The body of a function: instructions in order, each with its key (an operator's DataID, or
// the function's DataID plus a postfix such as "_open"). Keys need not be unique; writing
// ignores them.
class CInstructionTable {
public:
    // Appends the key and a copy of the instruction; answers the stored copy.
    CppInstruction& Add(const core::DataID& in_rKey, const CppInstruction& in_rInstruction);

    const std::vector<core::DataID>& GetKeys() const { return mIds; }
    const std::list<CppInstruction>& GetInstructions() const { return mInstructions; }
    std::size_t GetSize() const { return mIds.size(); }

private:
    std::vector<core::DataID> mIds;
    std::list<CppInstruction> mInstructions;
};

// Where instructions go while they are made: a table, and the bracket depth that indents the
// next one. A function body is one; so is the body of a constant's initialiser.
class CInstructionSink {
public:
    virtual ~CInstructionSink() = default;
    // The DataID that the keys of appended instructions extend.
    virtual const core::DataID& GetKeyBase() const = 0;
    // Appends the instruction under the key, at the current depth.
    virtual void Append(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) = 0;
    virtual std::uint64_t& Depth() = 0;
};

// A free-standing sink: a block of instructions with its own depth.
class CInstructionBlock : public CInstructionSink {
public:
    explicit CInstructionBlock(core::DataID in_keyBase, std::uint64_t in_depth = 0)
        : mKeyBase(std::move(in_keyBase)), mDepth(in_depth) {}

    const core::DataID& GetKeyBase() const override { return mKeyBase; }
    void Append(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) override;
    std::uint64_t& Depth() override { return mDepth; }

    const CInstructionTable& GetTable() const { return mTable; }

private:
    core::DataID mKeyBase;
    std::uint64_t mDepth;
    CInstructionTable mTable;
};

} // namespace quill::compiler::backend::cppbackend
