// Generates chain, fan, nested, loop, nested-If and local-parameter libraries, as builder calls or as library file text.
#include "genlibrary.h"

#include <array>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

namespace quill::genlibrary {

namespace {

// Describes a library as plain data first, then turns that data into either builder calls or JSON
// text, so both outputs come from one description. GenerateLibrary checks the sizes, appends the
// solvers and hands the library to the generator of the shape, which fills compounds through
// CompoundWriter. Items refer to each other by name, and their order carries meaning: an item
// stands before the compounds that call it, and the last one is the root. Both writers walk the
// list in that order and leave it unchanged.
constexpr std::uint64_t kInputNode = 1;
constexpr std::uint64_t kOutputNode = 2;
// Ids 1 and 2 stand for the compound's own inputs and outputs in a connection, so real nodes must
// start above them.
constexpr std::uint64_t kFirstNode = 10;

// Read in both directions, by ShapeName and ParseShape, and the source of the names the command
// line accepts. The size must match the rows: a missing row would leave a Chain entry with an
// empty name.
constexpr std::array<std::pair<EShape, std::string_view>, 7> kShapes = {{
    {EShape::Chain, "chain"},
    {EShape::Fan, "fan"},
    {EShape::Nested, "nested"},
    {EShape::Loop, "loop"},
    {EShape::Doubling, "doubling"},
    {EShape::NestedIf, "nestedif"},
    {EShape::Locals, "locals"},
}};

// Solvers every shape uses: a step on a float, and the counter and test of the loop (a solver
// has one input and one output).
constexpr char kStep[] = "Step";
constexpr char kIncrement[] = "Increment";
constexpr char kLessThanTen[] = "LessThanTen";
// The read of the local parameter "Speed" (a solver of the runtime's local-parameter kind).
constexpr char kGetLocal[] = "GetLocal";
// Serves as the output port of GetLocal and as the added input of EvalWithLocal, so the read and
// the binding agree on one name.
constexpr char kLocalName[] = "Speed";

// The default is JSON text, not a plain string, because PortsJson parses it; an empty one means
// the port has no default.
dm::PortSpec Port(std::string in_name, std::string in_type, std::string in_default = {}) {
    dm::PortSpec lPort;
    lPort.mName = std::move(in_name);
    lPort.mType = std::move(in_type);
    lPort.mDefault = std::move(in_default);
    return lPort;
}

GeneratedFunction Solver(std::string in_name, std::vector<dm::PortSpec> in_inputs, std::vector<dm::PortSpec> in_outputs) {
    GeneratedFunction lSolver;
    // Must come before the move of in_name below, which may leave the string empty. "Step" gives
    // "gen::Step::solve".
    lSolver.mSolve = "gen::" + in_name + "::solve";
    lSolver.mName = std::move(in_name);
    lSolver.mInputs = std::move(in_inputs);
    lSolver.mOutputs = std::move(in_outputs);
    return lSolver;
}

// Runs before any compound is added, since GenerateLibrary takes the last function as the root.
// Only the solvers the shape calls are added, and Step is needed by every shape.
void AddSolvers(GeneratedLibrary& io_rLibrary, EShape in_shape) {
    io_rLibrary.mFunctions.push_back(Solver(kStep, {Port("x", "Float", "1.0")}, {Port("y", "Float")}));
    if (in_shape == EShape::Locals) {
        GeneratedFunction lGet = Solver(kGetLocal, {}, {Port(kLocalName, "Float")});
        // Replaces the "gen::" name that Solver made up, as this one is the runtime's own kind and
        // not a generated function.
        lGet.mSolve = "getlocalparam";
        io_rLibrary.mFunctions.push_back(std::move(lGet));
    }
    if (in_shape != EShape::Loop)
        return;
    io_rLibrary.mFunctions.push_back(Solver(kIncrement, {Port("a", "Int32")}, {Port("sum", "Int32")}));
    io_rLibrary.mFunctions.push_back(Solver(kLessThanTen, {Port("a", "Int32")}, {Port("less", "Bool")}));
}

// Builds the nodes and connections of one compound; ids count up from kFirstNode.
class CompoundWriter {
public:
    CompoundWriter(std::string in_name, std::vector<dm::PortSpec> in_inputs, std::vector<dm::PortSpec> in_outputs) {
        mCompound.mName = std::move(in_name);
        mCompound.mIsCompound = true;
        mCompound.mInputs = std::move(in_inputs);
        mCompound.mOutputs = std::move(in_outputs);
    }

    std::uint64_t AddNode(const std::string& in_function) {
        // Nodes are only ever appended, so the size gives a fresh id: the first three nodes get
        // 10, 11 and 12. Ids are unique within one compound, not across the library.
        const std::uint64_t lID = kFirstNode + mCompound.mNodes.size();
        GeneratedNode lNode;
        lNode.mID = lID;
        lNode.mName = "n" + std::to_string(lID);
        lNode.mFunction = in_function;
        mCompound.mNodes.push_back(std::move(lNode));
        return lID;
    }

    void Connect(std::uint64_t in_sourceNode, std::string in_sourcePort, std::uint64_t in_targetNode,
                 std::string in_targetPort) {
        dm::ConnectionSpec lConnection;
        // Connections count from 1 in each compound, apart from the node ids.
        lConnection.mID = mCompound.mConnections.size() + 1;
        lConnection.mSource = {in_sourceNode, std::move(in_sourcePort), {}};
        lConnection.mTarget = {in_targetNode, std::move(in_targetPort), {}};
        mCompound.mConnections.push_back(std::move(lConnection));
    }

    // in_count steps in series from the given output; answers the last step.
    std::uint64_t AddSteps(std::size_t in_count, std::uint64_t in_sourceNode, const std::string& in_sourcePort) {
        // The running end of the series: it starts at the caller's output and moves to "y" of each
        // new step. Two steps from port "x" of node 1 give 1.x to 10.x, then 10.y to 11.x.
        std::uint64_t lSource = in_sourceNode;
        std::string lPort = in_sourcePort;
        for (std::size_t i = 0; i < in_count; ++i) {
            const std::uint64_t lStep = AddNode(kStep);
            Connect(lSource, lPort, lStep, "x");
            lSource = lStep;
            lPort = "y";
        }
        // With a count of 0 this is the source node itself, whose port need not be "y". Callers
        // that may pass 0 have to pick the port themselves, as GenerateNestedIf and GenerateLocals
        // do.
        return lSource;
    }

    // A node of a built-in function with the types of its ambiguous ports.
    std::uint64_t AddBuiltin(const std::string& in_function, std::vector<std::pair<std::string, std::string>> in_types,
                             std::vector<dm::PortSpec> in_addInputs = {}) {
        const std::uint64_t lID = AddNode(in_function);
        // AddNode has just appended the node, so back() is the one with this id.
        mCompound.mNodes.back().mPortTypes = std::move(in_types);
        mCompound.mNodes.back().mAddInputs = std::move(in_addInputs);
        return lID;
    }

    void SetLooping() { mCompound.mLooping = true; }
    // Moves the compound out, so it is the last call on a writer; a node count has to be read
    // before it.
    GeneratedFunction Take() { return std::move(mCompound); }
    std::size_t GetNodeCount() const { return mCompound.mNodes.size(); }

private:
    GeneratedFunction mCompound;
};

std::vector<dm::PortSpec> FloatPort(const char* in_pName) { return {Port(in_pName, "Float")}; }

// Relies on at least one node, since the output is wired from port "y", which the compound's input
// does not have.
void GenerateChain(GeneratedLibrary& io_rLibrary, std::size_t in_nodes) {
    CompoundWriter lRoot("Chain", FloatPort("x"), FloatPort("y"));
    const std::uint64_t lLast = lRoot.AddSteps(in_nodes, kInputNode, "x");
    lRoot.Connect(lLast, "y", kOutputNode, "y");
    io_rLibrary.mFunctions.push_back(lRoot.Take());
}

void GenerateFan(GeneratedLibrary& io_rLibrary, std::size_t in_nodes) {
    CompoundWriter lRoot("Fan", FloatPort("x"), FloatPort("y"));
    const std::uint64_t lSource = lRoot.AddSteps(1, kInputNode, "x");
    // Ends up as the last reader, the only one wired to the output. With 4 nodes, node 10 feeds
    // 11, 12 and 13, and 13 drives "y".
    std::uint64_t lReader = lSource;
    for (std::size_t i = 1; i < in_nodes; ++i) {
        lReader = lRoot.AddNode(kStep);
        lRoot.Connect(lSource, "y", lReader, "x");
    }
    lRoot.Connect(lReader, "y", kOutputNode, "y");
    io_rLibrary.mFunctions.push_back(lRoot.Take());
}

std::string LevelName(std::size_t in_level) { return "Nested" + std::to_string(in_level); }

// Level 0 is the root; each level but the last holds in_perLevel - 1 steps and a call of the next.
void GenerateNested(GeneratedLibrary& io_rLibrary, std::size_t in_nodes, std::size_t in_perLevel) {
    // Levels are made from the root inwards, because each one takes its share of the remaining
    // nodes, and are kept here so they can be appended in reverse.
    std::vector<GeneratedFunction> lLevels;
    std::size_t lRemaining = in_nodes;
    // For 25 nodes at 10 per level: level 0 has 9 steps and a call, level 1 the same, and level 2
    // the remaining 5 steps. A remainder of exactly 10 fits in one innermost level and makes no
    // further call.
    for (std::size_t lLevel = 0; lRemaining > 0; ++lLevel) {
        CompoundWriter lCompound(LevelName(lLevel), FloatPort("x"), FloatPort("y"));
        const bool lInnermost = lRemaining <= in_perLevel;
        // Needs in_perLevel of at least 2: with 1 there would be no step before the call, and the
        // "y" wired below would be asked of the compound's input.
        std::uint64_t lLast = lCompound.AddSteps(lInnermost ? lRemaining : in_perLevel - 1, kInputNode, "x");
        if (!lInnermost) {
            const std::uint64_t lCall = lCompound.AddNode(LevelName(lLevel + 1));
            lCompound.Connect(lLast, "y", lCall, "x");
            lLast = lCall;
        }
        lCompound.Connect(lLast, "y", kOutputNode, "y");
        // The count includes the call node, so the levels add up to in_nodes exactly. It is read
        // before Take empties the writer.
        lRemaining -= lCompound.GetNodeCount();
        lLevels.push_back(lCompound.Take());
    }
    // Innermost first, so that the root comes last.
    for (auto lLevel = lLevels.rbegin(); lLevel != lLevels.rend(); ++lLevel)
        io_rLibrary.mFunctions.push_back(std::move(*lLevel));
}

// The innermost level holds one step (two for an even count); each level above calls the one
// below twice in series.
void GenerateDoubling(GeneratedLibrary& io_rLibrary, std::size_t in_nodes) {
    // Every level above the innermost adds exactly two nodes, so the innermost must absorb the
    // parity of the count.
    const std::size_t lInnerSteps = in_nodes % 2 == 0 ? 2 : 1;
    CompoundWriter lInnermost("Doubling0", FloatPort("x"), FloatPort("y"));
    lInnermost.Connect(lInnermost.AddSteps(lInnerSteps, kInputNode, "x"), "y", kOutputNode, "y");
    io_rLibrary.mFunctions.push_back(lInnermost.Take());
    // For 7 nodes: 1 inner step and (7 - 1) / 2 + 1 = 4 levels, so 1 + 3 * 2 = 7 nodes, which
    // inline to 8 steps. For 1 or 2 nodes there is one level, and Doubling0 is the root.
    const std::size_t lLevels = (in_nodes - lInnerSteps) / 2 + 1;
    for (std::size_t lLevel = 1; lLevel < lLevels; ++lLevel) {
        CompoundWriter lCompound("Doubling" + std::to_string(lLevel), FloatPort("x"), FloatPort("y"));
        // The first call reads the compound's "x", the second the "y" of the first.
        std::uint64_t lLast = kInputNode;
        std::string lPort = "x";
        for (int lCall = 0; lCall < 2; ++lCall) {
            const std::uint64_t lNode = lCompound.AddNode("Doubling" + std::to_string(lLevel - 1));
            lCompound.Connect(lLast, lPort, lNode, "x");
            lLast = lNode;
            lPort = "y";
        }
        lCompound.Connect(lLast, "y", kOutputNode, "y");
        io_rLibrary.mFunctions.push_back(lCompound.Take());
    }
}

void GenerateLoop(GeneratedLibrary& io_rLibrary, std::size_t in_nodes) {
    CompoundWriter lBody("LoopBody", {Port("iteration", "Int32"), Port("value", "Float")},
                         {Port("continue", "Bool"), Port("nextIteration", "Int32"), Port("nextValue", "Float")});
    // The mark that makes this compound a loop; both writers pass it on.
    lBody.SetLooping();
    const std::uint64_t lIncrement = lBody.AddNode(kIncrement);
    const std::uint64_t lTest = lBody.AddNode(kLessThanTen);
    lBody.Connect(kInputNode, "iteration", lIncrement, "a");
    // The test reads the incremented counter, not the one that came into this pass, and the same
    // sum goes out as the next iteration.
    lBody.Connect(lIncrement, "sum", lTest, "a");
    lBody.Connect(lTest, "less", kOutputNode, "continue");
    lBody.Connect(lIncrement, "sum", kOutputNode, "nextIteration");
    // The 3 taken off are the increment, the test and the root's call of the body. The minimum of
    // 4 keeps this from wrapping around and leaves at least one step, so port "y" exists.
    const std::uint64_t lLast = lBody.AddSteps(in_nodes - 3, kInputNode, "value");
    lBody.Connect(lLast, "y", kOutputNode, "nextValue");
    // The body goes in before the root, which has to be last.
    io_rLibrary.mFunctions.push_back(lBody.Take());

    CompoundWriter lRoot("Loop", FloatPort("x"), FloatPort("y"));
    const std::uint64_t lLoop = lRoot.AddNode("LoopBody");
    lRoot.Connect(kInputNode, "x", lLoop, "value");
    lRoot.Connect(lLoop, "nextValue", kOutputNode, "y");
    io_rLibrary.mFunctions.push_back(lRoot.Take());
}

// Level i's If reads the condition, a step of the input as "then", and the If of level i + 1 (the
// last one a step) as "else".
void GenerateNestedIf(GeneratedLibrary& io_rLibrary, std::size_t in_nodes) {
    CompoundWriter lRoot("NestedIf", {Port("c", "Bool"), Port("x", "Float")}, FloatPort("y"));
    // The If works on more than one type, so each node has to state the types of these ports; the
    // condition is not among them.
    const std::vector<std::pair<std::string, std::string>> lTypes = {
        {"then", "Float"}, {"else", "Float"}, {"result", "Float"}};
    // Each level costs two nodes, the If and the step for its "then".
    const std::size_t lLevels = in_nodes / 2;
    // The input still waiting for a source: first the compound's output, then the "else" of the If
    // just made. The nest therefore grows from the outside in.
    std::uint64_t lAbove = kOutputNode;
    std::string lAbovePort = "y";
    for (std::size_t i = 0; i < lLevels; ++i) {
        const std::uint64_t lIf = lRoot.AddBuiltin("If", lTypes);
        lRoot.Connect(kInputNode, "c", lIf, "condition");
        lRoot.Connect(lRoot.AddSteps(1, kInputNode, "x"), "y", lIf, "then");
        lRoot.Connect(lIf, "result", lAbove, lAbovePort);
        lAbove = lIf;
        lAbovePort = "else";
    }
    const std::size_t lRest = in_nodes - 2 * lLevels;
    // Fills the innermost "else". With 5 nodes there are 2 levels and one step left for it; with 4
    // nothing is left, AddSteps returns the compound's input, and its "x" is wired straight in.
    lRoot.Connect(lRoot.AddSteps(lRest, kInputNode, "x"), lRest == 0 ? "x" : "y", lAbove, lAbovePort);
    io_rLibrary.mFunctions.push_back(lRoot.Take());
}

// Each block reads the local parameter, steps it, and evaluates that with the local bound to the
// previous block's result (the input for the first).
void GenerateLocals(GeneratedLibrary& io_rLibrary, std::size_t in_nodes) {
    CompoundWriter lRoot("Locals", FloatPort("x"), FloatPort("y"));
    const std::vector<std::pair<std::string, std::string>> lTypes = {{"value", "Float"}, {"output", "Float"}};
    std::uint64_t lPrevious = kInputNode;
    std::string lPreviousPort = "x";
    // A block is three nodes: the read, the step and the evaluation. With 8 nodes there are 2
    // blocks, and the 2 nodes left over become steps at the end.
    for (std::size_t i = 0; i < in_nodes / 3; ++i) {
        const std::uint64_t lGet = lRoot.AddNode(kGetLocal);
        const std::uint64_t lStep = lRoot.AddSteps(1, lGet, kLocalName);
        // The local is an input that only this node has, added under the name that the read uses.
        const std::uint64_t lEval = lRoot.AddBuiltin("EvalWithLocal", lTypes, {Port(kLocalName, "Float")});
        lRoot.Connect(lStep, "y", lEval, "value");
        // This link alone puts the blocks in series; the read and the step of a block take nothing
        // from the block before.
        lRoot.Connect(lPrevious, lPreviousPort, lEval, kLocalName);
        lPrevious = lEval;
        lPreviousPort = "output";
    }
    const std::size_t lRest = in_nodes % 3;
    // With no steps left over, AddSteps returns the last evaluation, so its own port "output" has
    // to be used in place of "y".
    lRoot.Connect(lRoot.AddSteps(lRest, lPrevious, lPreviousPort), lRest == 0 ? lPreviousPort : "y", kOutputNode, "y");
    io_rLibrary.mFunctions.push_back(lRoot.Take());
}

nlohmann::ordered_json PortsJson(const std::vector<dm::PortSpec>& in_rPorts) {
    // An explicit array, so that a function without ports writes [] and not null.
    nlohmann::ordered_json lPorts = nlohmann::ordered_json::array();
    for (const dm::PortSpec& lPort : in_rPorts) {
        nlohmann::ordered_json lJson = {{"name", lPort.mName}, {"type", lPort.mType}};
        // Parsing makes the text "1.0" a JSON number instead of a quoted string; text that is not
        // valid JSON throws here.
        if (!lPort.mDefault.empty())
            lJson["default"] = nlohmann::ordered_json::parse(lPort.mDefault);
        lPorts.push_back(std::move(lJson));
    }
    return lPorts;
}

nlohmann::ordered_json EndJson(const dm::ConnectionEndSpec& in_rEnd) {
    return {{"node", in_rEnd.mNode}, {"port", in_rEnd.mPort}};
}

} // namespace

// The view points at a string literal, so it stays valid for the whole run. A value without a row
// in the table gives an empty view.
std::string_view ShapeName(EShape in_shape) {
    for (const auto& [lShape, lName] : kShapes)
        if (lShape == in_shape)
            return lName;
    return {};
}

// Matches the whole name, case included. The command line dereferences the result directly, which
// holds because it first restricts the option to ShapeNames, taken from the same table.
std::optional<EShape> ParseShape(std::string_view in_name) {
    for (const auto& [lShape, lName] : kShapes)
        if (lName == in_name)
            return lShape;
    return std::nullopt;
}

std::vector<std::string> ShapeNames() {
    std::vector<std::string> lNames;
    for (const auto& lEntry : kShapes)
        lNames.emplace_back(lEntry.second);
    return lNames;
}

GeneratedLibrary GenerateLibrary(EShape in_shape, std::size_t in_nodes, std::size_t in_nodesPerLevel) {
    // The smallest count that still shows the shape: a source and a reader, a body of three nodes
    // and its call, one If with its step, or one block of a local.
    const std::size_t lSmallest = in_shape == EShape::Fan        ? 2
                                  : in_shape == EShape::Loop     ? 4
                                  : in_shape == EShape::NestedIf ? 2
                                  : in_shape == EShape::Locals   ? 3
                                                                 : 1;
    // Checked before any generator runs, because they subtract from unsigned counts without checks
    // of their own.
    if (in_nodes < lSmallest)
        throw std::invalid_argument("the " + std::string(ShapeName(in_shape)) + " shape needs at least " +
                                    std::to_string(lSmallest) + " nodes");
    if (in_shape == EShape::Nested && in_nodesPerLevel < 2)
        throw std::invalid_argument("the nested shape needs at least 2 nodes per level");
    GeneratedLibrary lLibrary;
    AddSolvers(lLibrary, in_shape);
    switch (in_shape) {
    case EShape::Chain:
        GenerateChain(lLibrary, in_nodes);
        break;
    case EShape::Fan:
        GenerateFan(lLibrary, in_nodes);
        break;
    case EShape::Nested:
        GenerateNested(lLibrary, in_nodes, in_nodesPerLevel);
        break;
    case EShape::Loop:
        GenerateLoop(lLibrary, in_nodes);
        break;
    case EShape::Doubling:
        GenerateDoubling(lLibrary, in_nodes);
        break;
    case EShape::NestedIf:
        GenerateNestedIf(lLibrary, in_nodes);
        break;
    case EShape::Locals:
        GenerateLocals(lLibrary, in_nodes);
        break;
    }
    // Holds because each generator appends its root compound last.
    lLibrary.mRootItem = lLibrary.mFunctions.back().mName;
    // Solvers have no nodes and add nothing. For a loop of 10 the body has 9 nodes and the root 1,
    // so the sum is the count asked for.
    for (const GeneratedFunction& lFunction : lLibrary.mFunctions)
        lLibrary.mNodeCount += lFunction.mNodes.size();
    return lLibrary;
}

void AddToBuilder(const GeneratedLibrary& in_rLibrary, dm::LibraryBuilder& io_rBuilder) {
    for (const GeneratedFunction& lFunction : in_rLibrary.mFunctions) {
        // Only solvers carry a solve name, so it is set in this branch alone.
        dm::ItemBuilder lItem = lFunction.mIsCompound ? io_rBuilder.Compound(lFunction.mName)
                                                      : io_rBuilder.Solver(lFunction.mName).Solve(lFunction.mSolve);
        for (const dm::PortSpec& lPort : lFunction.mInputs)
            lItem.Input(lPort);
        for (const dm::PortSpec& lPort : lFunction.mOutputs)
            lItem.Output(lPort);
        if (lFunction.mLooping)
            lItem.Looping();
        for (const GeneratedNode& lNode : lFunction.mNodes) {
            // The port types and added inputs go on the node before the connections are declared,
            // since those may name an added port.
            dm::NodeBuilder lBuilt = lItem.Node(lNode.mID, lNode.mName, lNode.mFunction);
            for (const auto& [lPort, lType] : lNode.mPortTypes)
                lBuilt.PortType(lPort, lType);
            for (const dm::PortSpec& lPort : lNode.mAddInputs)
                lBuilt.AddInput(lPort);
        }
        for (const dm::ConnectionSpec& lConnection : lFunction.mConnections)
            lItem.Connect(lConnection);
    }
}

dm::LibraryResult BuildLibrary(const GeneratedLibrary& in_rLibrary) {
    dm::LibraryBuilder lBuilder;
    AddToBuilder(in_rLibrary, lBuilder);
    return lBuilder.Build();
}

// Writes the same content that AddToBuilder declares; a field added to the generated structs has
// to be handled in both to keep the two forms equal.
std::string WriteLibraryJson(const GeneratedLibrary& in_rLibrary) {
    nlohmann::ordered_json lItems = nlohmann::ordered_json::array();
    for (const GeneratedFunction& lFunction : in_rLibrary.mFunctions) {
        nlohmann::ordered_json lItem = {{"kind", lFunction.mIsCompound ? "compound" : "solver"},
                                        {"name", lFunction.mName}};
        lItem["inputs"] = PortsJson(lFunction.mInputs);
        lItem["outputs"] = PortsJson(lFunction.mOutputs);
        if (!lFunction.mIsCompound) {
            // The braces make this an array with one entry, not a plain string.
            lItem["solve"] = {lFunction.mSolve};
        } else {
            if (lFunction.mLooping)
                lItem["looping"] = true;
            nlohmann::ordered_json lNodes = nlohmann::ordered_json::array();
            for (const GeneratedNode& lNode : lFunction.mNodes) {
                nlohmann::ordered_json lJson = {{"id", lNode.mID}, {"name", lNode.mName}, {"function", lNode.mFunction}};
                // Port types and added inputs are written only for nodes that have them, which
                // keeps plain steps short in large files.
                if (!lNode.mPortTypes.empty()) {
                    // An object keyed by port name, unlike the port lists, which are arrays;
                    // ordered_json keeps the keys in the order they were added.
                    nlohmann::ordered_json lTypes = nlohmann::ordered_json::object();
                    for (const auto& [lPort, lType] : lNode.mPortTypes)
                        lTypes[lPort] = lType;
                    lJson["portTypes"] = std::move(lTypes);
                }
                if (!lNode.mAddInputs.empty())
                    lJson["addInputs"] = PortsJson(lNode.mAddInputs);
                lNodes.push_back(std::move(lJson));
            }
            nlohmann::ordered_json lConnections = nlohmann::ordered_json::array();
            for (const dm::ConnectionSpec& lConnection : lFunction.mConnections)
                lConnections.push_back({{"id", lConnection.mID},
                                        {"source", EndJson(lConnection.mSource)},
                                        {"target", EndJson(lConnection.mTarget)}});
            lItem["nodes"] = std::move(lNodes);
            lItem["connections"] = std::move(lConnections);
        }
        lItems.push_back(std::move(lItem));
    }
    nlohmann::ordered_json lDocument = {{"items", std::move(lItems)}};
    // Without an indent argument dump writes one line with no added white space and no newline at
    // the end; the command line tool adds that itself.
    return lDocument.dump();
}

} // namespace quill::genlibrary
