// The variable entries of a generated program per scope, and the struct declarations they need.

#include "quillcompiler/backend/cppbackend/variablemanager.h"

#include <functional>
#include <vector>

#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/values/typerecord.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// Keeps variable entries under a key of DataID, scope and path text, and writes struct
// declarations with member types first. Lookups go through FindKey, which walks from the given
// scope outwards; AddEntry and the GetEntry overload that makes parts both store through Insert.
// The connector and port overloads reduce their argument to a datum and a path.
// EmitStructDeclaration does not touch the entries: its caller owns the list and the set of
// declared types, and must pass the same set again to keep a type from being declared twice.
const core::DataID& ScopeID(const VariableScope* in_pScope) {
    return in_pScope == nullptr ? core::DataID::kInvalidDataID : in_pScope->GetScopeID();
}

} // namespace

bool CVariableManager::Key::operator==(const Key& in_rOther) const {
    return mPath == in_rOther.mPath && mDataID == in_rOther.mDataID && mScopeID == in_rOther.mScopeID;
}

// Mixes the same three fields that operator== compares, so equal keys get equal hashes; a field
// hashed here but not compared there would break lookups.
std::size_t CVariableManager::KeyHash::operator()(const Key& in_rKey) const {
    std::size_t lHash = in_rKey.mDataID.Hash();
    lHash = lHash * 31 + in_rKey.mScopeID.Hash();
    return lHash * 31 + std::hash<std::string>()(in_rKey.mPath);
}

CVariableEntry* CVariableManager::Insert(Key in_key, std::unique_ptr<CVariableEntry> in_pEntry) {
    // When the key exists, try_emplace leaves in_pEntry unmoved, so the spare entry dies with the
    // parameter and mOrder gets no second pointer. The map holds entries through unique_ptr, so
    // rehashing does not move them and raw pointers stay valid.
    const auto [lAt, lAdded] = mEntries.try_emplace(std::move(in_key), std::move(in_pEntry));
    if (lAdded)
        mOrder.push_back(lAt->second.get());
    return lAt->second.get();
}

CVariableEntry* CVariableManager::AddEntry(std::unique_ptr<CVariableEntry> in_pEntry, const Namespace* in_pScope) {
    Key lKey{in_pEntry->GetDataID(), ScopeID(in_pScope), {}};
    if (const auto* lSubData = dynamic_cast<const CSubDataVariableEntry*>(in_pEntry.get())) {
        // Registered under the datum's DataID and the path, as GetEntry looks it up.
        lKey.mDataID = in_pEntry->GetDataID();
        lKey.mPath = lSubData->GetPath().ToString();
    }
    return Insert(std::move(lKey), std::move(in_pEntry));
}

CVariableEntry* CVariableManager::FindKey(const core::DataID& in_rDataID, const std::string& in_rPath,
                                          const Namespace* in_pScope) const {
    Key lKey{in_rDataID, {}, in_rPath};
    // The loop has no end condition because null is tried as well, as the global scope. From a
    // function inside a class the order is function, class, global, and the return for null comes
    // before GetParent could be called on it.
    for (const Namespace* lScope = in_pScope;; lScope = lScope->GetParent()) {
        lKey.mScopeID = ScopeID(lScope);
        const auto lFound = mEntries.find(lKey);
        if (lFound != mEntries.end())
            return lFound->second.get();
        if (lScope == nullptr)
            return nullptr;
    }
}

bool CVariableManager::Contains(const core::DataID& in_rDataID, const Namespace* in_pScope) const {
    return Find(in_rDataID, in_pScope) != nullptr;
}

CVariableEntry* CVariableManager::Find(const core::DataID& in_rDataID, const Namespace* in_pScope) const {
    return FindKey(in_rDataID, {}, in_pScope);
}

CVariableEntry* CVariableManager::GetEntry(const core::Data& in_rData, const core::TypePath& in_rPath,
                                           const Namespace* in_pScope) {
    CVariableEntry* lEntry = Find(in_rData.GetName(), in_pScope);
    if (lEntry == nullptr || in_rPath.IsEmpty())
        return lEntry;
    const std::string lPathText = in_rPath.ToString();
    if (CVariableEntry* lPart = FindKey(in_rData.GetName(), lPathText, in_pScope))
        return lPart;
    const core::Type& lType = in_rData.GetType();
    auto lPart = std::make_unique<CSubDataVariableEntry>(*lEntry, in_rPath,
                                                         core::Type(lType.GetTable(), lType.GetSubType(in_rPath)),
                                                         lEntry->IsConst());
    // The part goes under the requesting scope even when the datum was found further out: a global
    // datum's part first requested in a function is found again from that function and the scopes
    // inside it.
    Key lKey{in_rData.GetName(), ScopeID(in_pScope), lPathText};
    return Insert(std::move(lKey), std::move(lPart));
}

CVariableEntry* CVariableManager::GetEntry(const core::DataConnector& in_rConnector, const Namespace* in_pScope) {
    const core::Data* lData = in_rConnector.GetData();
    return lData == nullptr ? nullptr : GetEntry(*lData, in_rConnector.GetPath(), in_pScope);
}

CVariableEntry* CVariableManager::GetEntry(const core::OperatorPort& in_rPort, const Namespace* in_pScope) {
    const core::DataConnector* lConnector = in_rPort.GetFirstDataConnector();
    return lConnector == nullptr ? nullptr : GetEntry(*lConnector, in_pScope);
}

bool EmitStructDeclaration(const core::Type& in_rType, std::list<CppInstruction>& io_rDeclarations,
                           std::set<const core::TypeRecord*>& io_rDeclared, const core::DataID& in_rWhere) {
    // Depth-first over member types with an explicit stack: a struct is declared once all of
    // its members' structs are.
    struct Pending {
        core::Type mType;
        bool mMembersDone;
    };
    bool lDeclaredRoot = false;
    std::vector<Pending> lStack{{in_rType, false}};
    while (!lStack.empty()) {
        // Copied, because the pop destroys the element and the pushes below may reallocate the
        // stack.
        Pending lTop = lStack.back();
        lStack.pop_back();
        const core::Type& lType = lTop.mType;
        if (!lTop.mMembersDone) {
            // Arrays are not declared, but the structs they hold are.
            if (lType.IsAStaticArray()) {
                lStack.push_back({core::Type(lType.GetTable(), lType.GetArrayElementType()), false});
                continue;
            }
            // The record is noted on the first visit, before its members are done, so a type
            // reached again through another member is dropped there.
            if (lType.GetCategory() != 3 || !io_rDeclared.insert(lType.GetRecord()).second)
                continue;
            if (!lType.IsAStruct() || lType.IsAFunctor())
                continue;
            // The struct goes back beneath its members, so they are popped first. For A with
            // members of struct types B and C the stack holds A, C, B from the bottom, and the
            // declarations come out as B, C, A.
            lStack.push_back({lType, true});
            for (std::uint64_t i = lType.GetElementCount(); i-- > 0;)
                lStack.push_back({core::Type(lType.GetTable(), lType.GetMember(i).GetType()), false});
            continue;
        }
        std::string lText = "struct " + GetCheckedTypeSpelling(lType, false, in_rWhere) + "\n{\n";
        for (std::uint64_t i = 0; i < lType.GetElementCount(); ++i) {
            const core::TypeElement& lMember = lType.GetMember(i);
            const std::string& lName = lMember.GetName();
            if (!IsIdentifierText(lName) || CIdentifierMapper::IsKeyword(lName))
                throw CompilerError(("The member name " + MakeStringLiteral(lName) + " is no C++ identifier.").c_str(),
                                    in_rWhere);
            lText += "\t" + GetCheckedTypeSpelling(core::Type(lType.GetTable(), lMember.GetType()), true, in_rWhere) +
                     "\t" + lName + ";\n";
        }
        // Appended only when the whole text stands, so a refused member name leaves no half
        // declaration in the list.
        io_rDeclarations.emplace_back(lText + "};");
        lDeclaredRoot = lDeclaredRoot || lType.GetRecord() == in_rType.GetRecord();
    }
    // False also when an earlier call with the same set already declared the type.
    return lDeclaredRoot;
}

} // namespace quill::compiler::backend::cppbackend
