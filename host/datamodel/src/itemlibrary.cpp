// ItemLibrary: its storage and built-in types, and ItemLibraryAccessor's lookups and names.
#include "quill/datamodel/itemlibrary.h"

#include "libraryitems.h"
#include "quill/datamodel/builtintypes.h"
#include "rho4/database.h"
#include "rho4/exceptions.h"
#include "rho4/uids.h"
#include "typelayout.h"

namespace quill::datamodel {

namespace {

// Serial numbers start at 1, so 0 stands for no library.
std::uint64_t gLastSerialNumber = 0;

struct BuiltinType {
    const char* mName;
    const char* mUID;
    detail::ETypeForm mForm;
    const rho4::DbObjectId* mAsset;
    const char* mQualifiedName;
    const char* mUnqualifiedName;
    // Opaque types: the layout on every platform; {0, 1} for none given.
    detail::Layout mLayout;
};

using detail::ETypeForm;

// In library order.
const BuiltinType kBuiltinTypes[] = {
    {"Bool", kBoolTypeUID, ETypeForm::Number, &rho4::UID_BoolType, "bool", "bool", {}},
    {"Int8", kInt8TypeUID, ETypeForm::Number, &rho4::UID_Int8Type, "std::int8_t", "int8_t", {}},
    {"UInt8", kUInt8TypeUID, ETypeForm::Number, &rho4::UID_UInt8Type, "std::uint8_t", "uint8_t", {}},
    {"Int16", kInt16TypeUID, ETypeForm::Number, &rho4::UID_Int16Type, "std::int16_t", "int16_t", {}},
    {"UInt16", kUInt16TypeUID, ETypeForm::Number, &rho4::UID_UInt16Type, "std::uint16_t", "uint16_t", {}},
    {"Int32", kInt32TypeUID, ETypeForm::Number, &rho4::UID_Int32Type, "std::int32_t", "int32_t", {}},
    {"UInt32", kUInt32TypeUID, ETypeForm::Number, &rho4::UID_UInt32Type, "std::uint32_t", "uint32_t", {}},
    {"Int64", kInt64TypeUID, ETypeForm::Number, &rho4::UID_Int64Type, "std::int64_t", "int64_t", {}},
    {"UInt64", kUInt64TypeUID, ETypeForm::Number, &rho4::UID_UInt64Type, "std::uint64_t", "uint64_t", {}},
    {"Float", kFloatTypeUID, ETypeForm::Number, &rho4::UID_FloatType, "float", "float", {}},
    {"Double", kDoubleTypeUID, ETypeForm::Number, &rho4::UID_DoubleType, "double", "double", {}},
    {"String", kStringTypeUID, ETypeForm::String, &rho4::UID_StringType, "std::string", "string", {}},
    {"DefaultExecute", kDefaultExecuteTypeUID, ETypeForm::Opaque, nullptr, "DefaultExecute", "DefaultExecute", {}},
    {"Blackboard", kBlackboardTypeUID, ETypeForm::Opaque, nullptr, "Blackboard", "Blackboard", {8, 8}},
    {"AnimationDelta", kAnimationDeltaTypeUID, ETypeForm::Opaque, nullptr, "AnimationDelta", "AnimationDelta",
     {8, 8}},
    {"AnimationDelta2", kAnimationDelta2TypeUID, ETypeForm::Opaque, nullptr, "AnimationDelta2", "AnimationDelta2",
     {8, 8}},
};

void AddBuiltinTypes(ItemLibrary::Impl& io_rLibrary) {
    for (const BuiltinType& builtin : kBuiltinTypes) {
        if (!io_rLibrary.HasAnimationDelta() && (std::string_view(builtin.mUID) == kAnimationDeltaTypeUID ||
                                                 std::string_view(builtin.mUID) == kAnimationDelta2TypeUID))
            continue;
        auto type = std::make_unique<detail::TypeItem>();
        type->mID = ItemID(LibType::gType, builtin.mUID);
        type->mUIDText = type->mID.GetUIDString();
        type->mName = builtin.mName;
        type->mForm = builtin.mForm;
        if (builtin.mAsset != nullptr)
            type->mBuiltinAsset = *builtin.mAsset;
        type->mQualifiedName = builtin.mQualifiedName;
        type->mUnqualifiedName = builtin.mUnqualifiedName;
        if (builtin.mLayout.mSize != 0)
            type->mLayoutOverrides[kDefaultPlatformCode] = builtin.mLayout;
        const std::string error = detail::FinishType(io_rLibrary, *type);
        if (!error.empty())
            throw rho4::DataModelEx::InvalidDefinition("built-in type: " + error);
        io_rLibrary.AddItem(std::move(type));
    }
}

} // namespace

ItemLibrary::Impl::Impl() : mSerialNumber(++gLastSerialNumber), mManager(rho4::CreateDataModelMgr()) {}

const detail::Item* ItemLibrary::Impl::FindItem(std::uint32_t in_index) const {
    return in_index < mItems.size() ? mItems[in_index].get() : nullptr;
}

const detail::TypeItem* ItemLibrary::Impl::FindType(std::uint32_t in_index) const {
    const detail::Item* item = FindItem(in_index);
    return item != nullptr && item->mID.GetType() == LibType::gType ? static_cast<const detail::TypeItem*>(item)
                                                                     : nullptr;
}

const detail::Item* ItemLibrary::Impl::FindItemByUID(const ItemID::UID& in_rUID) const {
    const auto found = mByUID.find(in_rUID);
    return found == mByUID.end() ? nullptr : mItems[found->second].get();
}

const detail::Item* ItemLibrary::Impl::FindItem(const ItemID& in_rID) const {
    const detail::Item* item = FindItemByUID(in_rID.GetUID());
    return item != nullptr && item->mID == in_rID ? item : nullptr;
}

std::uint32_t ItemLibrary::Impl::FindTypeIndex(std::string_view in_name) const {
    const auto found = mTypesByName.find(in_name);
    return found == mTypesByName.end() ? detail::kNoItem : found->second;
}

detail::TypeItem& ItemLibrary::Impl::GetMutableType(std::uint32_t in_index) {
    return static_cast<detail::TypeItem&>(*mItems[in_index]);
}

std::uint32_t ItemLibrary::Impl::AddItem(std::unique_ptr<detail::Item> in_item) {
    const auto index = static_cast<std::uint32_t>(mItems.size());
    in_item->mIndex = index;
    mByUID.emplace(in_item->mID.GetUID(), index);
    if (in_item->mID.GetType() == LibType::gType)
        mTypesByName.emplace(in_item->mName, index);
    else if (detail::IsFunctionKind(in_item->mID.GetType()))
        mFunctionsByName[in_item->mName].push_back(index);
    mItems.push_back(std::move(in_item));
    return index;
}

std::uint32_t ItemLibrary::Impl::FindDerived(const std::string& in_request) const {
    const auto found = mDerived.find(in_request);
    return found == mDerived.end() ? detail::kNoItem : found->second;
}

void ItemLibrary::Impl::AddDerived(const std::string& in_request, std::uint32_t in_index) {
    mDerived.emplace(in_request, in_index);
}

bool ItemLibrary::Impl::TakeStaticArrayElements(std::uint64_t in_count) {
    if (in_count > detail::kMaxStaticArrayElements - mStaticArrayElements)
        return false;
    mStaticArrayElements += in_count;
    return true;
}

const detail::FunctionItem* ItemLibrary::Impl::FindFunction(std::uint32_t in_index) const {
    const detail::Item* item = FindItem(in_index);
    return item != nullptr && detail::IsFunctionKind(item->mID.GetType()) ? static_cast<const detail::FunctionItem*>(item)
                                                                          : nullptr;
}

const std::vector<std::uint32_t>& ItemLibrary::Impl::FindFunctionIndices(std::string_view in_name) const {
    static const std::vector<std::uint32_t> kNone;
    const auto found = mFunctionsByName.find(in_name);
    return found == mFunctionsByName.end() ? kNone : found->second;
}

std::uint32_t ItemLibrary::Impl::FindFunctionIndex(std::string_view in_name, ItemType in_kind) const {
    for (std::uint32_t index : FindFunctionIndices(in_name))
        if (mItems[index]->mID.GetType() == in_kind)
            return index;
    return detail::kNoItem;
}

const detail::NodeRecord* ItemLibrary::Impl::FindNode(std::uint32_t in_index) const {
    return in_index < mNodes.size() ? &mNodes[in_index] : nullptr;
}

const detail::PortRecord* ItemLibrary::Impl::FindPort(std::uint32_t in_index) const {
    return in_index < mPorts.size() ? &mPorts[in_index] : nullptr;
}

const detail::ConnectionRecord* ItemLibrary::Impl::FindConnection(std::uint32_t in_index) const {
    return in_index < mConnections.size() ? &mConnections[in_index] : nullptr;
}

std::shared_ptr<const AccessorChain> ItemLibrary::Impl::GetSingleNodeChain(std::uint32_t in_node) const {
    if (in_node >= mNodes.size())
        return std::make_shared<const AccessorChain>(1, in_node);
    if (mSingleNodeChains.size() < mNodes.size())
        mSingleNodeChains.resize(mNodes.size());
    std::shared_ptr<const AccessorChain>& chain = mSingleNodeChains[in_node];
    if (!chain)
        chain = std::make_shared<const AccessorChain>(1, in_node);
    return chain;
}

std::uint32_t ItemLibrary::Impl::AddNode(detail::NodeRecord in_node) {
    in_node.mIndex = static_cast<std::uint32_t>(mNodes.size());
    mNodes.push_back(std::move(in_node));
    return mNodes.back().mIndex;
}

std::uint32_t ItemLibrary::Impl::AddPort(detail::PortRecord in_port) {
    in_port.mIndex = static_cast<std::uint32_t>(mPorts.size());
    if (in_port.mRoot == detail::kNoPort)
        in_port.mRoot = in_port.mIndex;
    mPorts.push_back(std::move(in_port));
    return mPorts.back().mIndex;
}

void ItemLibrary::Impl::ReserveGraphRecords(std::size_t in_nodes, std::size_t in_connections) {
    mNodes.reserve(mNodes.size() + in_nodes);
    mConnections.reserve(mConnections.size() + in_connections);
}

std::uint32_t ItemLibrary::Impl::AddConnection(detail::ConnectionRecord in_connection) {
    in_connection.mIndex = static_cast<std::uint32_t>(mConnections.size());
    mConnections.push_back(std::move(in_connection));
    return mConnections.back().mIndex;
}

std::uint32_t ItemLibrary::Impl::InternMemberPort(std::uint32_t in_parent, const detail::PortStep& in_rStep) {
    const auto found = mPorts[in_parent].mMembers.find(in_rStep);
    if (found != mPorts[in_parent].mMembers.end())
        return found->second;
    detail::PortRecord member;
    member.mParent = in_parent;
    member.mRoot = mPorts[in_parent].mRoot;
    member.mDepth = mPorts[in_parent].mDepth + 1;
    member.mIsInput = mPorts[in_parent].mIsInput;
    member.mStep = in_rStep;
    const std::uint32_t index = AddPort(std::move(member));
    mPorts[in_parent].mMembers.emplace(in_rStep, index);
    return index;
}

const detail::PortDefault* detail::MemberDefault(const PortDefault* in_pDefault, const PortStep& in_rStep) {
    if (in_pDefault == nullptr)
        return nullptr;
    const auto found = in_pDefault->mMembers.find(in_rStep);
    return found != in_pDefault->mMembers.end() ? found->second.get() : nullptr;
}

bool detail::IsFunctionKind(ItemType in_kind) {
    return in_kind == QuillType::gSolver || in_kind == QuillType::gPolymorphicSolver || in_kind == QuillType::gCompound ||
           in_kind == QuillType::gProxy || in_kind == QuillType::gForwardingFunction ||
           in_kind == QuillType::gBuiltinFunction;
}

std::unique_ptr<ItemLibrary> detail::LibraryFactory::Create(bool in_animationDelta, bool in_controllerTypes) {
    std::unique_ptr<ItemLibrary> library(new ItemLibrary());
    library->mImpl->SetAnimationDelta(in_animationDelta);
    library->mImpl->SetControllerTypes(in_controllerTypes);
    AddBuiltinTypes(*library->mImpl);
    detail::AddPrelude(*library->mImpl);
    return library;
}

ItemLibrary::ItemLibrary() : mImpl(std::make_unique<Impl>()) {}

ItemLibrary::~ItemLibrary() = default;

std::uint64_t ItemLibrary::GetSerialNumber() const { return mImpl->GetSerialNumber(); }

ItemLibraryAccessor ItemLibrary::GetAccessor() { return ItemLibraryAccessor(this); }

std::size_t ItemLibrary::GetItemCount() const { return mImpl->GetItemCount(); }

ItemID ItemLibrary::FindTypeID(std::string_view in_name) const {
    const detail::TypeItem* type = mImpl->FindType(mImpl->FindTypeIndex(in_name));
    return type != nullptr ? type->mID : ItemID();
}

// The accessor of an object lives in a library that the accessor only reads; the item library
// handle of it may ask for derived types, which is the library's one kind of change.
ItemLibraryAccessor::ItemLibraryAccessor(const BaseAccessor& in_rOther)
    : mLibrary(const_cast<ItemLibrary*>(in_rOther.GetContext())) {}

UnspecifiedAccessor ItemLibraryAccessor::GetModel(const ItemID& in_rItem) const {
    if (mLibrary == nullptr)
        return {};
    const detail::Item* item = mLibrary->GetImpl().FindItem(in_rItem);
    if (item == nullptr && (in_rItem.GetType() == QuillType::gCompound || in_rItem.GetType() == QuillType::gCompoundInterface)) {
        item = mLibrary->GetImpl().FindItemByUID(in_rItem.GetUID());
        if (item != nullptr && !detail::IsFunctionKind(item->mID.GetType()))
            item = nullptr;
    }
    if (item == nullptr)
        return {};
    return UnspecifiedAccessor(detail::MakeItemAccessor(mLibrary, item->mIndex));
}

ItemID ItemLibraryAccessor::GetItemID(const char* in_pUIDText) const {
    const ItemID parsed(LibType::gType, in_pUIDText);
    if (!parsed.IsValid() || mLibrary == nullptr)
        return {};
    const detail::Item* item = mLibrary->GetImpl().FindItemByUID(parsed.GetUID());
    return item != nullptr ? item->mID : ItemID();
}

bool ItemLibraryAccessor::GetItemName(const ItemID& in_rItem, std::string& out_rName, bool in_fullPath,
                                      const char* in_pText) const {
    return GetItemName(GetModel(in_rItem), out_rName, in_fullPath, in_pText);
}

ItemID ItemLibraryAccessor::BuildItemID(const char* in_pUIDText) const {
    const ItemID parsed(LibType::gType, in_pUIDText);
    if (!parsed.IsValid() || mLibrary == nullptr)
        return parsed;
    const detail::Item* item = mLibrary->GetImpl().FindItemByUID(parsed.GetUID());
    return item != nullptr ? item->mID : parsed;
}

bool ItemLibraryAccessor::GetItemName(const BaseAccessor& in_rItem, std::string& out_rName, bool in_fullPath,
                                      const char* /*in_pQualifier*/) const {
    if (mLibrary == nullptr || in_rItem.GetContext() != mLibrary || in_rItem.GetObjectKind() != EObjectKind::Item)
        return false;
    const detail::Item* item = mLibrary->GetImpl().FindItem(in_rItem.GetObjectIndex());
    if (item == nullptr)
        return false;
    out_rName.clear();
    if (in_fullPath && !item->mFolder.empty())
        out_rName = item->mFolder + "/";
    out_rName += item->mName;
    return true;
}

std::vector<ItemAccessor> ItemLibraryAccessor::GetTOC(ItemType in_kind) const {
    std::vector<ItemAccessor> items;
    if (mLibrary == nullptr)
        return items;
    const ItemLibrary::Impl& impl = mLibrary->GetImpl();
    for (std::uint32_t i = 0; i < impl.GetItemCount(); ++i)
        if (impl.FindItem(i)->mID.GetType() == in_kind)
            items.emplace_back(detail::MakeItemAccessor(mLibrary, i));
    return items;
}

rho4::RHOPtr<rho4::IValue> ItemLibraryAccessor::GetTypeValue(const LowLevelTypeDescriptorAccessor& in_rType) const {
    if (mLibrary == nullptr || in_rType.GetContext() != mLibrary)
        return nullptr;
    const detail::TypeItem* type = detail::DesignatedType(in_rType);
    if (type == nullptr || !type->mAsset)
        return nullptr;
    try {
        return mLibrary->GetImpl().GetManager().GetDatabase().CreateValue(*type->mAsset);
    } catch (const rho4::ExBase&) {
        // A value too large for the value database.
        return nullptr;
    }
}

rho4::RHOPtr<rho4::IDataModelMgr> ItemLibraryAccessor::GetDataModelMgr() const {
    return mLibrary != nullptr ? mLibrary->GetImpl().GetManagerPtr() : nullptr;
}

const char* ItemIDUnlock::GetItemIDUID(const ItemLibraryAccessor& in_rLibrary, const ItemID& in_rItem) {
    if (!in_rLibrary.IsValid())
        return nullptr;
    const detail::Item* item = in_rLibrary.GetLibrary()->GetImpl().FindItem(in_rItem);
    return item != nullptr ? item->mUIDText.c_str() : nullptr;
}

} // namespace quill::datamodel
