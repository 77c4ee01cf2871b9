// Cost per element of loop feedback onto elements of a static array that a plain connection writes
// whole: each feedback splits the target and copies every other element to the split datum.
// Arrays of 1k, 8k and 64k elements with one, two and four feedbacks onto the same array, built and
// validated; the time per element and feedback should stay flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "builtitem.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"

namespace {

namespace dm = quill::datamodel;

// A compound whose step node takes the array whole from the input and gets elements of its own
// output back as feedback, one connection per element, spread over the array.
std::unique_ptr<dm::ItemLibrary> FeedbackLibrary(std::uint64_t in_elements, std::uint64_t in_feedbacks) {
    dm::LibraryBuilder b;
    b.StaticArray("Values", "Float", in_elements);
    b.Solver("Step").Input("v", "Values").Output("w", "Values").Solve("step|.|.|.");
    dm::ItemBuilder lCompound = b.Compound("Feedback").Input("v", "Values").Output("w", "Values");
    lCompound.Node(10, "step", "Step");
    lCompound.Connect({1, {1, "v", ""}, {10, "v", ""}, false});
    lCompound.Connect({2, {10, "w", ""}, {2, "w", ""}, false});
    for (std::uint64_t i = 0; i < in_feedbacks; ++i) {
        const std::string lElement = "[" + std::to_string((2 * i + 1) * in_elements / (2 * in_feedbacks)) + "]";
        lCompound.Connect({3 + i, {10, "w", lElement}, {10, "v", lElement}, true});
    }
    dm::LibraryResult lResult = b.Build();
    if (!lResult)
        throw std::runtime_error(lResult.mError.ToString());
    return std::move(lResult.mLibrary);
}

void BuildAndValidate(dm::ItemLibrary& io_rLibrary) {
    quill::bench::BuiltItem lBuilt(io_rLibrary, "Feedback");
    lBuilt.Validate();
}

void BM_FeedbackOntoElements(benchmark::State& io_rState) {
    const auto lElements = static_cast<std::uint64_t>(io_rState.range(0));
    const auto lFeedbacks = static_cast<std::uint64_t>(io_rState.range(1));
    const std::unique_ptr<dm::ItemLibrary> lLibrary = FeedbackLibrary(lElements, lFeedbacks);
    for (auto _ : io_rState)
        BuildAndValidate(*lLibrary);
    io_rState.counters["time_per_element"] =
        benchmark::Counter(static_cast<double>(lElements * lFeedbacks),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FeedbackOntoElements)
    ->ArgsProduct({{1000, 8000, 64000}, {1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"elements", "feedbacks"});

} // namespace
