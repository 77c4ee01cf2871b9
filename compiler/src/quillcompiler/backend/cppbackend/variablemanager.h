// The variable entries of a generated program per scope, and the struct declarations they need.
#pragma once

#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillcompiler/backend/cppbackend/cppinstruction.h"
#include "quillcompiler/backend/cppbackend/variableentries.h"
#include "quillcompiler/backend/cppbackend/variablescope.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {
class Data;
class DataConnector;
class OperatorPort;
class TypeRecord;
} // namespace quill::compiler::core

namespace quill::compiler::backend::cppbackend {

class CIdentifierMapper;

// Owns variable entries, each registered under (DataID, scope); a null scope is the global one.
// Lookups start in the given scope and go on through its parents to the global scope. Entries
// of parts of a datum (GetEntry with a path) are registered under the datum's DataID, the scope
// and the path, so that no DataID text can meet them. Lookups are hashed, so that they cost the
// same however many entries the program has; iteration is in the order the entries were added:
// independent of addresses and hashes.
class CVariableManager {
public:
    using Namespace = VariableScope;

    // The mapper names the entries this manager makes (parts of data); it must outlive the
    // manager. Entries added from outside are named by whoever made them, with the same mapper.
    explicit CVariableManager(CIdentifierMapper& io_rMapper) : mMapper(io_rMapper) {}
    CVariableManager(const CVariableManager&) = delete;
    CVariableManager& operator=(const CVariableManager&) = delete;

    CIdentifierMapper& GetMapper() const { return mMapper; }

    // Takes the entry under (its DataID, scope) and answers it. A key added a second time keeps
    // its first entry: the new one is destroyed and the first answered, so one datum has one
    // variable per scope and no pointer handed out dangles.
    CVariableEntry* AddEntry(std::unique_ptr<CVariableEntry> in_pEntry, const Namespace* in_pScope);

    // True when the DataID has an entry in the scope or an enclosing one.
    bool Contains(const core::DataID& in_rDataID, const Namespace* in_pScope) const;
    // The entry of the nearest scope that has one; null when none.
    CVariableEntry* Find(const core::DataID& in_rDataID, const Namespace* in_pScope) const;

    // The entry of a datum (root path) or of one of its parts: the part's entry is made on
    // first request from the datum's entry, the path and the type the path reaches in the datum's
    // type, and registered in the given scope. Null when the datum has no entry.
    CVariableEntry* GetEntry(const core::Data& in_rData, const core::TypePath& in_rPath, const Namespace* in_pScope);
    // The same for the datum and path of a data connector, and of an operator port's first
    // connection (null when the port is unconnected).
    CVariableEntry* GetEntry(const core::DataConnector& in_rConnector, const Namespace* in_pScope);
    CVariableEntry* GetEntry(const core::OperatorPort& in_rPort, const Namespace* in_pScope);

    // Calls the function for every entry in the order they were added.
    template <class Function>
    void ForEachEntry(Function&& in_function) const {
        for (const CVariableEntry* lEntry : mOrder)
            in_function(*lEntry);
    }
    std::size_t GetEntryCount() const { return mEntries.size(); }

private:
    struct Key {
        core::DataID mDataID;
        core::DataID mScopeID;
        std::string mPath;
        bool operator==(const Key& in_rOther) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& in_rKey) const;
    };

    // Takes the entry under the key unless the key has one; answers the key's entry.
    CVariableEntry* Insert(Key in_key, std::unique_ptr<CVariableEntry> in_pEntry);

    CVariableEntry* FindKey(const core::DataID& in_rDataID, const std::string& in_rPath,
                            const Namespace* in_pScope) const;

    CIdentifierMapper& mMapper;
    std::unordered_map<Key, std::unique_ptr<CVariableEntry>, KeyHash> mEntries;
    std::vector<const CVariableEntry*> mOrder;
};

// Appends the declaration of a struct type that the generated program defines itself (a type of
// category 3 that is a struct and no functor), once per type: io_rDeclared holds the types
// declared so far. The struct types of its members (and of the elements of member arrays) are
// declared first. The declaration reads "struct " + the unqualified C++ name + "\n{\n", one line
// "\t" + member type (qualified) + "\t" + member name + ";\n" per member, then "};". Answers
// whether it declared the type itself. Type names are checked like every spelling; member names
// must be identifiers that are no keyword (CompilerError naming in_rWhere otherwise).
bool EmitStructDeclaration(const core::Type& in_rType, std::list<CppInstruction>& io_rDeclarations,
                           std::set<const core::TypeRecord*>& io_rDeclared,
                           const core::DataID& in_rWhere = core::DataID());

} // namespace quill::compiler::backend::cppbackend
