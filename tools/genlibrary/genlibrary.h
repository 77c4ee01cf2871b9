// Large item libraries of fixed shapes for benchmarks and stress tests of the front end.
#pragma once

// Large item libraries of a few fixed shapes, for benchmarks and stress tests of the front end.
// One description serves both ways of making the library: the builder API and the library file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quill/datamodel/librarybuilder.h"

namespace quill::genlibrary {

namespace dm = quill::datamodel;

enum class EShape {
    Chain,  // N nodes in series
    Fan,    // one node's output feeds the N - 1 others
    Nested, // a chain of compounds, each calling the next, N nodes in all
    Loop,   // a looping compound called by the root; N nodes in all
    // Ifs nested through their "else", each "then" a step of the input: N / 2 levels deep
    NestedIf,
    // evaluations with a local parameter in series, each over a read of the local and a step
    Locals,
    // compounds that each call the one below twice, N nodes in all: inlined, about 2^(N/2) steps
    Doubling,
};

std::string_view ShapeName(EShape in_shape);
std::optional<EShape> ParseShape(std::string_view in_name);
std::vector<std::string> ShapeNames();

// Nodes of one compound of the nested shape (the last of them calls the next compound).
inline constexpr std::size_t kNodesPerNestedLevel = 10;

struct GeneratedNode {
    std::uint64_t mID = 0;
    std::string mName;
    std::string mFunction;
    // The types of ambiguous ports of a built-in function, and the ports only this node has.
    std::vector<std::pair<std::string, std::string>> mPortTypes;
    std::vector<dm::PortSpec> mAddInputs;
};

struct GeneratedFunction {
    std::string mName;
    bool mIsCompound = false;
    bool mLooping = false;
    std::vector<dm::PortSpec> mInputs;
    std::vector<dm::PortSpec> mOutputs;
    std::string mSolve; // solvers
    std::vector<GeneratedNode> mNodes;
    std::vector<dm::ConnectionSpec> mConnections;
};

struct GeneratedLibrary {
    // Solvers first, then compounds, the root compound last.
    std::vector<GeneratedFunction> mFunctions;
    std::string mRootItem;
    // Nodes of every compound together.
    std::size_t mNodeCount = 0;
};

// The library of a shape with in_nodes nodes in all. Throws std::invalid_argument below the
// smallest count the shape takes (1, 2 for a fan, 4 for a loop, 2 for nested Ifs, 3 for locals).
GeneratedLibrary GenerateLibrary(EShape in_shape, std::size_t in_nodes,
                                 std::size_t in_nodesPerLevel = kNodesPerNestedLevel);

// Declares the library's items in a builder.
void AddToBuilder(const GeneratedLibrary& in_rLibrary, dm::LibraryBuilder& io_rBuilder);
dm::LibraryResult BuildLibrary(const GeneratedLibrary& in_rLibrary);

// The library file text (compact JSON).
std::string WriteLibraryJson(const GeneratedLibrary& in_rLibrary);

} // namespace quill::genlibrary
