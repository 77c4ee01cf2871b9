// The items every library holds besides the built-in types.

#include "libraryitems.h"
#include "quill/datamodel/builtintypes.h"
#include "quill/datamodel/prelude.h"
#include "rho4/database.h"
#include "rho4/exceptions.h"
#include "typelayout.h"

namespace quill::datamodel::detail {

namespace {

// Fills a library with its fixed starting items: a few types, then built-in functions and solvers.
// AddPrelude drives this through two helpers, AddType for types and AddFunction for items with
// ports. Ports name their types as text, which AddFunction resolves against the library at once,
// so a type has to be present before the first function that mentions it. Some items depend on
// what the library reports about controller types and animation deltas.
struct PortDecl {
    const char* mName;
    const char* mType; // a type name
};

// Builds the item completely, lets FinishType check it, and returns the index the library assigns,
// which later types can use for their members.
std::uint32_t AddType(ItemLibrary::Impl& io_rLibrary, const char* in_name, const char* in_uid, ETypeForm in_form,
                      std::vector<NamedType> in_members, Layout in_layout) {
    auto type = std::make_unique<TypeItem>();
    type->mID = ItemID(LibType::gType, in_uid);
    type->mUIDText = type->mID.GetUIDString();
    type->mName = in_name;
    type->mForm = in_form;
    type->mMembers = std::move(in_members);
    type->mQualifiedName = in_name;
    type->mUnqualifiedName = in_name;
    // A size of 0 means no override is recorded, which is how callers pass an empty layout.
    if (in_layout.mSize != 0)
        type->mLayoutOverrides[kDefaultPlatformCode] = in_layout;
    const std::string error = FinishType(io_rLibrary, *type);
    // Throwing here comes before AddItem, so a rejected type is never handed to the library.
    if (!error.empty())
        throw rho4::DataModelEx::InvalidDefinition("prelude type: " + error);
    return io_rLibrary.AddItem(std::move(type));
}

// Adds the item first and its ports second, then returns the stored item so the caller can set
// further fields on it.
template <class T>
T& AddFunction(ItemLibrary::Impl& io_rLibrary, ItemType in_kind, const char* in_name, const char* in_uid,
               std::initializer_list<PortDecl> in_inputs, std::initializer_list<PortDecl> in_outputs) {
    auto item = std::make_unique<T>();
    item->mID = ItemID(in_kind, in_uid);
    item->mUIDText = item->mID.GetUIDString();
    item->mName = in_name;
    // The item has to be in the library before the loop, because each port records this index as
    // its owner. The pointer is moved away here, so the item is fetched again by index.
    const std::uint32_t index = io_rLibrary.AddItem(std::move(item));
    auto& function = static_cast<T&>(io_rLibrary.GetMutableItem(index));
    for (int direction = 0; direction < 2; ++direction) {
        const auto& ports = direction == 0 ? in_inputs : in_outputs;
        // Positions restart for each direction: "If" gets condition 0, then 1 and else 2 as
        // inputs, and result 0 as its output.
        std::uint32_t position = 0;
        for (const PortDecl& declared : ports) {
            PortRecord port;
            port.mFunction = index;
            port.mIsInput = direction == 0;
            port.mName = declared.mName;
            port.mDisplayName = declared.mName;
            port.mType = io_rLibrary.FindTypeIndex(declared.mType);
            port.mPosition = position++;
            // A default value is created only for a type that has an asset; other ports keep the
            // default they were constructed with.
            if (const TypeItem* type = io_rLibrary.FindType(port.mType); type != nullptr && type->mAsset)
                port.mDefault.mValue = io_rLibrary.GetManager().GetDatabase().CreateValue(*type->mAsset);
            // Set for dynamic arrays whether or not a default value was created above.
            if (io_rLibrary.GetType(port.mType).mForm == ETypeForm::DynamicArray)
                port.mDefault.mHasElements = true;
            (direction == 0 ? function.mInputs : function.mOutputs).push_back(io_rLibrary.AddPort(std::move(port)));
        }
    }
    return function;
}

} // namespace

// Keeps types ahead of functions. Names such as Bool, String and Blackboard are not added here, so
// they must already be in the library when this runs.
void AddPrelude(ItemLibrary::Impl& io_rLibrary) {
    AddType(io_rLibrary, "AmbiguousType", kAmbiguousTypeUID, ETypeForm::Ambiguous, {}, {});
    if (io_rLibrary.HasControllerTypes()) {
        AddType(io_rLibrary, "ControllerAsset", kControllerAssetTypeUID, ETypeForm::Opaque, {}, {8, 8});
        // The index is kept because ControllerInstance refers to this type as its member, which
        // fixes the order of the two calls.
        const std::uint32_t table =
            AddType(io_rLibrary, "ControllerBindingTable", kControllerBindingTableTypeUID, ETypeForm::Opaque, {}, {8, 8});
        AddType(io_rLibrary, "ControllerInstance", kControllerInstanceTypeUID, ETypeForm::Struct,
                {{"BindingTable", table}}, {});
    }

    // Must match the name given to AddType above, since ports find the type by this text.
    constexpr const char* kAny = "AmbiguousType";
    const ItemType builtin = QuillType::gBuiltinFunction;
    AddFunction<FunctionItem>(io_rLibrary, builtin, "Passthrough", kPassthroughUID, {{"input", kAny}}, {{"output", kAny}});
    AddFunction<FunctionItem>(io_rLibrary, builtin, "If", kIfUID, {{"condition", "Bool"}, {"then", kAny}, {"else", kAny}},
                              {{"result", kAny}});
    AddFunction<FunctionItem>(io_rLibrary, builtin, "GetData", kGetDataUID, {{"name", "String"}, {"default", kAny}},
                              {{"result", kAny}});
    AddFunction<FunctionItem>(io_rLibrary, builtin, "SetData", kSetDataUID,
                              {{"name", "String"}, {"value", kAny}, {"blackboard", "Blackboard"}}, {{"result", kAny}});
    AddFunction<FunctionItem>(io_rLibrary, builtin, "EvalWithLocal", kEvalWithLocalUID, {{"value", kAny}}, {{"output", kAny}});
    AddFunction<FunctionItem>(io_rLibrary, builtin, "ShareLocal", kShareLocalUID, {{"value", kAny}}, {{"output", kAny}});

    const ItemType solver = QuillType::gSolver;
    // The three solvers differ only in name and UID. The port called value can appear on both
    // sides because inputs and outputs are kept in separate lists.
    for (const auto& [name, uid] : {std::pair{"Slot", kSlotUID}, {"SlotInput", kSlotInputUID}, {"SlotOutput", kSlotOutputUID}})
        AddFunction<SolverItem>(io_rLibrary, solver, name, uid, {{"Slot", "String"}, {"value", kAny}}, {{"value", kAny}});
    for (const auto& [name, uid] : {std::pair{"String", kStringNodeUID}, {"StringConstant", kStringConstantUID}})
        AddFunction<SolverItem>(io_rLibrary, solver, name, uid, {{"String", "String"}}, {{"String", "String"}});

    // The two solvers convert in opposite directions, and their ports name both delta types, so
    // they are added only when the library reports having animation deltas.
    if (io_rLibrary.HasAnimationDelta()) {
        auto& toDelta2 = AddFunction<SolverItem>(io_rLibrary, solver, "AnimationDeltaToAnimationDelta2",
                                                 kAnimationDeltaToDelta2UID, {{"input", "AnimationDelta"}},
                                                 {{"output", "AnimationDelta2"}});
        // Set through the returned reference, after the item is already stored, because
        // AddFunction fills in only the identity and the ports.
        toDelta2.mSolves = {"quill::runtime::ConvertAnimationDeltaToAnimationDelta2"};
        toDelta2.mLibrary = "quillbase";
        auto& toDelta = AddFunction<SolverItem>(io_rLibrary, solver, "AnimationDelta2ToAnimationDelta",
                                                kAnimationDelta2ToDeltaUID, {{"input", "AnimationDelta2"}},
                                                {{"output", "AnimationDelta"}});
        toDelta.mSolves = {"quill::runtime::ConvertAnimationDelta2ToAnimationDelta"};
        toDelta.mLibrary = "quillbase";
    }
}

} // namespace quill::datamodel::detail
