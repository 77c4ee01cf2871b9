// The item side of LibraryBuilder: declaring solvers, compounds, proxies and constants, and
// turning the declarations into items once the types are built.

#include <set>

#include "buildfailure.h"
#include "connectionchecks.h"
#include "itemdeclaration.h"
#include "libraryitems.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/prelude.h"
#include "texts.h"
#include "uidhash.h"
#include "valuetext.h"

namespace quill::datamodel {

using detail::Fail;
using detail::kNoItem;
using detail::kNoNode;
using detail::kNoPort;
using detail::Quote;
using Declaration = LibraryBuilder::ItemDeclaration;

// ---- declaring

namespace {

// Collects item declarations through chained builder calls and later turns them into library
// items. The builder methods record what they are given, addressing items and nodes by index, and
// leave checks to the build. BuildItems then hands the declarations to ItemFiller, which registers
// each item, adds the ports, settles the port maps of polymorphic solvers and finally fills the
// bodies, so that a declaration can refer to one made after it. A failed check throws through Fail
// with the JSON pointer of the place concerned, which ends the build at the first error. This
// helper notes which keys were given, so that Register can refuse those that do not suit the
// item's kind.
void Given(Declaration& io_rItem, const char* in_detail) { io_rItem.mGivenDetails.emplace_back(in_detail); }

} // namespace

// The node is found by item and node index on each call, so a NodeBuilder stays usable while
// further nodes are declared. A port named twice is accepted here and fails in FillNode.
NodeBuilder NodeBuilder::Default(std::string in_port, std::string in_value) {
    mBuilder->GetItem(mItem).mNodes[mNode].mDefaults.emplace_back(std::move(in_port), std::move(in_value));
    return *this;
}

// With the direction Any, the type goes to both the input and the output of that name if the
// function has both. FillNode resolves the names.
NodeBuilder NodeBuilder::PortType(std::string in_port, std::string in_type, EPortDirection in_direction) {
    mBuilder->GetItem(mItem).mNodes[mNode].mPortTypes.push_back({std::move(in_port), std::move(in_type), in_direction});
    return *this;
}

// Recorded for a node of any function, but FillNode accepts added ports only where the function is
// a built-in one. They follow the function's own inputs in call order.
NodeBuilder NodeBuilder::AddInput(PortSpec in_port) {
    mBuilder->GetItem(mItem).mNodes[mNode].mInputs.push_back(std::move(in_port));
    return *this;
}

NodeBuilder NodeBuilder::AddOutput(PortSpec in_port) {
    mBuilder->GetItem(mItem).mNodes[mNode].mOutputs.push_back(std::move(in_port));
    return *this;
}

// Needed when function items of different kinds share the node's function name; without it
// ResolveNodeFunction requires the bare name to be unique.
NodeBuilder NodeBuilder::FunctionKind(ItemType in_kind) {
    mBuilder->GetItem(mItem).mNodes[mNode].mFunctionKind = in_kind;
    return *this;
}

// The order of the calls is the order of the ports: it gives each its position and its index in
// failure paths. A second input on a solver fails in CheckSolverPortCount.
ItemBuilder ItemBuilder::Input(PortSpec in_port) {
    mBuilder->GetItem(mIndex).mInputs.push_back(std::move(in_port));
    return *this;
}

ItemBuilder ItemBuilder::Output(PortSpec in_port) {
    mBuilder->GetItem(mIndex).mOutputs.push_back(std::move(in_port));
    return *this;
}

// Leaves the display name empty, for which AddRootPort substitutes the port name, and does not
// mark the port as skipped.
ItemBuilder ItemBuilder::Input(std::string in_name, std::string in_type, std::string in_default) {
    return Input(PortSpec{std::move(in_name), std::move(in_type), std::move(in_default), {}, false});
}

ItemBuilder ItemBuilder::Output(std::string in_name, std::string in_type, std::string in_default) {
    return Output(PortSpec{std::move(in_name), std::move(in_type), std::move(in_default), {}, false});
}

// Without this call the UID is derived from the item's kind and name, so renaming such an item
// changes its UID; a UID given here survives a rename.
ItemBuilder ItemBuilder::Uid(std::string in_uid) {
    mBuilder->GetItem(mIndex).mUid = std::move(in_uid);
    return *this;
}

ItemBuilder ItemBuilder::Folder(std::string in_folder) {
    mBuilder->GetItem(mIndex).mFolder = std::move(in_folder);
    return *this;
}

ItemBuilder ItemBuilder::Metadata(std::string in_key, std::string in_value) {
    mBuilder->GetItem(mIndex).mMetadata.emplace_back(std::move(in_key), std::move(in_value));
    return *this;
}

// Replaces the default "/items/N" prefix of the item's failure paths. Node paths are kept relative
// and joined to it during the build, so the call may come before or after Node.
ItemBuilder ItemBuilder::At(std::string in_path) {
    mBuilder->GetItem(mIndex).mPath = std::move(in_path);
    return *this;
}

// The key is noted even when the text is empty, so an empty init on a compound is still refused by
// Register.
ItemBuilder ItemBuilder::Init(std::string in_text) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "init");
    item.mInit = std::move(in_text);
    return *this;
}

// Each call adds one more signature, whereas a second Init or Term replaces the first text.
ItemBuilder ItemBuilder::Solve(std::string in_text) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "solve");
    item.mSolves.push_back(std::move(in_text));
    return *this;
}

ItemBuilder ItemBuilder::Term(std::string in_text) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "term");
    item.mTerm = std::move(in_text);
    return *this;
}

ItemBuilder ItemBuilder::Library(std::string in_text) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "library");
    item.mLibrary = std::move(in_text);
    return *this;
}

// Takes a type's name; FillSolver looks it up once the types are in the library.
ItemBuilder ItemBuilder::WorkingSpace(std::string in_type) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "workingSpace");
    item.mWorkingSpace = std::move(in_type);
    return *this;
}

// Names a concrete solver, which may be declared later: FillPolymorphic looks it up after all
// items are registered.
ItemBuilder ItemBuilder::Specialization(std::string in_solver) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "specialization");
    item.mSpecialization = std::move(in_solver);
    return *this;
}

// The polymorphic solver's own port comes first, the specialization's port second. An entry is
// needed only where the two names differ, since equal names are matched by FillPolymorphic.
ItemBuilder ItemBuilder::MapPort(std::string in_port, std::string in_specializationPort) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "portMap");
    item.mPortMap.emplace_back(std::move(in_port), std::move(in_specializationPort));
    return *this;
}

// Looping(false) also counts as giving the key, so it fails on an item that is not a compound.
ItemBuilder ItemBuilder::Looping(bool in_looping) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "looping");
    item.mLooping = in_looping;
    return *this;
}

ItemBuilder ItemBuilder::IncludeFile(std::string in_file) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "includeFiles");
    item.mIncludeFiles.push_back(std::move(in_file));
    return *this;
}

ItemBuilder ItemBuilder::IncludePath(std::string in_path) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "includePaths");
    item.mIncludePaths.push_back(std::move(in_path));
    return *this;
}

// Sets the id by which connections reach the compound's own inputs, which serve as sources inside
// it. The id shares one number space with the ordinary nodes.
ItemBuilder ItemBuilder::InputNode(std::uint64_t in_id, std::string in_name) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "inputNode");
    item.mInputNode = {in_id, std::move(in_name)};
    return *this;
}

ItemBuilder ItemBuilder::OutputNode(std::uint64_t in_id, std::string in_name) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "outputNode");
    item.mOutputNode = {in_id, std::move(in_name)};
    return *this;
}

// The path is built before the node is stored, so it carries the node's own position: the first
// node gets "/nodes/0". The returned builder refers to the node by that same position.
NodeBuilder ItemBuilder::Node(std::uint64_t in_id, std::string in_name, std::string in_function) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "nodes");
    Declaration::Node node;
    node.mID = in_id;
    node.mName = std::move(in_name);
    node.mFunction = std::move(in_function);
    node.mPath = "/nodes/" + std::to_string(item.mNodes.size());
    item.mNodes.push_back(std::move(node));
    return NodeBuilder(mBuilder, mIndex, item.mNodes.size() - 1);
}

// The order of the calls sets the index in failure paths and the order of the connection records,
// which CheckConnections pairs with these declarations.
ItemBuilder ItemBuilder::Connect(ConnectionSpec in_connection) {
    Declaration& item = mBuilder->GetItem(mIndex);
    Given(item, "connections");
    item.mConnections.push_back(std::move(in_connection));
    return *this;
}

// Not noted through Given: Takes accepts no detail for a global constant, so the key would be
// refused there. FillBody checks that the item is a constant instead.
ItemBuilder ItemBuilder::Value(std::string in_value) {
    Declaration& item = mBuilder->GetItem(mIndex);
    item.mValue = std::move(in_value);
    return *this;
}

// The items are held by pointer, so the reference stays good when more items are declared.
LibraryBuilder::ItemDeclaration& LibraryBuilder::GetItem(std::size_t in_index) { return *mItems[in_index]; }

// The default path uses the count before the item is added, which is the item's own index: the
// third declaration gets "/items/2".
ItemBuilder LibraryBuilder::DeclareItem(ItemType in_kind, std::string in_name) {
    auto item = std::make_unique<ItemDeclaration>();
    item->mKind = in_kind;
    item->mName = std::move(in_name);
    item->mPath = "/items/" + std::to_string(mItems.size());
    mItems.push_back(std::move(item));
    return ItemBuilder(this, mItems.size() - 1);
}

ItemBuilder LibraryBuilder::Solver(std::string in_name) { return DeclareItem(QuillType::gSolver, std::move(in_name)); }
ItemBuilder LibraryBuilder::PolymorphicSolver(std::string in_name) {
    return DeclareItem(QuillType::gPolymorphicSolver, std::move(in_name));
}
ItemBuilder LibraryBuilder::Compound(std::string in_name) { return DeclareItem(QuillType::gCompound, std::move(in_name)); }
ItemBuilder LibraryBuilder::Proxy(std::string in_name) { return DeclareItem(QuillType::gProxy, std::move(in_name)); }
ItemBuilder LibraryBuilder::ForwardingFunction(std::string in_name) {
    return DeclareItem(QuillType::gForwardingFunction, std::move(in_name));
}
// The type is kept as a name and resolved in FillBody, so the constant can be declared before its
// type is known.
ItemBuilder LibraryBuilder::GlobalConstant(std::string in_name, std::string in_type) {
    ItemBuilder item = DeclareItem(QuillType::gGlobalConstant, std::move(in_name));
    GetItem(item.mIndex).mType = std::move(in_type);
    return item;
}

// ---- building

namespace {

// These spellings appear in messages and are also hashed into the UIDs of items declared without
// one, so changing a spelling changes those UIDs.
const char* KindName(ItemType in_kind) {
    switch (in_kind) {
    case QuillType::gSolver: return "solver";
    case QuillType::gPolymorphicSolver: return "polymorphicSolver";
    case QuillType::gCompound: return "compound";
    case QuillType::gProxy: return "proxy";
    case QuillType::gForwardingFunction: return "forwardingFunction";
    case QuillType::gGlobalConstant: return "globalConstant";
    case QuillType::gBuiltinFunction: return "builtinFunction";
    default: return "item";
    }
}

// The details each kind takes.
bool Takes(ItemType in_kind, const std::string& in_detail) {
    // The names must match the texts the ItemBuilder methods pass to Given; a new detail missing
    // here is refused for every kind.
    static const std::set<std::string> kSolver = {"init", "solve", "term", "library", "workingSpace"};
    static const std::set<std::string> kPolymorphic = {"specialization", "portMap"};
    static const std::set<std::string> kCompound = {"looping", "includeFiles", "includePaths", "inputNode",
                                                    "outputNode", "nodes", "connections"};
    switch (in_kind) {
    case QuillType::gSolver: return kSolver.count(in_detail) != 0;
    case QuillType::gPolymorphicSolver: return kPolymorphic.count(in_detail) != 0;
    case QuillType::gCompound: return kCompound.count(in_detail) != 0;
    // Proxies, forwarding functions and global constants take none of these details; their ports,
    // metadata and value are checked elsewhere.
    default: return false;
    }
}

std::string TextRule(const std::string& in_what) {
    return in_what + " must be a non-empty text without control characters, at most " +
           std::to_string(detail::kMaxTextLength) + " bytes";
}

// Signature and library texts may be empty.
void CheckText(const std::string& in_text, const std::string& in_path, const std::string& in_what) {
    if (!in_text.empty() && !detail::IsPlainText(in_text))
        Fail(in_path, in_what + " must be a text without control characters, at most " +
                          std::to_string(detail::kMaxTextLength) + " bytes");
}

// Carries out one build over the declarations. It keeps references to the library and the
// declarations, so both must outlive it, and the steps in Run depend on each other's results.
class ItemFiller {
public:
    ItemFiller(ItemLibrary::Impl& io_rLibrary, const std::vector<std::unique_ptr<Declaration>>& in_rItems)
        : mLibrary(io_rLibrary), mItems(in_rItems) {}

    void Run() {
        std::vector<std::uint32_t> indices;
        // All items are registered before anything refers to them, so a compound declared first
        // can use a solver declared last. indices[i] stays the library index of mItems[i] for the
        // later passes.
        for (const auto& declaration : mItems)
            indices.push_back(Register(*declaration));
        std::size_t nodes = 0;
        std::size_t connections = 0;
        for (const auto& declaration : mItems) {
            // A compound also has its input and output nodes.
            nodes += declaration->mNodes.size() + (declaration->mKind == QuillType::gCompound ? 2 : 0);
            connections += declaration->mConnections.size();
        }
        // Two compounds with 3 and 0 declared nodes reserve 3 + 2 + 0 + 2 = 7 node records.
        mLibrary.ReserveGraphRecords(nodes, connections);
        // Ports first: nodes and polymorphic solvers refer to the ports of other items; then the
        // port maps of polymorphic solvers, which nodes check their port types against.
        for (std::size_t i = 0; i < mItems.size(); ++i)
            FillPorts(*mItems[i], indices[i]);
        for (std::size_t i = 0; i < mItems.size(); ++i)
            if (mItems[i]->mKind == QuillType::gPolymorphicSolver)
                FillPolymorphic(*mItems[i], static_cast<detail::PolymorphicSolverItem&>(mLibrary.GetMutableItem(indices[i])));
        for (std::size_t i = 0; i < mItems.size(); ++i)
            FillBody(*mItems[i], indices[i]);
    }

private:
    // The types must already be in the library. Callers can use the result without a test, since
    // an unknown name throws.
    std::uint32_t ResolveType(const std::string& in_name, const std::string& in_path) const {
        const std::uint32_t index = mLibrary.FindTypeIndex(in_name);
        if (index == kNoItem)
            Fail(in_path, "unknown type " + Quote(in_name));
        return index;
    }

    // Checks the item's identity and adds an item that has only an ID, a name and a folder. Ports
    // and contents follow in later passes, when the other items can be found.
    std::uint32_t Register(const Declaration& in_rItem) {
        const std::string& path = in_rItem.mPath;
        for (const std::string& detail : in_rItem.mGivenDetails)
            if (!Takes(in_rItem.mKind, detail))
                Fail(path, "the key " + Quote(detail) + " does not apply to an item of kind " + Quote(KindName(in_rItem.mKind)));
        if (!detail::IsPlainText(in_rItem.mName))
            Fail(path + "/name", TextRule("an item name"));
        const bool isConstant = in_rItem.mKind == QuillType::gGlobalConstant;
        // A function name must be unique within its kind only: a solver and a compound may share
        // one, and a node calling that name must then state the kind.
        if (!isConstant && mLibrary.FindFunctionIndex(in_rItem.mName, in_rItem.mKind) != kNoItem)
            Fail(path + "/name", std::string("duplicate ") + KindName(in_rItem.mKind) + " name " + Quote(in_rItem.mName));
        if (isConstant && !mConstantNames.insert(in_rItem.mName).second)
            Fail(path + "/name", "duplicate constant name " + Quote(in_rItem.mName));
        ItemID id;
        if (in_rItem.mUid) {
            // A text that is not a valid UID leaves the ID invalid, which the test below turns
            // into a failure at "/uid".
            id = ItemID(in_rItem.mKind, in_rItem.mUid->c_str());
            if (!id.IsValid())
                Fail(path + "/uid", "invalid UID " + Quote(*in_rItem.mUid) +
                                        " (36 characters \"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\", not all zero)");
        } else {
            // The hashed text is a fixed prefix, the kind and the name, such as "solver/Blur"
            // after the prefix. The same declaration therefore gets the same UID in each build,
            // and a compound "Blur" gets another one.
            id = ItemID(in_rItem.mKind, detail::MakeNameBasedUID(std::string(detail::kItemUIDPrefix) +
                                                                 KindName(in_rItem.mKind) + "/" + in_rItem.mName));
        }
        // The lookup ignores the item kind, so two items of different kinds cannot share a UID
        // either. The failure points at the key the UID came from.
        if (const detail::Item* other = mLibrary.FindItemByUID(id.GetUID()))
            Fail(path + (in_rItem.mUid ? "/uid" : "/name"),
                 "the UID " + id.GetUIDString() + " is already the UID of " + Quote(other->mName));
        std::unique_ptr<detail::Item> item;
        // The class chosen here is what the static casts in the later passes rely on; a kind added
        // with a class of its own needs a case here.
        switch (in_rItem.mKind) {
        case QuillType::gSolver: item = std::make_unique<detail::SolverItem>(); break;
        case QuillType::gPolymorphicSolver: item = std::make_unique<detail::PolymorphicSolverItem>(); break;
        case QuillType::gCompound: item = std::make_unique<detail::CompoundItem>(); break;
        case QuillType::gGlobalConstant: item = std::make_unique<detail::GlobalConstantItem>(); break;
        default: item = std::make_unique<detail::FunctionItem>(); break;
        }
        item->mID = id;
        item->mUIDText = id.GetUIDString();
        item->mName = in_rItem.mName;
        // An empty folder is accepted although the other texts checked with IsPlainText in this
        // method are refused when empty.
        if (in_rItem.mFolder) {
            if (!in_rItem.mFolder->empty() && !detail::IsPlainText(*in_rItem.mFolder))
                Fail(path + "/folder", TextRule("a folder"));
            item->mFolder = *in_rItem.mFolder;
        }
        return mLibrary.AddItem(std::move(item));
    }

    // A port belongs to a function or to one node: FillPorts passes a function and kNoNode,
    // FillNode passes kNoItem and a node. The caller supplies the set of names, which decides
    // among which ports a name must be unique.
    std::uint32_t AddRootPort(const PortSpec& in_rPort, bool in_isInput, std::uint32_t in_function, std::uint32_t in_node,
                              std::uint32_t in_position, const std::string& in_path, std::set<std::string>& io_rNames) {
        if (!detail::IsPlainText(in_rPort.mName))
            Fail(in_path + "/name", TextRule("a port name"));
        if (!io_rNames.insert(in_rPort.mName).second)
            Fail(in_path + "/name", std::string("duplicate ") + (in_isInput ? "input" : "output") + " port name " +
                                        Quote(in_rPort.mName));
        if (!in_rPort.mDisplayName.empty() && !detail::IsPlainText(in_rPort.mDisplayName))
            Fail(in_path + "/displayName", TextRule("a display name"));
        detail::PortRecord port;
        port.mFunction = in_function;
        port.mNode = in_node;
        port.mIsInput = in_isInput;
        port.mName = in_rPort.mName;
        port.mDisplayName = in_rPort.mDisplayName.empty() ? in_rPort.mName : in_rPort.mDisplayName;
        // The type comes first because the default text is read as a value of that type.
        port.mType = ResolveType(in_rPort.mType, in_path + "/type");
        port.mDefault = detail::ReadDefault(mLibrary, port.mType, in_rPort.mDefault, in_path + "/default");
        port.mSkip = in_rPort.mSkip;
        port.mPosition = in_position;
        return mLibrary.AddPort(std::move(port));
    }

    // Adds the ports and metadata of a function item. Constants are turned away first because the
    // cast below would not fit them.
    void FillPorts(const Declaration& in_rItem, std::uint32_t in_index) {
        if (in_rItem.mKind == QuillType::gGlobalConstant) {
            if (!in_rItem.mInputs.empty() || !in_rItem.mOutputs.empty())
                Fail(in_rItem.mPath, "a global constant has no ports");
            return;
        }
        // Holds for the remaining kinds: Register made each of them a FunctionItem or a class
        // derived from it.
        auto& function = static_cast<detail::FunctionItem&>(mLibrary.GetMutableItem(in_index));
        for (int direction = 0; direction < 2; ++direction) {
            const bool isInput = direction == 0;
            const auto& specs = isInput ? in_rItem.mInputs : in_rItem.mOutputs;
            CheckSolverPortCount(in_rItem, isInput);
            // A fresh set for each direction lets an input and an output share a name, which is
            // why a node's port type can state a direction.
            std::set<std::string> names;
            for (std::size_t i = 0; i < specs.size(); ++i) {
                const std::string path = in_rItem.mPath + (isInput ? "/inputs/" : "/outputs/") + std::to_string(i);
                const std::uint32_t port =
                    AddRootPort(specs[i], isInput, in_index, kNoNode, static_cast<std::uint32_t>(i), path, names);
                (isInput ? function.mInputs : function.mOutputs).push_back(port);
            }
        }
        std::set<std::string> keys;
        for (std::size_t i = 0; i < in_rItem.mMetadata.size(); ++i) {
            const auto& [key, value] = in_rItem.mMetadata[i];
            const std::string path = in_rItem.mPath + "/metadata/" + detail::PointerToken(key);
            if (!detail::IsPlainText(key))
                Fail(path, TextRule("a metadata key"));
            // Without this test the emplace below would keep the first value and silently drop the
            // second.
            if (!keys.insert(key).second)
                Fail(path, "the metadata key " + Quote(key) + " is given twice");
            function.mMetadata.emplace(key, detail::ReadMetadata(value, path));
        }
    }

    // A solver call hands the solver one input and one output datum: a solver with more ports
    // could not read or write the others.
    static void CheckSolverPortCount(const Declaration& in_rItem, bool in_isInput) {
        const bool solver = in_rItem.mKind == QuillType::gSolver || in_rItem.mKind == QuillType::gPolymorphicSolver;
        const auto& specs = in_isInput ? in_rItem.mInputs : in_rItem.mOutputs;
        // No port or one port passes. A solver with the inputs "a" and "b" fails at "/inputs/1",
        // the first port too many, and the message lists both names as members for a struct type.
        if (!solver || specs.size() < 2)
            return;
        const char* direction = in_isInput ? "input" : "output";
        std::string names;
        for (const PortSpec& port : specs)
            names += (names.empty() ? "" : ", ") + Quote(port.mName);
        Fail(in_rItem.mPath + (in_isInput ? "/inputs/1" : "/outputs/1"),
             std::string(KindName(in_rItem.mKind) == std::string("solver") ? "solver " : "polymorphic solver ") +
                 Quote(in_rItem.mName) + " has " + std::to_string(specs.size()) + " " + direction +
                 " ports; a solver has at most one input and one output: give it one " + direction +
                 " of a struct type with the members " + names + ", and name the members in its signatures");
    }

    // A root port of a function by internal name and direction; kNoPort when there is none.
    std::uint32_t FindRootPort(const std::vector<std::uint32_t>& in_rPorts, const std::string& in_name) const {
        // Port names are unique within one direction, so the first match is the only one.
        for (std::uint32_t port : in_rPorts)
            if (mLibrary.FindPort(port)->mName == in_name)
                return port;
        return kNoPort;
    }

    // Fills what depends on the ports of other items. Polymorphic solvers are done by now, and
    // kinds without a case have no contents beyond ports and metadata.
    void FillBody(const Declaration& in_rItem, std::uint32_t in_index) {
        switch (in_rItem.mKind) {
        case QuillType::gSolver: FillSolver(in_rItem, static_cast<detail::SolverItem&>(mLibrary.GetMutableItem(in_index))); break;
        case QuillType::gCompound:
            FillCompound(in_rItem, static_cast<detail::CompoundItem&>(mLibrary.GetMutableItem(in_index)));
            break;
        case QuillType::gGlobalConstant: {
            auto& constant = static_cast<detail::GlobalConstantItem&>(mLibrary.GetMutableItem(in_index));
            constant.mType = ResolveType(in_rItem.mType, in_rItem.mPath + "/type");
            const detail::TypeItem& type = mLibrary.GetType(constant.mType);
            // A constant needs a type that can carry a value; this is tested before the value text
            // is read.
            if (!type.mAsset)
                Fail(in_rItem.mPath + "/type", "type " + Quote(type.mName) + " has no values");
            // A constant without a value goes through the same reader with an empty text. Just the
            // value is kept; the record's details about elements serve port defaults.
            constant.mValue =
                detail::ReadDefault(mLibrary, constant.mType, in_rItem.mValue.value_or(""), in_rItem.mPath + "/value").mValue;
            break;
        }
        default: break;
        }
        // Stands in for the check in Register, because Value does not note its key there.
        if (in_rItem.mValue && in_rItem.mKind != QuillType::gGlobalConstant)
            Fail(in_rItem.mPath, "the key \"value\" does not apply to an item of kind " + Quote(KindName(in_rItem.mKind)));
    }

    // Checks the texts first and then copies them. The stored init and solve texts matter later:
    // CheckNodeTypes treats a solver with neither as one that copies its input.
    void FillSolver(const Declaration& in_rItem, detail::SolverItem& io_rSolver) {
        const std::string& path = in_rItem.mPath;
        if (in_rItem.mInit)
            CheckText(*in_rItem.mInit, path + "/init", "an init signature");
        for (std::size_t i = 0; i < in_rItem.mSolves.size(); ++i)
            CheckText(in_rItem.mSolves[i], path + "/solve/" + std::to_string(i), "a solve signature");
        if (in_rItem.mTerm)
            CheckText(*in_rItem.mTerm, path + "/term", "a term signature");
        if (in_rItem.mLibrary)
            CheckText(*in_rItem.mLibrary, path + "/library", "a library text");
        io_rSolver.mInit = in_rItem.mInit.value_or("");
        io_rSolver.mSolves = in_rItem.mSolves;
        io_rSolver.mTerm = in_rItem.mTerm.value_or("");
        io_rSolver.mLibrary = in_rItem.mLibrary.value_or("");
        // Resolved only when given; otherwise the solver item keeps the working space it was
        // constructed with.
        if (in_rItem.mWorkingSpace)
            io_rSolver.mWorkingSpace = ResolveType(*in_rItem.mWorkingSpace, path + "/workingSpace");
    }

    // Ties each port of a polymorphic solver to a port of its specialization, first by the
    // declared map, then by equal names. Both items' ports must exist, and nodes read the finished
    // map in CheckSpecializedType.
    void FillPolymorphic(const Declaration& in_rItem, detail::PolymorphicSolverItem& io_rSolver) {
        const std::string& path = in_rItem.mPath;
        // Without a specialization there is nothing to map to, so the solver is accepted with an
        // empty map and its ports go unchecked.
        if (!in_rItem.mSpecialization) {
            if (!in_rItem.mPortMap.empty())
                Fail(path + "/portMap", "a port map needs a specialization");
            return;
        }
        // The lookup is limited to concrete solvers, so a polymorphic solver cannot specialize to
        // another one. An unknown name finds no item and gives null below.
        const std::uint32_t target = mLibrary.FindFunctionIndex(*in_rItem.mSpecialization, QuillType::gSolver);
        const auto* solver = dynamic_cast<const detail::SolverItem*>(mLibrary.FindItem(target));
        if (solver == nullptr)
            Fail(path + "/specialization", "unknown solver " + Quote(*in_rItem.mSpecialization) + " (a concrete solver)");
        io_rSolver.mSpecialization = target;
        for (std::size_t i = 0; i < in_rItem.mPortMap.size(); ++i) {
            const auto& [from, to] = in_rItem.mPortMap[i];
            const std::string entry = path + "/portMap/" + detail::PointerToken(from);
            // Inputs are searched first: a name borne by both an input and an output means the
            // input, and the output can then map only by its own name.
            std::uint32_t source = FindRootPort(io_rSolver.mInputs, from);
            const bool isInput = source != kNoPort;
            if (!isInput)
                source = FindRootPort(io_rSolver.mOutputs, from);
            if (source == kNoPort)
                Fail(entry, "the polymorphic solver has no port " + Quote(from));
            // The search stays on the same side, so an input cannot be mapped to an output.
            const std::uint32_t mapped = FindRootPort(isInput ? solver->mInputs : solver->mOutputs, to);
            if (mapped == kNoPort)
                Fail(entry, "solver " + Quote(solver->mName) + " has no " + (isInput ? "input" : "output") + " port " + Quote(to));
            // The map is keyed by the own port, so a second entry for that port is not inserted
            // and is reported.
            if (!io_rSolver.mPortMap.emplace(source, mapped).second)
                Fail(entry, "the port " + Quote(from) + " is mapped twice");
        }
        // Goes over all own ports, not just the declared entries, so a port that was left out of
        // the map is noticed.
        for (int direction = 0; direction < 2; ++direction) {
            const auto& own = direction == 0 ? io_rSolver.mInputs : io_rSolver.mOutputs;
            const auto& theirs = direction == 0 ? solver->mInputs : solver->mOutputs;
            for (std::size_t i = 0; i < own.size(); ++i) {
                const detail::PortRecord& port = *mLibrary.FindPort(own[i]);
                const std::uint32_t mapped = FindRootPort(theirs, port.mName);
                if (mapped != kNoPort)
                    io_rSolver.mPortMap.emplace(own[i], mapped);
                // Every port is compiled as the port of the specialisation it maps to.
                const auto found = io_rSolver.mPortMap.find(own[i]);
                const std::string portPath = path + (direction == 0 ? "/inputs/" : "/outputs/") + std::to_string(i);
                if (found == io_rSolver.mPortMap.end())
                    Fail(portPath, "the port " + Quote(port.mName) + " maps to no " + (direction == 0 ? "input" : "output") +
                                       " port of the specialization " + Quote(solver->mName) + " (map it in \"portMap\")");
                const std::uint32_t theirType = mLibrary.FindPort(found->second)->mType;
                // An ambiguous port may map to a port of any type. A port with a type of its own
                // must have the very same type, compared by index, so no conversion is accepted.
                if (mLibrary.GetType(port.mType).mForm != detail::ETypeForm::Ambiguous && port.mType != theirType)
                    Fail(portPath + "/type", "the port " + Quote(port.mName) + " has the type " +
                                                 Quote(mLibrary.GetType(port.mType).mName) + ", but the port it maps to in " +
                                                 Quote(solver->mName) + " has " + Quote(mLibrary.GetType(theirType).mName));
            }
        }
    }

    // The node's view of its function's root ports and its own.
    struct NodePorts {
        std::vector<std::uint32_t> mInputs;
        std::vector<std::uint32_t> mOutputs;
    };

    // A looping compound computes one step of a loop: from the iteration and the value (its first
    // two inputs that are not skipped) the condition, the next iteration and the next value (its
    // first three outputs); the next ones must have the types of the current ones.
    void CheckLoopInterface(const Declaration& in_rItem, const detail::CompoundItem& in_rCompound) const {
        const std::string& path = in_rItem.mPath;
        // Holds the positions of the inputs that are not skipped. With the inputs context
        // (skipped), i and x it becomes {1, 2}, so i is the iteration and x the value.
        std::vector<std::size_t> inputs;
        for (std::size_t i = 0; i < in_rCompound.mInputs.size(); ++i)
            if (!mLibrary.FindPort(in_rCompound.mInputs[i])->mSkip)
                inputs.push_back(i);
        const std::vector<std::uint32_t>& outputs = in_rCompound.mOutputs;
        if (inputs.size() < 2 || outputs.size() < 3)
            Fail(path, "a looping compound needs two inputs (the iteration, then the value) and three outputs (the "
                       "condition, the next iteration, the next value); " + Quote(in_rItem.mName) + " has " +
                           std::to_string(inputs.size()) + " input(s) and " + std::to_string(outputs.size()) + " output(s)");
        const auto port = [&](std::uint32_t in_port) -> const detail::PortRecord& { return *mLibrary.FindPort(in_port); };
        const auto typeName = [&](std::uint32_t in_port) { return Quote(mLibrary.GetType(port(in_port).mType).mName); };
        // An ambiguous or contradictory type says nothing definite yet, so comparisons with it are
        // passed over instead of failing.
        const auto known = [&](std::uint32_t in_port) {
            const detail::ETypeForm form = mLibrary.GetType(port(in_port).mType).mForm;
            return form != detail::ETypeForm::Ambiguous && form != detail::ETypeForm::Contradiction;
        };
        // The condition is compared with the library's type named "Bool"; a numeric type is
        // refused.
        if (known(outputs[0]) && port(outputs[0]).mType != mLibrary.FindTypeIndex("Bool"))
            Fail(path + "/outputs/0/type", "the condition " + Quote(port(outputs[0]).mName) +
                                               " of a looping compound must be a Bool, not " + typeName(outputs[0]));
        const char* roles[] = {"iteration", "value"};
        // Role 0 compares the iteration with output 1, role 1 the value with output 2; output 0 is
        // the condition. Ports beyond these take no part in the check.
        for (std::size_t role = 0; role < 2; ++role) {
            const std::uint32_t current = in_rCompound.mInputs[inputs[role]];
            const std::uint32_t next = outputs[role + 1];
            if (known(current) && known(next) && port(current).mType != port(next).mType)
                Fail(path + "/outputs/" + std::to_string(role + 1) + "/type",
                     "the next " + std::string(roles[role]) + " " + Quote(port(next).mName) + " of a looping compound must have the type of its " +
                         roles[role] + " " + Quote(port(current).mName) + ", " + typeName(current) + ", not " + typeName(next));
        }
    }

    // Builds the inside of a compound whose interface ports already exist. Nodes come before
    // connections, because a connection end is resolved against a node's added ports, types and
    // defaults, and the check of the connections as a whole comes last.
    void FillCompound(const Declaration& in_rItem, detail::CompoundItem& io_rCompound) {
        const std::string& path = in_rItem.mPath;
        io_rCompound.mLooping = in_rItem.mLooping;
        if (in_rItem.mLooping)
            CheckLoopInterface(in_rItem, io_rCompound);
        for (std::size_t i = 0; i < in_rItem.mIncludeFiles.size(); ++i)
            if (!detail::IsPlainText(in_rItem.mIncludeFiles[i]))
                Fail(path + "/includeFiles/" + std::to_string(i), TextRule("an include file"));
        for (std::size_t i = 0; i < in_rItem.mIncludePaths.size(); ++i)
            if (!detail::IsPlainText(in_rItem.mIncludePaths[i]))
                Fail(path + "/includePaths/" + std::to_string(i), TextRule("an include path"));
        io_rCompound.mIncludeFiles = in_rItem.mIncludeFiles;
        io_rCompound.mIncludePaths = in_rItem.mIncludePaths;

        // The interface nodes and the ordinary nodes all pass through here, so an id is unique
        // across the three roles. The tests run before the record is added.
        const auto addNode = [&](detail::NodeRecord in_node, const std::string& in_path) {
            if (in_node.mID == 0)
                Fail(in_path + "/id", "a node id must not be 0");
            if (!detail::IsPlainText(in_node.mName))
                Fail(in_path + "/name", TextRule("a node name"));
            if (io_rCompound.mNodesByID.count(in_node.mID) != 0)
                Fail(in_path + "/id", "duplicate node id " + std::to_string(in_node.mID));
            in_node.mOwner = io_rCompound.mIndex;
            // The id is copied out first because the record is moved into the library on the next
            // line.
            const std::uint64_t id = in_node.mID;
            const std::uint32_t index = mLibrary.AddNode(std::move(in_node));
            io_rCompound.mNodesByID.emplace(id, index);
            return index;
        };
        // The interface nodes claim their ids first, so an ordinary node that repeats one is where
        // the failure is reported. They are kept out of mNodes, which leaves them out of the cycle
        // check.
        detail::NodeRecord input;
        input.mID = in_rItem.mInputNode.first;
        input.mName = in_rItem.mInputNode.second;
        input.mRole = detail::ENodeRole::Input;
        io_rCompound.mInputNode = addNode(std::move(input), path + "/inputNode");
        detail::NodeRecord output;
        output.mID = in_rItem.mOutputNode.first;
        output.mName = in_rItem.mOutputNode.second;
        output.mRole = detail::ENodeRole::Output;
        io_rCompound.mOutputNode = addNode(std::move(output), path + "/outputNode");

        for (const Declaration::Node& declared : in_rItem.mNodes) {
            const std::string nodePath = path + declared.mPath;
            detail::NodeRecord node;
            node.mID = declared.mID;
            node.mName = declared.mName;
            // The function must be set before the record is added, since FillNode reads it back
            // from the library.
            node.mFunction = ResolveNodeFunction(declared, nodePath);
            const std::uint32_t index = addNode(std::move(node), nodePath);
            io_rCompound.mNodes.push_back(index);
            FillNode(declared, index, nodePath);
        }
        // Connection ids are unique within one compound and are counted apart from node ids, so
        // connection 3 and node 3 can coexist.
        std::set<std::uint64_t> ids;
        for (std::size_t i = 0; i < in_rItem.mConnections.size(); ++i)
            AddConnection(io_rCompound, in_rItem.mConnections[i], path + "/connections/" + std::to_string(i), ids);
        // Needs the finished records: declared connection i is compared with the i-th entry of
        // mConnections, which holds because each AddConnection appends exactly one.
        detail::CheckConnections(mLibrary, io_rCompound, in_rItem.mConnections, path);
    }

    // A bare name must name one function item; with a kind, the item of that kind.
    std::uint32_t ResolveNodeFunction(const Declaration::Node& in_rNode, const std::string& in_path) const {
        // The kind arrives as a plain number, so it is tested before use. With a kind, a shared
        // name is no longer ambiguous.
        if (in_rNode.mFunctionKind) {
            const ItemType kind = *in_rNode.mFunctionKind;
            if (!detail::IsFunctionKind(kind))
                Fail(in_path + "/functionKind", "the kind " + std::to_string(kind) + " is not a function kind");
            const std::uint32_t index = mLibrary.FindFunctionIndex(in_rNode.mFunction, kind);
            if (index == kNoItem)
                Fail(in_path + "/function", std::string("unknown ") + KindName(kind) + " " + Quote(in_rNode.mFunction));
            return index;
        }
        const std::vector<std::uint32_t>& indices = mLibrary.FindFunctionIndices(in_rNode.mFunction);
        if (indices.empty())
            Fail(in_path + "/function", "unknown function " + Quote(in_rNode.mFunction));
        // If a solver and a compound are both named "Blur", the bare name finds two indices and
        // the message lists their kinds, rather than one being picked by order.
        if (indices.size() > 1) {
            std::string kinds;
            for (std::uint32_t index : indices)
                kinds += (kinds.empty() ? "" : ", ") + std::string(KindName(mLibrary.FindItem(index)->mID.GetType()));
            Fail(in_path + "/function", "the function name " + Quote(in_rNode.mFunction) + " is ambiguous (" + kinds +
                                            "); give the function kind");
        }
        return indices.front();
    }

    // Applies what one node changes about its function: added ports, then port types, then
    // defaults. Each step uses the previous one, and CheckNodeTypes looks at the result. The
    // changes are stored in the node, so other nodes of the function are unaffected.
    void FillNode(const Declaration::Node& in_rDeclared, std::uint32_t in_node, const std::string& in_path) {
        const detail::FunctionItem& function = *mLibrary.FindFunction(mLibrary.FindNode(in_node)->mFunction);
        const bool variadic = function.mID.GetType() == QuillType::gBuiltinFunction;
        for (int direction = 0; direction < 2; ++direction) {
            const bool isInput = direction == 0;
            const auto& specs = isInput ? in_rDeclared.mInputs : in_rDeclared.mOutputs;
            if (!specs.empty() && !variadic)
                Fail(in_path + (isInput ? "/addInputs" : "/addOutputs"), "only nodes of built-in functions add ports");
            // Starting from the function's own port names keeps an added port from hiding one of
            // them in the same direction.
            std::set<std::string> names;
            for (std::uint32_t port : isInput ? function.mInputs : function.mOutputs)
                names.insert(mLibrary.FindPort(port)->mName);
            for (std::size_t i = 0; i < specs.size(); ++i) {
                const std::string path = in_path + (isInput ? "/addInputs/" : "/addOutputs/") + std::to_string(i);
                // Added ports are numbered after the function's own: with two inputs of its own,
                // the first added input gets position 2.
                const auto position =
                    static_cast<std::uint32_t>((isInput ? function.mInputs : function.mOutputs).size() + i);
                const std::uint32_t port = AddRootPort(specs[i], isInput, kNoItem, in_node, position, path, names);
                detail::NodeRecord& node = mLibrary.GetMutableNode(in_node);
                (isInput ? node.mExtraInputs : node.mExtraOutputs).push_back(port);
            }
        }
        // Looks through the function's outputs, then the node's added ones. The node is read at
        // the time of the call, after the loop above has added its ports.
        const auto findOutput = [&](const std::string& in_name) {
            const detail::NodeRecord& node = *mLibrary.FindNode(in_node);
            for (const auto* list : {&function.mOutputs, &node.mExtraOutputs})
                if (const std::uint32_t port = FindRootPort(*list, in_name); port != kNoPort)
                    return port;
            return kNoPort;
        };
        const auto findInput = [&](const std::string& in_name) {
            const detail::NodeRecord& node = *mLibrary.FindNode(in_node);
            for (const auto* list : {&function.mInputs, &node.mExtraInputs})
                if (const std::uint32_t port = FindRootPort(*list, in_name); port != kNoPort)
                    return port;
            return kNoPort;
        };
        for (const Declaration::Node::PortType& given : in_rDeclared.mPortTypes) {
            const std::string& name = given.mPort;
            std::string path = in_path + "/portTypes/" + detail::PointerToken(name);
            const bool any = given.mDirection == EPortDirection::Any;
            if (!any)
                path += given.mDirection == EPortDirection::Input ? "/input" : "/output";
            // The ports of the name in the directions asked for: with none given, every one.
            std::vector<std::pair<std::uint32_t, const char*>> ports;
            // Inputs and outputs are looked up separately. For a name "x" on both sides, Any
            // collects two ports, Input only the first.
            if (given.mDirection != EPortDirection::Output)
                if (const std::uint32_t port = findInput(name); port != kNoPort)
                    ports.emplace_back(port, "input");
            if (given.mDirection != EPortDirection::Input)
                if (const std::uint32_t port = findOutput(name); port != kNoPort)
                    ports.emplace_back(port, "output");
            if (ports.empty())
                Fail(path, "the function " + Quote(function.mName) + " has no " +
                               (any ? "" : given.mDirection == EPortDirection::Input ? "input " : "output ") + "port " +
                               Quote(name));
            const std::uint32_t type = ResolveType(given.mType, path);
            for (const auto& [port, direction] : ports) {
                // Only an ambiguous port can be given a type. When Any meets one ambiguous and one
                // typed port, the whole entry fails, and the message says how to type the other
                // side alone.
                if (mLibrary.GetType(mLibrary.FindPort(port)->mType).mForm != detail::ETypeForm::Ambiguous) {
                    if (ports.size() == 1)
                        Fail(path, "the port " + Quote(name) + " has a type of its own");
                    const std::string other = direction == std::string("input") ? "output" : "input";
                    Fail(path, std::string("the ") + direction + " port " + Quote(name) + " has a type of its own (give {\"" +
                                   other + "\": TYPE} to type the " + other + " alone)");
                }
                // Overrides are keyed by port, so an entry for Any followed by one for Input with
                // the same name is caught as a repeat on the input.
                if (!mLibrary.GetMutableNode(in_node).mTypeOverrides.emplace(port, type).second)
                    Fail(path, std::string("the type of ") + direction + " port " + Quote(name) + " is given twice");
                CheckSpecializedType(function, port, type, in_rDeclared, path);
            }
        }
        // Comes after the port types because a default must be read as the type the node gives the
        // port. Only inputs are searched, so a default for an output fails.
        for (const auto& [name, value] : in_rDeclared.mDefaults) {
            const std::string path = in_path + "/defaults/" + detail::PointerToken(name);
            const std::uint32_t port = findInput(name);
            if (port == kNoPort)
                Fail(path, "the function " + Quote(function.mName) + " has no input port " + Quote(name));
            detail::NodeRecord& node = mLibrary.GetMutableNode(in_node);
            // When the node overrides the type, the function's default is not passed on as a
            // starting point, because it was read for another type.
            const auto overridden = node.mTypeOverrides.find(port);
            const bool typed = overridden != node.mTypeOverrides.end();
            const std::uint32_t type = typed ? overridden->second : mLibrary.FindPort(port)->mType;
            // The node's default changes the function's: members it does not give keep theirs.
            detail::PortDefault read =
                detail::ReadDefault(mLibrary, type, value, path, typed ? nullptr : &mLibrary.FindPort(port)->mDefault);
            // The first default is kept by emplace, so a repeated port shows as a failed
            // insertion.
            if (!mLibrary.GetMutableNode(in_node).mDefaults.emplace(port, std::move(read)).second)
                Fail(path, "the default of port " + Quote(name) + " is given twice");
        }
        // Comes last, since it judges the ports by the types the node has given them.
        CheckNodeTypes(function, in_node, in_rDeclared, in_path);
    }

    // Nodes that the compiler builds as a copy of their last input into their last output
    // (Passthrough, forwarding functions, solvers without code), and If nodes, whose branches
    // become the result, need ports of one type.
    void CheckNodeTypes(const detail::FunctionItem& in_rFunction, std::uint32_t in_node, const Declaration::Node& in_rNode,
                        const std::string& in_path) const {
        const detail::NodeRecord& node = *mLibrary.FindNode(in_node);
        // A type given by the node takes precedence over the port's own, as the checks concern
        // this node and not the function in general.
        const auto typeOf = [&](std::uint32_t in_port) {
            const auto overridden = node.mTypeOverrides.find(in_port);
            return overridden != node.mTypeOverrides.end() ? overridden->second : mLibrary.FindPort(in_port)->mType;
        };
        // Types that are still ambiguous or contradictory are not compared, so a node whose ports
        // have not been given types passes.
        const auto known = [&](std::uint32_t in_type) {
            const detail::ETypeForm form = mLibrary.GetType(in_type).mForm;
            return form != detail::ETypeForm::Ambiguous && form != detail::ETypeForm::Contradiction;
        };
        const auto nameOf = [&](std::uint32_t in_port) { return Quote(mLibrary.FindPort(in_port)->mName); };
        const auto typeName = [&](std::uint32_t in_port) { return Quote(mLibrary.GetType(typeOf(in_port)).mName); };
        const std::string what = "node " + std::to_string(in_rNode.mID) + " " + Quote(in_rNode.mName) + " of " +
                                 Quote(in_rFunction.mName);
        // Added ports go to the end, so the last input and output of a built-in node are its added
        // ones where it has any.
        std::vector<std::uint32_t> inputs = in_rFunction.mInputs;
        inputs.insert(inputs.end(), node.mExtraInputs.begin(), node.mExtraInputs.end());
        std::vector<std::uint32_t> outputs = in_rFunction.mOutputs;
        outputs.insert(outputs.end(), node.mExtraOutputs.begin(), node.mExtraOutputs.end());

        const auto* solver = dynamic_cast<const detail::SolverItem*>(&in_rFunction);
        // A solver counts as copying when it has no init text and no solve signature; a term or
        // library text alone does not change that, while one solve signature, even an empty one,
        // does.
        const bool copies = in_rFunction.mUIDText == kPassthroughUID ||
                            in_rFunction.mID.GetType() == QuillType::gForwardingFunction ||
                            (solver != nullptr && solver->mInit.empty() && solver->mSolves.empty());
        // Only the last input and the last output are compared. A node that lacks either has
        // nothing to copy and passes.
        if (copies && !inputs.empty() && !outputs.empty()) {
            const std::uint32_t from = inputs.back();
            const std::uint32_t to = outputs.back();
            if (known(typeOf(from)) && known(typeOf(to)) && typeOf(from) != typeOf(to))
                Fail(in_path, what + " copies its input " + nameOf(from) + " to its output " + nameOf(to) +
                                  ", which must have one type, not " + typeName(from) + " and " + typeName(to));
        }
        // Input 0 is left out of the comparison. Inputs 1 and 2 and the output must agree, so two
        // Float branches with a Bool output fail. The check compares against input 1, so it does
        // nothing while that type is unsettled.
        if (in_rFunction.mUIDText == kIfUID && inputs.size() == 3 && outputs.size() == 1) {
            for (const std::uint32_t port : {inputs[2], outputs[0]})
                if (known(typeOf(inputs[1])) && known(typeOf(port)) && typeOf(port) != typeOf(inputs[1]))
                    Fail(in_path, what + " gives the result of one branch or the other: " + nameOf(inputs[1]) + ", " +
                                      nameOf(inputs[2]) + " and " + nameOf(outputs[0]) + " must have one type, not " +
                                      typeName(inputs[1]) + " and " + typeName(port));
        }
    }

    // A node of a polymorphic solver is built from the specialisation's ports: the type a node
    // gives a port must be the type of the port it maps to.
    void CheckSpecializedType(const detail::FunctionItem& in_rFunction, std::uint32_t in_port, std::uint32_t in_type,
                              const Declaration::Node& in_rNode, const std::string& in_path) const {
        // Other functions, and polymorphic solvers without a specialization, have no mapped port
        // to compare with.
        const auto* polymorphic = dynamic_cast<const detail::PolymorphicSolverItem*>(&in_rFunction);
        if (polymorphic == nullptr || polymorphic->mSpecialization == kNoItem)
            return;
        const auto mapped = polymorphic->mPortMap.find(in_port);
        if (mapped == polymorphic->mPortMap.end())
            return;
        // FillPolymorphic lets an ambiguous port through because its type is unknown there; here
        // the node has given one, so it can be compared with the mapped port's type.
        const std::uint32_t theirs = mLibrary.FindPort(mapped->second)->mType;
        if (theirs == in_type)
            return;
        Fail(in_path, "node " + std::to_string(in_rNode.mID) + " " + Quote(in_rNode.mName) + " gives port " +
                          Quote(mLibrary.FindPort(in_port)->mName) + " the type " + Quote(mLibrary.GetType(in_type).mName) +
                          ", but the specialization " + Quote(mLibrary.FindItem(polymorphic->mSpecialization)->mName) +
                          " that the node calls has the type " + Quote(mLibrary.GetType(theirs).mName) + " there");
    }

    // The port of a connection end; member ports are made along the path, checked against the
    // port's type as the node sees it.
    detail::ConnectionEnd ResolveEnd(const detail::CompoundItem& in_rCompound, const ConnectionEndSpec& in_rEnd, bool in_isSource,
                                     const std::string& in_path) {
        // Declarations name nodes by id while the records use library indices; the compound's own
        // table translates, so a connection cannot reach a node of another compound.
        const auto found = in_rCompound.mNodesByID.find(in_rEnd.mNode);
        if (found == in_rCompound.mNodesByID.end())
            Fail(in_path + "/node", "the compound has no node " + std::to_string(in_rEnd.mNode));
        detail::ConnectionEnd end;
        end.mNode = found->second;
        const detail::NodeRecord& node = *mLibrary.FindNode(end.mNode);
        std::vector<const std::vector<std::uint32_t>*> lists;
        const char* direction = in_isSource ? "output" : "input";
        // Seen from inside, a compound's inputs supply data, so its input node can only be a
        // source and offers the compound's input ports. The output node is the mirror image and
        // can only be a target.
        if (node.mRole == detail::ENodeRole::Input) {
            if (!in_isSource)
                Fail(in_path + "/node", "the input node cannot be the target of a connection");
            lists = {&in_rCompound.mInputs};
            direction = "interface input";
        } else if (node.mRole == detail::ENodeRole::Output) {
            if (in_isSource)
                Fail(in_path + "/node", "the output node cannot be the source of a connection");
            lists = {&in_rCompound.mOutputs};
            direction = "interface output";
        } else {
            // An ordinary node has the ports of its function plus those it added itself, and both
            // lists are searched.
            const detail::FunctionItem& function = *mLibrary.FindFunction(node.mFunction);
            if (in_isSource)
                lists = {&function.mOutputs, &node.mExtraOutputs};
            else
                lists = {&function.mInputs, &node.mExtraInputs};
        }
        end.mPort = kNoPort;
        for (const auto* list : lists)
            if (end.mPort == kNoPort)
                end.mPort = FindRootPort(*list, in_rEnd.mPort);
        if (end.mPort == kNoPort)
            Fail(in_path + "/port", "node " + std::to_string(node.mID) + " has no " + direction + " port " + Quote(in_rEnd.mPort));
        // Without a member path the connection concerns the whole port, and no member port is
        // made.
        if (in_rEnd.mPath.empty())
            return end;
        // The type as the node sees it.
        std::uint32_t type = mLibrary.FindPort(end.mPort)->mType;
        const detail::PortDefault* given = &mLibrary.FindPort(end.mPort)->mDefault;
        // What the node changes replaces what the function says. The default matters as well as
        // the type, because it decides how many elements a dynamic array has.
        if (node.mRole == detail::ENodeRole::Ordinary) {
            const auto overridden = node.mTypeOverrides.find(end.mPort);
            if (overridden != node.mTypeOverrides.end())
                type = overridden->second;
            const auto defaulted = node.mDefaults.find(end.mPort);
            if (defaulted != node.mDefaults.end())
                given = &defaulted->second;
        }
        const std::vector<detail::PortStep> steps = ParsePath(in_rEnd.mPath, in_path + "/path");
        // Type, default and port move down together, one step at a time. For "b[3].c" the port
        // goes from the root to b, then b[3], then b[3].c, and each step is checked against the
        // type reached so far.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const detail::TypeItem& current = mLibrary.GetType(type);
            std::uint32_t next = kNoItem;
            if (steps[i].mIsIndex) {
                // A static array's own count is the limit: with 4 elements the indices 0 to 3 are
                // accepted.
                if (current.mForm == detail::ETypeForm::StaticArray && steps[i].mIndex < current.mCount)
                    next = current.mElement;
                // A dynamic array has the elements its default gives; they are inputs of the node
                // only (the compiler gives them a block of their own), never read one by one.
                if (current.mForm == detail::ETypeForm::DynamicArray && in_isSource)
                    Fail(in_path + "/path", "the element " + Quote(in_rEnd.mPath) + " of the dynamic array " +
                                                Quote(current.mName) +
                                                " cannot be the source of a connection: connect the whole array");
                // A default with two elements allows [0] and [1]; without listed elements no index
                // is accepted.
                if (current.mForm == detail::ETypeForm::DynamicArray && given != nullptr && given->mHasElements &&
                    steps[i].mIndex < given->mElements.size()) {
                    next = current.mElement;
                    // Remembers the port of the array itself before the step into the element.
                    // CheckFirstValue uses it to tell a connection into the whole array from one
                    // into an element. With nested dynamic arrays the innermost one is kept.
                    end.mDynamicArray = end.mPort;
                }
            } else {
                for (const detail::NamedType& member : current.mMembers)
                    if (member.mName == steps[i].mMember)
                        next = member.mType;
            }
            // Catches an index out of range, an unknown member, and a step that does not suit the
            // type, such as an index into a struct.
            if (next == kNoItem)
                Fail(in_path + "/path", "type " + Quote(current.mName) + " has no element " +
                                            (steps[i].mIsIndex ? "[" + std::to_string(steps[i].mIndex) + "]" : Quote(steps[i].mMember)));
            type = next;
            // There may be no default for the part, which is why the dynamic array case tests for
            // null.
            given = detail::MemberDefault(given, steps[i]);
            // The overlap checks compare port indices, so they depend on equal paths from one root
            // port leading to the same member port.
            end.mPort = mLibrary.InternMemberPort(end.mPort, steps[i]);
        }
        return end;
    }

    // "b[3].c": members joined by ".", indices in brackets; a leading member needs no ".".
    static std::vector<detail::PortStep> ParsePath(const std::string& in_text, const std::string& in_path) {
        std::vector<detail::PortStep> steps;
        std::size_t i = 0;
        // bad throws through Fail, so the code after each call runs only for a path that is valid
        // so far.
        const auto bad = [&] { Fail(in_path, "invalid member path " + Quote(in_text) + " (members joined by \".\", indices as \"[n]\")"); };
        while (i < in_text.size()) {
            if (in_text[i] == '[') {
                const std::size_t close = in_text.find(']', i);
                // Refuses a missing bracket, empty brackets and more than 19 digits, since the
                // distance between the brackets is one more than the number of digits.
                if (close == std::string::npos || close == i + 1 || close - i > 20)
                    bad();
                std::uint64_t index = 0;
                for (std::size_t d = i + 1; d < close; ++d) {
                    // The limit is tested before the multiplication, so index * 10 + 9 still fits
                    // in 64 bits. For "[12]" the index goes from 0 to 1 to 12.
                    if (in_text[d] < '0' || in_text[d] > '9' || index > (UINT64_MAX - 9) / 10)
                        bad();
                    index = index * 10 + static_cast<std::uint64_t>(in_text[d] - '0');
                }
                steps.push_back({true, {}, index});
                i = close + 1;
                continue;
            }
            // A dot may only follow an earlier step, so ".a" is refused while "a.b" and "a[0].b"
            // are accepted.
            if (in_text[i] == '.') {
                if (steps.empty())
                    bad();
                ++i;
            }
            // A member ends at the next dot or bracket. In "b[3].c" the first member is "b", and
            // the loop resumes at the bracket.
            std::size_t end = i;
            while (end < in_text.size() && in_text[end] != '.' && in_text[end] != '[')
                ++end;
            const std::string member = in_text.substr(i, end - i);
            if (!detail::IsIdentifier(member))
                bad();
            steps.push_back({false, member, 0});
            i = end;
        }
        // Limits how deep a path can go, and with it the chain of member ports that ResolveEnd
        // makes.
        if (steps.size() > detail::kMaxTypeNesting)
            bad();
        return steps;
    }

    void AddConnection(detail::CompoundItem& io_rCompound, const ConnectionSpec& in_rSpec, const std::string& in_path,
                       std::set<std::uint64_t>& io_rIDs) {
        // Inserting the id also serves as the test for a repeat, and it comes before any member
        // ports are made.
        if (!io_rIDs.insert(in_rSpec.mID).second)
            Fail(in_path + "/id", "duplicate connection id " + std::to_string(in_rSpec.mID));
        detail::ConnectionRecord connection;
        connection.mOwner = io_rCompound.mIndex;
        connection.mID = in_rSpec.mID;
        // The source is resolved before the target, so a connection that is wrong at both ends is
        // reported at its source.
        connection.mSource = ResolveEnd(io_rCompound, in_rSpec.mSource, true, in_path + "/source");
        connection.mTarget = ResolveEnd(io_rCompound, in_rSpec.mTarget, false, in_path + "/target");
        CSimpleValue feedback;
        feedback.SetBoolValue(in_rSpec.mLoopFeedback);
        // The entry is written for ordinary connections too, with the value false, so a reader
        // finds the key on each connection.
        connection.mMetadata.emplace("loopfeedback", feedback);
        // Copied out because the record is moved into the library below, while the marks on the
        // ports still need the target.
        const std::uint32_t targetNode = connection.mTarget.mNode;
        const std::uint32_t targetPort = connection.mTarget.mPort;
        const std::uint32_t index = mLibrary.AddConnection(std::move(connection));
        io_rCompound.mConnections.push_back(index);
        const detail::PortRecord* port = mLibrary.FindPort(targetPort);
        // Ports belong to the function and are shared by its nodes, so the key also holds the
        // node. The bits are combined because one port can have both: an ordinary connection may
        // feed a whole port while a loop feedback feeds a part of it.
        io_rCompound.mFedPorts[{targetNode, targetPort}] |= detail::CompoundItem::kFedPort;
        // Marks each port that holds the target. A connection into a.x.y sets kFedPort on a.x.y
        // and kFedBelow on a.x and a.
        for (; port != nullptr && port->mParent != kNoPort; port = mLibrary.FindPort(port->mParent))
            io_rCompound.mFedPorts[{targetNode, port->mParent}] |= detail::CompoundItem::kFedBelow;
    }

    ItemLibrary::Impl& mLibrary;
    const std::vector<std::unique_ptr<Declaration>>& mItems;
    // Constants need a set of their own for the duplicate check, whereas function names are looked
    // up in the library by name and kind.
    std::set<std::string> mConstantNames;
};

} // namespace

// Expects the types to be in the library already, since ports, constants and working spaces look
// them up by name. A failure leaves by exception with the library only partly filled.
void LibraryBuilder::BuildItems(ItemLibrary::Impl& io_rLibrary) const { ItemFiller(io_rLibrary, mItems).Run(); }

} // namespace quill::datamodel
