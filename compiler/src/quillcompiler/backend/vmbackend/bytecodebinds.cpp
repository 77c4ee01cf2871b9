// The bytecode generator's binds, functor calls and functor reinterpretation.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/backend/vmbackend/bytecodegenerator.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

using quillvm::Address;
using quillvm::SDataReq;

namespace {

// Turns bind, functor call and functor reinterpretation operators into bytecode records. EmitBind
// gathers the bound addresses and preconditions, picks a binding table, builds the functor record
// that points at it, and appends bind or rebind records, with the functor embedded where it can
// be. CollectBindDependencies lists what such a functor refers to and finds the table by the name
// EmitBind declared it under. Calls go through EmitFunctorCall, which takes user-assignable
// results by way of a temporary. Functor parameters are matched by name, not by position.
void Require(bool in_bCondition, const char* in_pText) {
    if (!in_bCondition)
        throw std::runtime_error(in_pText);
}

// Kinds of a bound value. They share the mKind byte with the parameter registers, and
// MakeBoundValues sorts by that byte, so these numbers also decide the order of the entries.
constexpr std::uint8_t kCodeValue = 0;
constexpr std::uint8_t kDebugValue = 3;
constexpr std::uint8_t kStaticValue = 4;
constexpr std::uint8_t kWeaklyConstantValue = 5;
// Bytes 4-23 of a functor record, embedded at the same place in bind and rebind.
constexpr std::size_t kFunctorRecordOffset = 4;
// The copy in EmitBind takes bytes 4 up to, but not including, 4 + 20 = 24. A functor field placed
// outside that range would be missing from an embedded functor.
constexpr std::size_t kFunctorRecordSize = 20;

// Takes a position counted from the first binding, not a port index. MakeBoundValues, which
// EmitBind calls first, refuses more bindings than there are registers from EParamBase on.
std::uint8_t ParameterRegister(std::uint64_t in_binding) {
    return static_cast<std::uint8_t>(Address::EParamBase + in_binding);
}

// A functor passes at most ParamRegisters::kMaxFunctorParams parameters: more is the user's limit.
void CheckFunctorParameters(std::uint64_t in_count, const core::Operator* in_pOperator) {
    // Callers index a register array by parameter number, so this check has to come before their
    // loops.
    if (in_count > quillvm::ParamRegisters::kMaxFunctorParams) {
        throw CompilerError(("A functor takes at most " + std::to_string(quillvm::ParamRegisters::kMaxFunctorParams) +
                             " parameters; this one has " + std::to_string(in_count) + ".")
                                .c_str(),
                            in_pOperator->GetName());
    }
}

core::FunctorType FunctorOf(const core::Type& in_rType) { return in_rType.GetAsFunctor(); }

} // namespace

// Starts at the first binding, so a fixed or precondition port of the same name is not matched.
// The first match wins; MakePreconditions insists on one, while MakeBindFunctor accepts null.
core::OperatorPort* ByteCodeGenerator::FindBindingPort(core::BindOperator* in_pBind, const std::string& in_rName) {
    const auto& rPorts = in_pBind->GetPorts();
    for (std::size_t i = in_pBind->GetFirstBindingIndex(); i < rPorts.size(); ++i)
        if (rPorts[i]->GetName() == in_rName)
            return rPorts[i];
    return nullptr;
}

Address ByteCodeGenerator::ResultReference(core::BindOperator* in_pBind) {
    // No result binding, or an index past the bindings, gives the null address; the test also
    // keeps the port lookup below in range.
    if (!in_pBind->HasResultBinding() || in_pBind->GetResultBinding() >= in_pBind->GetNbBindings())
        return Address();
    const core::OperatorPort* lPort =
        in_pBind->GetPorts()[in_pBind->GetFirstBindingIndex() + in_pBind->GetResultBinding()];
    return AddressThrough(lPort->GetFirstDataConnector(), in_pBind->GetResultPath());
}

// Collects the entries of the binding table as pairs of kind and address, sorted by kind. A
// controller contributes only its parameters, as the code and memory entries are made for plain
// binds alone.
std::vector<ByteCodeGenerator::BoundValue> ByteCodeGenerator::MakeBoundValues(core::BindOperator* in_pBind) {
    const auto& rPorts = in_pBind->GetPorts();
    const bool lController = in_pBind->IsControllerFlagSet();
    std::vector<BoundValue> lValues;
    const core::Graph* lBound = nullptr;
    if (!lController && !rPorts[0]->empty()) {
        lBound = in_pBind->GetBoundGraph();
        // The callee's function is of the type being compiled now: a bind met while compiling Init
        // binds the callee's Init function.
        const TFUNC lType = State().mCurrentFuncType;
        const Function* lCalled = FindGraphFunction(lBound, lType);
        if (lCalled == nullptr) {
            throw InternalError(("The bound graph has no " + FunctionTypeSuffix(lType, true) + " function").c_str(),
                                in_pBind->GetName());
        }
        // The code entry is the callee's index in the function repository, wrapped as a virtual
        // address. An unknown name yields the item count, which the next line rejects.
        const std::uint64_t lIndex = mFunctionRepo.GetItemId(lCalled->GetName());
        Require(lIndex < mFunctionRepo.GetNbItems(), "pCalledCode?true:false");
        lValues.push_back({kCodeValue, Address::Make(Address::EVirtual, static_cast<std::uint32_t>(lIndex))});
        // Ports 2, 3 and 4 supply the static, weakly constant and debug memory. Each gets an entry
        // only when the callee has a nonzero entry for that register.
        if (Function::GetEntry(*lCalled, Address::EStatic) != 0)
            lValues.push_back({kStaticValue, AddressOf(rPorts[2])});
        if (Function::GetEntry(*lCalled, Address::EWeaklyConstant) != 0)
            lValues.push_back({kWeaklyConstantValue, AddressOf(rPorts[3])});
        if (Function::GetEntry(*lCalled, Address::EDebug) != 0) {
            const Address lDebug = AddressOf(rPorts[4]);
            lValues.push_back({kDebugValue, lDebug});
            // The caller's database takes over the callee's debug records.
            VMProgramDatabase& rDatabase = Database();
            for (const auto& lTag : lCalled->GetProgramDatabase().GetWatchTags())
                rDatabase.GetWatchTags().emplace(lTag.first, lTag.second);
            rDatabase.PromoteSolverCallsDebugAddresses(lCalled->GetProgramDatabase(), lDebug);
        }
    }
    // Without a bound graph the code entry is still made, with a null address. EmitBind looks for
    // exactly this entry to recognise a functor with nothing bound.
    if (!lController && rPorts[0]->empty())
        lValues.push_back({kCodeValue, Address()});

    const std::uint64_t lFirst = in_pBind->GetFirstBindingIndex();
    if (rPorts.size() - lFirst > Address::kMaxRegisterCount - Address::EParamBase) {
        throw InternalError("Resulting bound operator exceeds the maximum number of parameter registers",
                            in_pBind->GetName());
    }
    // The position i also counts unconnected bindings, so registers keep gaps: with the second of
    // three unconnected, the others get EParamBase + 0 and EParamBase + 2. MakeBindFunctor hands
    // the gap to the functor's caller.
    for (std::uint64_t i = 0; lFirst + i < rPorts.size(); ++i) {
        const core::OperatorPort* lPort = rPorts[lFirst + i];
        if (lPort->empty())
            continue;
        // A result binding is bound only when the callee's parameter is connected, unless it is
        // a resource ('%').
        if (!lController && in_pBind->HasResultBinding() && i == in_pBind->GetResultBinding() &&
            (lPort->GetName().empty() || lPort->GetName()[0] != '%')) {
            // With no bound graph lBound is null, so a result binding that is not a resource is
            // left out as well.
            const bool lUsed = lBound != nullptr && i < lBound->GetParameters().size() &&
                               !lBound->GetParameters()[i]->empty();
            if (!lUsed)
                continue;
        }
        lValues.push_back({ParameterRegister(i), AddressOf(lPort)});
    }
    // The debug entry is pushed after the static and weakly constant ones although its kind is
    // lower: 0, 4, 5, 3 becomes 0, 3, 4, 5.
    std::stable_sort(lValues.begin(), lValues.end(),
                     [](const BoundValue& in_rA, const BoundValue& in_rB) { return in_rA.mKind < in_rB.mKind; });
    return lValues;
}

std::vector<ByteCodeGenerator::PreconditionEntry> ByteCodeGenerator::MakePreconditions(core::BindOperator* in_pBind) {
    const std::uint64_t lCount = in_pBind->GetPreconditionCount();
    // EmitBind has already refused counts above kMaxPreconditions with a user error, so on that
    // path this bound is not reached.
    if (lCount > kMaxPreconditions + 1) {
        throw InternalError("Resulting bound operator exceeds the maximum number of preconditions",
                            in_pBind->GetName());
    }
    const std::uint64_t lFirstBinding = in_pBind->GetFirstBindingIndex();
    std::vector<PreconditionEntry> lEntries;
    for (std::uint64_t j = 0; j < lCount; ++j) {
        // Precondition ports lie between the fixed ports and the first binding.
        const core::OperatorPort* lPort = in_pBind->GetPorts()[core::BindOperator::kFixedPortCount + j];
        const core::DataConnector* lFunctor = lPort->GetFirstDataConnector();
        Require(lFunctor != nullptr && lFunctor->GetType().IsAFunctor(),
                "pPreConditionFunctorConn->GetType().IsAFunctor()");
        const core::FunctorType lType = FunctorOf(lFunctor->GetType());
        CheckFunctorParameters(lType.GetParameterCount(), in_pBind);
        PreconditionEntry lEntry;
        // The id is the precondition's position in the operator. It stays with the entry when
        // EmitBind later splits static from changing preconditions.
        lEntry.mId = static_cast<std::uint8_t>(j);
        lEntry.mFunctor = AddressOf(lPort);
        lEntry.mParameterRegisters.fill(quillvm::kUnusedParameterRegister);
        for (std::uint64_t k = 0; k < lType.GetParameterCount(); ++k) {
            // A precondition reads its arguments from the registers of the bind's own parameters,
            // so each of its parameter names must exist among the bindings. The port index less
            // the first binding gives the position that ParameterRegister expects.
            const core::OperatorPort* lBinding = FindBindingPort(in_pBind, lType.GetParameterName(k));
            Require(lBinding != nullptr, "operatorPortIt != in_pBindOp->GetPorts().end()");
            lEntry.mParameterRegisters[k] = ParameterRegister(in_pBind->GetPortIndex(lBinding) - lFirstBinding);
        }
        lEntries.push_back(lEntry);
    }
    return lEntries;
}

// Only builds the functor record; EmitBind decides whether it is embedded in a bind or appended by
// itself.
InstructionRecord ByteCodeGenerator::MakeBindFunctor(core::BindOperator* in_pBind, SDataReq in_function) {
    const core::OperatorPort* lTarget = in_pBind->GetPorts()[1];
    const core::DataConnector* lFunctor = lTarget->GetFirstDataConnector();
    Require(lFunctor != nullptr && lFunctor->GetType().IsAFunctor(), "pTargetFunctorConn->GetType().IsAFunctor()");
    const core::FunctorType lType = FunctorOf(lTarget->GetType());
    CheckFunctorParameters(lType.GetParameterCount(), in_pBind);
    const std::uint64_t lFirstBinding = in_pBind->GetFirstBindingIndex();
    // Indexed by the functor's parameter order, with the callee's registers as values. For a
    // functor (x, y) whose x is the open binding 2 and y the open binding 0, it starts with
    // EParamBase + 2, EParamBase + 0.
    ByteQuad lRegisters;
    lRegisters.fill(quillvm::kUnusedParameterRegister);
    for (std::uint64_t k = 0; k < lType.GetParameterCount(); ++k) {
        // The caller supplies a parameter into the register of the unconnected binding of its name.
        const core::OperatorPort* lBinding = FindBindingPort(in_pBind, lType.GetParameterName(k));
        // A connected binding already has its value in the table, so its slot stays marked unused.
        if (lBinding != nullptr && lBinding->empty())
            lRegisters[k] = ParameterRegister(in_pBind->GetPortIndex(lBinding) - lFirstBinding);
    }
    InstructionRecord lRecord(VMOpcode::Functor);
    lRecord.Set(FieldId::Function, in_function)
        .Set(FieldId::Destination, AddressOf(lTarget))
        .Set(FieldId::ParameterRegisters, lRegisters)
        .Set(FieldId::Result, ResultReference(in_pBind));
    return lRecord;
}

// Appends, in this order and as far as needed: the prebind in an INIT section, the bind or rebind,
// a separate functor record, the call, and the controller's solve job. The table must be known
// before the functor record is built, because that record carries its address.
bool ByteCodeGenerator::EmitBind(core::BindOperator* in_pBind) {
    const auto& rPorts = in_pBind->GetPorts();
    const std::uint64_t lPortCount = rPorts.size();
    const std::uint64_t lPreconditions = in_pBind->GetPreconditionCount();
    // These user limits are tested before the helpers run, so that exceeding them is reported as a
    // compile error and not as an internal one.
    if (in_pBind->GetNbBindings() > kMaxBindings)
        throw CompilerError("Too many parameters in function call.", in_pBind->GetName());
    if (lPreconditions > kMaxPreconditions)
        throw CompilerError("Too many preconditions for function call.", in_pBind->GetName());

    std::vector<BoundValue> lValues = MakeBoundValues(in_pBind);
    std::vector<PreconditionEntry> lConditions = MakePreconditions(in_pBind);
    const bool lController = in_pBind->IsControllerFlagSet();
    const core::DataID& rName = in_pBind->GetName();

    // True when the graph port is unconnected and no binding contributed a value; no table is
    // reserved then.
    if (!lController && lValues.size() == 1 && lValues[0].mKind == kCodeValue && lValues[0].mAddress.IsNull() &&
        lConditions.empty()) {
        // Nothing is bound: a functor without function, written like a bound one.
        Append(rName, MakeBindFunctor(in_pBind, SDataReq{}));
        return true;
    }

    SDataReq lTable;
    // A controller brings its table through port 0, so no block is declared for it.
    if (lController) {
        Require(lConditions.empty(), "lPrecondBindings.size() == 0");
        lTable = {AddressOf(rPorts[0]), 8};
    } else {
        // A generator's table lies in weakly constant memory, since part of it is filled in an
        // INIT section and used by later evaluations; other tables are temporary.
        const bool lWeaklyConstant = in_pBind->IsGeneratorFlagSet();
        const std::uint32_t lRegister = lWeaklyConstant ? Address::EWeaklyConstant : Address::ETemporary;
        // 16 bytes per precondition, 8 per other port and 40 fixed. With 10 ports, 2 of them
        // preconditions, that is 32 + 64 + 40 = 136.
        const std::uint64_t lSize = 16 * lPreconditions + 8 * (lPortCount - lPreconditions) + 40;
        std::uint64_t lBlock = 0;
        // CollectBindDependencies looks the block up by this name, so the suffix has to be the
        // same in both places.
        DeclareTypedBlock(rName + core::sharedstring("<<binding table>>"), in_pBind->GetType(), lSize, lRegister,
                          &lBlock, &lTable);
        core::Data* lFunctorData = rPorts[1]->GetConnectedData();
        if (!lWeaklyConstant && lFunctorData != nullptr) {
            // The table lives as long as the functor that points at it.
            State().mDataLifetimes[lFunctorData].mBlocks.push_back(SBlockInfo{lBlock, rName, lTable});
        }
    }

    const InstructionRecord lFunctor = MakeBindFunctor(in_pBind, lTable);
    // True when table, destination and result all lie outside temporary and parameter memory. Only
    // then may the functor record be written once, together with the prebind.
    const bool lStatic = !IsTemporaryOrParameter(lTable.mAddress) &&
                         !IsTemporaryOrParameter(GetAddressField(lFunctor.GetData(), FieldId::Destination)) &&
                         !IsTemporaryOrParameter(GetAddressField(lFunctor.GetData(), FieldId::Result));
    // A controller's table exists already, so it is rebound from the start.
    bool lRebind = lController;
    bool lEmbedded = false;
    // Prebind and main record both start from this head, so they agree on table and counts. With
    // 10 ports and 2 preconditions the first free parameter is 10 - 2 + 3 = 11. Embedding also
    // sets lEmbedded, which decides below whether a separate functor record is still due.
    const auto lHead = [&](VMOpcode in_opcode, bool in_bEmbed) {
        InstructionRecord lRecord(in_opcode);
        lRecord.Set(FieldId::Target, lTable)
            .Set(FieldId::BindPreconditionCount, static_cast<std::int64_t>(lPreconditions))
            .Set(FieldId::FirstFreeParameter, static_cast<std::int64_t>(lPortCount - lPreconditions + 3))
            .Set(FieldId::ControllerFlag, std::int64_t{lController ? 1 : 0});
        if (in_bEmbed) {
            std::memcpy(lRecord.GetData() + kFunctorRecordOffset, lFunctor.GetData() + kFunctorRecordOffset,
                        kFunctorRecordSize);
            lEmbedded = true;
        }
        return lRecord;
    };

    if (in_pBind->IsGeneratorFlagSet()) {
        // What does not change between evaluations is bound once, in an INIT section.
        std::vector<BoundValue> lStaticValues;
        std::vector<BoundValue> lChangingValues;
        // An address in temporary or parameter memory counts as changing. Both lists keep the
        // order of lValues and so remain sorted by kind.
        for (const BoundValue& rValue : lValues)
            (IsTemporaryOrParameter(rValue.mAddress) ? lChangingValues : lStaticValues).push_back(rValue);
        std::vector<PreconditionEntry> lStaticConditions;
        std::vector<PreconditionEntry> lChangingConditions;
        for (const PreconditionEntry& rCondition : lConditions)
            (IsTemporaryOrParameter(rCondition.mFunctor) ? lChangingConditions : lStaticConditions).push_back(rCondition);
        if (!lStaticValues.empty() || !lStaticConditions.empty()) {
            SCompState& rState = State();
            // When an INIT section of Evaluate is already open, the prebind joins it and no
            // section is begun or ended.
            const bool lInInitSection = rState.mCurrentFuncType == FUNCTION_TYPE_EVALUATE &&
                                        rState.GetCurrentSectionType() == FUNCTION_TYPE_INIT;
            // The function type and both section types are saved here and put back after
            // EndInitSection, so that the records that follow continue where emission stood
            // before.
            const TFUNC lFunctionType = rState.mCurrentFuncType;
            const TFUNC lEvaluateSection = rState.FunctionState(FUNCTION_TYPE_EVALUATE).mSectionType;
            const TFUNC lTermSection = rState.FunctionState(FUNCTION_TYPE_TERM).mSectionType;
            if (!lInInitSection)
                BeginInitSection();
            AppendBind(rName + core::sharedstring("_prebind"), lHead(VMOpcode::Bind, lStatic), lStaticValues,
                       lStaticConditions);
            if (!lInInitSection) {
                EndInitSection();
                rState.mCurrentFuncType = lFunctionType;
                rState.FunctionState(FUNCTION_TYPE_EVALUATE).mSectionType = lEvaluateSection;
                rState.FunctionState(FUNCTION_TYPE_TERM).mSectionType = lTermSection;
            }
            // The prebind has set up the table, so whatever still changes follows as a rebind.
            lRebind = true;
        }
        lValues = std::move(lChangingValues);
        lConditions = std::move(lChangingConditions);
    }

    // Skipped when the table is already set up and nothing is left to change. A functor that is
    // not static is embedded here, because a prebind does not carry it.
    if (!(lRebind && lValues.empty() && lConditions.empty()))
        AppendBind(rName, lHead(lRebind ? VMOpcode::Rebind : VMOpcode::Bind, !lStatic), lValues, lConditions);
    // Two cases remain: the functor is static but there was no prebind, or it is not static and
    // the record above was skipped.
    if (!lEmbedded)
        Append(rName + core::sharedstring("_initfunctor"), lFunctor);
    // The call reads the functor from port 1, so it has to follow the record that writes it.
    if (in_pBind->IsCallFlagSet()) {
        InstructionRecord lCall(VMOpcode::FunctorCall);
        lCall.Set(FieldId::Functor, AddressOf(rPorts[1]));
        Append(rName + core::sharedstring("_call"), lCall);
    }
    // After a controller is rebound, a job is appended that takes the controller as its argument.
    // The argument's size is 0 when port 0 has no data or its type reports a negative size.
    if (lController) {
        const core::Data* lControllerData = rPorts[0]->GetConnectedData();
        const SDataReq lArgument[] = {
            {AddressOfConnectedData(rPorts[0]),
             lControllerData != nullptr
                 ? static_cast<std::uint32_t>(std::max(lControllerData->GetType().GetSize(mPlatform), 0))
                 : 0u}};
        Append(rName + core::sharedstring("rebindsolve"),
               MakeJob(mJobNames.GetOrAdd("QuillEvaluateController_Solve(*)"), lArgument, Address(), std::uint16_t{0}));
    }
    return true;
}

// Locks the connections the functor refers to and lists its table, so that they stay alive as long
// as the set does.
bool ByteCodeGenerator::CollectBindDependencies(core::BindOperator* in_pBind, DependencySet& io_rSet) {
    DependencySetPool& rSets = DependencySets();
    const auto& rPorts = in_pBind->GetPorts();
    const std::uint64_t lFirst = in_pBind->GetFirstBindingIndex();
    // The result binding is locked whatever its read level. If it is also read, the loop below
    // locks it again, which is sound because locks are released once per listing.
    if (in_pBind->HasResultBinding() && lFirst + in_pBind->GetResultBinding() < rPorts.size())
        rSets.AddPortLocks(io_rSet, *rPorts[lFirst + in_pBind->GetResultBinding()]);
    if (!in_pBind->IsControllerFlagSet()) {
        const MemoryCompiler::BlockID lTable =
            Memory().GetBlockOfName(in_pBind->GetName() + core::sharedstring("<<binding table>>"));
        // No block carries this name when EmitBind wrote a functor with nothing bound.
        if (lTable != MemoryCompiler::INVALID_BLOCKID)
            rSets.AddBindingTable(io_rSet, in_pBind, lTable);
    }
    // Port 1 is left out: it is the functor being written, not something the functor refers to.
    for (std::size_t lPort : {0, 2, 4, 3})
        rSets.AddPortLocks(io_rSet, *rPorts[lPort]);
    // Bindings that are not read are passed over, apart from the result binding handled above.
    for (std::size_t i = lFirst; i < rPorts.size(); ++i)
        if (rPorts[i]->GetReadLevel() != core::EAccessLevel_None)
            rSets.AddPortLocks(io_rSet, *rPorts[i]);
    // These are the precondition ports, whose functors the table holds.
    for (std::size_t i = core::BindOperator::kFixedPortCount; i < lFirst; ++i)
        rSets.AddPortLocks(io_rSet, *rPorts[i]);
    return true;
}

void ByteCodeGenerator::EmitFunctorCall(const core::DataID& in_rOrigin, core::OperatorPort* in_pFunctorPort,
                                        const std::vector<Address>& in_rArguments, core::OperatorPort* in_pResultPort,
                                        bool in_bRecordCall) {
    static constexpr FieldId kArguments[] = {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2,
                                             FieldId::Argument3};
    InstructionRecord lCall(VMOpcode::FunctorCall);
    lCall.Set(FieldId::Functor, AddressOf(in_pFunctorPort));
    // There are four argument fields, so callers must keep the count within them; EmitEvalFunctor
    // checks its count beforehand.
    for (std::size_t i = 0; i < in_rArguments.size(); ++i)
        lCall.Set(kArguments[i], in_rArguments[i]);
    SDataReq lResult = RequestOf(in_pResultPort);
    // A null result address needs no temporary, and then no copy follows either.
    const bool lThroughTemporary = !lResult.mAddress.IsNull() && in_pResultPort->GetType().IsUserAssignable();
    if (lThroughTemporary) {
        // A user-assignable value is assigned from a temporary, not written over.
        SDataReq lTemporary;
        DeclareVariable(in_rOrigin + core::sharedstring(in_pResultPort->GetName() + "__TEMP__result__"),
                        in_pResultPort->GetType(), Address::ETemporary, false, nullptr, &lTemporary, 0xAE);
        // Only the address is redirected; the rest of the request still describes the result port.
        lResult.mAddress = lTemporary.mAddress;
    }
    lCall.Set(FieldId::Result, lResult);
    Append(in_rOrigin, lCall);
    if (in_bRecordCall)
        Database().AddReferenceToFunction(in_rOrigin, CodeAddress());
    if (lThroughTemporary) {
        const core::Type lReturned = in_pFunctorPort->GetType().GetAsFunctor().GetReturnType();
        Require(in_pResultPort->GetType().IsUserAssignable() && lReturned.IsUserAssignable(),
                "in_pResultPort->GetType().IsUserAssignable() && the functor's return type IsUserAssignable()");
        // Has to come after the call, which fills the temporary. The suffix gives the copy a name
        // of its own beside the call's.
        EmitCopyFromAddress(in_rOrigin + core::sharedstring("_cpy"), lResult.mAddress, in_pResultPort);
    }
}

// Evaluates the functor without arguments into the result port, and records no function reference
// for the call.
bool ByteCodeGenerator::EmitFunctorCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pFunctorPort,
                                        core::OperatorPort* in_pResultPort) {
    EmitFunctorCall(in_rOrigin, in_pFunctorPort, {}, in_pResultPort, false);
    return true;
}

bool ByteCodeGenerator::EmitEvalFunctor(core::EvalFunctorOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    // Port 0 is the functor and port 1 the result; the rest are arguments, so 5 ports mean 3
    // arguments. The operator must have at least these two ports, or the unsigned subtraction
    // would wrap.
    const std::size_t lArgumentCount = rPorts.size() - 2;
    if (lArgumentCount > quillvm::ParamRegisters::kMaxFunctorParams) {
        throw CompilerError(("A functor call passes at most " +
                             std::to_string(quillvm::ParamRegisters::kMaxFunctorParams) + " arguments; this one has " +
                             std::to_string(lArgumentCount) + ".")
                                .c_str(),
                            in_pOperator->GetName());
    }
    std::vector<Address> lArguments;
    for (std::size_t i = 0; i < lArgumentCount; ++i)
        lArguments.push_back(AddressOf(rPorts[2 + i]));
    EmitFunctorCall(in_pOperator->GetName(), rPorts[0], lArguments, rPorts[1], true);
    return true;
}

bool ByteCodeGenerator::EmitReinterpretFunctor(core::ReinterpretFunctorOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    const core::FunctorType lTarget = FunctorOf(rPorts[0]->GetType());
    const core::FunctorType lSource = FunctorOf(rPorts[1]->GetType());
    // Both sides are checked before the mapping is filled, as the loop writes one slot per target
    // parameter.
    CheckFunctorParameters(lTarget.GetParameterCount(), in_pOperator);
    CheckFunctorParameters(lSource.GetParameterCount(), in_pOperator);
    ByteQuad lMapping;
    lMapping.fill(quillvm::kUnusedParameterRegister);
    // Slot j belongs to the target's parameter j and holds what the source's FindParameter returns
    // for that name, so the two types may order their parameters differently. Slots past the
    // target's count stay unused.
    for (std::uint64_t j = 0; j < lTarget.GetParameterCount(); ++j)
        lMapping[j] = static_cast<std::uint8_t>(lSource.FindParameter(lTarget.GetParameterName(j)));
    InstructionRecord lRecord(VMOpcode::ReinterpretFunctor);
    // Port 0 is the destination and port 1 the source. Port 2 is optional, and without it the
    // result is the null address.
    lRecord.Set(FieldId::Source, AddressOf(rPorts[1]))
        .Set(FieldId::Destination, AddressOf(rPorts[0]))
        .Set(FieldId::Result, rPorts.size() > 2 ? AddressOf(rPorts[2]) : Address())
        .Set(FieldId::ParameterMapping, lMapping);
    Append(in_pOperator->GetName(), lRecord);
    return true;
}

} // namespace quill::compiler::backend::vmbackend
