// The item records of an item library and the library's internal storage.
#pragma once

// The items of an item library and the library's storage (internal to the data model).

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quill/datamodel/itemid.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/platforms.h"
#include "quill/datamodel/simplevalue.h"
#include "quill/datamodel/typedescriptor.h"
#include "rho4/datamodelmgr.h"
#include "rho4/typeasset.h"

namespace quill::datamodel::detail {

inline constexpr std::uint32_t kNoItem = UINT32_MAX;
// One layout slot per platform code 0 to 21; slot 0 also answers unknown codes.
inline constexpr std::size_t kLayoutSlots = kLastPlatformCode + 1;
// Deepest nesting of types by value (a struct in a struct in an array ...), as the value database.
inline constexpr std::uint32_t kMaxTypeNesting = rho4::ITypeAsset::kMaxNestingDepth;
// Largest element count of a static array, and of all static arrays of a library together: the
// compiler keeps one record element per array index, so the total bounds its memory.
inline constexpr std::uint64_t kMaxStaticArrayCount = std::uint64_t{1} << 16;
inline constexpr std::uint64_t kMaxStaticArrayElements = std::uint64_t{1} << 20;
// Sizes are 32-bit signed.
inline constexpr std::uint64_t kMaxTypeSize = (std::uint64_t{1} << 31) - 1;

struct Layout {
    std::int32_t mSize = 0;
    std::int32_t mAlignment = 1;

    friend bool operator==(const Layout&, const Layout&) = default;
};

// Any item of a library.
struct Item {
    virtual ~Item() = default;

    std::uint32_t mIndex = kNoItem;
    ItemID mID;
    // The UID text; its address is the item's identity for the compiler.
    std::string mUIDText;
    std::string mName;
    // "Folder/Sub", empty for none.
    std::string mFolder;
};

// What a type item is; it decides the descriptor kind, the layout rule and whether it has values.
enum class ETypeForm : std::uint8_t {
    Number,    // a built-in number or Bool
    String,    // the built-in String
    Opaque,    // a simple type, laid out from its members unless sized
    Enum,
    Struct,
    StaticArray,
    DynamicArray,
    Reference,
    Functor,
    SIMDContainer,
    Ambiguous,
    Contradiction,
};

struct NamedType {
    std::string mName;
    std::uint32_t mType = kNoItem;
};

struct SIMDContainerView {
    std::string mContainerName;
    std::string mShortName;
    std::uint32_t mElement = kNoItem;
    std::uint32_t mIterator = kNoItem;
    std::uint32_t mValue = kNoItem;
    bool mWholeValueAccess = false;
    bool mSingleton = false;
};

// Constructor, destructor, other, assignment.
using LifespanView = std::array<std::uint32_t, 4>;
inline constexpr LifespanView kNoLifespan = {kNoItem, kNoItem, kNoItem, kNoItem};

struct TypeItem : Item {
    ETypeForm mForm = ETypeForm::Opaque;
    // Number and String: the value database's built-in type.
    rho4::DbObjectId mBuiltinAsset;
    // Struct and Opaque members, in declaration order.
    std::vector<NamedType> mMembers;
    std::vector<rho4::EnumValue> mEnumValues;
    // StaticArray and DynamicArray.
    std::uint32_t mElement = kNoItem;
    std::uint64_t mCount = 0;
    // Reference.
    std::uint32_t mReferenced = kNoItem;
    // Functor.
    std::uint32_t mReturnType = kNoItem;
    std::vector<NamedType> mParameters;
    // SIMDContainer.
    SIMDContainerView mContainer;
    LifespanView mLifespan = kNoLifespan;
    // Direct IsA parents.
    std::vector<std::uint32_t> mParents;
    std::string mQualifiedName;
    std::string mUnqualifiedName;
    std::uint32_t mCategory = 0;
    // Given layouts by platform code; code 0 stands for every platform without its own.
    std::map<std::uint32_t, Layout> mLayoutOverrides;

    // Filled by FinishType.
    ETypeDescriptorKind mKind = ETypeDescriptorKind_Ambiguous;
    std::array<Layout, kLayoutSlots> mLayouts{};
    std::uint32_t mNesting = 1;
    // The value database's type of the values; null for a type without values.
    rho4::RHOPtr<rho4::ITypeAsset> mAsset;
};

inline constexpr std::uint32_t kNoNode = UINT32_MAX;
inline constexpr std::uint32_t kNoPort = UINT32_MAX;

// A step from a port to one of its member ports: a struct member by name or an array element.
struct PortStep {
    bool mIsIndex = false;
    std::string mMember;
    std::uint64_t mIndex = 0;

    friend auto operator<=>(const PortStep&, const PortStep&) = default;
    friend bool operator==(const PortStep&, const PortStep&) = default;
};

// The default of a root port, or of a node's override of it: a value of the port's type; for a
// dynamic array the values of the elements given (each of the element type); for a struct or
// static array without values (one holding a dynamic array, say) the defaults of the members or
// elements given, the others taking their type's default.
struct PortDefault {
    rho4::RHOPtr<rho4::IValue> mValue;
    bool mHasElements = false;
    std::vector<rho4::RHOPtr<rho4::IValue>> mElements;
    std::map<PortStep, std::shared_ptr<const PortDefault>> mMembers;
};

// The default given for one member or element of a default without a value; null when none was
// given (or the default has a value, whose members are values).
const PortDefault* MemberDefault(const PortDefault* in_pDefault, const PortStep& in_rStep);

// A port: a root port of a function item or of a node (ports a node adds), or a member port of
// another port. Member ports are made on first use; their type follows from the root port's type
// as seen through the accessor's chain.
struct PortRecord {
    std::uint32_t mIndex = kNoPort;
    std::uint32_t mFunction = kNoItem; // root ports of a function
    std::uint32_t mNode = kNoNode;     // root ports a node adds
    std::uint32_t mParent = kNoPort;   // member ports
    std::uint32_t mRoot = kNoPort;     // the root port (itself for a root port)
    std::uint32_t mDepth = 0;          // member ports: steps from the root
    bool mIsInput = true;
    // Root ports.
    std::string mName;
    std::string mDisplayName;
    std::uint32_t mType = kNoItem;
    PortDefault mDefault;
    bool mSkip = false;
    std::uint32_t mPosition = 0; // among the root ports of its direction
    // Member ports.
    PortStep mStep;
    std::map<PortStep, std::uint32_t> mMembers;
};

enum class ENodeRole : std::uint8_t { Ordinary, Input, Output };

struct NodeRecord {
    std::uint32_t mIndex = kNoNode;
    std::uint32_t mOwner = kNoItem; // the compound
    std::uint64_t mID = 0;
    std::string mName;
    ENodeRole mRole = ENodeRole::Ordinary;
    std::uint32_t mFunction = kNoItem; // none for the input and output nodes
    std::map<std::uint32_t, std::uint32_t> mTypeOverrides; // root port -> type
    std::map<std::uint32_t, PortDefault> mDefaults;         // root port -> default
    std::vector<std::uint32_t> mExtraInputs;
    std::vector<std::uint32_t> mExtraOutputs;
};

struct ConnectionEnd {
    std::uint32_t mNode = kNoNode; // an ordinary node, or the compound's input or output node
    std::uint32_t mPort = kNoPort; // a port of the node's function or of the node, or an interface port
    std::uint32_t mDynamicArray = kNoPort; // the dynamic-array port whose element the port is, or is inside
};

struct ConnectionRecord {
    std::uint32_t mIndex = 0;
    std::uint32_t mOwner = kNoItem;
    std::uint64_t mID = 0;
    ConnectionEnd mSource;
    ConnectionEnd mTarget;
    std::map<std::string, CSimpleValue> mMetadata;
};

// Solvers, polymorphic solvers, compounds, proxies, forwarding and built-in functions.
struct FunctionItem : Item {
    std::vector<std::uint32_t> mInputs;
    std::vector<std::uint32_t> mOutputs;
    std::map<std::string, CSimpleValue> mMetadata;
};

struct SolverItem : FunctionItem {
    std::string mInit;
    std::vector<std::string> mSolves;
    std::string mTerm;
    std::string mLibrary;
    std::uint32_t mWorkingSpace = kNoItem;
};

struct PolymorphicSolverItem : FunctionItem {
    std::uint32_t mSpecialization = kNoItem;
    // Root port of the polymorphic solver -> root port of the specialisation.
    std::map<std::uint32_t, std::uint32_t> mPortMap;
};

struct CompoundItem : FunctionItem {
    std::uint32_t mInputNode = kNoNode;
    std::uint32_t mOutputNode = kNoNode;
    std::vector<std::uint32_t> mNodes; // ordinary nodes, in declaration order
    std::map<std::uint64_t, std::uint32_t> mNodesByID; // every node, input and output included
    std::vector<std::uint32_t> mConnections;
    // (target node, port) -> kFedPort when a connection targets the port, | kFedBelow when one
    // targets a port inside it: answers whether a port is fed without a walk over the node's
    // connections.
    static constexpr std::uint8_t kFedPort = 1;
    static constexpr std::uint8_t kFedBelow = 2;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint8_t> mFedPorts;
    bool mLooping = false;
    std::vector<std::string> mIncludeFiles;
    std::vector<std::string> mIncludePaths;
};

struct GlobalConstantItem : Item {
    std::uint32_t mType = kNoItem;
    rho4::RHOPtr<rho4::IValue> mValue;
};

bool IsFunctionKind(ItemType in_kind);

} // namespace quill::datamodel::detail

namespace quill::datamodel {

class ItemLibrary::Impl {
public:
    Impl();

    std::uint64_t GetSerialNumber() const { return mSerialNumber; }
    rho4::IDataModelMgr& GetManager() const { return *mManager; }
    const rho4::RHOPtr<rho4::IDataModelMgr>& GetManagerPtr() const { return mManager; }

    std::size_t GetItemCount() const { return mItems.size(); }
    const detail::Item* FindItem(std::uint32_t in_index) const;
    const detail::TypeItem* FindType(std::uint32_t in_index) const;
    // The item of that kind and UID; null when there is none.
    const detail::Item* FindItem(const ItemID& in_rID) const;
    const detail::Item* FindItemByUID(const ItemID::UID& in_rUID) const;
    std::uint32_t FindTypeIndex(std::string_view in_name) const;
    const detail::TypeItem& GetType(std::uint32_t in_index) const { return *FindType(in_index); }
    detail::TypeItem& GetMutableType(std::uint32_t in_index);

    // Appends an item (its index is set); its UID and, for a type, its name must be free.
    std::uint32_t AddItem(std::unique_ptr<detail::Item> in_item);

    // Find-or-create of derived types keyed by the canonical text of the request.
    std::uint32_t FindDerived(const std::string& in_request) const;
    void AddDerived(const std::string& in_request, std::uint32_t in_index);

    // Counts a new static array's elements against the library's total; false when they exceed it.
    bool TakeStaticArrayElements(std::uint64_t in_count);

    const detail::FunctionItem* FindFunction(std::uint32_t in_index) const;
    // The function items of that name, one per kind at most, in library order.
    const std::vector<std::uint32_t>& FindFunctionIndices(std::string_view in_name) const;
    // The function item of that name and kind; kNoItem when there is none.
    std::uint32_t FindFunctionIndex(std::string_view in_name, ItemType in_kind) const;
    detail::Item& GetMutableItem(std::uint32_t in_index) { return *mItems[in_index]; }

    const detail::NodeRecord* FindNode(std::uint32_t in_index) const;
    const detail::PortRecord* FindPort(std::uint32_t in_index) const;
    const detail::ConnectionRecord* FindConnection(std::uint32_t in_index) const;
    std::uint32_t AddNode(detail::NodeRecord in_node);
    std::uint32_t AddPort(detail::PortRecord in_port);
    std::uint32_t AddConnection(detail::ConnectionRecord in_connection);
    detail::NodeRecord& GetMutableNode(std::uint32_t in_index) { return mNodes[in_index]; }
    std::size_t GetPortCount() const { return mPorts.size(); }
    // Room for that many more nodes and connections, so the tables grow once.
    void ReserveGraphRecords(std::size_t in_nodes, std::size_t in_connections);
    // The chain of that one node, made once and shared by every accessor seen through it alone
    // (like member ports, made on a query: the library is read from one thread at a time).
    std::shared_ptr<const AccessorChain> GetSingleNodeChain(std::uint32_t in_node) const;
    // The member port of a port for one step, made on first use.
    std::uint32_t InternMemberPort(std::uint32_t in_parent, const detail::PortStep& in_rStep);

    // Set when the library holds the animation-delta types and their conversion functions.
    bool HasAnimationDelta() const { return mHasAnimationDelta; }
    void SetAnimationDelta(bool in_has) { mHasAnimationDelta = in_has; }
    // Set when the library holds the controller asset, binding table and instance types.
    bool HasControllerTypes() const { return mHasControllerTypes; }
    void SetControllerTypes(bool in_has) { mHasControllerTypes = in_has; }

private:
    std::uint64_t mSerialNumber;
    rho4::RHOPtr<rho4::IDataModelMgr> mManager;
    std::vector<std::unique_ptr<detail::Item>> mItems;
    std::map<ItemID::UID, std::uint32_t> mByUID;
    std::map<std::string, std::uint32_t, std::less<>> mTypesByName;
    std::map<std::string, std::uint32_t> mDerived;
    std::uint64_t mStaticArrayElements = 0;
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> mFunctionsByName;
    std::vector<detail::NodeRecord> mNodes;
    // Grows on queries (member ports); a deque keeps the records in place.
    std::deque<detail::PortRecord> mPorts;
    std::vector<detail::ConnectionRecord> mConnections;
    // By node index; filled on first use.
    mutable std::vector<std::shared_ptr<const AccessorChain>> mSingleNodeChains;
    bool mHasAnimationDelta = true;
    bool mHasControllerTypes = true;
};

namespace detail {

struct LibraryFactory {
    // A library holding the built-in types; the animation-delta types only when asked.
    static std::unique_ptr<ItemLibrary> Create(bool in_animationDelta = true, bool in_controllerTypes = true);
};

// Adds the built-in function items, controller types and conversion functions (prelude.cpp).
void AddPrelude(ItemLibrary::Impl& io_rLibrary);

// The type an accessor designates in its library; null when it designates no type item.
const TypeItem* DesignatedType(const BaseAccessor& in_rAccessor);
// An accessor of item in_index of a library (invalid for kNoItem).
BaseAccessor MakeItemAccessor(const ItemLibrary* in_pLibrary, std::uint32_t in_index);
BaseAccessor MakeAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_kind, std::uint32_t in_index,
                          std::shared_ptr<const AccessorChain> in_chain);
// The chain with one more node at its end (a node of in_pLibrary).
std::shared_ptr<const AccessorChain> Extend(const ItemLibrary* in_pLibrary, const std::shared_ptr<const AccessorChain>& in_chain,
                                            std::uint32_t in_node);
// The chain without its last node.
std::shared_ptr<const AccessorChain> Shorten(const std::shared_ptr<const AccessorChain>& in_chain);

} // namespace detail

} // namespace quill::datamodel
