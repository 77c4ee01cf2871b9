// Constant values of the data model as C++: literals, and member-by-member fills of aggregates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/backend/cppbackend/cppinstruction.h"
#include "quillcompiler/backend/cppbackend/variableentries.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/dataid.h"
#include "rho4/values.h"
#include "rho4/visitor.h"

namespace quill::compiler::backend::cppbackend {

class CIdentifierMapper;

// What a visit needs besides the value: where the assignments of an aggregate go (the sink,
// whose key base names the constant in errors), the item library and a Type whose table finds
// the types of temporaries, and the program's mapper that names them. Nested visits get the
// same context.
class DataVisitContext : public rho4::VisitControl {
public:
    DataVisitContext(CInstructionSink& io_rSink, const datamodel::ItemLibraryAccessor& in_rLibrary,
                     const core::Type& in_rTableType, CIdentifierMapper& io_rMapper)
        : mSink(io_rSink), mLibrary(in_rLibrary), mTableType(in_rTableType), mMapper(io_rMapper) {}

    CInstructionSink& mSink;
    datamodel::ItemLibraryAccessor mLibrary;
    core::Type mTableType;
    CIdentifierMapper& mMapper;
};

// Visits one value (IValue::Accept with a DataVisitContext). A scalar leaves its literal in
// GetText: numbers lossless (cppliterals.h; a signed 32-bit value and an enumeration as
// "(" + cast type + ")" + number), bool true / false, a string as an escaped literal. A class
// value or a fixed-size array leaves GetText empty and fills a variable member by member in the
// context's sink: the non-const target given, or else a value-initialised temporary
// ("l_" + type name + "_" + number) that it declares first and that GetTarget then answers.
// Each aggregate's assignments stand between "{" and "}" one level deeper; a nested aggregate is
// filled before the line that assigns it. Any other value kind (references, dynamic arrays, ...)
// leaves both empty; so does a member of such a kind, which raises CompilerError.
class DataVisitor : public rho4::IPathElementConstVisitor {
public:
    DataVisitor(std::string in_castType, CVariableEntry* in_pTarget);
    ~DataVisitor() override;

    std::string GetText() const { return mText; }
    CVariableEntry* GetTarget() const { return mTarget; }

    bool VisitClassVal(const rho4::IClassVal& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitStaticArrayVal(const rho4::IStaticArrayVal& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitEnumVal(const rho4::IEnumVal& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitStringVal(const rho4::IStringVal& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::uint64_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::int64_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::uint32_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::int32_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::uint16_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::int16_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::uint8_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<std::int8_t>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<double>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<float>& in_rValue, rho4::VisitControl& io_rControl) override;
    bool VisitNumericVal(const rho4::INumericVal<bool>& in_rValue, rho4::VisitControl& io_rControl) override;

    // The core Type of a value: its type asset's UID looked up in the context's type table.
    // CompilerError when the item library has no such type.
    static core::Type LookupValueType(const rho4::IValue& in_rValue, DataVisitContext& io_rContext);

private:
    // Makes the temporary unless a non-const target is given; answers the variable to fill.
    CVariableEntry& PrepareTarget(const rho4::IValue& in_rValue, DataVisitContext& io_rContext, const char* in_pPostfix);
    // The value text of one member or element: a nested visit's literal or filled variable.
    std::string VisitNested(const rho4::IValue& in_rValue, DataVisitContext& io_rContext);

    std::string mText;
    std::string mCastType;
    CVariableEntry* mTarget;
    std::vector<std::unique_ptr<CVariableEntry>> mTemporaries;
};

// The declaration of a global constant with its value, initialised legally: a scalar as
// "const " + type + TAB + name + "(" + literal + ");"; a class value or fixed-size array as
// "const " + type + TAB + name + " = []() {" ... "return" the filled temporary "}();", the
// member assignments inside the lambda, so that the constant is never written after it is made.
// The entry's const flag decides "const ". CompilerError naming the entry for a value of a kind
// that has no C++ form.
CppInstruction MakeConstantDeclaration(const CVariableEntry& in_rEntry, const rho4::IValue& in_rValue,
                                       const datamodel::ItemLibraryAccessor& in_rLibrary,
                                       const core::Type& in_rTableType, CIdentifierMapper& io_rMapper);

} // namespace quill::compiler::backend::cppbackend
