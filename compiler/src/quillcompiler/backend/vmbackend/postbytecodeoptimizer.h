// PostBytecodeOptimizer: edits the generated VM code after generation, before the binary is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "quillcompiler/backend/repository.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::vmbackend {

class Class;
class Function;

// Edits the generated classes after generation, before the binary is built: bound values of a
// bind that lie in one register are merged into one parameter register (the called function's
// accesses are rewritten to match), setstack instructions of size 0 are removed, and every jump
// target is kept consistent with the bytes removed. Data addresses must be final; function
// references are still EVirtual and jump targets byte positions within their function.
class PostBytecodeOptimizer {
public:
    // Stored with each task; not read.
    using ActionType = std::uint32_t;

    // An instruction: its class and function, the function's number in the visiting order and the
    // byte offset of the instruction in the function's table when it was visited.
    struct InstructionReference {
        Class* mClass = nullptr;
        Function* mFunction = nullptr;
        std::size_t mFunctionOrdinal = 0;
        std::size_t mOffset = 0;
    };

    // One job of a pass: sees every instruction, then edits the code.
    class Task {
    public:
        virtual ~Task();
        virtual void visit(const InstructionReference& in_rInstruction) = 0;
        virtual void apply() = 0;
        // Forgets what the last pass recorded, the modified flag included.
        virtual void reset();
        virtual void finish();

        bool IsModified() const { return mModified; }
        void SetModified() { mModified = true; }

    protected:
        bool mModified = false;
    };

    // The tasks of a pass, in order: bind parameter reduction, update of the called functions,
    // removal of empty setstacks, jump fixing. Modified after apply when any task is.
    class AllTasks : public Task {
    public:
        AllTasks();
        ~AllTasks() override;

        void visit(const InstructionReference& in_rInstruction) override;
        void apply() override;
        void reset() override;
        void finish() override;

    private:
        std::vector<std::pair<ActionType, std::unique_ptr<Task>>> mTasks;
    };

    // in_rClasses: the generator's per-graph classes in registration order; they must outlive
    // the optimiser.
    PostBytecodeOptimizer(const OptimizationSettings& in_rSettings, const Repository<Class>& in_rClasses,
                          ErrorReporter* in_pErrorReporter);
    ~PostBytecodeOptimizer();

    PostBytecodeOptimizer(const PostBytecodeOptimizer&) = delete;
    PostBytecodeOptimizer& operator=(const PostBytecodeOptimizer&) = delete;

    // Runs passes until one changes nothing more; returns 0. Every pass that goes on removes at
    // least one bound value, so more passes than bound values plus one raise InternalError.
    int Run();

    // The number of passes of the last Run.
    std::size_t GetPassCount() const { return mPassCount; }

private:
    // Classes from the last to the first, functions in their order, instructions first to last.
    void VisitAll();
    std::size_t CountBoundValues() const;

    OptimizationSettings mSettings;
    std::vector<Class*> mClasses;
    [[maybe_unused]] ErrorReporter* mErrorReporter;
    AllTasks mAllTasks;
    std::size_t mPassCount = 0;
};

} // namespace quill::compiler::backend::vmbackend
