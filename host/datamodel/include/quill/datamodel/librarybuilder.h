#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"

namespace quill::datamodel {

// Why a library could not be made: a message and the place it concerns, as a JSON pointer into
// the library file (e.g. "/types/3/members/1"); the path is empty for the file as a whole.
struct LibraryError {
    std::string mPath;
    std::string mMessage;

    // "<path>: <message>", or the message alone without a path.
    std::string ToString() const;
};

// A library or the error that stopped it; never both.
struct LibraryResult {
    std::unique_ptr<ItemLibrary> mLibrary;
    LibraryError mError;

    explicit operator bool() const { return mLibrary != nullptr; }
};

// Named type references, e.g. {{"x", "Float"}, {"y", "Float"}}.
using NamedTypeList = std::vector<std::pair<std::string, std::string>>;

// A SIMD container instance: the container's name and short name, the type of one lane's
// element, the iterator type (a struct with the members "m_id" and "m_parentContainer") and the
// type of a whole container value.
struct SIMDContainerSpec {
    std::string mContainerName;
    std::string mShortName;
    std::string mElement;
    std::string mIterator;
    std::string mValue;
    bool mWholeValueAccess = false;
    bool mSingleton = false;
};

class LibraryBuilder;

// Adds details to one declared type. Cheap to copy; valid as long as its builder.
class TypeBuilder {
public:
    // A member (struct and simple types), in declaration order.
    TypeBuilder Member(std::string in_name, std::string in_type);
    // The size and alignment on one platform (a code 1 to 21), or on every platform without its
    // own (kDefaultPlatformCode). in_pathKey names the entry in error paths (default: the
    // platform name, or "default").
    TypeBuilder Size(std::uint32_t in_platformCode, std::int64_t in_size, std::int64_t in_alignment,
                     std::string in_pathKey = {});
    // A direct IsA parent.
    TypeBuilder IsA(std::string in_parent);
    // 0 to 3; 0 when not given.
    TypeBuilder Category(std::int64_t in_category);
    // Folder path "Folder/Sub"; no folder when not given.
    TypeBuilder Folder(std::string in_folder);
    // The UID text; derived from the name when not given.
    TypeBuilder Uid(std::string in_uid);
    // C++ spellings: qualified (usable in any scope) and unqualified.
    TypeBuilder NameParts(std::string in_qualified, std::string in_unqualified);
    // Functor types of the lifespan functions; an empty name for none.
    TypeBuilder Lifespan(std::string in_constructor, std::string in_destructor, std::string in_other,
                         std::string in_assignment);
    // The JSON pointer of the declaration in error messages (default "/types/<n>", n counting the
    // type declarations from 0).
    TypeBuilder At(std::string in_path);

private:
    friend class LibraryBuilder;
    TypeBuilder(LibraryBuilder* in_pBuilder, std::size_t in_index) : mBuilder(in_pBuilder), mIndex(in_index) {}

    LibraryBuilder* mBuilder;
    std::size_t mIndex;
};

// Collects the declarations of a library and builds it in one step. Types refer to each other by
// name, in any order; every library also holds the built-in types (builtintypes.h), which are
// referred to by their names ("Bool", "Int8", ..., "String", "DefaultExecute", "Blackboard",
// "AnimationDelta", "AnimationDelta2").
class LibraryBuilder {
public:
    struct TypeDeclaration;

    LibraryBuilder();
    ~LibraryBuilder();
    LibraryBuilder(const LibraryBuilder&) = delete;
    LibraryBuilder& operator=(const LibraryBuilder&) = delete;

    // A simple type whose members, if any, are listed like a struct's; laid out like a struct
    // unless its size is given.
    TypeBuilder Simple(std::string in_name);
    // A simple type of named 32-bit values.
    TypeBuilder Enum(std::string in_name, std::vector<std::pair<std::string, std::int64_t>> in_values);
    TypeBuilder Struct(std::string in_name);
    TypeBuilder StaticArray(std::string in_name, std::string in_element, std::uint64_t in_count);
    TypeBuilder DynamicArray(std::string in_name, std::string in_element);
    // A reference to another type (a simple type with the reference flag).
    TypeBuilder Reference(std::string in_name, std::string in_target);
    // A function pointer type (a simple type) with its return type and ordered parameters.
    TypeBuilder Functor(std::string in_name, std::string in_returnType, NamedTypeList in_parameters = {});
    // A SIMD container instance (a simple type).
    TypeBuilder SIMDContainer(std::string in_name, SIMDContainerSpec in_spec);
    TypeBuilder Ambiguous(std::string in_name);
    TypeBuilder Contradiction(std::string in_name);

    // Checks every declaration and makes the library, or returns the first error (in declaration
    // order). The builder is left as it was and can build again.
    LibraryResult Build() const;

private:
    friend class TypeBuilder;
    TypeBuilder Declare(std::unique_ptr<TypeDeclaration> in_declaration);
    TypeDeclaration& GetDeclaration(std::size_t in_index);

    std::vector<std::unique_ptr<TypeDeclaration>> mTypes;
};

} // namespace quill::datamodel
