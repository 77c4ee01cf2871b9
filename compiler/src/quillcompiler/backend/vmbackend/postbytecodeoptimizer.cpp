// PostBytecodeOptimizer: runs its tasks over every instruction, pass after pass, until none edits.
#include "quillcompiler/backend/vmbackend/postbytecodeoptimizer.h"

#include <algorithm>
#include <stdexcept>

#include "quillcompiler/backend/vmbackend/instructiontable.h"
#include "quillcompiler/backend/vmbackend/postbytecodetasks.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

PostBytecodeOptimizer::Task::~Task() = default;

void PostBytecodeOptimizer::Task::reset() { mModified = false; }

void PostBytecodeOptimizer::Task::finish() {}

PostBytecodeOptimizer::AllTasks::AllTasks() {
    auto lFixJumps = std::make_unique<FixJmpInstructionsTask>();
    auto lCalledFunctions = std::make_unique<UpdateCalledFunctionsTask>();
    auto lReduction = std::make_unique<BindParameterReductionTask>(*lFixJumps, *lCalledFunctions);
    auto lSetStacks = std::make_unique<RemoveEmptySetStackTask>(*lFixJumps);
    mTasks.emplace_back(0, std::move(lReduction));
    mTasks.emplace_back(1, std::move(lCalledFunctions));
    mTasks.emplace_back(2, std::move(lSetStacks));
    mTasks.emplace_back(0, std::move(lFixJumps));
}

PostBytecodeOptimizer::AllTasks::~AllTasks() = default;

void PostBytecodeOptimizer::AllTasks::visit(const InstructionReference& in_rInstruction) {
    for (auto& [lType, lTask] : mTasks)
        lTask->visit(in_rInstruction);
}

void PostBytecodeOptimizer::AllTasks::apply() {
    for (auto& [lType, lTask] : mTasks)
        lTask->apply();
    mModified = std::any_of(mTasks.begin(), mTasks.end(), [](const auto& in_rEntry) {
        return in_rEntry.second->IsModified();
    });
}

void PostBytecodeOptimizer::AllTasks::reset() {
    Task::reset();
    for (auto& [lType, lTask] : mTasks)
        lTask->reset();
}

void PostBytecodeOptimizer::AllTasks::finish() {
    for (auto& [lType, lTask] : mTasks)
        lTask->finish();
}

PostBytecodeOptimizer::PostBytecodeOptimizer(const OptimizationSettings& in_rSettings,
                                             const Repository<Class>& in_rClasses, ErrorReporter* in_pErrorReporter)
    : mSettings(in_rSettings), mClasses(in_rClasses.GetItems()), mErrorReporter(in_pErrorReporter) {
    if (std::find(mClasses.begin(), mClasses.end(), nullptr) != mClasses.end())
        throw std::invalid_argument("the post-bytecode optimiser needs classes, not null");
}

PostBytecodeOptimizer::~PostBytecodeOptimizer() = default;

int PostBytecodeOptimizer::Run() {
    const std::size_t lPassLimit = CountBoundValues() + 1;
    mPassCount = 0;
    do {
        if (mPassCount == lPassLimit)
            throw InternalError("Post-bytecode optimisation does not reach a fixed point", core::DataID());
        ++mPassCount;
        mAllTasks.reset();
        VisitAll();
        mAllTasks.apply();
    } while (mAllTasks.IsModified());
    mAllTasks.finish();
    return 0;
}

void PostBytecodeOptimizer::VisitAll() {
    std::size_t lOrdinal = 0;
    for (auto lClass = mClasses.rbegin(); lClass != mClasses.rend(); ++lClass) {
        for (Function* lFunction : (*lClass)->GetFunctions().GetItems()) {
            for (const CInstructionTable::Instruction lInstruction : lFunction->mInstructions)
                mAllTasks.visit({*lClass, lFunction, lOrdinal, lInstruction.mPosition});
            ++lOrdinal;
        }
    }
}

std::size_t PostBytecodeOptimizer::CountBoundValues() const {
    std::size_t lCount = 0;
    for (const Class* lClass : mClasses) {
        for (const Function* lFunction : lClass->GetFunctions().GetItems()) {
            for (const CInstructionTable::ConstInstruction lInstruction : lFunction->mInstructions)
                lCount += GetBindCounts(lInstruction.mRecord).mValues;
        }
    }
    return lCount;
}

} // namespace quill::compiler::backend::vmbackend
