// Cost per operator of the bytecode generator, memory layout included, over graph shapes of
// growing size: a chain of solver calls through temporaries, a fan of solver calls reading one
// input, a chain of calls of one bound graph, and a chain of reinterpreted functors (each keeping
// the previous one alive). The time per operator should stay flat; the counter code_bytes is the
// bytes of code per operator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/backend/vmbackend/bytecodegenerator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/ifrontend.h"

namespace {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace vm = quill::compiler::backend::vmbackend;

// Each value picks one case of the switch in the BenchGraphs constructor and is the template
// argument of one Generate registration, so a new shape needs both.
enum EShape { EShape_Chain, EShape_Fan, EShape_Calls, EShape_Functors };

// Answers both naming queries from the DataID alone, so the generator can run on graphs that no
// real front end built. It holds no state, and one instance serves all iterations.
class TagFrontEnd : public quill::compiler::IFrontEnd {
public:
    core::sharedstring GetUserFriendlyName(const core::DataID& in_rDataID, const char*, bool) const override {
        return in_rDataID.GetPostfix();
    }
    core::sharedstring GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
};

// The root graph of the shape with N operators (and the callee of the calls), with its library
// and type table.
class BenchGraphs {
public:
    // The order of the steps matters: T() reads both mLibrary and mTable, so the library and the
    // table must be in place before the first graph or type is made.
    BenchGraphs(EShape in_shape, std::int64_t in_count) {
        dm::LibraryBuilder lBuilder;
        // Job is the type of both graphs; Fn is read by the functor shape alone.
        lBuilder.Functor("Job", "DefaultExecute");
        lBuilder.Functor("Fn", "Float", {{"t", "Float"}});
        auto lResult = lBuilder.Build();
        if (!lResult)
            throw std::runtime_error(lResult.mError.ToString());
        mLibrary = std::move(lResult.mLibrary);
        mTable = std::make_unique<core::TypeTable>();
        // Made for every shape but filled by the calls shape alone; for the others it stays an
        // empty graph that nothing refers to.
        mCallee = std::make_unique<core::Graph>(Name("callee", 0), T("Job"));
        mRoot = std::make_unique<core::Graph>(Name("root", 0), T("Job"));
        const core::Type lFloat = T("Float");
        switch (in_shape) {
        case EShape_Chain: {
            // With a count of 3, s0 reads in and writes d0, s1 reads d0 and writes d1, and s2
            // reads d1 and writes out. Each step depends on the one before, so none can be
            // reordered.
            core::Data* lPrevious = Parameter(mRoot.get(), "in", lFloat, false);
            for (std::int64_t i = 0; i < in_count; ++i) {
                // The last step (i + 1 == count) writes the output parameter instead of a
                // temporary, so the whole chain leads to a value that leaves the graph.
                core::Data* lNext = i + 1 == in_count ? Parameter(mRoot.get(), "out", lFloat, true)
                                                      : new core::Data(Name("d", i), lFloat, mRoot.get());
                Solver(Name("s", i), lPrevious, lNext);
                lPrevious = lNext;
            }
            break;
        }
        case EShape_Fan: {
            // All calls read this one datum, so its list of readers grows with the count, while
            // each result goes to a datum of its own that nothing reads.
            core::Data* lShared = Parameter(mRoot.get(), "in", lFloat, false);
            for (std::int64_t i = 0; i < in_count; ++i)
                Solver(Name("s", i), lShared, new core::Data(Name("d", i), lFloat, mRoot.get()));
            break;
        }
        case EShape_Calls: {
            core::Data* lIn = Parameter(mCallee.get(), "x", lFloat, false);
            core::Data* lState = new core::Data(Name("state", 0), lFloat, mCallee.get());
            // Marked as member data and joined to the step by an input-output port below, so the
            // callee both reads and writes it on a call.
            lState->SetMemberData(true);
            auto* lStep = new core::CallSolverOperator(Name("step", 0), true, false, false, "@Step", "", mCallee.get());
            Port<core::OperatorInputPort>(lStep, "x", lIn);
            Port<core::OperatorInputOutputPort>(lStep, "s", lState);
            Port<core::OperatorOutputPort>(lStep, "y", Parameter(mCallee.get(), "y", lFloat, true));
            core::Data* lPrevious = Parameter(mRoot.get(), "in", lFloat, false);
            // Names mRoot as the graph the bind operators are created in; the callee is passed to
            // each creation separately.
            const core::GraphBuildContext lContext{mRoot.get(), nullptr};
            for (std::int64_t i = 0; i < in_count; ++i) {
                core::Data* lNext = i + 1 == in_count ? Parameter(mRoot.get(), "out", lFloat, true)
                                                      : new core::Data(Name("d", i), lFloat, mRoot.get());
                // Every bind operator refers to the same mCallee, so the graph grows by one call
                // per step while the callee stays at a single solver call.
                core::BindOperator* lBind =
                    core::CreateBindOperator(&lContext, Name("call", i), core::HGraph(mCallee.get()), {}, {})
                        .GetBindOperator()
                        .Get();
                // The port names x and y repeat the names of the callee's parameters; renaming one
                // side means renaming the other.
                Port<core::OperatorInputPort>(lBind, "x", lPrevious);
                Port<core::OperatorOutputPort>(lBind, "y", lNext);
                lPrevious = lNext;
            }
            break;
        }
        case EShape_Functors: {
            // Source and target of each reinterpretation are the same functor type, so every link
            // of the chain has the type of the input parameter and the chain can be of any length.
            const core::FunctorType lFn = T("Fn").GetAsFunctor();
            core::Data* lPrevious = Parameter(mRoot.get(), "in", lFn.GetType(), false);
            for (std::int64_t i = 0; i < in_count; ++i) {
                core::Data* lNext = new core::Data(Name("f", i), lFn.GetType(), mRoot.get());
                auto* lReinterpret =
                    new core::ReinterpretFunctorOperator(Name("r", i), lFn, lFn, T("Float"), mRoot.get());
                // Port 0 takes the new functor and port 1 the previous one; swapping the indices
                // would turn the chain round.
                Connect(lReinterpret->GetPorts()[0], lNext);
                Connect(lReinterpret->GetPorts()[1], lPrevious);
                lPrevious = lNext;
            }
            // Gives the last functor a reader. This makes count + 1 operators in the root, but the
            // results are still divided by the count: at 1000 the extra call adds a thousandth of
            // its own cost to each figure.
            auto* lUse = new core::CallSolverOperator(Name("use", 0), true, false, false, "@Use", "", mRoot.get());
            Port<core::OperatorInputPort>(lUse, "f", lPrevious);
            break;
        }
        }
    }
    ~BenchGraphs() {
        // The root is cleared first because in the calls shape its bind operators were made from a
        // handle to mCallee. Both are cleared while the type table and the library still exist.
        mRoot->Clear();
        mCallee->Clear();
    }

    core::Graph* Root() { return mRoot.get(); }
    // Goes from the name to the library's ID, from there to the type's descriptor, and lets mTable
    // turn that into a Type. It is public because Generate needs Bool from the same table that
    // typed the graphs.
    core::Type T(const std::string& in_name) {
        const dm::ItemID lID = mLibrary->FindTypeID(in_name);
        return mTable->GetType(dm::LowLevelTypeDescriptorAccessor(mLibrary->GetAccessor().GetModel(lID)));
    }

private:
    // The instance number is the index plus one, so Name("d", 4) is the tag d with instance 5, and
    // index 0 gives 1. Within a loop the index alone keeps the names apart.
    static core::DataID Name(const char* in_pTag, std::int64_t in_index) {
        core::DataID lName{core::sharedstring(in_pTag)};
        lName.SetInstanceNumber(static_cast<std::uint64_t>(in_index + 1));
        return lName;
    }
    // The pair of masks carries the direction: (whole, none) for an output, (none, whole) for an
    // input. Unlike a plain Data, which is only given its graph on construction, a parameter is
    // also registered with AddParameter.
    static core::ParameterData* Parameter(core::Graph* io_pGraph, const char* in_pName, const core::Type& in_rType,
                                          bool in_bOutput) {
        const core::Mask lWhole(in_rType, true);
        const core::Mask lNone(in_rType);
        auto* lParameter = new core::ParameterData(
            Name(in_pName, 0), in_pName, in_bOutput ? std::make_pair(lWhole, lNone) : std::make_pair(lNone, lWhole),
            in_rType, io_pGraph);
        io_pGraph->AddParameter(lParameter);
        return lParameter;
    }
    // Creates the call in mRoot whatever data it is given, so it does not serve for the callee,
    // whose step is put together by hand.
    void Solver(const core::DataID& in_rName, core::Data* in_pIn, core::Data* in_pOut) {
        auto* lCall = new core::CallSolverOperator(in_rName, true, false, false, "@Step", "", mRoot.get());
        Port<core::OperatorInputPort>(lCall, "in", in_pIn);
        Port<core::OperatorOutputPort>(lCall, "out", in_pOut);
    }
    // The port takes its type from the datum, which fits the connection at the root path: the port
    // covers the datum as a whole.
    template <class TPort>
    static void Port(core::Operator* io_pOperator, const char* in_pName, core::Data* in_pData) {
        auto* lPort = new TPort(in_pName, in_pData->GetType());
        io_pOperator->AppendPort(lPort);
        Connect(lPort, in_pData);
    }
    static void Connect(core::OperatorPort* in_pPort, core::Data* in_pData) {
        core::Connection::Connect(new core::Connection(), in_pPort, in_pData, core::TypePath::kRootPath);
    }

    // Members are destroyed in reverse order: the graphs go before the table that typed them, and
    // the table before the library whose descriptors it was given.
    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<core::TypeTable> mTable;
    std::unique_ptr<core::Graph> mCallee;
    std::unique_ptr<core::Graph> mRoot;
};

// The graphs are built once, outside the loop, and every iteration generates from the same root.
// This relies on Generate leaving the graph fit for another run; a generator that rewrote it would
// make later iterations measure something else.
template <EShape Shape>
void Generate(benchmark::State& state) {
    BenchGraphs lGraphs(Shape, state.range(0));
    TagFrontEnd lFrontEnd;
    const core::Type lBool = lGraphs.T("Bool");
    std::uint64_t lCodeBytes = 0;
    for (auto _ : state) {
        // Construction of the generator counts towards the measured time. It lives on the heap so
        // that its destruction can be placed in the paused stretch below.
        auto lGenerator = std::make_unique<vm::ByteCodeGenerator>(quill::compiler::TargetPlatform(), true, lBool,
                                                                  &lFrontEnd, nullptr);
        if (!lGenerator->Generate(lGraphs.Root()))
            state.SkipWithError("generation failed");
        state.PauseTiming();
        // The generator's tables go outside the measured time.
        lCodeBytes = 0;
        // The total starts from zero in each iteration, so the counter shows one run and not the
        // sum of all. It must be taken before the reset, as the functions are reached through the
        // generator.
        for (const vm::Function* lFunction : lGenerator->GetFunctionRepository().GetItems())
            lCodeBytes += lFunction->mInstructions.size();
        lGenerator.reset();
        state.ResumeTiming();
    }
    // Turns the result into operators per second, which stays level across sizes when the cost per
    // operator does.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Covers the code of all functions in the repository, so 12000 bytes at a count of 1000 would
    // show as 12. Code of fixed size weighs less as the count grows.
    state.counters["code_bytes"] = static_cast<double>(lCodeBytes) / static_cast<double>(state.range(0));
}

} // namespace

// The sizes grow tenfold, so a flat cost per operator shows as ten times the time from one row to
// the next. The given name replaces the template spelling in the report, as in
// Generate/chain/1000.
BENCHMARK(Generate<EShape_Chain>)->Name("Generate/chain")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Generate<EShape_Fan>)->Name("Generate/fan")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Generate<EShape_Calls>)->Name("Generate/calls")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Generate<EShape_Functors>)
    ->Name("Generate/functors")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
