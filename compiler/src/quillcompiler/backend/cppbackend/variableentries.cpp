// What the C++ backend knows of one variable of the generated program: name, type, kind, flags.

#include "quillcompiler/backend/cppbackend/variableentries.h"

#include <stdexcept>

#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// Gives the variables of the generated program their names and C++ type texts. An entry that
// stands for a whole variable is named in its constructor through the program's mapper, from a
// given text or from a prefix, the type name and a number. A sub-data entry does not ask the
// mapper: it builds an access expression from its parent's name, so the parent must be named
// first. Type texts are checked either at each request or once in the constructor.
const char* NamePrefix(std::uint32_t in_registerKind) {
    switch (in_registerKind) {
    case ERegisterKind_Static:
        return "m_";
    case ERegisterKind_Constant:
        return "k_";
    case ERegisterKind_WeaklyConstant:
        return "w_";
    // Parameter n has kind base + n, so case labels cannot list them: kind 10 is parameter 2 and
    // gets "p_", while kind 6, below the base of 8, gets "l_".
    default:
        return in_registerKind >= ERegisterKind_ParamBase ? "p_" : "l_";
    }
}

// The accessor of one member: "name", or "Getname()" for a type of category 1.
std::string MemberAccessor(const core::TypeElement& in_rElement, bool in_bCategory1, const core::DataID& in_rWhere) {
    // The bare name is tested before "Get" goes in front, so a member called "int" is refused for
    // category 1 too, though "Getint" would be an identifier.
    const std::string& lName = in_rElement.GetName();
    if (!IsIdentifierText(lName) || CIdentifierMapper::IsKeyword(lName))
        throw CompilerError(("The member name " + MakeStringLiteral(lName) + " is no C++ identifier.").c_str(),
                            in_rWhere);
    return in_bCategory1 ? "Get" + lName + "()" : lName;
}

} // namespace

CVariableEntry::CVariableEntry(core::DataID in_dataID, std::uint32_t in_registerKind, bool in_bConst,
                               bool in_bReference)
    : mDataID(std::move(in_dataID)), mRegisterKind(in_registerKind), mIsConst(in_bConst), mIsReference(in_bReference) {}

CVariableEntry::~CVariableEntry() = default;

std::int32_t CVariableEntry::GetSize(const TargetPlatform&) const { return 0; }

std::string CVariableEntry::GetAccessExpression() const {
    return mIsConst ? "const_cast<" + GetCppType() + "&>(" + mName + ")" : mName;
}

void CVariableEntry::AssignName(CIdentifierMapper& io_rMapper, std::string_view in_raw) {
    if (!in_raw.empty()) {
        mRawName = std::string(in_raw);
        mName = io_rMapper.MapName(in_raw);
        return;
    }
    // GetTypeName is pure virtual in this class, so this works only from the body of a derived
    // constructor, once the type member is set. Static kind, type name "Foo" and number 7 hand the
    // mapper "m_Foo_7".
    mName = io_rMapper.MapName(NamePrefix(mRegisterKind) + GetTypeName() + "_" +
                               std::to_string(io_rMapper.TakeVariableNumber()));
}

CCoreVariableEntry::CCoreVariableEntry(CIdentifierMapper& io_rMapper, const core::Type& in_rType,
                                       const core::DataID& in_rDataID, std::uint32_t in_registerKind, bool in_bConst,
                                       bool in_bReference, std::string_view in_name)
    : CVariableEntry(in_rDataID, in_registerKind, in_bConst, in_bReference), mType(in_rType) {
    io_rMapper.ReserveTypeSpellings(mType);
    AssignName(io_rMapper, in_name);
}

// No mapper comes in, so nothing is reserved here and the name stays empty until the derived
// constructor calls SetName.
CCoreVariableEntry::CCoreVariableEntry(const core::Type& in_rType, const core::DataID& in_rDataID,
                                       std::uint32_t in_registerKind, bool in_bConst)
    : CVariableEntry(in_rDataID, in_registerKind, in_bConst, false), mType(in_rType) {}

std::string CCoreVariableEntry::GetCppType() const { return GetCheckedTypeSpelling(mType, true, GetDataID()); }

std::string CCoreVariableEntry::GetFunctorReturnCppType() const {
    return GetCheckedTypeSpelling(mType.GetAsFunctor().GetReturnType(), true, GetDataID());
}

std::int32_t CCoreVariableEntry::GetSize(const TargetPlatform& in_rPlatform) const {
    return mType.GetSize(in_rPlatform);
}

CSubDataVariableEntry::CSubDataVariableEntry(const CVariableEntry& in_rParent, const core::TypePath& in_rPath,
                                             const core::Type& in_rType, bool in_bConst)
    : CCoreVariableEntry(in_rType, in_rParent.GetDataID() + core::sharedstring(in_rPath.ToString()),
                         in_rParent.GetRegisterKind(), in_bConst),
      mPath(in_rPath) {
    const bool lCategory1 = in_rParent.IsTypeCategory1();
    std::string lName = in_rParent.GetName();
    // Parent "n" with members a, b and index 2 gives "n.a.b[2]", or "n.Geta().Getb()[2]" when the
    // parent has category 1; the parent's category decides for every member step.
    for (std::size_t i = 0; i < in_rPath.GetLength(); ++i) {
        const core::TypeElement& lElement = *in_rPath.GetElement(i);
        if (lElement.GetElementType() == core::TypeElement::StructMember)
            lName += "." + MemberAccessor(lElement, lCategory1, in_rParent.GetDataID());
        else if (lElement.GetElementType() == core::TypeElement::ArrayIndex)
            lName += "[" + std::to_string(lElement.GetIndex()) + "]";
        else
            throw std::runtime_error("GetElementType() == ArrayIndex");
    }
    SetName(std::move(lName));
}

CGeneratedVariableEntry::CGeneratedVariableEntry(CIdentifierMapper& io_rMapper, std::string in_typeText,
                                                 const core::DataID& in_rDataID, std::uint32_t in_registerKind,
                                                 bool in_bConst, bool in_bReference, std::string_view in_name)
    : CVariableEntry(in_rDataID, in_registerKind, in_bConst, in_bReference), mTypeText(std::move(in_typeText)) {
    // GetCppType later returns this text without a check, so a bad spelling has to be stopped
    // here, before the mapper reserves it.
    CheckTypeSpelling(mTypeText, in_rDataID);
    io_rMapper.ReserveSpelling(mTypeText);
    AssignName(io_rMapper, in_name);
}

} // namespace quill::compiler::backend::cppbackend
