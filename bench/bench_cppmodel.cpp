// Cost per item of the C++ code model: naming N variables (all from one clashing name, or all
// numbered), and building and writing a function of N instructions. The time per item should
// stay flat from 1k to 100k.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/backend/cppbackend/codemodel.h"
#include "quillcompiler/backend/cppbackend/functionsignature.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"

namespace {

namespace cpp = quill::compiler::backend::cppbackend;
using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;

// Every name the same outside text: each takes the next free suffix.
void MapClashingNames(benchmark::State& state) {
    for (auto _ : state) {
        cpp::CIdentifierMapper lMapper;
        for (std::int64_t i = 0; i < state.range(0); ++i)
            benchmark::DoNotOptimize(lMapper.MapName("speed {node}"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapClashingNames)->RangeMultiplier(10)->Range(1000, 100000);

// Generated entries with numbered names, as temporaries get them.
void NameNumberedEntries(benchmark::State& state) {
    for (auto _ : state) {
        cpp::CIdentifierMapper lMapper;
        std::vector<std::unique_ptr<cpp::CGeneratedVariableEntry>> lEntries;
        lEntries.reserve(static_cast<std::size_t>(state.range(0)));
        const DataID lName(sharedstring("v"));
        for (std::int64_t i = 0; i < state.range(0); ++i)
            lEntries.push_back(std::make_unique<cpp::CGeneratedVariableEntry>(
                lMapper, "quill::runtime::VersionNumber", lName, cpp::ERegisterKind_Temporary, false, false, ""));
        benchmark::DoNotOptimize(lEntries.back()->GetName());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NameNumberedEntries)->RangeMultiplier(10)->Range(1000, 100000);

// A function body of N assignments, nested in brackets every 16 lines, built and written.
void BuildAndWriteFunction(benchmark::State& state) {
    for (auto _ : state) {
        cpp::CIdentifierMapper lMapper;
        cpp::CompoundClass lClass(DataID(sharedstring("G")), false);
        lClass.SetName("Bootstrap");
        cpp::Function* lFunction = lClass.AddFunction(std::make_unique<cpp::Function>(
            DataID(sharedstring("G_EVALUATE")), quill::compiler::backend::FUNCTION_TYPE_EVALUATE, &lClass));
        cpp::BuildFunctionSignature(*lFunction, lMapper);
        const DataID lKey(sharedstring("op"));
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            if (i % 16 == 0) {
                lFunction->Append(lKey, cpp::OpenBracketInstruction());
                ++lFunction->mDepth;
            }
            lFunction->Append(lKey, cpp::CppInstruction("l_Float_" + std::to_string(i) + " = k_Float_1;"));
            if (i % 16 == 15) {
                --lFunction->mDepth;
                lFunction->Append(lKey, cpp::CloseBracketInstruction());
            }
        }
        while (lFunction->mDepth > 1) {
            --lFunction->mDepth;
            lFunction->Append(lKey, cpp::CloseBracketInstruction());
        }
        cpp::CloseFunctionBody(*lFunction);
        std::string lText;
        lClass.Write(nullptr, lText, 0);
        benchmark::DoNotOptimize(lText.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BuildAndWriteFunction)->RangeMultiplier(10)->Range(1000, 100000);

} // namespace
