// Constant values of the data model as C++: literals, and member-by-member fills of aggregates.

#include "quillcompiler/backend/cppbackend/datavisitor.h"

#include "quillcompiler/backend/cppbackend/cppliterals.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// Takes an int so that a negative 8 bit value falls outside every range instead of wrapping to a
// character code.
bool IsAlphanumeric(int in_code) {
    return (in_code >= '0' && in_code <= '9') || (in_code >= 'A' && in_code <= 'Z') ||
           (in_code >= 'a' && in_code <= 'z');
}

// "65 /* A */ " for a letter or digit, the number alone otherwise.
std::string CharacterLiteral(std::int64_t in_value, const std::string& in_rNumber) {
    // Only letters and digits are echoed, so no control character or punctuation gets into the
    // generated comment.
    if (!IsAlphanumeric(static_cast<int>(in_value)))
        return in_rNumber;
    return in_rNumber + " /* " + static_cast<char>(in_value) + " */ ";
}

// The visit interface passes only the base VisitControl, so each aggregate visit gets its context
// back here. Another kind of control is an internal error, not a fault in the user's model.
DataVisitContext& Context(rho4::VisitControl& io_rControl) {
    auto* lContext = dynamic_cast<DataVisitContext*>(&io_rControl);
    if (lContext == nullptr)
        throw InternalError("A constant was visited without its context.", core::DataID());
    return *lContext;
}

// The cast type a nested scalar needs: the spelling of its own type for a signed 32-bit value or
// an enumeration, nothing for the others.
std::string NestedCastType(const rho4::IValue& in_rValue, DataVisitContext& io_rContext) {
    // Only VisitEnumVal and the signed 32 bit visit put mCastType into their text. The other kinds
    // get an empty string, which spares them the type lookup.
    if (dynamic_cast<const rho4::IEnumVal*>(&in_rValue) == nullptr &&
        dynamic_cast<const rho4::INumericVal<std::int32_t>*>(&in_rValue) == nullptr)
        return {};
    return GetCheckedTypeSpelling(DataVisitor::LookupValueType(in_rValue, io_rContext), true,
                                  io_rContext.mSink.GetKeyBase());
}

// Shared by nested and top-level values: it is reached when a visit left neither a text nor a
// target, meaning that none of the overrides here produced a result.
[[noreturn]] void ThrowUnsupported(const core::DataID& in_rWhere) {
    throw CompilerError("A constant holds a value of a kind that has no C++ form (a reference, a dynamic array, "
                        "a collection, ...).",
                        in_rWhere);
}

} // namespace

// A null target is allowed; an aggregate then makes its own temporary in PrepareTarget, and a
// scalar never needs one.
DataVisitor::DataVisitor(std::string in_castType, CVariableEntry* in_pTarget)
    : mCastType(std::move(in_castType)), mTarget(in_pTarget) {}

DataVisitor::~DataVisitor() = default;

// Finds the type by the unique ID of the value's type asset, not by its name; the name serves only
// the message. A missing table is an internal error, whereas a type that the library does not know
// is reported as a compile error at the sink's key base.
core::Type DataVisitor::LookupValueType(const rho4::IValue& in_rValue, DataVisitContext& io_rContext) {
    const rho4::RHOPtr<rho4::ITypeAsset> lAsset = in_rValue.GetTypeAsset();
    const std::string lUID = lAsset->GetDbObjectId().GetStr();
    core::TypeTable* lTable = io_rContext.mTableType.GetTable();
    if (lTable == nullptr)
        throw InternalError("A constant was visited without a type table.", io_rContext.mSink.GetKeyBase());
    core::Type lType = lTable->GetTypeByUID(lUID.c_str(), io_rContext.mLibrary);
    if (!lType.IsDefined())
        throw CompilerError(("The type " + MakeStringLiteral(lAsset->GetName()) + " of a constant is not in the item library.")
                                .c_str(),
                            io_rContext.mSink.GetKeyBase());
    return lType;
}

CVariableEntry& DataVisitor::PrepareTarget(const rho4::IValue& in_rValue, DataVisitContext& io_rContext,
                                           const char* in_pPostfix) {
    // A writable target is filled in place. A const one cannot take member assignments, so it is
    // treated like none at all, and mTarget moves to the temporary made below.
    if (mTarget != nullptr && !mTarget->IsConst())
        return *mTarget;
    const core::DataID lKey = io_rContext.mSink.GetKeyBase() + in_pPostfix;
    // This visitor owns the entry through mTemporaries, and mTarget only points at it. GetTarget
    // is therefore valid only as long as the visitor lives.
    auto& lTemporary = mTemporaries.emplace_back(std::make_unique<CCoreVariableEntry>(
        io_rContext.mMapper, LookupValueType(in_rValue, io_rContext), lKey, ERegisterKind_Temporary, false, false, ""));
    mTarget = lTemporary.get();
    // The declaration goes into the sink before the caller appends its opening bracket, so the
    // variable is still in scope after the closing one, where its name is used as the value.
    io_rContext.mSink.Append(lKey, VariableDeclarationInstruction(*mTarget, {}, true));
    return *mTarget;
}

// Turns a member or element into an expression to assign. A scalar yields its literal. An
// aggregate first appends the instructions that build it to the same sink and then yields the name
// of its temporary, so the caller must append its assignment after this call.
std::string DataVisitor::VisitNested(const rho4::IValue& in_rValue, DataVisitContext& io_rContext) {
    DataVisitor lNested(NestedCastType(in_rValue, io_rContext), nullptr);
    in_rValue.Accept(lNested, io_rContext);
    // The name is returned as a string of its own, since the nested visitor and its entries end
    // with this method. The instructions already appended stay in the sink.
    if (lNested.GetTarget() != nullptr)
        return lNested.GetTarget()->GetName();
    // An empty text means no visit produced anything; a string constant never looks like this,
    // because its quotes are part of the text.
    if (lNested.mText.empty())
        ThrowUnsupported(io_rContext.mSink.GetKeyBase());
    return lNested.mText;
}

// Fills the target member by member inside a bracket pair. For a member a with the value 5 the
// sink gets the temporary's declaration, "{", an assignment to a, and "}"; a member that is itself
// a class puts its own declaration and block in front of its assignment.
bool DataVisitor::VisitClassVal(const rho4::IClassVal& in_rValue, rho4::VisitControl& io_rControl) {
    DataVisitContext& lContext = Context(io_rControl);
    CInstructionSink& lSink = lContext.mSink;
    const CVariableEntry& lTarget = PrepareTarget(in_rValue, lContext, "_tmpInst");
    const std::string lAccess = lTarget.GetAccessExpression();
    lSink.Append(lSink.GetKeyBase() + "_tmpClassInstanceOpen", OpenBracketInstruction());
    // Raised after the opening bracket and lowered before the closing one, so that both brackets
    // stand one level outside the assignments. An exception leaves the depth raised, but it also
    // ends the making of this constant.
    ++lSink.Depth();
    for (std::size_t i = 0; i < in_rValue.GetAttributeCount(); ++i) {
        const rho4::RHOPtr<rho4::IAttrVal> lAttribute = in_rValue.GetAttribute(i);
        const std::string& lMember = lAttribute->GetAttrType()->GetName();
        // Member names are written as they are, without the mapper, so a name that is no
        // identifier or is a keyword has to stop the compilation here.
        if (!IsIdentifierText(lMember) || CIdentifierMapper::IsKeyword(lMember))
            throw CompilerError(("The member name " + MakeStringLiteral(lMember) + " is no C++ identifier.").c_str(),
                                lSink.GetKeyBase());
        // Evaluated before the Append below, so that everything the value needs is already in the
        // sink when the assignment arrives.
        const std::string lValue = VisitNested(*lAttribute->GetValue(), lContext);
        lSink.Append(lSink.GetKeyBase() + "_newValue", CppInstruction(lAccess + "." + lMember + " = " + lValue + ";"));
    }
    --lSink.Depth();
    lSink.Append(lSink.GetKeyBase() + "_tmpClassInstanceClose", CloseBracketInstruction());
    // An empty text tells VisitNested and MakeConstantDeclaration to take the result from the
    // target instead.
    mText.clear();
    return false;
}

// Works like VisitClassVal with an index in place of a member name: element 0 of an array gets
// "[0] = " and its value. An array without elements still yields its declaration and an empty
// bracket pair.
bool DataVisitor::VisitStaticArrayVal(const rho4::IStaticArrayVal& in_rValue, rho4::VisitControl& io_rControl) {
    DataVisitContext& lContext = Context(io_rControl);
    CInstructionSink& lSink = lContext.mSink;
    const CVariableEntry& lTarget = PrepareTarget(in_rValue, lContext, "_tmpArray");
    const std::string lAccess = lTarget.GetAccessExpression();
    lSink.Append(lSink.GetKeyBase() + "_tmpArrayOpen", OpenBracketInstruction());
    ++lSink.Depth();
    for (std::uint64_t i = 0; i < in_rValue.GetElementCount(); ++i) {
        const std::string lValue = VisitNested(*in_rValue.GetElement(i), lContext);
        lSink.Append(lSink.GetKeyBase() + "_newValue",
                     CppInstruction(lAccess + "[" + std::to_string(i) + "] = " + lValue + ";"));
    }
    --lSink.Depth();
    lSink.Append(lSink.GetKeyBase() + "_tmpArrayClose", CloseBracketInstruction());
    mText.clear();
    return false;
}

bool DataVisitor::VisitEnumVal(const rho4::IEnumVal& in_rValue, rho4::VisitControl&) {
    // The value is written as a 32 bit number under a cast to the enumeration's type. The smallest
    // value comes with its own parentheses, so the cast covers the whole expression.
    mText = "(" + mCastType + ")" + FormatSignedLiteral(in_rValue.GetValue(), 32);
    return false;
}

bool DataVisitor::VisitStringVal(const rho4::IStringVal& in_rValue, rho4::VisitControl&) {
    // Goes through MakeStringValue, not MakeStringLiteral, so that a string holding a NUL byte
    // keeps its full length.
    mText = MakeStringValue(in_rValue.GetValue());
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::uint64_t>& in_rValue, rho4::VisitControl&) {
    // The width passed on must match the visited type, since it decides the suffix and the special
    // form of the smallest value.
    mText = FormatUnsignedLiteral(in_rValue.GetValue(), 64);
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::int64_t>& in_rValue, rho4::VisitControl&) {
    mText = FormatSignedLiteral(in_rValue.GetValue(), 64);
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::uint32_t>& in_rValue, rho4::VisitControl&) {
    mText = FormatUnsignedLiteral(in_rValue.GetValue(), 32);
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::int32_t>& in_rValue, rho4::VisitControl&) {
    // The cast names the value's declared type: the entry's own type for a top-level constant, and
    // the one from NestedCastType for a member or element.
    mText = "(" + mCastType + ")" + FormatSignedLiteral(in_rValue.GetValue(), 32);
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::uint16_t>& in_rValue, rho4::VisitControl&) {
    mText = FormatUnsignedLiteral(in_rValue.GetValue(), 16);
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::int16_t>& in_rValue, rho4::VisitControl&) {
    mText = FormatSignedLiteral(in_rValue.GetValue(), 16);
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::uint8_t>& in_rValue, rho4::VisitControl&) {
    mText = CharacterLiteral(in_rValue.GetValue(), FormatUnsignedLiteral(in_rValue.GetValue(), 8));
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<std::int8_t>& in_rValue, rho4::VisitControl&) {
    // Negative values never match a letter or digit and are written as the number alone.
    mText = CharacterLiteral(in_rValue.GetValue(), FormatSignedLiteral(in_rValue.GetValue(), 8));
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<double>& in_rValue, rho4::VisitControl&) {
    // FormatDoubleLiteral brings its own cast, so mCastType is not used here; the same holds for
    // float.
    mText = FormatDoubleLiteral(in_rValue.GetValue());
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<float>& in_rValue, rho4::VisitControl&) {
    mText = FormatFloatLiteral(in_rValue.GetValue());
    return false;
}

bool DataVisitor::VisitNumericVal(const rho4::INumericVal<bool>& in_rValue, rho4::VisitControl&) {
    mText = in_rValue.GetValue() ? "true" : "false";
    return false;
}

// Chooses between two forms. A scalar becomes a declaration with its literal as argument, such as
// "const int", a TAB and "x((int)5);". An aggregate has no single literal, so it is built by a
// lambda that is called on the spot and returns the filled temporary.
CppInstruction MakeConstantDeclaration(const CVariableEntry& in_rEntry, const rho4::IValue& in_rValue,
                                       const datamodel::ItemLibraryAccessor& in_rLibrary,
                                       const core::Type& in_rTableType, CIdentifierMapper& io_rMapper) {
    // The lambda's body is one level deep.
    CInstructionBlock lBody(in_rEntry.GetDataID(), 1);
    // Passes lBody on as the sink, so all instructions made during the visit, at any nesting
    // depth, collect in that one block.
    DataVisitContext lContext(lBody, in_rLibrary, in_rTableType, io_rMapper);
    // No target is given, so an aggregate is built in a temporary inside the lambda; the constant
    // itself does not exist until the lambda has returned.
    DataVisitor lVisitor(in_rEntry.GetCppType(), nullptr);
    in_rValue.Accept(lVisitor, lContext);
    // A text means a scalar, and nothing is needed from lBody then, because scalar visits append
    // no instructions.
    if (!lVisitor.GetText().empty())
        return VariableDeclarationInstruction(in_rEntry, lVisitor.GetText());
    if (lVisitor.GetTarget() == nullptr)
        ThrowUnsupported(in_rEntry.GetDataID());

    // The lambda captures nothing, so its body may use only what it declares itself or what has
    // global scope.
    std::string lText = (in_rEntry.IsConst() ? "const " : "") + in_rEntry.GetCppType() + "\t" + in_rEntry.GetName() +
                        " = []() {";
    for (const CppInstruction& lInstruction : lBody.GetTable().GetInstructions()) {
        lText += '\n';
        // No resolver is passed, so the body may hold text fragments only; a name fragment would
        // raise InternalError. The indentation is 0 because the block already started at depth 1.
        WriteInstruction(lInstruction, nullptr, 0, lText);
    }
    // Reads the name from the visitor's own entry, so lVisitor must still be alive. The final "()"
    // calls the lambda at once.
    lText += "\n\treturn " + lVisitor.GetTarget()->GetName() + ";\n}();";
    // The whole definition becomes a single text fragment; its line breaks let WriteInstruction
    // indent every line alike.
    return CppInstruction(std::move(lText));
}

} // namespace quill::compiler::backend::cppbackend
