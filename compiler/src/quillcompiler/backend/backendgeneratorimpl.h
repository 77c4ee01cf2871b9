// The bodies of the code-generation framework; included by the file that instantiates it.
#pragma once

#include <list>
#include <stdexcept>
#include <string>
#include <utility>

#include "quillcompiler/backend/backendgenerator.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend {

namespace generatordetail {

// Drives one compile: Generate takes the graphs in list order and repeats GenerateAttempt on each
// until no retry is requested, then registers the class and its functions for later graphs to look
// up. Inside an attempt the traversal calls back into the hooks, which choose a batch of
// operators, declare data, emit code and end lifetimes. They share the current SCompState, the
// pending INIT label and the dependency pool. TakeReadySet switches between functions and
// sections, so it has to run before the batch it returns is emitted. Sections still open after the
// walk are closed by CloseEntryFunction.
inline void Require(bool in_bCondition, const char* in_pText) {
    if (!in_bCondition)
        throw std::runtime_error(in_pText);
}

// Any value other than INIT reads as "termination", so callers rule out FUNCTION_TYPE_NONE first;
// OnDataActivated stores only INIT or TERM in mActivationSection.
inline const char* SectionName(TFUNC in_type) {
    return in_type == FUNCTION_TYPE_INIT ? "initialisation" : "termination";
}

} // namespace generatordetail

// The pool is handed *this before the later members exist, since mDependencySets is declared
// first. No state is current until Generate pushes one.
template <class TTypes>
BackendGenerator<TTypes>::BackendGenerator(const TargetPlatform& in_rPlatform, bool in_bDebug,
                                           const core::Type& in_rBoolType, IFrontEnd* in_pFrontEnd,
                                           ErrorReporter* in_pReporter)
    : GraphTraverser(in_pFrontEnd, in_pReporter), mDependencySets(*this), mPlatform(in_rPlatform), mDebug(in_bDebug),
      mBoolType(in_rBoolType) {}

// States are still present here only after Generate has thrown; a graph that completes pops its
// own.
template <class TTypes>
BackendGenerator<TTypes>::~BackendGenerator() {
    // The states hold sets and classes of unfinished attempts; they go while the pool lives.
    m_pCurrCompState = nullptr;
    mCompStates.clear();
}

// Returns true or throws. A graph is registered only after its last attempt, so a discarded
// attempt leaves nothing in the repositories.
template <class TTypes>
bool BackendGenerator<TTypes>::Generate(core::Graph* in_pRootGraph) {
    std::list<core::Graph*> lGraphs;
    core::Graph::CollectGraphs(in_pRootGraph, lGraphs);
    for (core::Graph* lGraph : lGraphs) {
        generatordetail::Require(mFunctionRepo.GetItemId(lGraph->GetName()) == mFunctionRepo.GetNbItems(),
                                 "mFunctionRepo.GetItemId( pGraph->GetName() ) == mFunctionRepo.GetNbItems()");
        bool lInit = lGraph == in_pRootGraph;
        bool lTerm = lInit;
        std::uint64_t lBinds = 0;
        for (const auto& lEntry : lGraph->GetContainedData()) {
            if (const auto* lOperator = core::AsA<core::Operator>(lEntry.second)) {
                // A wrong answer here matters later: without a TERM function, BeginTermSection
                // would make a function state with a null mFunction current, and CurrentFunction
                // would dereference it.
                lInit = lInit || lOperator->IsInitOnly();
                lTerm = lTerm || lOperator->IsTermOnly();
                // A bind counts twice towards the attempt limit, once as a contained datum and
                // once here, because its binding table can move separately.
                lBinds += core::IsA<core::BindOperator>(lOperator) ? 1 : 0;
            }
        }

        mCompStates.push_back(std::make_unique<SCompState>());
        m_pCurrCompState = mCompStates.back().get();
        // Every retry moves a temporary (a datum or a binding table) out of temporary memory,
        // so a graph settles within one attempt per datum and bind.
        const std::uint64_t lMaxAttempts = lGraph->GetContainedData().size() + lBinds + 1;
        // With 5 contained entries, 2 of them binds, the limit is 5 + 2 + 1 = 8; the ninth pass
        // through the loop head throws.
        std::uint64_t lAttempts = 0;
        bool lSuccess = false;
        try {
            do {
                if (++lAttempts > lMaxAttempts) {
                    throw InternalError(("Code generation of the graph did not settle after " +
                                         std::to_string(lMaxAttempts) + " attempts")
                                            .c_str(),
                                        lGraph->GetName());
                }
                // A walk that fails leaves the loop at once, even when a retry was requested, and
                // raises the ordering error below.
                lSuccess = GenerateAttempt(lGraph, lInit, lTerm);
            } while (lSuccess && m_pCurrCompState->mRetryRequested);
        } catch (...) {
            // The failed state stays in mCompStates with its sets until the generator is
            // destroyed, so the pool is told before the exception leaves. GenerateAttempt calls
            // Resume before it builds new sets.
            mDependencySets.Abandon();
            throw;
        }
        if (!lSuccess)
            throw InternalError("Code generation could not order the operators of the graph", lGraph->GetName());

        SCompState& rState = *m_pCurrCompState;
        // From here FindGraphFunction can find this graph, which graphs later in the list need
        // when they size the memory of their binds.
        RegisterClass(lGraph->GetName(), rState.mClass);
        // Only ownership moves; the Class object stays at its address, so rState.mClass and the
        // repository's pointer remain valid for the calls below.
        mOwnedClasses.push_back(std::move(rState.mOwnedClass));
        for (Function* lFunction : rState.mClass->GetFunctions().GetItems())
            RegisterFunction(lFunction->GetName(), lFunction);
        // Runs once per graph, not once per function, while the state is still current but no
        // longer owns the class.
        EndFunction();

        // Destroys the state that rState refers to, so rState must not be used after this.
        mCompStates.pop_back();
        m_pCurrCompState = mCompStates.empty() ? nullptr : mCompStates.back().get();
    }
    return true;
}

// Builds the class and its functions from nothing, so no instruction of an earlier attempt
// survives. A true result with mRetryRequested set comes without a class: the caller has to test
// the flag before it reads mClass.
template <class TTypes>
bool BackendGenerator<TTypes>::GenerateAttempt(core::Graph* in_pGraph, bool in_bInit, bool in_bTerm) {
    SCompState& rState = *m_pCurrCompState;
    // What the last attempt left goes first: its sets release their locks into nothing.
    rState.mDataLifetimes.clear();
    rState.mFunctionStates.clear();
    rState.mClass = nullptr;
    rState.mOwnedClass.reset();
    rState.mRetryRequested = false;
    rState.mSuccess = false;
    rState.mCurrentFuncType = FUNCTION_TYPE_EVALUATE;
    rState.mBlockInitializedFlag = core::DataID();
    // Comes after the clears, so that the old sets are gone before the pool takes up work for the
    // new attempt.
    mDependencySets.Resume();

    rState.mOwnedClass = std::make_unique<Class>(in_pGraph->GetName(), mPlatform, in_pGraph->GetParameters().size());
    rState.mClass = rState.mOwnedClass.get();
    // This flag belongs to the generator and not to the state. Left set by an abandoned attempt,
    // it would place an old label number in the new EVALUATE function.
    mPendingInitLabel = false;

    // The order of these three calls is the creation order of the functions, and with it the order
    // in which Generate registers and numbers them.
    if (in_bTerm)
        OpenEntryFunction(in_pGraph, FUNCTION_TYPE_TERM);
    OpenEntryFunction(in_pGraph, FUNCTION_TYPE_EVALUATE);
    if (in_bInit)
        OpenEntryFunction(in_pGraph, FUNCTION_TYPE_INIT);

    // Zero means that the walk completed. On any other result the functions stay unclosed and
    // Generate raises the error.
    rState.mSuccess = Traverse(in_pGraph, false) == 0;

    if (rState.mSuccess) {
        // Each call makes its function the current one, so the closing instructions go to the
        // right place whatever function the walk ended in.
        if (in_bInit)
            CloseEntryFunction(FUNCTION_TYPE_INIT);
        CloseEntryFunction(FUNCTION_TYPE_EVALUATE);
        if (in_bTerm)
            CloseEntryFunction(FUNCTION_TYPE_TERM);
    }
    // The discarded class takes its functions with it; the lifetimes and function states go first,
    // since the latter hold plain pointers into the class.
    if (rState.mRetryRequested) {
        rState.mDataLifetimes.clear();
        rState.mFunctionStates.clear();
        rState.mClass = nullptr;
        rState.mOwnedClass.reset();
    }
    return rState.mSuccess;
}

// Adds an entry function named after the graph plus the suffix of its type, and resets its state.
// It does not make the function current. A name already taken in the class raises an error.
template <class TTypes>
void BackendGenerator<TTypes>::OpenEntryFunction(core::Graph* in_pGraph, TFUNC in_type) {
    SCompState& rState = *m_pCurrCompState;
    const core::DataID lName = in_pGraph->GetName() + core::sharedstring(FunctionTypeSuffix(in_type, false));
    Function* lFunction = rState.mClass->AddFunction(std::make_unique<Function>(lName, in_type));
    generatordetail::Require(lFunction != nullptr, "pFunction != NULL");
    SFunctionState& rFunction = rState.FunctionState(in_type);
    // The fresh state has section type EVALUATE for INIT and TERM functions too; there it only
    // means that no section is open.
    rFunction = SFunctionState();
    rFunction.mFunction = lFunction;
    TTypes::StartFunction(*lFunction);
}

// Ends any section the walk left open, then resolves labels, emits the exit and checks the
// function, in that order. The section's end label has to be placed before ResolveLabels sees the
// instruction table.
template <class TTypes>
void BackendGenerator<TTypes>::CloseEntryFunction(TFUNC in_type) {
    SCompState& rState = *m_pCurrCompState;
    rState.mCurrentFuncType = in_type;
    Function& rFunction = *rState.FunctionState(in_type).mFunction;
    if (in_type == FUNCTION_TYPE_EVALUATE) {
        // INIT sections are skipped when the flag is false and TERM sections when it is true.
        // Storing false at the end of EVALUATE therefore turns INIT code off for later evaluations
        // and lets TERM code run. Should an INIT section still be open, the store falls inside it,
        // which is enough because that section runs while the flag is true.
        if (rState.mBlockInitializedFlag.IsValid())
            EmitSetBool(rState.mBlockInitializedFlag, core::TypePath::kRootPath, false);
        if (rState.GetCurrentSectionType() == FUNCTION_TYPE_INIT)
            EndInitSection();
        // No later append can be relied on to place this label: ResolveLabels runs before the exit
        // is emitted. It is placed by hand at the end of the code so far.
        if (mPendingInitLabel) {
            rState.FunctionState(FUNCTION_TYPE_EVALUATE).mSectionType = FUNCTION_TYPE_EVALUATE;
            mPendingInitLabel = false;
            PlaceLabel(rState.mInitSectionEndLabel);
        }
    } else if (in_type == FUNCTION_TYPE_TERM) {
        // The end label goes after the last term-only operator, so the jump that skips the section
        // lands on the exit code.
        if (rState.GetCurrentSectionType() == FUNCTION_TYPE_TERM)
            EndTermSection();
    }
    ResolveLabels(rFunction.mInstructions);
    EmitExit(rFunction.GetName());
    TTypes::CheckClosedFunction(rFunction);
}

// Looks only among registered classes, so the graph being generated does not find itself. The name
// is built as in OpenEntryFunction, and the two must stay in step.
template <class TTypes>
typename BackendGenerator<TTypes>::Function* BackendGenerator<TTypes>::FindGraphFunction(const core::Graph* in_pGraph,
                                                                                        TFUNC in_type) const {
    if (in_pGraph == nullptr)
        return nullptr;
    const Class* lClass = mClassRepo.FindItem(in_pGraph->GetName());
    if (lClass == nullptr)
        return nullptr;
    return lClass->FindFunction(in_pGraph->GetName() + core::sharedstring(FunctionTypeSuffix(in_type, false)));
}

// Never creates an entry, unlike operator[] on the map. The pointer stays valid until the entry is
// erased, as adding other entries does not move it.
template <class TTypes>
typename BackendGenerator<TTypes>::SDataLifetime* BackendGenerator<TTypes>::FindLifetime(const core::Data* in_pData) {
    auto& rLifetimes = m_pCurrCompState->mDataLifetimes;
    const auto lEntry = rLifetimes.find(in_pData);
    return lEntry == rLifetimes.end() ? nullptr : &lEntry->second;
}

// Traversal hooks.

template <class TTypes>
bool BackendGenerator<TTypes>::BeginTraversal(core::Graph*, bool) {
    // Nothing to prepare: GenerateAttempt has opened the entry functions before the walk starts.
    return true;
}

template <class TTypes>
bool BackendGenerator<TTypes>::EndTraversal(core::Graph*) {
    // Closing is left to GenerateAttempt, which does it only when the whole walk completed.
    return true;
}

// Chooses where the datum lives, declares it there, opens a lifetime when that place is temporary
// memory, and last emits constructor calls, which need the declared memory. Parameters return
// early: they get neither a lifetime entry nor constructor calls here.
template <class TTypes>
bool BackendGenerator<TTypes>::OnDataActivated(core::Data* in_pData) {
    using namespace core;
    // A datum without connectors needs no memory, unless it is member data, which is declared even
    // when nothing in the graph touches it. OnDataCompleted applies the same test.
    if (in_pData->empty() && !in_pData->IsMemberData())
        return true;
    // External references use the memory of the datum they stand for; operators and graphs have
    // none.
    if (IsA<ExternalDataReference>(in_pData) || IsA<Operator>(in_pData) || IsA<Graph>(in_pData))
        return true;

    SCompState& rState = *m_pCurrCompState;
    bool lDeclared = true;
    std::uint32_t lRegister = 0;
    std::uint64_t lBlock = 0;
    DataRequest lRequest{};
    if (const auto* lConstant = AsA<ConstantData>(in_pData)) {
        lDeclared = DeclareConstant(in_pData->GetName(), in_pData->GetType(), lConstant->GetValue(), nullptr, nullptr);
    } else if (const auto* lParameter = AsA<ParameterData>(in_pData)) {
        // The position in the parameter list selects the register kind: the third parameter has
        // index 2 and gets kFirstParameterRegisterKind + 2. A datum missing from the list raises
        // an error.
        const Graph::Parameters& rParameters = in_pData->GetGraph()->GetParameters();
        std::uint64_t lIndex = 0;
        while (lIndex < rParameters.size() && rParameters[lIndex] != lParameter)
            ++lIndex;
        generatordetail::Require(lIndex < rParameters.size(), "paramit!=rParamList.end()");
        return DeclareVariable(in_pData->GetName(), in_pData->GetType(),
                               static_cast<std::uint32_t>(kFirstParameterRegisterKind + lIndex),
                               in_pData->GetExternalReadLevel() == EAccessLevel_None, nullptr, nullptr, 0xAE);
    } else if (const auto* lInstance = AsA<GraphDataInstance>(in_pData)) {
        // The size of the block comes from the bound graph's function of the same type as the
        // current one, so that graph must already be registered. A bind in a TERM section needs a
        // TERM function in the bound graph.
        const Function* lCalled = FindGraphFunction(lInstance->GetInstanceGraph(), rState.mCurrentFuncType);
        if (lCalled == nullptr) {
            // Named after the bind that binds the graph, as the bind would be.
            core::DataID lBind = in_pData->GetName();
            // Looks for a bind at the other end of the datum's connectors so that the error names
            // it; with none found, the datum's own name is used.
            for (const Connector* lConnector : *in_pData) {
                const auto* lDataEnd = AsA<DataConnector>(lConnector);
                const OperatorPort* lPort = lDataEnd != nullptr ? lDataEnd->GetOperatorPort() : nullptr;
                if (lPort != nullptr && IsA<BindOperator>(lPort->GetOperator())) {
                    lBind = lPort->GetOperator()->GetName();
                    break;
                }
            }
            throw InternalError(("The bound graph has no " + FunctionTypeSuffix(rState.mCurrentFuncType, true) +
                                 " function")
                                    .c_str(),
                                lBind);
        }
        // Two kinds are kept apart: lSizeRegister says which memory of the bound graph is
        // measured, lRegister where the block is put. Member data bound in TERM, for example, is
        // measured as static memory but placed in temporary memory; in EVALUATE both are static.
        const bool lInEvaluate = rState.mCurrentFuncType == FUNCTION_TYPE_EVALUATE;
        std::uint32_t lSizeRegister = 0;
        switch (lInstance->GetMemoryKind()) {
        case EGraphMemoryKind_MemberData:
            lSizeRegister = kStaticRegisterKind;
            lRegister = lInEvaluate ? kStaticRegisterKind : kTemporaryRegisterKind;
            break;
        case EGraphMemoryKind_WeaklyConstant:
            lSizeRegister = kWeaklyConstantRegisterKind;
            lRegister = lInEvaluate ? kWeaklyConstantRegisterKind : kTemporaryRegisterKind;
            break;
        case EGraphMemoryKind_DebugData:
            lSizeRegister = kDebugRegisterKind;
            lRegister = kDebugRegisterKind;
            break;
        default:
            throw std::runtime_error("false");
        }
        std::uint64_t lSize = Function::GetEntry(*lCalled, lSizeRegister);
        // A bound graph that uses no memory of this kind still gets a block, of size 1 instead of
        // 0.
        if (lSize == 0)
            lSize = 1;
        lDeclared = DeclareBlock(in_pData->GetName(), lSize, 16, lRegister, &lBlock, &lRequest);
    } else {
        if (!in_pData->IsMemberData())
            lRegister = kTemporaryRegisterKind;
        else
            lRegister = in_pData->IsWeaklyConstant() ? kWeaklyConstantRegisterKind : kStaticRegisterKind;
        lDeclared = DeclareVariable(in_pData->GetName(), in_pData->GetType(), lRegister, false, &lBlock, &lRequest,
                                    0xAE);
    }
    // Only data in temporary memory get a block to end. Other data may gain an entry later, when
    // CollectConnectionDependencies records a set on them.
    if (lRegister == kTemporaryRegisterKind) {
        SDataLifetime& rLifetime = rState.mDataLifetimes[in_pData];
        rLifetime.mBlocks.push_back(SBlockInfo{lBlock, in_pData->GetName(), lRequest});
        if (!in_pData->IsMemberData()) {
            const TFUNC lSection = rState.GetCurrentSectionType();
            // Code of such a section is jumped over in some runs, so a value made there may not
            // exist elsewhere. The section is noted for CheckReadsOfSectionTemporaries; member
            // data placed in temporary memory are exempt.
            if (lSection == FUNCTION_TYPE_INIT || lSection == FUNCTION_TYPE_TERM)
                rLifetime.mActivationSection = lSection;
        }
    }

    bool lConstructed = true;
    if (in_pData->GetType().HasPropertyInside(ETypeProperty_Constructor)) {
        std::vector<std::pair<TypePath, Type>> lPaths;
        in_pData->GetType().CollectSubPaths(ETypeProperty_Constructor, TypePath::kRootPath, lPaths);
        for (const auto& [lPath, lSubType] : lPaths) {
            // Functors inside the type get no constructor call, and OnDataCompleted leaves out
            // their destructor calls to match.
            if (lSubType.IsAFunctor())
                continue;
            if (!EmitConstructorCall(in_pData, lPath, lSubType)) {
                lConstructed = false;
                break;
            }
        }
    }
    return lDeclared && lConstructed;
}

// The order is destructor calls, then dependencies, then the end of the blocks, so the memory is
// still live while destructor code is emitted. False means only that the datum had no lifetime
// entry.
template <class TTypes>
bool BackendGenerator<TTypes>::OnDataCompleted(core::Data* in_pData) {
    using namespace core;
    // Declared before lLifetime, so it is destroyed after it: the sets that lLifetime releases on
    // return are still covered by the deferral.
    DependencySetPool::Deferral lDeferral(mDependencySets);
    if ((!in_pData->empty() || in_pData->IsMemberData()) && !IsA<ExternalDataReference>(in_pData)) {
        if (!IsA<Operator>(in_pData) && !IsA<Graph>(in_pData) && !IsA<ParameterData>(in_pData) &&
            in_pData->GetType().HasPropertyInside(ETypeProperty_Destructor)) {
            std::vector<std::pair<TypePath, Type>> lPaths;
            in_pData->GetType().CollectSubPaths(ETypeProperty_Destructor, TypePath::kRootPath, lPaths);
            for (const auto& [lPath, lSubType] : lPaths) {
                if (!lSubType.IsAFunctor())
                    EmitDestructorCall(in_pData, lPath, lSubType);
            }
        }
        // ProcessReadySet has collected this operator once already. In a multithreaded compile the
        // rest of its batch has been collected since, so the sets it reads may differ now.
        if (auto* lOperator = AsA<Operator>(in_pData))
            CollectDependencies(lOperator);
    }
    auto& rLifetimes = m_pCurrCompState->mDataLifetimes;
    const auto lEntry = rLifetimes.find(in_pData);
    if (lEntry == rLifetimes.end())
        return false;
    // Out of the map before its sets go, so that what their release completes finds a whole map.
    SDataLifetime lLifetime = std::move(lEntry->second);
    rLifetimes.erase(lEntry);
    EndDataLifetimes(lLifetime.mBlocks);
    return true;
}

// Decides whether the finished parts let a reference to temporary memory escape from the graph,
// then drops their sets. False means that the datum has no lifetime entry.
template <class TTypes>
bool BackendGenerator<TTypes>::OnExternalWritePortionReleased(core::Data* in_pData, const core::Mask& in_rPortion) {
    SDataLifetime* lLifetime = FindLifetime(in_pData);
    if (lLifetime == nullptr)
        return false;
    DependencyMask& rDependencies = lLifetime->mDependencies;
    // The mask has no type until a first set is recorded, so the type is tested before the
    // contents.
    if (!rDependencies.GetType().IsDefined() || rDependencies.empty())
        return true;
    DependencySetPool::Deferral lDeferral(mDependencySets);
    // With no reader outside the graph nothing can escape, and the check is skipped. A hit only
    // raises the flag; the walk goes on, and the whole graph is generated again afterwards.
    if (in_pData->GetExternalReadLevel() != core::EAccessLevel_None) {
        DependencySet lSet;
        UniteOverlapping(mDependencySets, rDependencies, in_rPortion, lSet);
        if (CheckScopeBlocks(lSet))
            m_pCurrCompState->mRetryRequested = true;
    }
    // The parts are final, so the temporaries they referred to are no longer held on their
    // account.
    RemoveDependencies(rDependencies, in_rPortion);
    return true;
}

// Expects a ready set that is not empty and an empty batch. With one init-only, one plain and one
// term-only operator ready, and nothing new arriving, three calls return them in that order: the
// first opens an INIT section, the second closes it, the third opens a TERM section.
template <class TTypes>
void BackendGenerator<TTypes>::TakeReadySet(ReadySet& io_rReady, ReadySet& io_rBatch) {
    using core::AsA;
    using core::Operator;
    SCompState& rState = *m_pCurrCompState;
    const auto lMoveIf = [&](auto&& in_rTest) {
        for (auto lIt = io_rReady.begin(); lIt != io_rReady.end();) {
            const Operator* lOperator = AsA<Operator>(*lIt);
            // Entries that are not operators fail the test and stay in the ready set.
            if (lOperator != nullptr && in_rTest(*lOperator)) {
                io_rBatch.insert(io_rBatch.end(), *lIt);
                lIt = io_rReady.erase(lIt);
            } else {
                ++lIt;
            }
        }
    };
    const auto lIsInitOnly = [](const Operator& in_rOperator) { return in_rOperator.IsInitOnly(); };

    // Init-only operators join as soon as they are ready; while an INIT section is open nothing
    // else does, and with none ready the section closes.
    lMoveIf(lIsInitOnly);
    if (io_rBatch.empty() && rState.GetCurrentSectionType() == FUNCTION_TYPE_INIT)
        EndInitSection();
    if (io_rBatch.empty()) {
        // Term-only operators wait while anything else is ready, which gathers them into fewer
        // TERM sections. An entry that is not an operator also counts as something else.
        bool lAllTermOnly = true;
        for (const core::Data* lData : io_rReady) {
            const Operator* lOperator = AsA<Operator>(lData);
            lAllTermOnly = lAllTermOnly && lOperator != nullptr && lOperator->IsTermOnly();
        }
        if (lAllTermOnly) {
            io_rBatch.swap(io_rReady);
        } else {
            lMoveIf([](const Operator& in_rOperator) { return !in_rOperator.IsTermOnly(); });
        }
    }

    // The moves above put a single kind of operator in the batch, so its first element can answer
    // for all of it.
    const Operator* lFirst = AsA<Operator>(*io_rBatch.begin());
    const bool lFirstInitOnly = lFirst != nullptr && lFirst->IsInitOnly();
    const bool lFirstTermOnly = lFirst != nullptr && lFirst->IsTermOnly();
    // A TERM section closes before anything else is generated, an INIT section included.
    if (!lFirstTermOnly && rState.GetCurrentSectionType() == FUNCTION_TYPE_TERM) {
        // EndTermSection leaves TERM as the current function. Without the switch below, the next
        // operators would be appended to TERM, and the test for opening an INIT section would look
        // at the wrong function.
        EndTermSection();
        rState.mCurrentFuncType = FUNCTION_TYPE_EVALUATE;
    }
    if (lFirstInitOnly && rState.GetCurrentSectionType() == FUNCTION_TYPE_EVALUATE)
        BeginInitSection();
    // When a TERM section is already open it is kept, so consecutive term-only batches share one
    // jump.
    if (lFirstTermOnly && rState.GetCurrentSectionType() == FUNCTION_TYPE_EVALUATE)
        BeginTermSection();
}

// The two modes differ in how long data live. Multithreaded, the whole batch is activated before
// any code and completed after all of it, so no operator's temporaries end while another of the
// batch may still run. Otherwise each operator completes before the next is activated, and its
// memory can be given back at once.
template <class TTypes>
bool BackendGenerator<TTypes>::ProcessReadySet(ReadySet& io_rBatch) {
    using namespace core;
    // The sync comes before the batch and separates it from earlier operators; inside the batch
    // there is none.
    if (mPlatform.GetMultithreaded())
        EmitSync();
    std::vector<Operator*> lOrder;
    lOrder.reserve(io_rBatch.size());
    for (Data* lData : io_rBatch)
        if (IsA<BindOperator>(lData))
            lOrder.push_back(AsA<Operator>(lData));
    for (Data* lData : io_rBatch)
        if (IsA<Operator>(lData) && !IsA<BindOperator>(lData) && !IsA<CopyOperator>(lData))
            lOrder.push_back(AsA<Operator>(lData));
    for (Data* lData : io_rBatch)
        if (IsA<CopyOperator>(lData))
            lOrder.push_back(AsA<Operator>(lData));

    if (mPlatform.GetMultithreaded()) {
        for (Operator* lOperator : lOrder)
            ActivateData(lOperator);
        for (Operator* lOperator : lOrder) {
            // Has to follow TakeReadySet's choice of section, since the read is judged against the
            // section that is open now.
            CheckReadsOfSectionTemporaries(lOperator);
            GenerateOperator(lOperator);
            CollectDependencies(lOperator);
        }
        for (Operator* lOperator : lOrder)
            CompleteData(lOperator);
    } else {
        for (Operator* lOperator : lOrder) {
            ActivateData(lOperator);
            CheckReadsOfSectionTemporaries(lOperator);
            GenerateOperator(lOperator);
            CollectDependencies(lOperator);
            CompleteData(lOperator);
            EmitSync();
        }
    }
    return true;
}

// Raises an error when the operator reads a temporary activated in a section of another type. A
// value made in an INIT section and read by plain EVALUATE code would be missing on the second
// evaluation. Two INIT sections may share one, because the flag that guards both changes only at
// the end of EVALUATE.
template <class TTypes>
void BackendGenerator<TTypes>::CheckReadsOfSectionTemporaries(core::Operator* in_pOperator) {
    const TFUNC lSection = m_pCurrCompState->GetCurrentSectionType();
    for (const core::OperatorPort* lPort : in_pOperator->GetPorts()) {
        if (lPort->GetReadLevel() == core::EAccessLevel_None)
            continue;
        for (const core::Connector* lConnector : *lPort) {
            const auto* lDataEnd = core::AsA<core::DataConnector>(lConnector->GetOppositeConnector());
            const core::Data* lData = lDataEnd != nullptr ? lDataEnd->GetData() : nullptr;
            const SDataLifetime* lLifetime = lData != nullptr ? FindLifetime(lData) : nullptr;
            // Passes data without a lifetime entry, data activated outside INIT and TERM sections,
            // and reads in a section of the same type.
            if (lLifetime == nullptr || lLifetime->mActivationSection == FUNCTION_TYPE_NONE ||
                lLifetime->mActivationSection == lSection)
                continue;
            throw InternalError((std::string("A temporary value of an ") +
                                 generatordetail::SectionName(lLifetime->mActivationSection) +
                                 " section is read outside it")
                                    .c_str(),
                                lData->GetName());
        }
    }
}

// Tests the classes one by one and calls the matching emitter; a copy passes its first port as
// input and its second as output. A new operator class needs a branch here and another in
// CollectDependencies, as both throw on a class they do not know.
template <class TTypes>
bool BackendGenerator<TTypes>::GenerateOperator(core::Operator* in_pOperator) {
    using namespace core;
    if (IsA<CopyOperator>(in_pOperator)) {
        return EmitCopy(in_pOperator->GetName(), in_pOperator->GetPorts()[0], in_pOperator->GetPorts()[1]);
    }
    if (auto* lOperator = AsA<CallSolverOperator>(in_pOperator))
        return EmitCallSolver(lOperator);
    if (auto* lOperator = AsA<GetReferenceOperator>(in_pOperator))
        return EmitGetReference(lOperator);
    if (auto* lOperator = AsA<BindOperator>(in_pOperator))
        return EmitBind(lOperator);
    if (auto* lOperator = AsA<ReinterpretFunctorOperator>(in_pOperator))
        return EmitReinterpretFunctor(lOperator);
    if (auto* lOperator = AsA<EvalFunctorOperator>(in_pOperator))
        return EmitEvalFunctor(lOperator);
    if (auto* lOperator = AsA<IfOperator>(in_pOperator))
        return EmitIf(lOperator);
    if (auto* lOperator = AsA<InitReferenceOperator>(in_pOperator))
        return EmitInitReference(lOperator);
    if (auto* lOperator = AsA<SwitchOperator>(in_pOperator))
        return EmitSwitch(lOperator);
    if (auto* lOperator = AsA<SerializeExecuteOperator>(in_pOperator))
        return EmitSerializeExecute(lOperator);
    if (auto* lOperator = AsA<GetDataOperator>(in_pOperator))
        return EmitGetData(lOperator);
    if (auto* lOperator = AsA<SetDataOperator>(in_pOperator))
        return EmitSetData(lOperator);
    throw std::runtime_error("\"Unknown operator\" == \"a good thing\"");
}

// Sections.

template <class TTypes>
bool BackendGenerator<TTypes>::DeclareBlockInitializedFlag() {
    SCompState& rState = *m_pCurrCompState;
    // The flag is shared by all sections of the graph in both functions, so whichever section
    // opens first declares it and gives it the name of its function. GenerateAttempt clears the
    // name for each attempt.
    if (rState.mBlockInitializedFlag.IsValid())
        return true;
    rState.mBlockInitializedFlag =
        CurrentFunction().GetName() + core::sharedstring("__blockinitialized__");
    // Static, because the value has to last from one evaluation to the next and on to the TERM
    // function.
    return DeclareVariable(rState.mBlockInitializedFlag, mBoolType, kStaticRegisterKind, false, nullptr, nullptr,
                           0xAF);
}

// Guards the code that follows with a jump to a label placed after it, taken when the flag is
// false. Does nothing when an INIT section is already open.
template <class TTypes>
void BackendGenerator<TTypes>::BeginInitSection() {
    SCompState& rState = *m_pCurrCompState;
    rState.mCurrentFuncType = FUNCTION_TYPE_EVALUATE;
    if (rState.GetCurrentSectionType() == FUNCTION_TYPE_INIT)
        return;
    rState.FunctionState(FUNCTION_TYPE_EVALUATE).mSectionType = FUNCTION_TYPE_INIT;
    // The earlier section's jump still leads to a label that has not been placed, so keeping that
    // label makes one section of the two: one jump, and one label after the second.
    if (mPendingInitLabel) {
        // Nothing was appended since the last section closed: this one continues it.
        mPendingInitLabel = false;
        return;
    }
    // The old label number can be overwritten: with no label pending, the earlier one has already
    // been placed.
    rState.mInitSectionEndLabel = NewLabel();
    DeclareBlockInitializedFlag();
    EmitConditionalJump(CurrentFunction().GetName(), rState.mBlockInitializedFlag, core::TypePath::kRootPath, false,
                        rState.mInitSectionEndLabel);
}

// Only marks the section as closed. Placing the label waits for the next instruction, so that
// another INIT section can still join this one.
template <class TTypes>
void BackendGenerator<TTypes>::EndInitSection() {
    SCompState& rState = *m_pCurrCompState;
    generatordetail::Require(rState.mCurrentFuncType == FUNCTION_TYPE_EVALUATE &&
                                 rState.GetCurrentSectionType() == FUNCTION_TYPE_INIT,
                             "m_pCurrCompState->mCurrentFuncType == TFUNC::FUNCTION_TYPE_EVALUATE && "
                             "m_pCurrCompState->GetCurrentSectionType() == TFUNC::FUNCTION_TYPE_INIT");
    mPendingInitLabel = true;
    rState.FunctionState(FUNCTION_TYPE_EVALUATE).mSectionType = FUNCTION_TYPE_EVALUATE;
}

// All three conditions count. A TERM section may append to its own function while the EVALUATE
// label is pending, and an INIT section that reopened has cleared the pending mark.
template <class TTypes>
void BackendGenerator<TTypes>::OnInstructionAppend() {
    SCompState& rState = *m_pCurrCompState;
    if (mPendingInitLabel && rState.mCurrentFuncType == FUNCTION_TYPE_EVALUATE &&
        rState.GetCurrentSectionType() == FUNCTION_TYPE_EVALUATE) {
        // Cleared before PlaceLabel, so that an append made while placing the label cannot place
        // it a second time.
        mPendingInitLabel = false;
        PlaceLabel(rState.mInitSectionEndLabel);
    }
}

// Switches the current function first, because the label and the jump must belong to TERM. The
// jump is taken when the flag is true, that is, when no evaluation has reached its end. An INIT
// label still pending stays pending for the next EVALUATE instruction.
template <class TTypes>
void BackendGenerator<TTypes>::BeginTermSection() {
    SCompState& rState = *m_pCurrCompState;
    generatordetail::Require(rState.mCurrentFuncType == FUNCTION_TYPE_EVALUATE,
                             "m_pCurrCompState->mCurrentFuncType == TFUNC::FUNCTION_TYPE_EVALUATE");
    rState.FunctionState(FUNCTION_TYPE_EVALUATE).mSectionType = FUNCTION_TYPE_EVALUATE;
    rState.mCurrentFuncType = FUNCTION_TYPE_TERM;
    rState.FunctionState(FUNCTION_TYPE_TERM).mSectionType = FUNCTION_TYPE_TERM;
    rState.mTermSectionEndLabel = NewLabel();
    DeclareBlockInitializedFlag();
    EmitConditionalJump(CurrentFunction().GetName(), rState.mBlockInitializedFlag, core::TypePath::kRootPath, true,
                        rState.mTermSectionEndLabel);
}

// Places the label at once, with no joining of adjacent sections as for INIT. TERM stays the
// current function; TakeReadySet changes it back when other operators follow.
template <class TTypes>
void BackendGenerator<TTypes>::EndTermSection() {
    SCompState& rState = *m_pCurrCompState;
    generatordetail::Require(rState.mCurrentFuncType == FUNCTION_TYPE_TERM,
                             "m_pCurrCompState->mCurrentFuncType == TFUNC::FUNCTION_TYPE_TERM");
    generatordetail::Require(rState.GetCurrentSectionType() == FUNCTION_TYPE_TERM,
                             "m_pCurrCompState->GetCurrentSectionType() == TFUNC::FUNCTION_TYPE_TERM");
    PlaceLabel(rState.mTermSectionEndLabel);
    rState.FunctionState(FUNCTION_TYPE_TERM).mSectionType = FUNCTION_TYPE_EVALUATE;
}

template <class TTypes>
bool BackendGenerator<TTypes>::EmitSync() {
    // Clears the list of the current function only; operators pending in the other functions stay
    // there.
    CurrentFunctionState().mPendingOperators.clear();
    return true;
}

// Dependency collection.

template <class TTypes>
bool BackendGenerator<TTypes>::CollectDependencies(core::Operator* in_pOperator) {
    using namespace core;
    // Works in three steps: gather the sets behind everything the operator reads, let the rule of
    // its class keep, extend or drop them, then record the result on everything it writes. Reading
    // comes first, so an operator that writes a datum it also reads still sees the old set.
    DependencySetPool::Deferral lDeferral(mDependencySets);
    DependencySet lSet;
    for (OperatorPort* lPort : in_pOperator->GetPorts())
        CollectPortDependencies(lPort, lSet);

    bool lResult = false;
    if (auto* lCopy = AsA<CopyOperator>(in_pOperator))
        lResult = CollectCopyDependencies(lCopy, lSet);
    else if (auto* lCall = AsA<CallSolverOperator>(in_pOperator))
        lResult = CollectCallSolverDependencies(lCall, lSet);
    else if (auto* lBind = AsA<BindOperator>(in_pOperator))
        lResult = CollectBindDependencies(lBind, lSet);
    else if (auto* lReinterpret = AsA<ReinterpretFunctorOperator>(in_pOperator))
        lResult = CollectReinterpretFunctorDependencies(lReinterpret, lSet);
    else if (auto* lEval = AsA<EvalFunctorOperator>(in_pOperator))
        lResult = CollectEvalFunctorDependencies(lEval, lSet);
    else if (auto* lReference = AsA<GetReferenceOperator>(in_pOperator))
        lResult = CollectGetReferenceDependencies(lReference, lSet);
    else if (auto* lIf = AsA<IfOperator>(in_pOperator))
        lResult = CollectIfDependencies(lIf, lSet);
    else if (auto* lInit = AsA<InitReferenceOperator>(in_pOperator))
        lResult = CollectInitReferenceDependencies(lInit, lSet);
    else if (auto* lSwitch = AsA<SwitchOperator>(in_pOperator))
        lResult = CollectSwitchDependencies(lSwitch, lSet);
    else if (auto* lSerialize = AsA<SerializeExecuteOperator>(in_pOperator))
        lResult = CollectSerializeExecuteDependencies(lSerialize, lSet);
    else if (auto* lGet = AsA<GetDataOperator>(in_pOperator))
        lResult = CollectGetDataDependencies(lGet, lSet);
    else if (auto* lSetData = AsA<SetDataOperator>(in_pOperator))
        lResult = CollectSetDataDependencies(lSetData, lSet);
    else
        throw std::runtime_error("false");

    if (lResult) {
        CurrentFunctionState().mPendingOperators.push_back(in_pOperator);
        // The reinterpreted functor is written through port 0 alone, so only that port receives
        // the set; ports 1 and 2 are held by locks instead.
        if (IsA<ReinterpretFunctorOperator>(in_pOperator)) {
            CollectConnectionDependencies(in_pOperator->GetPorts()[0], lSet);
        } else {
            if (IsA<BindOperator>(in_pOperator))
                CollectConnectionDependencies(in_pOperator->GetPorts()[1], lSet);
            // Runs with an empty set too: that removes the old sets from the parts just
            // overwritten, which would otherwise keep data alive needlessly.
            for (OperatorPort* lPort : in_pOperator->GetPorts())
                CollectConnectionDependencies(lPort, lSet);
        }
    }
    lSet.reset();
    return lResult;
}

// A copied value refers to whatever its source referred to, so the set passes on unchanged.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectCopyDependencies(core::CopyOperator*, DependencySet&) {
    return true;
}

// The set is dropped: what a solver writes does not count as referring to its inputs. Functor
// evaluation, serialised execution and setting data follow the same rule.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectCallSolverDependencies(core::CallSolverOperator*, DependencySet& io_rSet) {
    io_rSet.reset();
    return true;
}

// The result refers to the datum itself and not just to what it holds, so the first connection of
// port 0 is locked in addition to the sets already read. An unconnected port adds no lock.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectGetReferenceDependencies(core::GetReferenceOperator* in_pOperator,
                                                               DependencySet& io_rSet) {
    const core::OperatorPort* lData = in_pOperator->GetPorts()[0];
    if (!lData->empty())
        mDependencySets.AddLock(io_rSet, (*lData->begin())->GetConnection());
    return true;
}

// The new functor refers to what is connected to ports 1 and 2, so both connections are locked; an
// unconnected one is left out.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectReinterpretFunctorDependencies(core::ReinterpretFunctorOperator* in_pOperator,
                                                                     DependencySet& io_rSet) {
    for (std::size_t lIndex : {std::size_t{1}, std::size_t{2}}) {
        const core::OperatorPort* lPort = in_pOperator->GetPorts()[lIndex];
        if (!lPort->empty())
            mDependencySets.AddLock(io_rSet, (*lPort->begin())->GetConnection());
    }
    return true;
}

template <class TTypes>
bool BackendGenerator<TTypes>::CollectEvalFunctorDependencies(core::EvalFunctorOperator*, DependencySet& io_rSet) {
    io_rSet.reset();
    return true;
}

// With functors on the branches the result comes from a call and is treated like a solver's
// output. With plain values one of the inputs is handed on, so the sets of all that was read must
// stay.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectIfDependencies(core::IfOperator* in_pOperator, DependencySet& io_rSet) {
    if (in_pOperator->GetPorts()[1]->GetType().IsAFunctor())
        io_rSet.reset();
    return true;
}

// Requires that nothing the operator read carried a dependency, and raises an error otherwise.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectInitReferenceDependencies(core::InitReferenceOperator*,
                                                                DependencySet& io_rSet) {
    generatordetail::Require(!io_rSet, "io_rDependencies.empty()");
    return true;
}

// Same rule as for the If operator, judged by the type of port 2.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectSwitchDependencies(core::SwitchOperator* in_pOperator, DependencySet& io_rSet) {
    if (in_pOperator->GetPorts()[2]->GetType().IsAFunctor())
        io_rSet.reset();
    return true;
}

template <class TTypes>
bool BackendGenerator<TTypes>::CollectSerializeExecuteDependencies(core::SerializeExecuteOperator*,
                                                                   DependencySet& io_rSet) {
    io_rSet.reset();
    return true;
}

// The value obtained may still refer to what its source refers to, so the set is kept.
template <class TTypes>
bool BackendGenerator<TTypes>::CollectGetDataDependencies(core::GetDataOperator*, DependencySet&) {
    return true;
}

template <class TTypes>
bool BackendGenerator<TTypes>::CollectSetDataDependencies(core::SetDataOperator*, DependencySet& io_rSet) {
    io_rSet.reset();
    return true;
}

// Works part by part. Each connected datum's sets are moved from their place in the datum to their
// place in the port, and only those under the port's read mask join the result. A port that reads
// field a of a structure does not pick up what field b refers to.
template <class TTypes>
void BackendGenerator<TTypes>::CollectPortDependencies(core::OperatorPort* in_pPort, DependencySet& io_rSet) {
    using namespace core;
    if (in_pPort->GetReadLevel() == EAccessLevel_None)
        return;
    DependencyMask lRead(in_pPort->GetType());
    for (const Connector* lConnector : *in_pPort) {
        const auto* lDataEnd = static_cast<const DataConnector*>(lConnector->GetOppositeConnector());
        const Data* lData = lDataEnd->GetData();
        const SDataLifetime* lLifetime = lData != nullptr ? FindLifetime(lData) : nullptr;
        if (lLifetime == nullptr || !lLifetime->mDependencies.GetType().IsDefined() ||
            lLifetime->mDependencies.empty())
            continue;
        lRead.CopySubMask(lLifetime->mDependencies, lDataEnd->GetPath(), lConnector->GetPath());
    }
    if (lRead.empty())
        return;
    // The mask returned may refer to lScratch, so lScratch has to live through the call that uses
    // it.
    Mask lScratch;
    UniteOverlapping(mDependencySets, lRead, in_pPort->GetReadMask(lScratch), io_rSet);
}

// Replaces the sets on the written parts of every connected datum and leaves the other parts
// alone: writing field b keeps the set of field a. Optional ports are skipped.
template <class TTypes>
void BackendGenerator<TTypes>::CollectConnectionDependencies(core::OperatorPort* in_pPort, DependencySet& io_rSet) {
    using namespace core;
    if (in_pPort->GetWriteLevel() == EAccessLevel_None || in_pPort->IsOptional())
        return;
    DependencySetPool::Deferral lDeferral(mDependencySets);
    Mask lScratch;
    const Mask& rWritten = in_pPort->GetWriteMask(lScratch);
    for (const Connector* lConnector : *in_pPort) {
        const auto* lDataEnd = static_cast<const DataConnector*>(lConnector->GetOppositeConnector());
        Data* lData = lDataEnd->GetData();
        if (lData == nullptr)
            continue;
        SDataLifetime* lLifetime = nullptr;
        // A set that holds something creates the entry when missing, for data outside temporary
        // memory too. An empty set has nothing to record, so it only clears parts of an entry that
        // already holds sets.
        if (io_rSet) {
            lLifetime = &m_pCurrCompState->mDataLifetimes[lData];
        } else {
            lLifetime = FindLifetime(lData);
            if (lLifetime == nullptr || !lLifetime->mDependencies.GetType().IsDefined() ||
                lLifetime->mDependencies.empty())
                continue;
        }
        if (!lLifetime->mDependencies.GetType().IsDefined())
            lLifetime->mDependencies.SetType(lData->GetType());
        Mask lParts(lData->GetType());
        // The write mask is expressed in the port's type; this moves it from the connector's path
        // in the port to the matching path in the datum.
        lParts.CopySubMask(rWritten, lConnector->GetPath(), lDataEnd->GetPath());
        AssignDependencies(lLifetime->mDependencies, lParts, io_rSet);
    }
}

// Registration and the backend's default steps.

template <class TTypes>
bool BackendGenerator<TTypes>::RegisterFunction(const core::DataID& in_rName, Function* in_pFunction) {
    // The repository receives a plain pointer; the function belongs to its class, which
    // mOwnedClasses keeps until the generator is destroyed.
    mFunctionRepo.AddItem(in_rName, in_pFunction);
    return true;
}

template <class TTypes>
void BackendGenerator<TTypes>::RegisterClass(const core::DataID& in_rName, Class* in_pClass) {
    mClassRepo.AddItem(in_rName, in_pClass);
}

template <class TTypes>
bool BackendGenerator<TTypes>::EndFunction() {
    return true;
}

// Called after all labels of the function are placed and before its exit; a backend that patches
// jump targets does so here.
template <class TTypes>
void BackendGenerator<TTypes>::ResolveLabels(InstructionTable&) {}

// Nothing is given back by default. A backend that reuses temporary memory overrides this, and
// receives the blocks when their datum completes.
template <class TTypes>
void BackendGenerator<TTypes>::EndDataLifetimes(std::vector<SBlockInfo>&) {}

template <class TTypes>
bool BackendGenerator<TTypes>::IsDataInBlockList(const core::DataID&, const std::vector<SBlockInfo>&) {
    return false;
}

// With this answer OnExternalWritePortionReleased requests no retry. A backend that returns true
// must also move the temporary elsewhere for the next attempt, or the graph runs into the attempt
// limit.
template <class TTypes>
bool BackendGenerator<TTypes>::CheckScopeBlocks(const DependencySet&) {
    return false;
}

} // namespace quill::compiler::backend
