// Cost per element of the core values and of move merging, for growing sizes: the time per
// element should stay flat.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/movemerging.h"
#include "quillcompiler/dataid.h"

namespace {

using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;
namespace vm = quill::compiler::backend::vmbackend;
using quill::quillvm::Address;

// Inserting N generated names (one origin, instance numbers 1..N) into an ordered map.
void DataIDMapInsert(benchmark::State& state) {
    const DataID origin(sharedstring("origin"));
    std::vector<DataID> names;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        DataID name = origin + sharedstring("_temp_");
        name.SetInstanceNumber(static_cast<std::uint64_t>(i + 1));
        names.push_back(name);
    }
    for (auto _ : state) {
        std::map<DataID, int> map;
        for (const DataID& name : names)
            map.emplace(name, 0);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DataIDMapInsert)->RangeMultiplier(10)->Range(1000, 100000);

std::vector<vm::PendingMove> Moves(std::int64_t count, bool chained) {
    std::vector<vm::PendingMove> moves;
    const DataID origin(sharedstring("move"));
    for (std::int64_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::uint32_t>(4 * (i % 1000000));
        // Chained moves read what the previous one wrote; the others copy a block word by word.
        const Address in = chained ? Address::Make(Address::ETemporary, offset) : Address::Make(Address::EStatic, offset);
        const Address out = Address::Make(Address::ETemporary, offset + 4);
        moves.push_back(vm::MakePendingMove(origin, vm::MakeMove(in, out, 4).GetData()));
    }
    return moves;
}

void MergeIndependentMoves(benchmark::State& state) {
    const std::vector<vm::PendingMove> input = Moves(state.range(0), false);
    for (auto _ : state) {
        std::vector<vm::PendingMove> moves = input;
        vm::MergeMoves(moves);
        benchmark::DoNotOptimize(moves);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MergeIndependentMoves)->RangeMultiplier(10)->Range(1000, 100000);

} // namespace

namespace {

// Each move reads what the one before it wrote, so every batch holds one move.
void MergeChainedMoves(benchmark::State& state) {
    const std::vector<vm::PendingMove> input = Moves(state.range(0), true);
    for (auto _ : state) {
        std::vector<vm::PendingMove> moves = input;
        vm::MergeMoves(moves);
        benchmark::DoNotOptimize(moves);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MergeChainedMoves)->RangeMultiplier(10)->Range(100, 10000);

} // namespace
