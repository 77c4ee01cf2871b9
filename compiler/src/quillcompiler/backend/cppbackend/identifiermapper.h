// The one mapping of names to the C++ identifiers of a generated program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "quillcompiler/dataid.h"

namespace quill::compiler::core {
class Type;
class TypeRecord;
} // namespace quill::compiler::core

namespace quill::compiler::backend::cppbackend {

// Every identifier the generator writes for a class, module, function, variable or parameter
// comes from this mapper, one per program, so that outside names (item, node and port names,
// display paths such as "Compounds{Physics/StepTwice}.Nodes{ first (id=3) }", type names such as
// "()->DefaultExecute") become identifiers that compile and never meet:
// - every byte outside [A-Za-z0-9_] becomes '_' (non-ASCII bytes too); the empty text becomes
//   "unnamed"; a leading digit or '_' gets the prefix "q" (names with a leading underscore are
//   the implementation's);
// - C++ keywords, the macros of the standard headers, the names the generated code uses itself
//   and the identifiers of reserved spellings (ReserveSpelling) are never handed out;
// - a name that is taken gets the first free suffix "_1", "_2", ... ("1", "2", ... after a
//   trailing '_'); a name that begins like a derived name of the program ("QuillEvaluate_...")
//   gets the prefix "q" instead, since no suffix leads out of such a beginning.
// The results depend only on the order of the calls, never on addresses.
//
// The mapper also numbers the generated variable names (TakeVariableNumber): numbers count from
// 0 for each program.
class CIdentifierMapper {
public:
    CIdentifierMapper();
    CIdentifierMapper(const CIdentifierMapper&) = delete;
    CIdentifierMapper& operator=(const CIdentifierMapper&) = delete;

    // A new identifier made from the text; each call takes a new one.
    std::string MapName(std::string_view in_raw);
    // The identifier of an item known by its DataID, made from the text at the first call for
    // that DataID; later calls answer the same identifier whatever their text.
    const std::string& MapName(const core::DataID& in_rKey, std::string_view in_raw);
    // The identifier already made for a DataID, or null.
    const std::string* FindName(const core::DataID& in_rKey) const;

    // Takes an identifier that the generated code uses as it stands (a fixed name); it is never
    // handed out for another name afterwards. Texts that are not identifiers are ignored.
    void Reserve(std::string_view in_identifier);
    // Reserves every identifier in a C++ text (a type or function spelling such as
    // "std::array<Math::Vec3, 4>"), so that no variable, parameter or class hides or redefines
    // a type or function the program names. The generator reserves the spelling of every type
    // and every called function before it names anything; the variable entries reserve their
    // own type's spelling when they are made.
    void ReserveSpelling(std::string_view in_text);
    // The spellings of a type and of the types of its members and elements; each type once.
    void ReserveTypeSpellings(const core::Type& in_rType);

    // Whether the mapper would never hand out the identifier: a keyword, a standard macro, a
    // fixed name of the generated code, or a name taken or reserved in this program.
    bool IsUnavailable(std::string_view in_identifier) const;

    // The next number of the generated variable names; counts from 0.
    std::uint32_t TakeVariableNumber() { return mVariableNumber++; }

    // The identifier form of a text before uniqueness: bytes outside [A-Za-z0-9_] become '_',
    // the empty text "unnamed", a leading digit or '_' gets the prefix "q".
    static std::string MakeIdentifierText(std::string_view in_raw);
    // C++ keywords and alternative tokens (and, or, not, ...).
    static bool IsKeyword(std::string_view in_identifier);

private:
    // Identifiers no program may use for its own names: keywords, standard macros and the fixed
    // names of the generated code, and the patterns of the names it derives (T0, T1, ...).
    static bool IsAlwaysReserved(std::string_view in_identifier);
    std::string TakeUnique(const std::string& in_requested);

    std::unordered_set<std::string> mTaken;
    // Per base text, the next suffix to try.
    std::unordered_map<std::string, std::uint64_t> mNextSuffix;
    std::unordered_map<core::DataID, std::string, core::DataIDHash> mKeyed;
    // Types whose spellings are reserved (membership only).
    std::unordered_set<const core::TypeRecord*> mReservedTypes;
    std::uint32_t mVariableNumber = 0;
};

} // namespace quill::compiler::backend::cppbackend
