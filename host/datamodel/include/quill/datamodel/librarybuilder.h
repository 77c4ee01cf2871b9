// Stand-in item library: LibraryBuilder, making a checked library from type and item declarations.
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

// A port of a function or node. mDefault is a JSON text of a value of the port's type (see
// FORMAT.md), empty for none; mDisplayName defaults to the name.
struct PortSpec {
    std::string mName;
    std::string mType;
    std::string mDefault;
    std::string mDisplayName;
    bool mSkip = false;
};

// One end of a connection: a node by id (the compound's input or output node for an interface
// port), a root port by internal name, and an optional member path inside it ("b[3].c").
struct ConnectionEndSpec {
    std::uint64_t mNode = 0;
    std::string mPort;
    std::string mPath;
};

struct ConnectionSpec {
    std::uint64_t mID = 0;
    ConnectionEndSpec mSource;
    ConnectionEndSpec mTarget;
    bool mLoopFeedback = false;
};

// The ports of a name that a node's port type applies to: every port of the name (an input and an
// output may share one), or the one of a direction.
enum class EPortDirection { Any, Input, Output };

// Adds details to one node of a compound. Cheap to copy; valid as long as its builder.
class NodeBuilder {
public:
    // The default of an input port (a JSON text), changing the function's: the members and
    // static-array elements it gives replace the function's, the others keep theirs.
    NodeBuilder Default(std::string in_port, std::string in_value);
    // The type of the ports of that name (of the direction) whose function declares them ambiguous.
    NodeBuilder PortType(std::string in_port, std::string in_type, EPortDirection in_direction = EPortDirection::Any);
    // Ports of this node only (built-in functions with a variable number of ports).
    NodeBuilder AddInput(PortSpec in_port);
    NodeBuilder AddOutput(PortSpec in_port);
    // The kind of the node's function (a function kind: QuillType::gSolver, gCompound, ...);
    // needed when items of several kinds carry the function's name.
    NodeBuilder FunctionKind(ItemType in_kind);

private:
    friend class ItemBuilder;
    NodeBuilder(LibraryBuilder* in_pBuilder, std::size_t in_item, std::size_t in_node)
        : mBuilder(in_pBuilder), mItem(in_item), mNode(in_node) {}

    LibraryBuilder* mBuilder;
    std::size_t mItem;
    std::size_t mNode;
};

// Adds details to one declared item (solver, polymorphic solver, compound, proxy, forwarding
// function, global constant). A detail that the item's kind does not take fails the build, and so
// does a second input or output port of a solver or polymorphic solver.
class ItemBuilder {
public:
    ItemBuilder Input(PortSpec in_port);
    ItemBuilder Output(PortSpec in_port);
    ItemBuilder Input(std::string in_name, std::string in_type, std::string in_default = {});
    ItemBuilder Output(std::string in_name, std::string in_type, std::string in_default = {});
    ItemBuilder Uid(std::string in_uid);
    ItemBuilder Folder(std::string in_folder);
    // A metadata value (a JSON text of a boolean, number or string).
    ItemBuilder Metadata(std::string in_key, std::string in_value);
    // The JSON pointer of the declaration in error messages (default "/items/<n>").
    ItemBuilder At(std::string in_path);

    // Solvers: the signature texts, the library text and the working-space type.
    ItemBuilder Init(std::string in_text);
    ItemBuilder Solve(std::string in_text);
    ItemBuilder Term(std::string in_text);
    ItemBuilder Library(std::string in_text);
    ItemBuilder WorkingSpace(std::string in_type);

    // Polymorphic solvers: the specialisation (a solver) and the port mapping; ports not mapped
    // map to the specialisation's port of the same name and direction.
    ItemBuilder Specialization(std::string in_solver);
    ItemBuilder MapPort(std::string in_port, std::string in_specializationPort);

    // Compounds.
    ItemBuilder Looping(bool in_looping = true);
    ItemBuilder IncludeFile(std::string in_file);
    ItemBuilder IncludePath(std::string in_path);
    // The input and output nodes (default: "Inputs" id 1, "Outputs" id 2).
    ItemBuilder InputNode(std::uint64_t in_id, std::string in_name);
    ItemBuilder OutputNode(std::uint64_t in_id, std::string in_name);
    NodeBuilder Node(std::uint64_t in_id, std::string in_name, std::string in_function);
    ItemBuilder Connect(ConnectionSpec in_connection);

    // Global constants: the value (a JSON text).
    ItemBuilder Value(std::string in_value);

private:
    friend class LibraryBuilder;
    ItemBuilder(LibraryBuilder* in_pBuilder, std::size_t in_index) : mBuilder(in_pBuilder), mIndex(in_index) {}

    LibraryBuilder* mBuilder;
    std::size_t mIndex;
};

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
// "AnimationDelta", "AnimationDelta2"), and the prelude (prelude.h). Items refer to types and to
// functions by name, in any order.
class LibraryBuilder {
public:
    struct TypeDeclaration;
    struct ItemDeclaration;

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

    ItemBuilder Solver(std::string in_name);
    ItemBuilder PolymorphicSolver(std::string in_name);
    ItemBuilder Compound(std::string in_name);
    ItemBuilder Proxy(std::string in_name);
    ItemBuilder ForwardingFunction(std::string in_name);
    ItemBuilder GlobalConstant(std::string in_name, std::string in_type);

    // Leaves out the animation-delta types and their two conversion functions (default: in).
    void SetAnimationDelta(bool in_included) { mAnimationDelta = in_included; }
    // Leaves out the controller asset, binding table and instance types (default: in).
    void SetControllerTypes(bool in_included) { mControllerTypes = in_included; }

    // Checks every declaration and makes the library, or returns the first error (types first,
    // then items: their ports, the port maps of polymorphic solvers, then the rest, each in
    // declaration order). The builder is left as it was and can build again.
    LibraryResult Build() const;

private:
    friend class TypeBuilder;
    friend class ItemBuilder;
    friend class NodeBuilder;
    TypeBuilder Declare(std::unique_ptr<TypeDeclaration> in_declaration);
    TypeDeclaration& GetDeclaration(std::size_t in_index);
    ItemBuilder DeclareItem(ItemType in_kind, std::string in_name);
    ItemDeclaration& GetItem(std::size_t in_index);
    void BuildItems(ItemLibrary::Impl& io_rLibrary) const;

    std::vector<std::unique_ptr<TypeDeclaration>> mTypes;
    std::vector<std::unique_ptr<ItemDeclaration>> mItems;
    bool mAnimationDelta = true;
    bool mControllerTypes = true;
};

} // namespace quill::datamodel
