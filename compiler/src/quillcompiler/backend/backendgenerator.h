// The code-generation framework that both backends build on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "quillcompiler/backend/basefunction.h"
#include "quillcompiler/backend/dependencysets.h"
#include "quillcompiler/backend/repository.h"
#include "quillcompiler/core/analysis/graphtraverser.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/datavalue.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler {
class ErrorReporter;
class IFrontEnd;
} // namespace quill::compiler

namespace quill::compiler::core {
class BindOperator;
class CallSolverOperator;
class Data;
class EvalFunctorOperator;
class GetDataOperator;
class GetReferenceOperator;
class Graph;
class IfOperator;
class InitReferenceOperator;
class Operator;
class OperatorPort;
class ReinterpretFunctorOperator;
class SerializeExecuteOperator;
class SetDataOperator;
class SwitchOperator;
class CopyOperator;
} // namespace quill::compiler::core

namespace quill::compiler::backend {

// The type bundle of a backend (see BackendGenerator): its four types, and no step at the start
// of a function nor check at its end.
template <class TFunction, class TClass, class TInstructionTable, class TDataRequest>
struct BackendTypes {
    using Function = TFunction;
    using Class = TClass;
    using InstructionTable = TInstructionTable;
    using DataRequest = TDataRequest;

    static void StartFunction(Function&) {}
    static void CheckClosedFunction(const Function&) {}
};

// BackendGenerator<TTypes> turns the graphs of one compile into one class per graph with up to
// three entry functions each: _EVALUATE always, _INIT and _TERM for the root graph and for any
// graph that holds init-only or term-only operators. It owns what does not depend on the target
// language: the order of the graphs (callees first), the walk over a graph's operators in
// dependency order, the INIT sections (code of the EVALUATE function that runs on the first
// evaluation only) and TERM sections (code of the TERM function that runs only after an
// evaluation), the declaration, construction and destruction of every datum, the lifetimes of
// temporaries and the dependency sets that keep referred-to data alive. The backend answers the
// virtual operations below by appending its instructions to the current function.
//
// Use: construct, call Generate once with the root graph, read GetFunctionRepository and
// GetClassRepository, destroy. Generate raises InternalError when a graph cannot be generated;
// exceptions of the backend pass through.
//
// The type bundle TTypes provides:
//   Function          the entry function, a BaseFunction<InstructionTable>, constructible from
//                     (DataID name, TFUNC);
//   Class             the per-graph class, constructible from (graph DataID, TargetPlatform,
//                     parameter count), with Function* AddFunction(std::unique_ptr<Function>)
//                     (null when the name is taken), Function* FindFunction(const DataID&) const,
//                     const Repository<Function>& GetFunctions() const (creation order) and
//                     const DataID& GetName() const; it owns its functions;
//   InstructionTable  the function's instruction table;
//   DataRequest       what a declaration hands back to address the datum (address and size);
//   static void StartFunction(Function&)        the backend's start of every new entry function;
//   static void CheckClosedFunction(const Function&)  a check run when a function is finished;
//                     it throws when the function is not well formed.
//
// Register kinds passed to the declarations are the framework's (basefunction.h): debug,
// static, weakly constant, temporary, and kFirstParameterRegisterKind + i for parameter i.
//
// A backend's bundle derives from BackendTypes and hides the steps it takes.
template <class TTypes>
class BackendGenerator : protected core::GraphTraverser {
public:
    using Function = typename TTypes::Function;
    using Class = typename TTypes::Class;
    using InstructionTable = typename TTypes::InstructionTable;
    using DataRequest = typename TTypes::DataRequest;
    using FunctionRepository = Repository<Function>;
    using ClassRepository = Repository<Class>;
    using ReadySet = core::GraphTraverser::ReadySet;

    // A temporary block declared for a datum; its lifetime ends when the datum completes.
    struct SBlockInfo {
        std::uint64_t mBlockId = 0;
        core::DataID mName;
        DataRequest mRequest{};
    };

    // What the generator keeps for a datum of the graph being generated: its temporary blocks and,
    // per part, the dependency set its value holds.
    struct SDataLifetime {
        std::vector<SBlockInfo> mBlocks;
        DependencyMask mDependencies; // of the undefined type until the first set is recorded
        // The section a temporary was activated in; such a value is valid only in that section
        // when that is an INIT or TERM section.
        TFUNC mActivationSection = FUNCTION_TYPE_NONE;
    };

    // One entry function of the graph being generated.
    struct SFunctionState {
        Function* mFunction = nullptr; // owned by the class
        std::vector<std::uint64_t> mLabels; // positions by label number; all bits set until placed
        std::vector<core::Operator*> mPendingOperators; // generated since the last sync point
        TFUNC mSectionType = FUNCTION_TYPE_EVALUATE; // EVALUATE when no section is open
    };

    // The graph being generated.
    struct SCompState {
        std::uint64_t mInitSectionEndLabel = 0;
        std::uint64_t mTermSectionEndLabel = 0;
        core::DataID mBlockInitializedFlag; // invalid until declared
        bool mRetryRequested = false;
        bool mSuccess = false;
        TFUNC mCurrentFuncType = FUNCTION_TYPE_EVALUATE;
        Class* mClass = nullptr;
        std::unique_ptr<Class> mOwnedClass; // until the class is registered
        std::map<TFUNC, SFunctionState> mFunctionStates;
        // One map for the whole graph: a datum may begin in EVALUATE and end in a TERM section.
        // Looked up by pointer only, never walked in order.
        std::unordered_map<const core::Data*, SDataLifetime> mDataLifetimes;

        // The state of the function, made (without a function) when missing.
        SFunctionState& FunctionState(TFUNC in_type) { return mFunctionStates[in_type]; }
        TFUNC GetCurrentSectionType() { return FunctionState(mCurrentFuncType).mSectionType; }
    };

    // in_rBoolType is the type of every graph's block-initialised flag.
    BackendGenerator(const TargetPlatform& in_rPlatform, bool in_bDebug, const core::Type& in_rBoolType,
                     IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);
    // Destroys every class (with its functions) and every state.
    ~BackendGenerator() override;

    BackendGenerator(const BackendGenerator&) = delete;
    BackendGenerator& operator=(const BackendGenerator&) = delete;

    // Generates the root graph and every graph bound in it (not through controller binds), each
    // once, callees first. True on success. A graph whose walk cannot complete, or whose
    // generation does not settle, raises InternalError naming the graph.
    virtual bool Generate(core::Graph* in_pRootGraph);

    // Every registered function, numbered in registration order: per graph TERM, EVALUATE, INIT
    // of those that exist, graphs callees first.
    const FunctionRepository& GetFunctionRepository() const { return mFunctionRepo; }
    // The class of every generated graph, in the same order.
    const ClassRepository& GetClassRepository() const { return mClassRepo; }
    const TargetPlatform& GetPlatform() const { return mPlatform; }
    bool IsDebug() const { return mDebug; }

protected:
    // Traversal hooks.
    bool BeginTraversal(core::Graph* in_pGraph, bool in_bReverse) override;
    bool EndTraversal(core::Graph* in_pGraph) override;
    // A part of the datum that is read from outside is final: a value there that refers to
    // temporaries asks CheckScopeBlocks whether the graph must be generated again.
    bool OnExternalWritePortionReleased(core::Data* in_pData, const core::Mask& in_rPortion) override;
    // Destructor calls, the operator's dependencies, the end of the datum's temporaries.
    bool OnDataCompleted(core::Data* in_pData) override;
    // The datum's declaration and constructor calls.
    bool OnDataActivated(core::Data* in_pData) override;
    // Init-only operators as soon as they are ready, term-only ones when nothing else is; the
    // first operator of the batch decides its section.
    void TakeReadySet(ReadySet& io_rReady, ReadySet& io_rBatch) override;
    // Binds first, then other operators, then copies.
    bool ProcessReadySet(ReadySet& io_rBatch) override;

    // Declarations. Block and request outputs may be null.
    virtual bool DeclareConstant(const core::DataID& in_rName, const core::Type& in_rType,
                                 const core::DataValue& in_rValue, std::uint64_t* out_pBlock,
                                 DataRequest* out_pRequest) = 0;
    // Adds the finished function to the function repository.
    virtual bool RegisterFunction(const core::DataID& in_rName, Function* in_pFunction);
    virtual bool DeclareVariable(const core::DataID& in_rName, const core::Type& in_rType, std::uint32_t in_register,
                                 bool in_bNotReadOutside, std::uint64_t* out_pBlock, DataRequest* out_pRequest,
                                 std::uint8_t in_fill) = 0;
    virtual bool DeclareBlock(const core::DataID& in_rName, std::uint64_t in_size, std::uint64_t in_alignment,
                              std::uint32_t in_register, std::uint64_t* out_pBlock, DataRequest* out_pRequest) = 0;
    // At the current end of the current function.
    virtual bool PlaceLabel(std::uint64_t in_label) = 0;

    // Sections.
    // Declares the graph's block-initialised flag (static, Boolean) once.
    virtual bool DeclareBlockInitializedFlag();
    virtual void BeginInitSection();
    virtual void EndInitSection();
    // The backend calls it before appending any instruction: it places the end label of an INIT
    // section that closed, just before the first instruction after it.
    virtual void OnInstructionAppend();
    virtual void BeginTermSection();
    virtual void EndTermSection();

    // Dispatch by operator class to the emitters below.
    virtual bool GenerateOperator(core::Operator* in_pOperator);

    // Emitters.
    virtual bool EmitSetBool(const core::DataID& in_rName, const core::TypePath& in_rPath, bool in_bValue) = 0;
    virtual bool EmitReturn(const core::DataID& in_rOrigin) = 0;
    virtual bool EmitExit(const core::DataID& in_rOrigin) = 0;
    // A synchronisation point: the pending operators are done.
    virtual bool EmitSync();
    virtual bool EmitCallSolver(core::CallSolverOperator* in_pOperator) = 0;
    virtual bool EmitBind(core::BindOperator* in_pOperator) = 0;
    virtual bool EmitGetReference(core::GetReferenceOperator* in_pOperator) = 0;
    virtual bool EmitIf(core::IfOperator* in_pOperator) = 0;
    virtual bool EmitInitReference(core::InitReferenceOperator* in_pOperator) = 0;
    virtual bool EmitSwitch(core::SwitchOperator* in_pOperator) = 0;
    virtual bool EmitSerializeExecute(core::SerializeExecuteOperator* in_pOperator) = 0;
    virtual bool EmitReinterpretFunctor(core::ReinterpretFunctorOperator* in_pOperator) = 0;
    virtual bool EmitEvalFunctor(core::EvalFunctorOperator* in_pOperator) = 0;
    virtual bool EmitGetData(core::GetDataOperator* in_pOperator) = 0;
    virtual bool EmitSetData(core::SetDataOperator* in_pOperator) = 0;
    // A new label of the current function.
    virtual std::uint64_t NewLabel() = 0;
    // Jumps to the label when the Boolean at the flag's sub-path is in_bJumpWhenTrue.
    virtual bool EmitConditionalJump(const core::DataID& in_rOrigin, const core::DataID& in_rFlag,
                                     const core::TypePath& in_rPath, bool in_bJumpWhenTrue, std::uint64_t in_label) = 0;
    // Calls the functor connected to the functor port and stores its result through the result
    // port (null: no result).
    virtual bool EmitFunctorCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pFunctorPort,
                                 core::OperatorPort* in_pResultPort) = 0;
    virtual bool EmitCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pInputPort,
                          core::OperatorPort* in_pOutputPort) = 0;
    virtual bool EmitConstructorCall(core::Data* in_pData, const core::TypePath& in_rPath,
                                     const core::Type& in_rSubType) = 0;
    virtual bool EmitDestructorCall(core::Data* in_pData, const core::TypePath& in_rPath,
                                    const core::Type& in_rSubType) = 0;

    // Dependency collection (after an operator is generated, and again when it completes): the
    // sets of what it reads, the rule of its class, recorded on every part it writes.
    virtual bool CollectDependencies(core::Operator* in_pOperator);
    virtual bool CollectCopyDependencies(core::CopyOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectCallSolverDependencies(core::CallSolverOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectBindDependencies(core::BindOperator* in_pOperator, DependencySet& io_rSet) = 0;
    virtual bool CollectGetReferenceDependencies(core::GetReferenceOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectReinterpretFunctorDependencies(core::ReinterpretFunctorOperator* in_pOperator,
                                                       DependencySet& io_rSet);
    virtual bool CollectEvalFunctorDependencies(core::EvalFunctorOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectIfDependencies(core::IfOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectInitReferenceDependencies(core::InitReferenceOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectSwitchDependencies(core::SwitchOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectSerializeExecuteDependencies(core::SerializeExecuteOperator* in_pOperator,
                                                     DependencySet& io_rSet);
    virtual bool CollectGetDataDependencies(core::GetDataOperator* in_pOperator, DependencySet& io_rSet);
    virtual bool CollectSetDataDependencies(core::SetDataOperator* in_pOperator, DependencySet& io_rSet);
    // What is read through the port joins the set.
    virtual void CollectPortDependencies(core::OperatorPort* in_pPort, DependencySet& io_rSet);
    // Every part written through the port holds the set from now on.
    virtual void CollectConnectionDependencies(core::OperatorPort* in_pPort, DependencySet& io_rSet);

    // Registration and the backend's steps at the end of a class and a function.
    virtual void RegisterClass(const core::DataID& in_rName, Class* in_pClass);
    // After the class and its functions are registered.
    virtual bool EndFunction();
    // Before a function's exit is emitted.
    virtual void ResolveLabels(InstructionTable& io_rTable);
    virtual void EndDataLifetimes(std::vector<SBlockInfo>& io_rBlocks);
    virtual bool IsDataInBlockList(const core::DataID& in_rName, const std::vector<SBlockInfo>& in_rBlocks);
    // Whether a value leaving the graph refers to a temporary, so that the graph must be generated
    // again with that temporary moved out of temporary memory.
    virtual bool CheckScopeBlocks(const DependencySet& in_rSet);

    // For the backends.
    SCompState& State() { return *m_pCurrCompState; }
    SFunctionState& CurrentFunctionState() { return State().FunctionState(State().mCurrentFuncType); }
    Function& CurrentFunction() { return *CurrentFunctionState().mFunction; }
    Class& CurrentClass() { return *State().mClass; }
    DependencySetPool& DependencySets() { return mDependencySets; }
    // The function of the graph's class for the type; null when the graph or the function was
    // not generated.
    Function* FindGraphFunction(const core::Graph* in_pGraph, TFUNC in_type) const;
    const core::Type& GetBoolType() const { return mBoolType; }
    IFrontEnd* GetFrontEnd() const { return m_pFrontEnd; }
    ErrorReporter* GetReporter() const { return m_pReporter; }

    // First, so that it outlives every set the states hold.
    DependencySetPool mDependencySets;
    TargetPlatform mPlatform;
    FunctionRepository mFunctionRepo;
    ClassRepository mClassRepo;
    std::vector<std::unique_ptr<SCompState>> mCompStates;
    SCompState* m_pCurrCompState = nullptr;
    bool mDebug;
    bool mPendingInitLabel = false;
    core::Type mBoolType;

private:
    // One attempt at the graph; true when the walk completed.
    bool GenerateAttempt(core::Graph* in_pGraph, bool in_bInit, bool in_bTerm);
    void OpenEntryFunction(core::Graph* in_pGraph, TFUNC in_type);
    void CloseEntryFunction(TFUNC in_type);
    // The lifetime entry of the datum, null when it has none.
    SDataLifetime* FindLifetime(const core::Data* in_pData);
    // A temporary activated in an INIT or TERM section must not be read outside such a section.
    void CheckReadsOfSectionTemporaries(core::Operator* in_pOperator);
    void EmitConstructorCalls(core::Data* in_pData);

    std::vector<std::unique_ptr<Class>> mOwnedClasses; // in mClassRepo's order
};

} // namespace quill::compiler::backend
