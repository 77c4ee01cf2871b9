// The generated libraries: each shape has the nodes asked for, its file and its builder
// declarations make the same library, and the front end builds and validates its graphs.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "genlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"

namespace {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace fe = quill::compiler::dmfrontend;
namespace gen = quill::genlibrary;

// Keeps the text of each report, so that a test can demand silence and print the first message
// when there was one. The using declaration keeps the base class's other Report overloads visible,
// which the override would otherwise hide.
class CollectingReporter : public quill::compiler::ErrorReporter {
public:
    using ErrorReporter::Report;
    // The level is dropped, so a mere warning also breaks a test that expects no messages. The
    // text is copied and must not be null.
    void Report(ELevel, const char* in_pMessage) override { mMessages.emplace_back(in_pMessage); }
    std::vector<std::string> mMessages;
};

// What is left of a graph once it has been deleted. The defaulted comparison covers the name and
// both counts, enough to compare two builds without keeping their graphs.
struct GraphSummary {
    std::string mName;
    std::size_t mData = 0;
    std::size_t mOperators = 0;
    friend bool operator==(const GraphSummary&, const GraphSummary&) = default;
};

struct BuildOutcome {
    std::vector<GraphSummary> mGraphs;
    std::vector<std::string> mMessages;
    // Stays -1 when the front end gave no root and validation did not run; the tests expect 0.
    int mValidation = -1;
};

// Builds the root item's graphs like quillc's compile mode and validates them.
BuildOutcome BuildAndValidate(dm::ItemLibrary& in_rLibrary, const std::string& in_rRoot) {
    BuildOutcome lOutcome;
    CollectingReporter lReporter;
    quill::compiler::CompileContext lContext;
    lContext.InitTypeDescriptorCache(in_rLibrary.GetAccessor());
    const dm::ItemAccessor lItem = lContext.CollectLibraryItems(in_rRoot);
    fe::MemoryModelFrontEnd lFrontEnd(in_rLibrary.GetAccessor(), lContext.GetTypeTable(), &lReporter);
    lFrontEnd.SetCompileContext(&lContext);
    std::vector<core::HGraph> lGraphs;
    core::HGraph lRoot;
    lFrontEnd.BuildGraph(lRoot, lItem.GetItemID(), lGraphs, nullptr);
    if (lRoot)
        lOutcome.mValidation = core::ValidateRecursivelyAllDataInitialized(lRoot.Get(), &lFrontEnd, &lReporter);
    // The summaries have to be taken here, since the graphs are emptied and deleted below.
    for (const core::HGraph& lGraph : lGraphs) {
        GraphSummary lSummary{lFrontEnd.DisplayNameForMessage(lGraph->GetName())};
        // Each entry counts once, as an operator or as data; the conditional picks the counter to
        // increment.
        for (const auto& lEntry : lGraph->GetContainedData())
            ++(core::IsA<core::Operator>(lEntry.second) ? lSummary.mOperators : lSummary.mData);
        lOutcome.mGraphs.push_back(lSummary);
    }
    // Clears all graphs before deleting the first, because they can refer to one another. The
    // handles do not free them, so the deletion is explicit.
    for (const core::HGraph& lGraph : lGraphs)
        lGraph->Clear();
    for (const core::HGraph& lGraph : lGraphs)
        delete lGraph.Get();
    lOutcome.mMessages = lReporter.mMessages;
    return lOutcome;
}

struct ShapeCase {
    gen::EShape mShape;
    std::size_t mNodes;
    std::size_t mGraphs; // graphs built: one per compound
};

// Test names show the case, not the bytes of the parameter.
void PrintTo(const ShapeCase& in_rCase, std::ostream* out_pStream) {
    *out_pStream << gen::ShapeName(in_rCase.mShape) << ' ' << in_rCase.mNodes;
}

class GeneratedShapes : public ::testing::TestWithParam<ShapeCase> {};

// Sends one generated library down two paths, through its JSON text and through the builder, and
// compares the resulting graphs. The asserts stop the test before a library that failed to load is
// dereferenced.
TEST_P(GeneratedShapes, FileAndBuilderGiveTheSameValidGraphs) {
    const ShapeCase& lCase = GetParam();
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(lCase.mShape, lCase.mNodes);
    EXPECT_EQ(lLibrary.mNodeCount, lCase.mNodes);

    const dm::LibraryResult lFromFile = dm::LoadItemLibraryText(gen::WriteLibraryJson(lLibrary));
    ASSERT_TRUE(lFromFile) << lFromFile.mError.ToString();
    const dm::LibraryResult lFromBuilder = gen::BuildLibrary(lLibrary);
    ASSERT_TRUE(lFromBuilder) << lFromBuilder.mError.ToString();

    const BuildOutcome lFile = BuildAndValidate(*lFromFile.mLibrary, lLibrary.mRootItem);
    EXPECT_EQ(lFile.mValidation, 0);
    // The streamed part is evaluated on failure alone, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(lFile.mMessages.empty()) << lFile.mMessages.front();
    EXPECT_EQ(lFile.mGraphs.size(), lCase.mGraphs);
    const BuildOutcome lBuilder = BuildAndValidate(*lFromBuilder.mLibrary, lLibrary.mRootItem);
    // Compares the lists element by element, so the graphs must also come in the same order.
    EXPECT_EQ(lBuilder.mGraphs, lFile.mGraphs);
}

// The graph counts follow the shape. The Nested cases fit ten nodes to a compound, rounded up: 10
// gives 1 and 35 gives 4. The Doubling cases fit two: 6 gives 3 and 49 gives 25. Chain, Fan,
// NestedIf and Locals stay at one graph and Loop at two, however many nodes are asked for.
INSTANTIATE_TEST_SUITE_P(Shapes, GeneratedShapes,
                         ::testing::Values(ShapeCase{gen::EShape::Chain, 1, 1}, ShapeCase{gen::EShape::Chain, 40, 1},
                                           ShapeCase{gen::EShape::Fan, 2, 1}, ShapeCase{gen::EShape::Fan, 40, 1},
                                           ShapeCase{gen::EShape::Nested, 10, 1},
                                           ShapeCase{gen::EShape::Nested, 35, 4},
                                           ShapeCase{gen::EShape::Loop, 4, 2}, ShapeCase{gen::EShape::Loop, 40, 2},
                                           ShapeCase{gen::EShape::Doubling, 1, 1},
                                           ShapeCase{gen::EShape::Doubling, 6, 3},
                                           ShapeCase{gen::EShape::Doubling, 49, 25},
                                           ShapeCase{gen::EShape::NestedIf, 2, 1},
                                           ShapeCase{gen::EShape::NestedIf, 41, 1},
                                           ShapeCase{gen::EShape::Locals, 3, 1},
                                           ShapeCase{gen::EShape::Locals, 40, 1}));

// Compounds nested 10000 deep (one step and one call each) build and validate without running
// out of call stack: the front end and the walks over nested graphs keep their own work lists.
TEST(GeneratedLibrary, DeepNestingBuildsAndValidates) {
    constexpr std::size_t kDepth = 10000;
    // The last argument sets two nodes to a compound, so 20000 nodes make the 10000 graphs
    // expected below.
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(gen::EShape::Nested, 2 * kDepth, 2);
    const dm::LibraryResult lBuilt = gen::BuildLibrary(lLibrary);
    ASSERT_TRUE(lBuilt) << lBuilt.mError.ToString();
    const BuildOutcome lOutcome = BuildAndValidate(*lBuilt.mLibrary, lLibrary.mRootItem);
    EXPECT_EQ(lOutcome.mValidation, 0);
    EXPECT_TRUE(lOutcome.mMessages.empty()) << lOutcome.mMessages.front();
    EXPECT_EQ(lOutcome.mGraphs.size(), kDepth);
}

// The first five counts are each one below the smallest that the Shapes cases accept, for example
// 3 against 4 for Loop. The last call has an acceptable count of 10 and is refused for its third
// argument.
TEST(GeneratedLibrary, CountsBelowTheShapesSmallestAreRefused) {
    EXPECT_THROW(gen::GenerateLibrary(gen::EShape::Chain, 0), std::invalid_argument);
    EXPECT_THROW(gen::GenerateLibrary(gen::EShape::Fan, 1), std::invalid_argument);
    EXPECT_THROW(gen::GenerateLibrary(gen::EShape::Loop, 3), std::invalid_argument);
    EXPECT_THROW(gen::GenerateLibrary(gen::EShape::NestedIf, 1), std::invalid_argument);
    EXPECT_THROW(gen::GenerateLibrary(gen::EShape::Locals, 2), std::invalid_argument);
    EXPECT_THROW(gen::GenerateLibrary(gen::EShape::Nested, 10, 1), std::invalid_argument);
}

// Each listed name must parse, since the result is dereferenced unchecked; an unknown name gives
// an empty result.
TEST(GeneratedLibrary, ShapeNamesRoundTrip) {
    for (const std::string& lName : gen::ShapeNames())
        EXPECT_EQ(gen::ShapeName(*gen::ParseShape(lName)), lName);
    EXPECT_FALSE(gen::ParseShape("tree"));
}

} // namespace
