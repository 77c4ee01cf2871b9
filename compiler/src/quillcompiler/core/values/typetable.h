// TypeTable: the type records of one compile, one per descriptor, and the derived types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typerecord.h"

namespace quill::compiler::core {

class FunctorType;
class TypePath;

// The records of one compile, one per type descriptor, created on demand and kept until the table
// goes. Records are stored in map nodes, which never move.
class TypeTable {
public:
    TypeTable();
    ~TypeTable();
    TypeTable(const TypeTable&) = delete;
    TypeTable& operator=(const TypeTable&) = delete;

    // The record of the descriptor, made and initialised on first request. An invalid descriptor
    // gives the empty record.
    const TypeRecord* GetRecord(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor);
    Type GetType(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor);
    // The type with that UID text in the library; raises "typeID.IsValid()" for a text that is no
    // UID; the undefined Type when the library has no such item.
    Type GetTypeByUID(const char* in_pUID, const datamodel::ItemLibraryAccessor& in_rLibrary);
    std::size_t GetRecordCount() const { return mRecords.size(); }

    // Derived types, found or created by the item library that holds the first given type.

    // The functor type of that signature; the null FunctorType when a type is undefined or the
    // library cannot make it. A leading "%" of a parameter name is not passed on.
    FunctorType GetFunctorType(const Type& in_rReturnType, const std::vector<ParameterRecordRef>& in_rParameters);
    FunctorType MakeFunctorTypeNoParameters(const Type& in_rReturnType);
    // The library's identity of the functor type of that signature (found or created).
    static datamodel::ItemID QueryFunctorTypeID(
        const datamodel::ItemLibraryAccessor& in_rLibrary, const datamodel::ItemID& in_rReturnType,
        const std::vector<std::pair<std::string, datamodel::ItemID>>& in_rParameters);
    // The struct type of that name and members; undefined for no members or an undefined member.
    Type GetStructType(const std::string& in_rName, const std::vector<std::pair<std::string, Type>>& in_rMembers);
    // The static array of in_uCount elements; an undefined element is returned unchanged.
    Type GetStaticArrayType(const Type& in_rElement, std::uint64_t in_uCount);
    // in_rSource with every sub-element of type in_rTarget replaced by in_rReplacement (struct
    // types become new structs named "converted"; static arrays are kept). The paths of the
    // replaced sub-elements are appended to out_rPaths.
    Type MakeConversionType(const Type& in_rSource, const Type& in_rTarget, const Type& in_rReplacement,
                            std::vector<TypePath>& out_rPaths);

private:
    friend class TypeRecord;

    // The record of the descriptor and whether it was inserted now (then not initialised yet);
    // null for an invalid descriptor.
    std::pair<TypeRecord*, bool> FindOrInsert(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor);

    std::map<datamodel::LowLevelTypeDescriptorAccessor, TypeRecord> mRecords;
};

} // namespace quill::compiler::core
