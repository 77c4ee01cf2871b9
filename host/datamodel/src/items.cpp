// The item accessors' queries as seen through node chains, LibRef lookups and value resolution.
#include "quill/datamodel/items.h"

#include "libraryitems.h"
#include "quill/datamodel/itemlibrary.h"
#include "rho4/database.h"
#include "rho4/exceptions.h"
#include "rho4/uids.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

namespace quill::datamodel {

using detail::kNoItem;
using detail::kNoNode;
using detail::kNoPort;

namespace {

using Chain = std::shared_ptr<const AccessorChain>;

// Null for an accessor without a library. Callers that can be handed such an accessor test the
// result before they use it; the others get here after a check that already implies a library.
const ItemLibrary::Impl* ImplOf(const BaseAccessor& in_rAccessor) {
    return in_rAccessor.GetContext() != nullptr ? &in_rAccessor.GetContext()->GetImpl() : nullptr;
}

// The accessor when it designates an object of that kind, otherwise an empty accessor on the
// same context.
BaseAccessor OfKind(const BaseAccessor& in_rOther, EObjectKind in_kind) {
    // The kind alone is not enough: an accessor of the right kind that fails IsValid is emptied as
    // well, so the derived accessor classes start out either valid and of their kind, or empty.
    if (in_rOther.GetObjectKind() != in_kind || !in_rOther.IsValid())
        return BaseAccessor(in_rOther.GetContext(), EObjectKind::None, 0);
    return in_rOther;
}

// Narrows an accessor to items whose ID type passes in_accepts. The constructors of the function,
// solver, compound and constant accessors run through here, which is why converting to the wrong
// kind yields an empty accessor and not an error.
BaseAccessor OfItemKinds(const BaseAccessor& in_rOther, bool (*in_accepts)(ItemType)) {
    const BaseAccessor item = OfKind(in_rOther, EObjectKind::Item);
    const ItemLibrary::Impl* impl = ImplOf(item);
    // The kind test has to come first: for an emptied accessor impl may be null and the index
    // means nothing, and the short circuit keeps both from being used.
    if (item.GetObjectKind() != EObjectKind::Item || !in_accepts(impl->FindItem(item.GetObjectIndex())->mID.GetType()))
        return BaseAccessor(in_rOther.GetContext(), EObjectKind::None, 0);
    return item;
}

bool IsSolverKind(ItemType in_kind) { return in_kind == QuillType::gSolver || in_kind == QuillType::gPolymorphicSolver; }
bool IsCompoundKind(ItemType in_kind) { return in_kind == QuillType::gCompound; }
bool IsConstantKind(ItemType in_kind) { return in_kind == QuillType::gGlobalConstant; }

// The chain lists the nodes stepped through, outermost first, so its last entry is the node that
// instantiates the function currently looked at. An empty chain gives kNoNode, and callers rely on
// FindNode answering null for that.
std::uint32_t LastNode(const BaseAccessor& in_rAccessor) {
    const AccessorChain& chain = in_rAccessor.GetChain();
    return chain.empty() ? kNoNode : chain.back();
}

// The node whose own view a root port is seen in: the last node of the chain when it
// instantiates the port's function or added the port.
const detail::NodeRecord* SeatNode(const ItemLibrary::Impl& in_rImpl, const detail::PortRecord& in_rRoot,
                                   const BaseAccessor& in_rAccessor) {
    const detail::NodeRecord* node = in_rImpl.FindNode(LastNode(in_rAccessor));
    if (node == nullptr)
        return nullptr;
    // A port added by a node belongs to that node alone, so a second node of the same function is
    // no seat for it. Example: nodes 7 and 8 both instantiate function 3; a port with mNode 7 is
    // seated on 7 but not on 8, while a port declared by function 3 is seated on whichever of the
    // two ends the chain.
    if (in_rRoot.mNode != kNoNode)
        return in_rRoot.mNode == node->mIndex ? node : nullptr;
    return node->mFunction == in_rRoot.mFunction ? node : nullptr;
}

// Type of a root port in the view of its seat node: a type override stored on the node wins over
// the type declared by the function. Two nodes of one function can therefore show different types
// for the same port index.
std::uint32_t RootType(const ItemLibrary::Impl& in_rImpl, const detail::PortRecord& in_rRoot, const BaseAccessor& in_rAccessor) {
    if (const detail::NodeRecord* node = SeatNode(in_rImpl, in_rRoot, in_rAccessor)) {
        const auto found = node->mTypeOverrides.find(in_rRoot.mIndex);
        if (found != node->mTypeOverrides.end())
            return found->second;
    }
    return in_rRoot.mType;
}

// The root port of a node's polymorphic solver that maps to a root port of its specialisation
// (the port the node's defaults are given for); kNoPort for any other port.
std::uint32_t PolymorphicPortOf(const ItemLibrary::Impl& in_rImpl, const detail::PortRecord& in_rRoot,
                                const BaseAccessor& in_rAccessor) {
    // The node is looked up directly and not with SeatNode, because its mFunction is the
    // polymorphic solver while the port belongs to the specialisation, so SeatNode would find no
    // match.
    const detail::NodeRecord* node = in_rImpl.FindNode(LastNode(in_rAccessor));
    const auto* solver =
        node != nullptr ? dynamic_cast<const detail::PolymorphicSolverItem*>(in_rImpl.FindItem(node->mFunction)) : nullptr;
    // Besides sorting out nodes of other functions, this makes sure that the port comes from the
    // specialisation the solver is resolved to, since mPortMap has its root ports as targets.
    if (solver == nullptr || solver->mSpecialization != in_rRoot.mFunction)
        return kNoPort;
    // The map runs from the solver's own port to the specialisation's port, the direction
    // GetMatchingPort needs. Going back means searching its values.
    for (const auto& [own, mapped] : solver->mPortMap)
        if (mapped == in_rRoot.mIndex)
            return own;
    return kNoPort;
}

// Picks the default in order of precedence: the one given on the seat node, then the one given on
// a polymorphic solver's node for the port this one stands for, then the one declared with the
// port. The result refers into the library's records and is not a copy.
const detail::PortDefault& RootDefault(const ItemLibrary::Impl& in_rImpl, const detail::PortRecord& in_rRoot,
                                       const BaseAccessor& in_rAccessor) {
    if (const detail::NodeRecord* node = SeatNode(in_rImpl, in_rRoot, in_rAccessor)) {
        const auto found = node->mDefaults.find(in_rRoot.mIndex);
        if (found != node->mDefaults.end())
            return found->second;
    }
    // A port of the specialisation seen through the node of a polymorphic solver takes the node's
    // default of the port it stands for.
    if (const std::uint32_t own = PolymorphicPortOf(in_rImpl, in_rRoot, in_rAccessor); own != kNoPort) {
        // Dereferenced without a test because PolymorphicPortOf returns a port only after it has
        // found this same node.
        const detail::NodeRecord& node = *in_rImpl.FindNode(LastNode(in_rAccessor));
        const auto found = node.mDefaults.find(own);
        if (found != node.mDefaults.end())
            return found->second;
    }
    return in_rRoot.mDefault;
}

// The steps from the root port down to the port.
std::vector<const detail::PortRecord*> StepsOf(const ItemLibrary::Impl& in_rImpl, const detail::PortRecord& in_rPort) {
    // Filled from the back while walking up the parents, so that callers can read it from the top
    // down. For a port root.pos[2] the depth is 2: the first turn stores the step [2] at index 1,
    // the second stores pos at index 0, and the walk stops on the root, which is not part of the
    // result. A root port gives an empty vector.
    std::vector<const detail::PortRecord*> steps(in_rPort.mDepth);
    const detail::PortRecord* port = &in_rPort;
    for (std::size_t i = in_rPort.mDepth; i > 0; --i) {
        steps[i - 1] = port;
        port = in_rImpl.FindPort(port->mParent);
    }
    return steps;
}

// The port's type and default as seen through the accessor's chain; kNoItem and null where the
// member does not exist in that type.
struct PortView {
    std::uint32_t mType = kNoItem;
    rho4::RHOPtr<rho4::IValue> mValue;
    // The default given for a port without a value of its own (a struct or array without values,
    // a dynamic array); null when none was given.
    const detail::PortDefault* mGiven = nullptr;
};

// Descends one step into a value. Null is the answer for a missing value, an index past the end, a
// value of another kind than the step asks for and an unknown member name, so a chain of calls can
// run on without tests in between.
rho4::RHOPtr<rho4::IValue> MemberValue(const rho4::RHOPtr<rho4::IValue>& in_value, const detail::PortStep& in_rStep) {
    if (!in_value)
        return nullptr;
    if (in_rStep.mIsIndex) {
        if (const auto* array = dynamic_cast<const rho4::IStaticArrayVal*>(in_value.Get()))
            return in_rStep.mIndex < array->GetElementCount() ? array->GetElement(in_rStep.mIndex) : nullptr;
        return nullptr;
    }
    // Attributes are found by the name held in their attribute type, which has to equal the member
    // name stored in the step.
    if (const auto* object = dynamic_cast<const rho4::IClassVal*>(in_value.Get()))
        for (std::size_t i = 0; i < object->GetAttributeCount(); ++i) {
            const auto attribute = object->GetAttribute(i);
            if (attribute->GetAttrType()->GetName() == in_rStep.mMember)
                return attribute->GetValue();
        }
    return nullptr;
}

// The elements a dynamic array's default gives; null for any other default.
const std::vector<rho4::RHOPtr<rho4::IValue>>* GivenElements(const detail::PortDefault* in_pGiven) {
    // mHasElements tells an array given with no elements apart from one that was not given: the
    // first yields a pointer to an empty vector, the second null.
    return in_pGiven != nullptr && in_pGiven->mHasElements ? &in_pGiven->mElements : nullptr;
}

// Type one step below in_type, or kNoItem when there is no such member. It is also the bounds
// check for ViewOf, which indexes the given elements without testing again.
std::uint32_t MemberType(const ItemLibrary::Impl& in_rImpl, std::uint32_t in_type, const detail::PortStep& in_rStep,
                         const std::vector<rho4::RHOPtr<rho4::IValue>>* in_pElements) {
    const detail::TypeItem* type = in_rImpl.FindType(in_type);
    if (type == nullptr)
        return kNoItem;
    if (in_rStep.mIsIndex) {
        // A static array has its length in the type. With mCount 4 the steps 0 to 3 have a type
        // and step 4 has none.
        if (type->mForm == detail::ETypeForm::StaticArray)
            return in_rStep.mIndex < type->mCount ? type->mElement : kNoItem;
        // The type of a dynamic array says nothing about its length. Its elements exist just as
        // far as a default lists them, so without given elements no index is valid.
        if (type->mForm == detail::ETypeForm::DynamicArray)
            return in_pElements != nullptr && in_rStep.mIndex < in_pElements->size() ? type->mElement : kNoItem;
        return kNoItem;
    }
    for (const detail::NamedType& member : type->mMembers)
        if (member.mName == in_rStep.mMember)
            return member.mType;
    return kNoItem;
}

// Computes type, value and given default of a port as seen through its chain. It starts with those
// of the root port, where node overrides apply, and carries all three down step by step. Nothing
// is cached, so each query walks the path again.
PortView ViewOf(const BaseAccessor& in_rPort) {
    PortView view;
    const ItemLibrary::Impl* impl = ImplOf(in_rPort);
    const detail::PortRecord* port = impl != nullptr && in_rPort.GetObjectKind() == EObjectKind::Port
                                         ? impl->FindPort(in_rPort.GetObjectIndex())
                                         : nullptr;
    if (port == nullptr)
        return view;
    const detail::PortRecord& root = *impl->FindPort(port->mRoot);
    const detail::PortDefault& rootDefault = RootDefault(*impl, root, in_rPort);
    view.mType = RootType(*impl, root, in_rPort);
    view.mValue = rootDefault.mValue;
    view.mGiven = &rootDefault;
    for (const detail::PortRecord* step : StepsOf(*impl, *port)) {
        // Fetched before view.mType is overwritten, since the form of the enclosing type decides
        // below where the value comes from.
        const detail::TypeItem* type = impl->FindType(view.mType);
        view.mType = MemberType(*impl, view.mType, step->mStep, GivenElements(view.mGiven));
        // Interned member ports outlast a change of view: a port can name a member that the type
        // in this view lacks, for example element 5 when the node's default lists three. A blank
        // view is returned so that no half-computed value of an outer level gets out.
        if (view.mType == kNoItem)
            return PortView{};
        // Elements of a dynamic array are taken from the given default and not from a value
        // object. The index was checked by MemberType, which returns a type here only if the
        // elements exist and the index lies within them.
        if (type->mForm == detail::ETypeForm::DynamicArray)
            view.mValue = (*GivenElements(view.mGiven))[step->mStep.mIndex];
        else
            view.mValue = MemberValue(view.mValue, step->mStep);
        // Moved down only now, because the lines above still needed the default of the enclosing
        // level. A value given for the member itself then replaces the one derived from the
        // enclosing value.
        view.mGiven = detail::MemberDefault(view.mGiven, step->mStep);
        if (view.mGiven != nullptr && view.mGiven->mValue)
            view.mValue = view.mGiven->mValue;
    }
    return view;
}

// Null for an accessor that has no library or does not designate a port. The methods below turn
// that null into an empty result, which is how an empty accessor can be queried without failing.
const detail::PortRecord* PortOf(const BaseAccessor& in_rAccessor) {
    const ItemLibrary::Impl* impl = ImplOf(in_rAccessor);
    return impl != nullptr && in_rAccessor.GetObjectKind() == EObjectKind::Port ? impl->FindPort(in_rAccessor.GetObjectIndex())
                                                                                : nullptr;
}

const detail::NodeRecord* NodeOf(const BaseAccessor& in_rAccessor) {
    const ItemLibrary::Impl* impl = ImplOf(in_rAccessor);
    return impl != nullptr && in_rAccessor.GetObjectKind() == EObjectKind::Node ? impl->FindNode(in_rAccessor.GetObjectIndex())
                                                                                : nullptr;
}

// The item as a T, or null. The dynamic_cast tests the class of the stored item, so asking for
// FunctionItem also accepts the item classes derived from it, and an item that is not found stays
// null.
template <class T>
const T* ItemOf(const BaseAccessor& in_rAccessor) {
    const ItemLibrary::Impl* impl = ImplOf(in_rAccessor);
    if (impl == nullptr || in_rAccessor.GetObjectKind() != EObjectKind::Item)
        return nullptr;
    return dynamic_cast<const T*>(impl->FindItem(in_rAccessor.GetObjectIndex()));
}

// Appends to io_ports, which is taken by value so that a caller can move in a list it has begun.
// The ports share the chain passed in.
std::vector<PortAccessor> MakePorts(const ItemLibrary* in_pLibrary, const std::vector<std::uint32_t>& in_rPorts,
                                    const Chain& in_chain, std::vector<PortAccessor> io_ports = {}) {
    for (std::uint32_t port : in_rPorts)
        io_ports.emplace_back(BaseAccessor(in_pLibrary, EObjectKind::Port, port, in_chain));
    return io_ports;
}

// Root ports of a function seen through the accessor's chain, with the ports that the
// instantiating node adds.
std::vector<PortAccessor> FunctionPorts(const BaseAccessor& in_rFunction, bool in_inputs) {
    const auto* function = ItemOf<detail::FunctionItem>(in_rFunction);
    if (function == nullptr)
        return {};
    // The function's own ports come first and those added by the node follow. A function with two
    // inputs whose node adds one shows three inputs through that node, and two when it is looked
    // up without a chain.
    std::vector<PortAccessor> ports =
        MakePorts(in_rFunction.GetContext(), in_inputs ? function->mInputs : function->mOutputs, in_rFunction.GetSharedChain());
    const detail::NodeRecord* node = ImplOf(in_rFunction)->FindNode(LastNode(in_rFunction));
    // Extra ports belong to the node's function. Without this test the specialisation of a
    // polymorphic solver, which is viewed with the same last node, would show them too.
    if (node != nullptr && node->mFunction == function->mIndex)
        ports = MakePorts(in_rFunction.GetContext(), in_inputs ? node->mExtraInputs : node->mExtraOutputs,
                          in_rFunction.GetSharedChain(), std::move(ports));
    return ports;
}

// An index is written as a bare number, "2", for display. GetNameText builds its own form with
// brackets.
std::string StepText(const detail::PortStep& in_rStep) {
    return in_rStep.mIsIndex ? std::to_string(in_rStep.mIndex) : in_rStep.mMember;
}

} // namespace

// ---- FunctionAccessor

FunctionAccessor::FunctionAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(OfItemKinds(in_rOther, detail::IsFunctionKind)) {}

// Decided by the class of the stored item, whereas the proxy and forwarding queries below compare
// the type in the item's ID.
bool FunctionAccessor::IsCompound() const { return ItemOf<detail::CompoundItem>(*this) != nullptr; }

bool FunctionAccessor::IsProxy() const {
    const auto* function = ItemOf<detail::FunctionItem>(*this);
    return function != nullptr && function->mID.GetType() == QuillType::gProxy;
}

bool FunctionAccessor::IsForwardingFunction() const {
    const auto* function = ItemOf<detail::FunctionItem>(*this);
    return function != nullptr && function->mID.GetType() == QuillType::gForwardingFunction;
}

ItemAccessor FunctionAccessor::GetItemAccessor() const { return ItemAccessor(*this); }

std::vector<PortAccessor> FunctionAccessor::GetInputPorts() const { return FunctionPorts(*this, true); }
std::vector<PortAccessor> FunctionAccessor::GetOutputPorts() const { return FunctionPorts(*this, false); }

// The conversion filters again in the constructor, so calling this on a function that is no solver
// gives an empty accessor. The same holds for GetCompoundAccessor.
SolverAccessor FunctionAccessor::GetSolverAccessor() const { return SolverAccessor(*this); }
CompoundAccessor FunctionAccessor::GetCompoundAccessor() const { return CompoundAccessor(*this); }

// The last node of the chain, seen from one level further out, since a node lies in the compound
// that the rest of the chain leads to. With chain {4, 9} the result is node 9 with chain {4}. A
// function reached without a chain has no instantiating node and gives an empty accessor.
NodeAccessor FunctionAccessor::GetInstantiatingNode() const {
    if (!IsValid() || GetChain().empty())
        return {};
    return NodeAccessor(BaseAccessor(mLibrary, EObjectKind::Node, GetChain().back(), detail::Shorten(mChain)));
}

// ---- SolverAccessor

SolverAccessor::SolverAccessor(const BaseAccessor& in_rOther) : FunctionAccessor(OfItemKinds(in_rOther, IsSolverKind)) {}

bool SolverAccessor::IsConcrete() const { return ItemOf<detail::SolverItem>(*this) != nullptr; }

SolverAccessor SolverAccessor::GetResolvedSpecialization() const {
    const auto* solver = ItemOf<detail::PolymorphicSolverItem>(*this);
    if (solver == nullptr || solver->mSpecialization == kNoItem)
        return {};
    // The chain is kept unchanged, so its last node still names the polymorphic solver as its
    // function. PolymorphicPortOf depends on this to find the node's defaults and connections for
    // ports of the specialisation.
    return SolverAccessor(BaseAccessor(mLibrary, EObjectKind::Item, solver->mSpecialization, mChain));
}

// Translates a port of this polymorphic solver into the port of its specialisation. The map holds
// root ports only, so a member port is translated by mapping its root and repeating its steps
// below the result.
PortAccessor SolverAccessor::GetMatchingPort(const PortAccessor& in_rPort) const {
    const auto* solver = ItemOf<detail::PolymorphicSolverItem>(*this);
    const detail::PortRecord* port = PortOf(in_rPort);
    if (solver == nullptr || solver->mSpecialization == kNoItem || port == nullptr || in_rPort.GetContext() != mLibrary)
        return {};
    ItemLibrary::Impl& impl = mLibrary->GetImpl();
    const auto mapped = solver->mPortMap.find(port->mRoot);
    if (mapped == solver->mPortMap.end())
        return {};
    std::uint32_t target = mapped->second;
    // The steps are copied by value, so the loop that interns ports works without pointers into
    // the port records.
    const std::vector<detail::PortStep> steps = [&] {
        std::vector<detail::PortStep> result;
        for (const detail::PortRecord* step : StepsOf(impl, *port))
            result.push_back(step->mStep);
        return result;
    }();
    // Example: the port is root 5 with the steps x and [2], and the map sends 5 to 12. The target
    // goes from 12 to the member x of 12, then to element 2 of that. For a root port the loop does
    // not run and the mapped port is the answer.
    for (const detail::PortStep& step : steps)
        target = impl.InternMemberPort(target, step);
    // The chain comes from the port passed in and not from this solver, so the match is seen from
    // the same place as the original.
    return PortAccessor(BaseAccessor(mLibrary, EObjectKind::Port, target, in_rPort.GetSharedChain()));
}

// Reads from FunctionItem and thus works for polymorphic solvers as well. An unknown key gives an
// empty value, the same answer as an empty accessor.
CSimpleValue SolverAccessor::GetMetadataValue(const std::string& in_rKey) const {
    const auto* function = ItemOf<detail::FunctionItem>(*this);
    if (function == nullptr)
        return {};
    const auto found = function->mMetadata.find(in_rKey);
    return found != function->mMetadata.end() ? found->second : CSimpleValue();
}

// Signatures are held by SolverItem, so an accessor for which IsConcrete is false answers with an
// empty string, a count of 0 or an empty ID in this group of methods. For a polymorphic solver, go
// through GetResolvedSpecialization first.
std::string SolverAccessor::GetInitSignature() const {
    const auto* solver = ItemOf<detail::SolverItem>(*this);
    return solver != nullptr ? solver->mInit : std::string();
}

std::string SolverAccessor::GetTermSignature() const {
    const auto* solver = ItemOf<detail::SolverItem>(*this);
    return solver != nullptr ? solver->mTerm : std::string();
}

std::uint64_t SolverAccessor::GetSolveFunctionCount() const {
    const auto* solver = ItemOf<detail::SolverItem>(*this);
    return solver != nullptr ? solver->mSolves.size() : 0;
}

// An index at or past GetSolveFunctionCount gives an empty string.
std::string SolverAccessor::GetSolveSignature(std::uint64_t in_index) const {
    const auto* solver = ItemOf<detail::SolverItem>(*this);
    return solver != nullptr && in_index < solver->mSolves.size() ? solver->mSolves[in_index] : std::string();
}

std::string SolverAccessor::GetLibraryText() const {
    const auto* solver = ItemOf<detail::SolverItem>(*this);
    return solver != nullptr ? solver->mLibrary : std::string();
}

ItemID SolverAccessor::GetWorkingSpaceType() const {
    const auto* solver = ItemOf<detail::SolverItem>(*this);
    if (solver == nullptr || solver->mWorkingSpace == kNoItem)
        return {};
    return ImplOf(*this)->FindItem(solver->mWorkingSpace)->mID;
}

// ---- CompoundAccessor

CompoundAccessor::CompoundAccessor(const BaseAccessor& in_rOther) : FunctionAccessor(OfItemKinds(in_rOther, IsCompoundKind)) {}

// The nodes get the compound's own chain, not one extended by themselves. Stepping into a node
// happens in NodeAccessor::GetFunctionAccessor; adding the node here too would put it in the chain
// twice.
std::vector<NodeAccessor> CompoundAccessor::GetNodes() const {
    std::vector<NodeAccessor> nodes;
    if (const auto* compound = ItemOf<detail::CompoundItem>(*this))
        for (std::uint32_t node : compound->mNodes)
            nodes.emplace_back(BaseAccessor(mLibrary, EObjectKind::Node, node, mChain));
    return nodes;
}

NodeAccessor CompoundAccessor::GetInputNode() const {
    const auto* compound = ItemOf<detail::CompoundItem>(*this);
    return compound != nullptr ? NodeAccessor(BaseAccessor(mLibrary, EObjectKind::Node, compound->mInputNode, mChain)) : NodeAccessor();
}

NodeAccessor CompoundAccessor::GetOutputNode() const {
    const auto* compound = ItemOf<detail::CompoundItem>(*this);
    return compound != nullptr ? NodeAccessor(BaseAccessor(mLibrary, EObjectKind::Node, compound->mOutputNode, mChain)) : NodeAccessor();
}

std::vector<ConnectionAccessor> CompoundAccessor::GetConnections() const {
    std::vector<ConnectionAccessor> connections;
    if (const auto* compound = ItemOf<detail::CompoundItem>(*this))
        for (std::uint32_t connection : compound->mConnections)
            connections.emplace_back(BaseAccessor(mLibrary, EObjectKind::Connection, connection, mChain));
    return connections;
}

bool CompoundAccessor::IsLooping() const {
    const auto* compound = ItemOf<detail::CompoundItem>(*this);
    return compound != nullptr && compound->mLooping;
}

std::vector<std::string> CompoundAccessor::GetCppIncludeFiles() const {
    const auto* compound = ItemOf<detail::CompoundItem>(*this);
    return compound != nullptr ? compound->mIncludeFiles : std::vector<std::string>();
}

std::vector<std::string> CompoundAccessor::GetCppIncludePaths() const {
    const auto* compound = ItemOf<detail::CompoundItem>(*this);
    return compound != nullptr ? compound->mIncludePaths : std::vector<std::string>();
}

// ---- NodeAccessor

NodeAccessor::NodeAccessor(const BaseAccessor& in_rOther) : UnspecifiedAccessor(OfKind(in_rOther, EObjectKind::Node)) {}

// An empty accessor answers 0, the value that also marks an item instead of a node in a LibRef
// element.
std::uint64_t NodeAccessor::GetID() const {
    const detail::NodeRecord* node = NodeOf(*this);
    return node != nullptr ? node->mID : 0;
}

std::string NodeAccessor::GetName() const {
    const detail::NodeRecord* node = NodeOf(*this);
    return node != nullptr ? node->mName : std::string();
}

bool NodeAccessor::IsInputNode() const {
    const detail::NodeRecord* node = NodeOf(*this);
    return node != nullptr && node->mRole == detail::ENodeRole::Input;
}

bool NodeAccessor::IsOutputNode() const {
    const detail::NodeRecord* node = NodeOf(*this);
    return node != nullptr && node->mRole == detail::ENodeRole::Output;
}

// Steps into the node: the function is returned with this node appended to the chain. That last
// entry makes type overrides, defaults and added ports of the node visible in the ports of the
// result. A node without a function gives an empty accessor.
FunctionAccessor NodeAccessor::GetFunctionAccessor() const {
    const detail::NodeRecord* node = NodeOf(*this);
    if (node == nullptr || node->mFunction == kNoItem)
        return {};
    return FunctionAccessor(BaseAccessor(mLibrary, EObjectKind::Item, node->mFunction, detail::Extend(mLibrary, mChain, mIndex)));
}

// Inputs in the sense of the graph inside the compound. The compound's input node only hands data
// on and has none.
std::vector<PortAccessor> NodeAccessor::GetInputPorts() const {
    const detail::NodeRecord* node = NodeOf(*this);
    if (node == nullptr || node->mRole == detail::ENodeRole::Input)
        return {};
    // The output node receives what the compound delivers, so its inputs are the compound's output
    // ports. They are seen with the compound's chain, and IsInput on them still returns false.
    if (node->mRole == detail::ENodeRole::Output)
        return GetOwnerCompound().GetOutputPorts();
    return GetFunctionAccessor().GetInputPorts();
}

std::vector<PortAccessor> NodeAccessor::GetOutputPorts() const {
    const detail::NodeRecord* node = NodeOf(*this);
    if (node == nullptr || node->mRole == detail::ENodeRole::Output)
        return {};
    // Mirror case of GetInputPorts: the input node offers the compound's input ports to the
    // inside, and IsInput stays true for them.
    if (node->mRole == detail::ENodeRole::Input)
        return GetOwnerCompound().GetInputPorts();
    return GetFunctionAccessor().GetOutputPorts();
}

// Same chain as the node, because the chain leads to the compound in which the node lies and does
// not contain the node itself.
CompoundAccessor NodeAccessor::GetOwnerCompound() const {
    const detail::NodeRecord* node = NodeOf(*this);
    if (node == nullptr)
        return {};
    return CompoundAccessor(BaseAccessor(mLibrary, EObjectKind::Item, node->mOwner, mChain));
}

// ---- PortAccessor

PortAccessor::PortAccessor(const BaseAccessor& in_rOther) : UnspecifiedAccessor(OfKind(in_rOther, EObjectKind::Port)) {}

// A member port shows just its last step, such as "x" or "2", without the path above it.
std::string PortAccessor::GetDisplayName() const {
    const detail::PortRecord* port = PortOf(*this);
    if (port == nullptr)
        return {};
    return port->mDepth == 0 ? port->mDisplayName : StepText(port->mStep);
}

// Writes the steps below the root as a path, preceded by the root's name when in_internal is set.
// For a root named in with the steps pos, [2] and x the result is "pos[2].x", or "in.pos[2].x"
// internally. A root port has an empty path, so without in_internal its name text is empty.
std::string PortAccessor::GetNameText(bool in_internal) const {
    const detail::PortRecord* port = PortOf(*this);
    if (port == nullptr)
        return {};
    std::string path;
    for (const detail::PortRecord* step : StepsOf(*ImplOf(*this), *port)) {
        if (step->mStep.mIsIndex)
            path += "[" + std::to_string(step->mStep.mIndex) + "]";
        else
            path += (path.empty() ? "" : ".") + step->mStep.mMember;
    }
    if (!in_internal)
        return path;
    const std::string& root = ImplOf(*this)->FindPort(port->mRoot)->mName;
    // Has to precede the line below, which would otherwise hang a dot on the name of a root port.
    if (path.empty())
        return root;
    // No dot before an index: a root in with the single step [2] gives "in[2]".
    return root + (path[0] == '[' ? "" : ".") + path;
}

// The direction declared by the function, independent of the side from which the port is seen. An
// input of a compound remains an input when it is reached as an output port of the input node.
bool PortAccessor::IsInput() const {
    const detail::PortRecord* port = PortOf(*this);
    return port != nullptr && port->mIsInput;
}

bool PortAccessor::IsRoot() const {
    const detail::PortRecord* port = PortOf(*this);
    return port != nullptr && port->mDepth == 0;
}

// Depends on the chain: the type is the one the node sets, if it overrides the root's type. A
// member that does not exist in this view gives an empty accessor.
LowLevelTypeDescriptorAccessor PortAccessor::GetTypeDescriptor() const {
    const PortView view = ViewOf(*this);
    if (view.mType == kNoItem)
        return {};
    return LowLevelTypeDescriptorAccessor(detail::MakeItemAccessor(mLibrary, view.mType));
}

CSimpleValue PortAccessor::GetDefaultValue() const {
    const PortView view = ViewOf(*this);
    // Cloned, so that the caller's value is separate from the one stored in the library.
    if (view.mValue)
        return CSimpleValue(view.mValue->Clone());
    // A member of a default without a value that was not given has its type's default.
    const detail::TypeItem* type = view.mType != kNoItem ? ImplOf(*this)->FindType(view.mType) : nullptr;
    if (type == nullptr || !type->mAsset)
        return CSimpleValue();
    // The database reports a type it cannot create a value for by throwing. For this query that
    // just means there is no default, so the exception ends here as an empty value.
    try {
        return CSimpleValue(ImplOf(*this)->GetManager().GetDatabase().CreateValue(*type->mAsset));
    } catch (const rho4::ExBase&) {
        return CSimpleValue();
    }
}

// The flag is read for root ports alone; a member answers false even if its root is skipped.
bool PortAccessor::IsSkipped() const {
    const detail::PortRecord* port = PortOf(*this);
    return port != nullptr && port->mDepth == 0 && port->mSkip;
}

std::uint64_t PortAccessor::GetMemberCount() const {
    const PortView view = ViewOf(*this);
    // PortOf is tested first because ImplOf may be null for an empty accessor, and the conditional
    // keeps it from being dereferenced.
    const detail::TypeItem* type = PortOf(*this) != nullptr ? ImplOf(*this)->FindType(view.mType) : nullptr;
    if (type == nullptr)
        return 0;
    switch (type->mForm) {
    case detail::ETypeForm::Struct:
    case detail::ETypeForm::Opaque: return type->mMembers.size();
    case detail::ETypeForm::StaticArray: return type->mCount;
    // The number of elements the default lists in this view, so the same port may have three
    // members through one node and none through another.
    case detail::ETypeForm::DynamicArray: return GivenElements(view.mGiven) != nullptr ? GivenElements(view.mGiven)->size() : 0;
    default: return 0;
    }
}

std::vector<PortAccessor> PortAccessor::GetMemberPorts() const {
    std::vector<PortAccessor> members;
    const PortView view = ViewOf(*this);
    const detail::TypeItem* type = PortOf(*this) != nullptr ? ImplOf(*this)->FindType(view.mType) : nullptr;
    if (type == nullptr)
        return members;
    // Member ports get their records on demand, so even this const query can add to the library.
    // IsConnected relies on interning to give the same index for the same parent and step, since
    // it looks connections up by port index.
    ItemLibrary::Impl& impl = mLibrary->GetImpl();
    const auto add = [&](const detail::PortStep& in_rStep) {
        members.emplace_back(BaseAccessor(mLibrary, EObjectKind::Port, impl.InternMemberPort(mIndex, in_rStep), mChain));
    };
    const std::uint64_t count = GetMemberCount();
    if (type->mForm == detail::ETypeForm::Struct || type->mForm == detail::ETypeForm::Opaque) {
        for (const detail::NamedType& member : type->mMembers)
            add({false, member.mName, 0});
    } else {
        // Reached by arrays and by forms without members. For the latter GetMemberCount is 0 and
        // nothing is added.
        for (std::uint64_t i = 0; i < count; ++i)
            add({true, {}, i});
    }
    return members;
}

PortAccessor PortAccessor::GetParentPort() const {
    const detail::PortRecord* port = PortOf(*this);
    if (port == nullptr || port->mParent == kNoPort)
        return {};
    return PortAccessor(BaseAccessor(mLibrary, EObjectKind::Port, port->mParent, mChain));
}

// Finds the node a port sits on. Seen through a node, that is the last one in the chain; a
// compound's port seen from inside sits on the compound's input or output node. Ports of other
// functions without a seat node have none, and the result is empty.
NodeAccessor PortAccessor::GetNode() const {
    const detail::PortRecord* port = PortOf(*this);
    if (port == nullptr)
        return {};
    const ItemLibrary::Impl& impl = *ImplOf(*this);
    const detail::PortRecord& root = *impl.FindPort(port->mRoot);
    // A seat node exists only if the chain is not empty, so back() may be used. The chain is
    // shortened because the node lies one level further out than the function it instantiates.
    if (SeatNode(impl, root, *this) != nullptr)
        return NodeAccessor(BaseAccessor(mLibrary, EObjectKind::Node, GetChain().back(), detail::Shorten(mChain)));
    const auto* compound = dynamic_cast<const detail::CompoundItem*>(impl.FindItem(root.mFunction));
    if (compound == nullptr)
        return {};
    return NodeAccessor(
        BaseAccessor(mLibrary, EObjectKind::Node, root.mIsInput ? compound->mInputNode : compound->mOutputNode, mChain));
}

// Tells whether a connection ends at the port, optionally counting connections to its members or
// to the ports enclosing it. out_rOnlyPartly is set when the answer rests on members alone. It is
// cleared first, so the early returns leave it false.
bool PortAccessor::IsConnected(bool in_viaMembers, bool in_viaParents, bool& out_rOnlyPartly) const {
    out_rOnlyPartly = false;
    const detail::PortRecord* port = PortOf(*this);
    if (port == nullptr)
        return false;
    const ItemLibrary::Impl& impl = *ImplOf(*this);
    // A port of the specialisation seen through the node of a polymorphic solver is fed as the
    // node's port it stands for.
    if (const std::uint32_t own = PolymorphicPortOf(impl, *impl.FindPort(port->mRoot), *this); own != kNoPort) {
        std::uint32_t counterpart = own;
        // Repeats the member path below the node's own port, the reverse of what GetMatchingPort
        // does, because connections are recorded for the ports of the node's function and not for
        // those of the specialisation.
        for (const detail::PortRecord* step : StepsOf(impl, *port))
            counterpart = mLibrary->GetImpl().InternMemberPort(counterpart, step->mStep);
        // The counterpart belongs to the polymorphic solver itself and not to its specialisation,
        // so the nested call does not take this branch again. The chain stays the same, as the
        // node does.
        return PortAccessor(BaseAccessor(mLibrary, EObjectKind::Port, counterpart, mChain))
            .IsConnected(in_viaMembers, in_viaParents, out_rOnlyPartly);
    }
    // The compound whose connections feed the port, and the node its targets sit on.
    const detail::CompoundItem* compound = nullptr;
    std::uint32_t targetNode = kNoNode;
    const NodeAccessor node = GetNode();
    if (port->mIsInput) {
        // An input on the compound's input node is fed from outside the compound, which this view
        // does not show, and a port without a node has nothing that could feed it. Both count as
        // not connected.
        if (node.IsInputNode() || !node.IsValid())
            return false;
        // Connections to a node's inputs are stored with the compound that contains the node, not
        // with the function it instantiates.
        compound = ItemOf<detail::CompoundItem>(node.GetOwnerCompound());
        targetNode = node.GetObjectIndex();
    } else {
        // An output is fed from within: the connections that count end at the output node of the
        // compound that declares the port. For an output of another kind of function the cast
        // gives null and the answer is false.
        compound = dynamic_cast<const detail::CompoundItem*>(impl.FindItem(impl.FindPort(port->mRoot)->mFunction));
        if (compound != nullptr)
            targetNode = compound->mOutputNode;
    }
    if (compound == nullptr)
        return false;
    // Fed flags are stored per pair of target node and port, because two nodes of the same
    // function share port indices. A pair without an entry has no flags.
    const auto fedFlags = [&](std::uint32_t in_port) -> std::uint8_t {
        const auto found = compound->mFedPorts.find({targetNode, in_port});
        return found != compound->mFedPorts.end() ? found->second : 0;
    };
    const std::uint8_t own = fedFlags(mIndex);
    bool direct = (own & detail::CompoundItem::kFedPort) != 0;
    const bool viaMember = in_viaMembers && (own & detail::CompoundItem::kFedBelow) != 0;
    // Climbs from the port towards the root and stops at the first parent that is fed. For a.b[2]
    // it tests a.b, then a. A connection to an enclosing port supplies the member completely, so
    // it counts as direct.
    if (in_viaParents)
        for (const detail::PortRecord* p = port; !direct && p != nullptr && p->mParent != kNoPort;
             p = impl.FindPort(p->mParent))
            direct = (fedFlags(p->mParent) & detail::CompoundItem::kFedPort) != 0;
    // Example: only a.x is connected. Asked about a with in_viaMembers, the result is true and
    // partly; without it, false. If a is connected as well, the result is true and not partly.
    out_rOnlyPartly = !direct && viaMember;
    return direct || viaMember;
}

// ---- ConnectionAccessor

ConnectionAccessor::ConnectionAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(OfKind(in_rOther, EObjectKind::Connection)) {}

namespace {

const detail::ConnectionRecord* ConnectionOf(const BaseAccessor& in_rAccessor) {
    const ItemLibrary::Impl* impl = ImplOf(in_rAccessor);
    return impl != nullptr && in_rAccessor.GetObjectKind() == EObjectKind::Connection
               ? impl->FindConnection(in_rAccessor.GetObjectIndex())
               : nullptr;
}

// A port on an ordinary node is seen through that node, so the node is added to the chain and its
// overrides apply. The compound's input and output nodes show the compound's own ports, which need
// the chain as it is. In chain {4}, an end at ordinary node 9 gives {4, 9}, an end at the input
// node {4}.
PortAccessor EndPort(const BaseAccessor& in_rConnection, const detail::ConnectionEnd& in_rEnd) {
    const detail::NodeRecord& node = *ImplOf(in_rConnection)->FindNode(in_rEnd.mNode);
    const Chain chain = node.mRole == detail::ENodeRole::Ordinary ? detail::Extend(in_rConnection.GetContext(), in_rConnection.GetSharedChain(), node.mIndex)
                                                                  : in_rConnection.GetSharedChain();
    return PortAccessor(BaseAccessor(in_rConnection.GetContext(), EObjectKind::Port, in_rEnd.mPort, chain));
}

// The node itself lies in the compound of the connection, so unlike in EndPort the chain is not
// extended for ordinary nodes either.
NodeAccessor EndNode(const BaseAccessor& in_rConnection, const detail::ConnectionEnd& in_rEnd) {
    return NodeAccessor(BaseAccessor(in_rConnection.GetContext(), EObjectKind::Node, in_rEnd.mNode, in_rConnection.GetSharedChain()));
}

} // namespace

std::uint64_t ConnectionAccessor::GetID() const {
    const detail::ConnectionRecord* connection = ConnectionOf(*this);
    return connection != nullptr ? connection->mID : 0;
}

PortAccessor ConnectionAccessor::GetSourcePort() const {
    const detail::ConnectionRecord* connection = ConnectionOf(*this);
    return connection != nullptr ? EndPort(*this, connection->mSource) : PortAccessor();
}

PortAccessor ConnectionAccessor::GetTargetPort() const {
    const detail::ConnectionRecord* connection = ConnectionOf(*this);
    return connection != nullptr ? EndPort(*this, connection->mTarget) : PortAccessor();
}

// The node at the end comes from the connection record directly; GetSourcePort gives the port on
// that node.
NodeAccessor ConnectionAccessor::GetSourceEnd() const {
    const detail::ConnectionRecord* connection = ConnectionOf(*this);
    return connection != nullptr ? EndNode(*this, connection->mSource) : NodeAccessor();
}

NodeAccessor ConnectionAccessor::GetTargetEnd() const {
    const detail::ConnectionRecord* connection = ConnectionOf(*this);
    return connection != nullptr ? EndNode(*this, connection->mTarget) : NodeAccessor();
}

CSimpleValue ConnectionAccessor::GetMetadataValue(const std::string& in_rKey) const {
    const detail::ConnectionRecord* connection = ConnectionOf(*this);
    if (connection == nullptr)
        return {};
    const auto found = connection->mMetadata.find(in_rKey);
    return found != connection->mMetadata.end() ? found->second : CSimpleValue();
}

// ---- GlobalConstantAccessor

GlobalConstantAccessor::GlobalConstantAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(OfItemKinds(in_rOther, IsConstantKind)) {}

LowLevelTypeDescriptorAccessor GlobalConstantAccessor::GetTypeDescriptor() const {
    const auto* constant = ItemOf<detail::GlobalConstantItem>(*this);
    return constant != nullptr ? LowLevelTypeDescriptorAccessor(detail::MakeItemAccessor(mLibrary, constant->mType))
                               : LowLevelTypeDescriptorAccessor();
}

// A copy, as in PortAccessor::GetDefaultValue. A constant without a value and an empty accessor
// both give an empty value.
CSimpleValue GlobalConstantAccessor::GetValue() const {
    const auto* constant = ItemOf<detail::GlobalConstantItem>(*this);
    return constant != nullptr && constant->mValue ? CSimpleValue(constant->mValue->Clone()) : CSimpleValue();
}

// ---- free helpers

ItemLibraryAccessor GetItemLibraryAccessor(const BaseAccessor& in_rAccessor) { return ItemLibraryAccessor(in_rAccessor); }

// out_rFunction is overwritten in either case and is an empty accessor when the result is false,
// for instance for a compound's input node if it has no function.
bool GetNodeFunctionAccessor(const NodeAccessor& in_rNode, FunctionAccessor& out_rFunction) {
    out_rFunction = in_rNode.GetFunctionAccessor();
    return out_rFunction.IsValid();
}

bool GetOwnerItemAccessor(const NodeAccessor& in_rNode, ItemAccessor& out_rItem) {
    out_rItem = ItemAccessor(in_rNode.GetOwnerCompound());
    return out_rItem.IsValid();
}

// ---- ItemLibraryAccessor: references, include files, values

LibRef ItemLibraryAccessor::GetLibRefFromAccessor(const BaseAccessor& in_rAccessor, const BaseAccessor& in_rRelativeTo,
                                                  bool in_strict) const {
    // Stays empty on failure, so an empty reference is the sign that the accessor cannot be
    // expressed: it is invalid, belongs to another library, or designates something other than an
    // item or a node.
    LibRef ref;
    if (mLibrary == nullptr || in_rAccessor.GetContext() != mLibrary || !in_rAccessor.IsValid())
        return ref;
    const ItemLibrary::Impl& impl = mLibrary->GetImpl();
    const AccessorChain& chain = in_rAccessor.GetChain();
    std::size_t first = 0;
    // Only the chain of in_rRelativeTo counts, not the object it designates. If it is a prefix of
    // the accessor's chain, those nodes are left out: chain {4, 9} relative to {4} starts at node
    // 9. Otherwise the strict form gives up and the lenient one writes the full path.
    if (in_rRelativeTo.IsValid() && in_rRelativeTo.GetContext() == mLibrary) {
        const AccessorChain& prefix = in_rRelativeTo.GetChain();
        // The sizes are compared first because std::equal reads as many entries from the chain as
        // the prefix has.
        if (prefix.size() <= chain.size() && std::equal(prefix.begin(), prefix.end(), chain.begin()))
            first = prefix.size();
        else if (in_strict)
            return ref;
    }
    // An element names a node by the ID of the compound that owns it and the node's ID in it, and
    // not by the index, which is internal to the library.
    const auto pushNode = [&](std::uint32_t in_node) {
        const detail::NodeRecord& node = *impl.FindNode(in_node);
        ref.Push(impl.FindItem(node.mOwner)->mID, node.mID);
    };
    for (std::size_t i = first; i < chain.size(); ++i)
        pushNode(chain[i]);
    switch (in_rAccessor.GetObjectKind()) {
    // The local ID 0 says that the path ends at an item. ResolveLibRef accepts it in the last
    // element only.
    case EObjectKind::Item: ref.Push(impl.FindItem(in_rAccessor.GetObjectIndex())->mID, 0); break;
    case EObjectKind::Node: pushNode(in_rAccessor.GetObjectIndex()); break;
    // A fresh reference, since the nodes of the chain have been pushed by now and would otherwise
    // pass for a valid path.
    default: return LibRef();
    }
    return ref;
}

namespace {

// Reverse of GetLibRefFromAccessor: follows the elements, extending the chain by the node of every
// element but the last. For (A, 9), (B, 0) it finds node 9 in A, requires that the node
// instantiates B, and returns item B with node 9 added to the chain. A step that does not fit ends
// in an empty accessor.
UnspecifiedAccessor ResolveLibRef(const ItemLibrary* in_pLibrary, const LibRef& in_rRef, Chain in_chain,
                                  std::uint32_t in_expectedFirst) {
    const ItemLibrary::Impl& impl = in_pLibrary->GetImpl();
    std::uint32_t expected = in_expectedFirst;
    for (std::size_t i = 0; i < in_rRef.GetRefCount(); ++i) {
        const LibRef::Element& element = in_rRef.GetRef(i);
        const detail::Item* item = impl.FindItem(element.mItemID);
        // The item named by an element must be the function of the node just stepped through. For
        // the first element kNoItem stands for no such demand.
        if (item == nullptr || (expected != kNoItem && item->mIndex != expected))
            return {};
        const bool last = i + 1 == in_rRef.GetRefCount();
        if (element.mLocalID == 0) {
            if (!last)
                return {};
            return UnspecifiedAccessor(BaseAccessor(in_pLibrary, EObjectKind::Item, item->mIndex, in_chain));
        }
        const auto* compound = dynamic_cast<const detail::CompoundItem*>(item);
        if (compound == nullptr)
            return {};
        const auto node = compound->mNodesByID.find(element.mLocalID);
        if (node == compound->mNodesByID.end())
            return {};
        // A node at the end is returned as such and is not entered, so the chain is left as it is.
        if (last)
            return UnspecifiedAccessor(BaseAccessor(in_pLibrary, EObjectKind::Node, node->second, in_chain));
        expected = impl.FindNode(node->second)->mFunction;
        // Besides having nothing to step into, such a node would set expected to kNoItem, and the
        // next element would then be accepted whatever item it names.
        if (expected == kNoItem)
            return {};
        in_chain = detail::Extend(in_pLibrary, in_chain, node->second);
    }
    // Reached only by a reference without elements, because the last element returns in either
    // branch.
    return {};
}

} // namespace

UnspecifiedAccessor ItemLibraryAccessor::GetAccessorFromLibRef(const LibRef& in_rRef) const {
    if (mLibrary == nullptr)
        return {};
    return ResolveLibRef(mLibrary, in_rRef, nullptr, kNoItem);
}

// Resolves a relative reference: the first element has to name the item in_rWithin, and the result
// continues its chain. This reads what GetLibRefFromAccessor writes for an accessor lying below
// that item.
UnspecifiedAccessor ItemLibraryAccessor::GetAccessorFromLibRef(const LibRef& in_rRef, const BaseAccessor& in_rWithin) const {
    if (mLibrary == nullptr || in_rWithin.GetContext() != mLibrary || in_rWithin.GetObjectKind() != EObjectKind::Item ||
        !in_rWithin.IsValid())
        return {};
    return ResolveLibRef(mLibrary, in_rRef, in_rWithin.GetSharedChain(), in_rWithin.GetObjectIndex());
}

namespace {

// The compound items reachable from an item through nodes, the item first, each once.
std::vector<const detail::CompoundItem*> UsedCompounds(const ItemLibrary::Impl& in_rImpl, const detail::Item* in_pItem) {
    std::vector<const detail::CompoundItem*> found;
    // Keeps a compound used by several nodes from being listed twice, and ends the walk should
    // compounds contain one another in a circle.
    std::set<std::uint32_t> seen;
    std::vector<const detail::Item*> pending{in_pItem};
    while (!pending.empty()) {
        const detail::Item* item = pending.back();
        pending.pop_back();
        const auto* compound = dynamic_cast<const detail::CompoundItem*>(item);
        // Items of other kinds and items that were not found drop out here, because the
        // dynamic_cast gives null for both. An unknown start item therefore results in an empty
        // list.
        if (compound == nullptr || !seen.insert(compound->mIndex).second)
            continue;
        found.push_back(compound);
        for (std::uint32_t node : compound->mNodes)
            pending.push_back(in_rImpl.FindItem(in_rImpl.FindNode(node)->mFunction));
    }
    return found;
}

} // namespace

// Collects the include files of the item and of the compounds nested in it at whatever depth. The
// set removes duplicates and sorts by name, so the result does not depend on the order in which
// the compounds are visited.
std::set<std::string> ItemLibraryAccessor::GetCppIncludeFiles(const ItemID& in_rItem) const {
    std::set<std::string> files;
    if (mLibrary != nullptr)
        for (const detail::CompoundItem* compound : UsedCompounds(mLibrary->GetImpl(), mLibrary->GetImpl().FindItem(in_rItem)))
            files.insert(compound->mIncludeFiles.begin(), compound->mIncludeFiles.end());
    return files;
}

std::set<std::string> ItemLibraryAccessor::GetCppIncludePaths(const ItemID& in_rItem) const {
    std::set<std::string> paths;
    if (mLibrary != nullptr)
        for (const detail::CompoundItem* compound : UsedCompounds(mLibrary->GetImpl(), mLibrary->GetImpl().FindItem(in_rItem)))
            paths.insert(compound->mIncludePaths.begin(), compound->mIncludePaths.end());
    return paths;
}

// Makes sure that the value has an internal database value, creating it from the typed one if
// needed. A value that already has one succeeds even without a library. Unlike in
// PortAccessor::GetDefaultValue, an exception from the database reaches the caller.
bool ItemLibraryAccessor::ResolveValue(CSimpleValue& io_rValue) const {
    if (io_rValue.GetInternalValue())
        return true;
    if (mLibrary == nullptr || !io_rValue.HasTypedValue())
        return false;
    const rho4::Database& database = mLibrary->GetImpl().GetManager().GetDatabase();
    rho4::RHOPtr<rho4::IValue> value = std::visit(
        [&](const auto& in_typed) -> rho4::RHOPtr<rho4::IValue> {
            using T = std::decay_t<decltype(in_typed)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                // A typed value that holds nothing gives null, and the function ends by returning
                // false.
                return nullptr;
            } else if constexpr (std::is_same_v<T, std::string>) {
                auto created = database.CreateValue(rho4::UID_StringType);
                // The reference form of dynamic_cast throws std::bad_cast on a mismatch and does
                // not give null, so the UID and the interface must belong together.
                dynamic_cast<rho4::IStringVal&>(*created).SetValue(in_typed);
                return created;
            } else {
                // UInt64 is the fallthrough for types not listed. Whoever adds an alternative to
                // the typed value needs an entry here, because the database type chosen must fit
                // the INumericVal<T> cast below.
                const rho4::DbObjectId& id = std::is_same_v<T, bool>            ? rho4::UID_BoolType
                                             : std::is_same_v<T, float>         ? rho4::UID_FloatType
                                             : std::is_same_v<T, std::int32_t>  ? rho4::UID_Int32Type
                                             : std::is_same_v<T, std::uint32_t> ? rho4::UID_UInt32Type
                                                                                : rho4::UID_UInt64Type;
                auto created = database.CreateValue(id);
                dynamic_cast<rho4::INumericVal<T>&>(*created).SetValue(in_typed);
                return created;
            }
        },
        io_rValue.GetTypedValue());
    io_rValue.SetInternalValue(std::move(value));
    return io_rValue.GetInternalValue() != nullptr;
}

} // namespace quill::datamodel
