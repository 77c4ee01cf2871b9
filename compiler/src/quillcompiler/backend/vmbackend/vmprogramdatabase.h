// VMProgramDatabase: a VM program's symbol and debug tables, from graph elements to addresses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"

#include "quillcompiler/backend/vmbackend/vmaddress.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/export.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::vmbackend {

struct SCompiledMemory;

// Drops every message: the front end that resolves a DataID for a database lookup reports nothing.
class EmptyErrorReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_Level, const char* in_pMessage) override;
};

// The symbol and debug tables of a VM program: which graph element sits at which address, where
// each function's code lies, the addresses of every solver call and of its debug copy, and the
// watch tags. The caller's database is filled by the binary builder; every generated function also
// has one of its own, recorded with virtual addresses and resolved by its memory layout.
//
// One database serves one compile: Clear empties only the function calls and the constant
// references, so the other tables of an earlier compile would stay. A plain value; not
// thread-safe, since a const lookup may build the inverted constant table.
class QUILLCPPDLLEXPORT VMProgramDatabase {
public:
    struct QUILLCPPDLLEXPORT FuncCall {
        quillvm::Address mAddress;      // code address of the call in its function
        quillvm::Address mDebugAddress; // 0 for function calls
    };

    struct QUILLCPPDLLEXPORT SolverCall {
        quillvm::Address mAddress;      // code address of the call in its function
        quillvm::Address mDebugAddress; // of the call's debug result copy, 0 when there is none
    };

    struct QUILLCPPDLLEXPORT FunctionDefinition {
        FunctionDefinition();
        FunctionDefinition(const core::DataID& in_rDataID, std::uint64_t in_size);
        FunctionDefinition(const FunctionDefinition& in_rOther);
        FunctionDefinition& operator=(const FunctionDefinition& in_rOther);
        ~FunctionDefinition();
        void swap(FunctionDefinition& io_rOther);

        core::DataID mDataID;
        std::uint64_t mSize = 0; // code size in bytes
    };

    struct QUILLCPPDLLEXPORT WatchTagInfo {
        WatchTagInfo();
        explicit WatchTagInfo(const core::DataID& in_rDataID);
        WatchTagInfo(const WatchTagInfo& in_rOther);
        WatchTagInfo& operator=(const WatchTagInfo& in_rOther);
        ~WatchTagInfo();

        core::DataID mDataID; // the watched operator
    };

    using WatchTagMap = std::map<std::uint64_t, WatchTagInfo>;
    using FunctionCallMap = std::map<core::DataID, FuncCall>;
    using SolverCallMap = std::map<core::DataID, SolverCall>;
    using AddressToDataIDMap = std::map<quillvm::Address, core::DataID>;
    using AddressListMap = std::map<core::DataID, std::vector<quillvm::Address>>;
    using FunctionDefinitionMap = std::map<quillvm::Address, FunctionDefinition>;
    using AddressRelocationMap = std::map<quillvm::Address, quillvm::Address>;

    VMProgramDatabase();
    VMProgramDatabase(const VMProgramDatabase& in_rOther);
    VMProgramDatabase& operator=(const VMProgramDatabase& in_rOther);
    ~VMProgramDatabase();

    // Recording. An existing key of a call table keeps its value.
    void AddReferenceToFunction(const core::DataID& in_rDataID, quillvm::Address in_codeAddress);
    void AddReferenceToSolver(const core::DataID& in_rDataID, quillvm::Address in_debugAddress,
                              quillvm::Address in_codeAddress);
    void AddDebugAddressForSolverCall(const core::DataID& in_rDataID, quillvm::Address in_address);
    // Keeps an inverted constant table already built: the address is found only after the table
    // is discarded.
    void AddReferenceToConstant(const core::DataID& in_rDataID, quillvm::Address in_address);
    // Replaces an earlier definition at the same address.
    void AddFunctionDefinition(const core::DataID& in_rDataID, quillvm::SDataReq in_codeRegion);
    // Appends the other database's solver-call debug addresses, each moved to the base's register
    // kind with the base's offset added.
    void PromoteSolverCallsDebugAddresses(const VMProgramDatabase& in_rOther, quillvm::Address in_base);
    // Resolves the solver-call debug addresses and the constant references in place.
    void ResolveVirtualAddresses(const SCompiledMemory& in_rCompiledMemory);
    // Adds the other database's constant references whose address the relocation maps, at the
    // mapped address; the others are dropped.
    void IntegrateConstants(const VMProgramDatabase& in_rOther, const AddressRelocationMap& in_rRelocation);
    void SetTargetPlatform(const TargetPlatform& in_rPlatform);
    // Empties the function calls and the constant references; the other tables keep their
    // entries.
    void Clear();

    // Lookups; false, with the outputs unchanged, when nothing is found.
    bool FindAddressOfCall(const core::DataID& in_rDataID, quillvm::Address& out_rAddress) const;
    bool FindAbsoluteDebugAddressOfCall(const core::DataID& in_rDataID, quillvm::Address& out_rAddress) const;
    bool FindCallAtAddress(quillvm::Address in_address, core::DataID& out_rDataID) const;
    bool FindFunctionDefinitionAtAddress(quillvm::Address in_address, core::DataID& out_rDataID) const;
    // The constant at or below the address in the same register kind, and the distance to it.
    // Throws std::invalid_argument for a null offset pointer.
    bool FindConstantAtAddress(quillvm::Address in_address, core::DataID& out_rDataID,
                               std::uint64_t* out_pOffset) const;
    // Inserts the element's addresses, in order, at the front of out_rAddresses.
    bool FindBinAddressesOfConstant(const core::DataID& in_rDataID,
                                    std::vector<quillvm::Address>& out_rAddresses) const;
    // The last address of the element and its first solver-call debug address. out_rFirst is
    // written even when the element has no debug address.
    bool FindBreakpointInformation(const core::DataID& in_rDataID, quillvm::Address& out_rFirst,
                                   quillvm::Address& out_rSecond) const;

    // The library object a DataID refers to, resolved by a front end made for this call. out_rAccessor
    // is set only when the object is found; the result is whether out_rAccessor has a context
    // afterwards, so an accessor that already had one gives true when nothing is found. A DataID
    // that leads nowhere, its walk breaking off included, is not found.
    static bool GetAccessorForDataID(const core::DataID& in_rDataID, const datamodel::ItemLibraryAccessor& in_rLibrary,
                                     datamodel::UnspecifiedAccessor& out_rAccessor);

    // Lookups of a library node. Each entry's DataID is resolved in the node's library; an entry
    // that does not resolve does not match. The function of a node that instantiates none (an
    // input or output node) matches nothing, and an invalid node nothing at all. The addresses are
    // always written, 0 when nothing matches, and the result is whether they are not 0.
    //
    // The first constant reference of the last element, in DataID order, that designates the node
    // or the function as the node instantiates it.
    bool FindAbsoluteAddressForAccessor(const datamodel::NodeAccessor& in_rNode, quillvm::Address& out_rAddress) const;
    // The same over the solver-call debug addresses.
    bool FindAbsoluteDebugAddressOfCall(const datamodel::NodeAccessor& in_rNode, quillvm::Address& out_rAddress) const;
    // The first element, in DataID order, that designates the node or else the function as the
    // node instantiates it, and that has solver-call debug addresses: its first constant reference
    // and its first debug address.
    bool FindBreakpointInformationForAccessor(const datamodel::NodeAccessor& in_rNode, quillvm::Address& out_rFirst,
                                              quillvm::Address& out_rSecond) const;

    // The text disassembly of a compiled VM output (text header and program binary): the program
    // header, every function this database defines, one line per instruction, and the job names;
    // with in_instructionsOnly only the functions. Graph elements are named after the library's
    // items, or by their compiler tags when the library is not valid. False, with out_rText
    // untouched, for null bytes; false, with the text ending in a failure line and its reason, for
    // a program that cannot be read. The last flag is not used.
    bool Disassemble(const void* in_pBytes, std::uint64_t in_size, const datamodel::ItemLibraryAccessor& in_rLibrary,
                     std::string& out_rText, bool in_instructionsOnly, bool in_unused) const;
    // The storage's whole buffer; false, with out_rText untouched, for a null or empty storage.
    bool Disassemble(const DataStorage* in_pStorage, const datamodel::ItemLibraryAccessor& in_rLibrary,
                     std::string& out_rText, bool in_instructionsOnly, bool in_unused) const;

    // The tables. The bytecode generator and the binary builder insert watch tags directly.
    WatchTagMap& GetWatchTags();
    const WatchTagMap& GetWatchTags() const;
    const FunctionCallMap& GetFunctionCalls() const;
    const SolverCallMap& GetSolverCalls() const;
    const AddressToDataIDMap& GetCallsAtAddress() const;
    const AddressListMap& GetConstantReferences() const;
    const FunctionDefinitionMap& GetFunctionDefinitions() const;
    const AddressListMap& GetSolverCallDebugAddresses() const;
    const TargetPlatform& GetTargetPlatform() const;

private:
    void InvertConstantTable() const;
    void TrashInvertedTables();

    WatchTagMap mWatchTags;
    FunctionCallMap mFunctionCalls;
    SolverCallMap mSolverCalls;
    AddressToDataIDMap mCallsAtAddress;
    AddressListMap mConstantReferences;
    FunctionDefinitionMap mFunctionDefinitions;
    AddressListMap mSolverCallDebugAddresses;
    TargetPlatform mTargetPlatform;
    mutable bool mConstantTableInverted = false;
    mutable AddressToDataIDMap mConstantsAtAddress;
};

} // namespace quill::compiler::backend::vmbackend
