// What the C++ backend knows of one variable of the generated program: name, type, kind, flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::cppbackend {

class CIdentifierMapper;

// Register kinds of the data the framework declares (the values of the VM's register kinds).
enum ERegisterKind : std::uint32_t {
    ERegisterKind_User = 0,
    ERegisterKind_Constant = 1,
    ERegisterKind_Virtual = 2,
    ERegisterKind_Debug = 3,
    ERegisterKind_Static = 4,
    ERegisterKind_WeaklyConstant = 5,
    ERegisterKind_Temporary = 6,
    ERegisterKind_ParamBase = 8, // parameter n has kind ERegisterKind_ParamBase + n
};

// One variable: the DataID of its datum or generated item, its C++ name, its register kind and
// whether it is declared const and passed by reference. Names are identifiers from the program's
// CIdentifierMapper, unique in the program, made once when the entry is made: from the name text
// when one is given (a parameter is named after the parameter), otherwise numbered by kind and
// type name ("m_" static, "k_" constant, "w_" weakly constant, "p_" parameter, "l_" other, then
// the type name, "_" and the mapper's next variable number, e.g. "k_A__Float_7").
class CVariableEntry {
public:
    virtual ~CVariableEntry();
    CVariableEntry(const CVariableEntry&) = delete;
    CVariableEntry& operator=(const CVariableEntry&) = delete;

    const core::DataID& GetDataID() const { return mDataID; }
    // The C++ name; for a sub-data entry an access expression such as "n.a.b[2]".
    const std::string& GetName() const { return mName; }
    // The outside text the name was made from (a parameter's own name); empty for a numbered
    // name. Keys that must match the outside name (the evaluation parameters) use this text.
    const std::string& GetRawName() const { return mRawName; }
    std::uint32_t GetRegisterKind() const { return mRegisterKind; }
    bool IsConst() const { return mIsConst; }
    bool IsReference() const { return mIsReference; }

    // The C++ spelling of the variable's type (checked: CompilerError for a spelling that holds
    // characters no C++ type can).
    virtual std::string GetCppType() const = 0;
    // The C++ spelling of the return type of the variable's functor type.
    virtual std::string GetFunctorReturnCppType() const = 0;
    // The data model's category of the type; false for a generated entry.
    virtual bool IsTypeCategory1() const { return false; }
    virtual bool IsTypeCategory1Or2() const { return false; }
    virtual bool IsTypeCategory0() const { return false; }
    virtual bool IsTypeCategory3() const { return false; }
    // Byte size of the type on the platform; 0 for a generated entry.
    virtual std::int32_t GetSize(const TargetPlatform& in_rPlatform) const;
    // The item name of the type with its folder path; a generated entry's type text.
    virtual std::string GetTypeName() const = 0;

    // How a write reaches the variable: the name, or for a const entry
    // "const_cast<" + type + "&>(" + name + ")".
    std::string GetAccessExpression() const;

protected:
    CVariableEntry(core::DataID in_dataID, std::uint32_t in_registerKind, bool in_bConst, bool in_bReference);
    // Names the entry from the text, or numbered when it is empty (see the class comment). Called
    // once by the constructors of the kinds, when GetTypeName answers.
    void AssignName(CIdentifierMapper& io_rMapper, std::string_view in_raw);
    void SetName(std::string in_name) { mName = std::move(in_name); }

private:
    core::DataID mDataID;
    std::string mName;
    std::string mRawName;
    std::uint32_t mRegisterKind;
    bool mIsConst;
    bool mIsReference;
};

// The variable of a datum of the graphs, with the datum's core Type.
class CCoreVariableEntry : public CVariableEntry {
public:
    // An empty name text gives a numbered name. The type's spelling is reserved in the mapper
    // before the name is made, so that the name never hides it.
    CCoreVariableEntry(CIdentifierMapper& io_rMapper, const core::Type& in_rType, const core::DataID& in_rDataID,
                       std::uint32_t in_registerKind, bool in_bConst, bool in_bReference, std::string_view in_name);

    const core::Type& GetType() const { return mType; }

    std::string GetCppType() const override;
    std::string GetFunctorReturnCppType() const override;
    bool IsTypeCategory1() const override { return mType.GetCategory() == 1; }
    bool IsTypeCategory1Or2() const override { return mType.GetCategory() == 1 || mType.GetCategory() == 2; }
    bool IsTypeCategory0() const override { return mType.GetCategory() == 0; }
    bool IsTypeCategory3() const override { return mType.GetCategory() == 3; }
    std::int32_t GetSize(const TargetPlatform& in_rPlatform) const override;
    std::string GetTypeName() const override { return mType.GetName(); }

protected:
    // For sub-data entries: no DataID and no name yet.
    CCoreVariableEntry(const core::Type& in_rType, const core::DataID& in_rDataID, std::uint32_t in_registerKind,
                       bool in_bConst);

private:
    core::Type mType;
};

// The variable of a struct member or array element inside another entry: its name is the
// parent's followed by ".member" (".Getmember()" when the parent's type has category 1) or
// "[index]" per element of the path; its DataID is the parent's plus the path's text; register
// kind the parent's, never a reference. Member names must be identifiers that are no keyword
// (CompilerError otherwise).
class CSubDataVariableEntry : public CCoreVariableEntry {
public:
    CSubDataVariableEntry(const CVariableEntry& in_rParent, const core::TypePath& in_rPath, const core::Type& in_rType,
                          bool in_bConst);

    const core::TypePath& GetPath() const { return mPath; }

private:
    core::TypePath mPath;
};

// A variable without a datum type: a parameter of a signature, a template-typed parameter, a
// binding table, an instance of a generated class. The type text is checked like a spelling.
class CGeneratedVariableEntry : public CVariableEntry {
public:
    CGeneratedVariableEntry(CIdentifierMapper& io_rMapper, std::string in_typeText, const core::DataID& in_rDataID,
                            std::uint32_t in_registerKind, bool in_bConst, bool in_bReference, std::string_view in_name);

    std::string GetCppType() const override { return mTypeText; }
    std::string GetFunctorReturnCppType() const override { return mTypeText; }
    std::string GetTypeName() const override { return mTypeText; }

private:
    std::string mTypeText;
};

} // namespace quill::compiler::backend::cppbackend
