// Cost per operator of each data-flow evaluation over three graph shapes of growing size: a chain,
// a fan-out of one datum to many readers, and a static array written element by element (two
// rows of N/2 elements, as one static array holds at most 65536). The time per operator should
// stay flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/analysis/datadependencyevaluator.h"
#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/analysis/pulldependencyevaluator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"
#include "quillcompiler/core/analysis/simdcontextevaluator.h"
#include "quillcompiler/core/values/typetable.h"

namespace {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;

// A plain operator with whatever ports it is given.
class BenchOperator : public core::CRTTIHierarchyClass<BenchOperator, core::Operator> {
public:
    static constexpr char kClassName[] = "bench::BenchOperator";

    BenchOperator(const core::DataID& in_rName, core::Graph* in_pOwner, bool in_bRequired)
        : CRTTIHierarchyClass(in_rName, in_pOwner), mRequired(in_bRequired) {}
    BenchOperator(const BenchOperator&) = default;

    BenchOperator* Clone() const override { return new BenchOperator(*this); }
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    bool IsRequired() const override { return mRequired; }

private:
    bool mRequired;
};

enum EShape { EShape_Chain, EShape_FanOut, EShape_Array };

// The operator counts of every shape.
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};
// The array shape writes two rows of N/2 elements.
constexpr std::int64_t kRows = 2;

std::string RowTypeName(std::int64_t in_count) { return "Floats" + std::to_string(in_count / kRows); }
std::string ArrayTypeName(std::int64_t in_count) { return "Rows" + std::to_string(in_count); }

// One graph of the shape with N operators, with its library and type table.
class BenchGraph {
public:
    BenchGraph(EShape in_shape, std::int64_t in_count) {
        dm::LibraryBuilder lBuilder;
        lBuilder.Functor("Job", "DefaultExecute");
        for (const std::int64_t lSize : kSizes) {
            lBuilder.StaticArray(RowTypeName(lSize), "Float", static_cast<std::uint64_t>(lSize / kRows));
            lBuilder.StaticArray(ArrayTypeName(lSize), RowTypeName(lSize), static_cast<std::uint64_t>(kRows));
        }
        auto lResult = lBuilder.Build();
        if (!lResult)
            throw std::runtime_error(lResult.mError.ToString());
        mLibrary = std::move(lResult.mLibrary);
        mTable = std::make_unique<core::TypeTable>();
        mGraph = std::make_unique<core::Graph>(Name("g", 0), T("Job"));
        const core::Type lFloat = T("Float");
        switch (in_shape) {
        case EShape_Chain: {
            core::Data* lPrevious = Parameter("in", lFloat, false);
            for (std::int64_t i = 0; i < in_count; ++i) {
                core::Data* lNext = i + 1 == in_count ? Parameter("out", lFloat, true)
                                                      : new core::Data(Name("d", i), lFloat, mGraph.get());
                Plain(Name("p", i), lPrevious, lNext, false);
                lPrevious = lNext;
            }
            break;
        }
        case EShape_FanOut: {
            core::Data* lShared = Parameter("in", lFloat, false);
            for (std::int64_t i = 0; i < in_count; ++i)
                Plain(Name("p", i), lShared, new core::Data(Name("d", i), lFloat, mGraph.get()), true);
            break;
        }
        case EShape_Array: {
            const core::Type lArray = T(ArrayTypeName(in_count));
            core::Data* lSource = Parameter("in", lFloat, false);
            core::Data* lTarget = Parameter("out", lArray, true);
            for (std::int64_t i = 0; i < in_count; ++i) {
                auto* lCopy = new core::CopyOperator(Name("c", i), lFloat, mGraph.get());
                Connect(lCopy->GetPorts()[0], lSource, core::TypePath::kRootPath);
                const std::string lPath =
                    "[" + std::to_string(i / (in_count / kRows)) + "][" + std::to_string(i % (in_count / kRows)) + "]";
                Connect(lCopy->GetPorts()[1], lTarget, lArray.ParsePath(lPath.c_str()));
            }
            break;
        }
        }
    }
    ~BenchGraph() { mGraph->Clear(); }

    core::Graph* Get() { return mGraph.get(); }

private:
    static core::DataID Name(const char* in_pTag, std::int64_t in_index) {
        core::DataID lName{core::sharedstring(in_pTag)};
        lName.SetInstanceNumber(static_cast<std::uint64_t>(in_index + 1));
        return lName;
    }
    core::Type T(const std::string& in_name) {
        const dm::ItemID lID = mLibrary->FindTypeID(in_name);
        return mTable->GetType(dm::LowLevelTypeDescriptorAccessor(mLibrary->GetAccessor().GetModel(lID)));
    }
    // Written from outside (an input) or read from outside (an output), whole.
    core::ParameterData* Parameter(const char* in_pName, const core::Type& in_rType, bool in_bOutput) {
        const core::Mask lWhole(in_rType, true);
        const core::Mask lNone(in_rType);
        auto* lParameter = new core::ParameterData(Name(in_pName, 0), in_pName,
                                                   in_bOutput ? std::make_pair(lWhole, lNone) : std::make_pair(lNone, lWhole),
                                                   in_rType, mGraph.get());
        mGraph->AddParameter(lParameter);
        return lParameter;
    }
    void Plain(const core::DataID& in_rName, core::Data* in_pIn, core::Data* in_pOut, bool in_bRequired) {
        auto* lOperator = new BenchOperator(in_rName, mGraph.get(), in_bRequired);
        auto* lIn = new core::OperatorInputPort("in", in_pIn->GetType());
        auto* lOut = new core::OperatorOutputPort("out", in_pOut->GetType());
        lOperator->AddPort(lIn);
        lOperator->AddPort(lOut);
        Connect(lIn, in_pIn, core::TypePath::kRootPath);
        Connect(lOut, in_pOut, core::TypePath::kRootPath);
    }
    static void Connect(core::OperatorPort* in_pPort, core::Data* in_pData, const core::TypePath& in_rPath) {
        core::Connection::Connect(new core::Connection(), in_pPort, in_pData, in_rPath);
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<core::TypeTable> mTable;
    std::unique_ptr<core::Graph> mGraph;
};

void Check(int in_code, benchmark::State& state) {
    if (in_code != 0)
        state.SkipWithError(("evaluation answered " + std::to_string(in_code)).c_str());
}

// The port conditions of an execution evaluation of the graph.
core::ExecutionConditionMap PortConditions(core::Graph* in_pGraph) {
    core::OperatorExecutionConditionMap lOperators;
    core::ExecutionConditionMap lPorts;
    core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
    if (lEvaluator.Evaluate(in_pGraph, lOperators, lPorts) != 0)
        throw std::runtime_error("execution evaluation failed");
    return lPorts;
}

template <EShape Shape>
void Execution(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    for (auto _ : state) {
        core::OperatorExecutionConditionMap lOperators;
        core::ExecutionConditionMap lPorts;
        core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lOperators, lPorts), state);
        benchmark::DoNotOptimize(lPorts);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void SIMDContexts(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    for (auto _ : state) {
        core::SIMDContextSetPool lPool;
        core::SIMDContextResult lResult;
        lResult.m_pPool = &lPool;
        core::CSIMDContextEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResult), state);
        benchmark::DoNotOptimize(lResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void Resources(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    for (auto _ : state) {
        core::ResourceSetPool lPool;
        core::ResourceDependencyResult lResult;
        lResult.m_pPool = &lPool;
        core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResult), state);
        benchmark::DoNotOptimize(lResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void Pulls(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    core::ResourceSetPool lPool;
    core::ResourceDependencyResult lResources;
    lResources.m_pPool = &lPool;
    {
        core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResources), state);
    }
    for (auto _ : state) {
        core::PullDependencyResult lResult(&lPool);
        core::CPullDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResources, lResult), state);
        benchmark::DoNotOptimize(lResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void DataDependencies(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    for (auto _ : state) {
        core::PortDependencyMap lLayouts;
        core::OperatorLevelMap lLevels;
        core::CDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lLayouts, lLevels), state);
        benchmark::DoNotOptimize(lLayouts);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* in_pBenchmark) {
    for (const std::int64_t lSize : kSizes)
        in_pBenchmark->Arg(lSize);
    in_pBenchmark->Unit(benchmark::kMillisecond);
}

#define QUILL_BENCH_EVALUATION(Evaluation)                                                      \
    BENCHMARK_TEMPLATE(Evaluation, EShape_Chain)->Name(#Evaluation "/Chain")->Apply(Sizes);   \
    BENCHMARK_TEMPLATE(Evaluation, EShape_FanOut)->Name(#Evaluation "/FanOut")->Apply(Sizes); \
    BENCHMARK_TEMPLATE(Evaluation, EShape_Array)->Name(#Evaluation "/Array")->Apply(Sizes)

QUILL_BENCH_EVALUATION(Execution);
QUILL_BENCH_EVALUATION(SIMDContexts);
QUILL_BENCH_EVALUATION(Resources);
QUILL_BENCH_EVALUATION(Pulls);
QUILL_BENCH_EVALUATION(DataDependencies);

} // namespace
