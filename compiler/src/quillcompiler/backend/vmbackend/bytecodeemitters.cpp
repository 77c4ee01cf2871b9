// The bytecode generator's emitters of plain operators, copies, jumps and lifespan calls.
#include <stdexcept>
#include <string>
#include <vector>

#include "quill/runtime/hash.h"
#include "quillcompiler/backend/vmbackend/bytecodegenerator.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/simdcontainertype.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

using quillvm::Address;
using quillvm::SDataReq;

namespace {

void Require(bool in_bCondition, const char* in_pText) {
    if (!in_bCondition)
        throw std::runtime_error(in_pText);
}

// Lifespan functions of a SIMD container are those of its elements.
core::Type ElementOfContainers(core::Type in_type) {
    while (in_type.HasProperty(core::ETypeProperty_SIMDContainer)) {
        const core::Type lElement = in_type.GetAsSIMDContainer().GetElementType();
        if (!lElement.IsDefined() || lElement == in_type)
            break;
        in_type = lElement;
    }
    return in_type;
}

std::string ConstructorJobName(const core::Type& in_rType) {
    const core::Type lFunction = ElementOfContainers(in_rType).GetConstructor();
    return lFunction.GetNamePart(true) + "::" + lFunction.GetNamePart(false) + "(*)";
}

std::string DestructorJobName(const core::Type& in_rType) {
    const core::Type lFunction = ElementOfContainers(in_rType).GetDestructor();
    return lFunction.GetNamePart(true) + "::~" + lFunction.GetNamePart(false) + "(*)";
}

std::string AssignmentJobName(const core::Type& in_rType) {
    return ElementOfContainers(in_rType).GetAssignment().GetNamePart(true) + "::operator=(*,*)";
}

std::uint32_t BlackboardKey(const std::string& in_rName) {
    return Utils::hashString(in_rName.c_str(), in_rName.size(), false);
}

const core::DataConnector* DataEndOf(const core::OperatorPort* in_pPort) {
    return in_pPort != nullptr ? in_pPort->GetFirstDataConnector() : nullptr;
}

} // namespace

bool ByteCodeGenerator::EmitSetBool(const core::DataID& in_rName, const core::TypePath& in_rPath, bool in_bValue) {
    Address lTarget;
    Memory().GetAddress(lTarget, in_rName, in_rPath);
    InstructionRecord lRecord(VMOpcode::SetBool);
    lRecord.Set(FieldId::Target, lTarget).Set(FieldId::BoolValue, std::int64_t{in_bValue ? 1 : 0});
    Append(CurrentFunction().GetName(), lRecord);
    return true;
}

bool ByteCodeGenerator::EmitReturn(const core::DataID& in_rOrigin) {
    Append(in_rOrigin, MakeReturn());
    return true;
}

bool ByteCodeGenerator::EmitExit(const core::DataID& in_rOrigin) { return EmitReturn(in_rOrigin); }

bool ByteCodeGenerator::EmitConditionalJump(const core::DataID& in_rOrigin, const core::DataID& in_rFlag,
                                            const core::TypePath& in_rPath, bool in_bJumpWhenTrue,
                                            std::uint64_t in_label) {
    Address lFlag;
    Memory().GetAddress(lFlag, in_rFlag, in_rPath);
    Append(in_rOrigin, MakeConditionalJump(in_bJumpWhenTrue ? VMOpcode::JumpIfTrue : VMOpcode::JumpIfFalse,
                                           static_cast<std::int32_t>(in_label), SDataReq{lFlag, 1}));
    return true;
}

Address ByteCodeGenerator::DeclareDebugCopy(const core::DataID& in_rOperator, const std::string& in_rPostfix,
                                            const core::OperatorPort* in_pPort) {
    if (!mDebug || in_pPort == nullptr)
        return Address();
    const core::DataID lName = in_rOperator + core::sharedstring(in_pPort->GetName() + in_rPostfix);
    DeclareVariable(lName, in_pPort->GetType(), Address::EDebug, false, nullptr, nullptr, 0xAE);
    Address lAddress;
    Memory().GetAddress(lAddress, lName, core::TypePath::kRootPath);
    return lAddress;
}

bool ByteCodeGenerator::EmitCallSolver(core::CallSolverOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    if (rPorts.size() > quillvm::JobInstruction::kMaxArguments) {
        throw CompilerError(("A solver call passes at most " + std::to_string(quillvm::JobInstruction::kMaxArguments) +
                             " arguments; this one has " + std::to_string(rPorts.size()) + ".")
                                .c_str(),
                            in_pOperator->GetName());
    }
    std::vector<SDataReq> lArguments;
    const core::OperatorPort* lResult = nullptr;
    std::uint16_t lResultIndex = kNoResultPort;
    for (std::size_t i = 0; i < rPorts.size(); ++i) {
        lArguments.push_back(RequestOf(rPorts[i]));
        if (rPorts[i]->GetWriteLevel() != core::EAccessLevel_None && rPorts[i]->GetReadLevel() == core::EAccessLevel_None) {
            lResult = rPorts[i];
            lResultIndex = static_cast<std::uint16_t>(i);
        }
    }
    const Address lDebug = DeclareDebugCopy(in_pOperator->GetName(), "__debug__result__", lResult);
    const std::uint32_t lJobName = mJobNames.GetOrAdd(in_pOperator->GetSignature(false));
    Append(in_pOperator->GetName(), MakeJob(lJobName, lArguments, lDebug,
                                            lResult != nullptr ? std::optional<std::uint16_t>(lResultIndex)
                                                               : std::nullopt));

    if (!in_pOperator->IsInitOnly() && !in_pOperator->IsTermOnly()) {
        VMProgramDatabase& rDatabase = Database();
        if (in_pOperator->GetWatchTag() != 0)
            rDatabase.GetWatchTags().emplace(in_pOperator->GetWatchTag(),
                                             VMProgramDatabase::WatchTagInfo(in_pOperator->GetName()));
        rDatabase.AddReferenceToSolver(in_pOperator->GetName(), lDebug, CodeAddress());
        if (!lDebug.IsNull())
            rDatabase.AddDebugAddressForSolverCall(in_pOperator->GetName(), lDebug);
    }
    const std::string lModule = in_pOperator->GetRequiredModule();
    if (!lModule.empty())
        CurrentFunction().mRequiredModules.insert(lModule);
    return true;
}

bool ByteCodeGenerator::EmitGetData(core::GetDataOperator* in_pOperator) {
    core::OperatorPort* lResult = in_pOperator->GetPorts()[0];
    core::OperatorPort* lDefault = in_pOperator->GetPorts().size() > 1 ? in_pOperator->GetPorts()[1] : nullptr;
    const Address lDebug = DeclareDebugCopy(in_pOperator->GetName(), "__debug__result__", lResult);
    InstructionRecord lRecord(VMOpcode::GetData);
    lRecord.Set(FieldId::NameHash, std::int64_t{BlackboardKey(in_pOperator->GetKey())})
        .Set(FieldId::Blackboard, Address())
        .Set(FieldId::Result, RequestOf(lResult))
        .Set(FieldId::Default, AddressOfConnectedData(lDefault))
        .Set(FieldId::Debug, lDebug);
    Append(in_pOperator->GetName(), lRecord);
    if (!in_pOperator->IsInitOnly() && !in_pOperator->IsTermOnly()) {
        Database().AddReferenceToSolver(in_pOperator->GetName(), lDebug, CodeAddress());
        Database().AddDebugAddressForSolverCall(in_pOperator->GetName(), lDebug);
    }
    return true;
}

bool ByteCodeGenerator::EmitSetData(core::SetDataOperator* in_pOperator) {
    core::OperatorPort* lResult = in_pOperator->GetPorts()[0];
    core::OperatorPort* lInput = in_pOperator->GetPorts().size() > 1 ? in_pOperator->GetPorts()[1] : nullptr;
    const Address lDebug = DeclareDebugCopy(in_pOperator->GetName(), "__debug__input__", lInput);
    InstructionRecord lRecord(VMOpcode::SetData);
    lRecord.Set(FieldId::NameHash, std::int64_t{BlackboardKey(in_pOperator->GetKey())})
        .Set(FieldId::Blackboard, Address())
        .Set(FieldId::Input, RequestOf(lInput))
        .Set(FieldId::Result, AddressOfConnectedData(lResult))
        .Set(FieldId::Debug, lDebug);
    Append(in_pOperator->GetName(), lRecord);
    return true;
}

void ByteCodeGenerator::EmitCopyFromAddress(const core::DataID& in_rOrigin, Address in_source,
                                            core::OperatorPort* in_pDestination) {
    const SDataReq lDestination = RequestOf(in_pDestination);
    if (!in_pDestination->GetType().IsUserAssignable()) {
        Append(in_rOrigin, MakeMove(in_source, lDestination.mAddress, lDestination.mSize));
        return;
    }
    const SDataReq lArguments[] = {{in_source, lDestination.mSize}, lDestination};
    Append(in_rOrigin, MakeJob(mJobNames.GetOrAdd(AssignmentJobName(in_pDestination->GetType())), lArguments,
                               Address(), std::uint16_t{0}));
}

bool ByteCodeGenerator::EmitCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pInputPort,
                                 core::OperatorPort* in_pOutputPort) {
    if (in_pOutputPort->GetType().IsUserAssignable()) {
        Require(in_pInputPort->GetType().IsUserAssignable() && in_pOutputPort->GetType().IsUserAssignable(),
                "in_pInputPort->GetType().IsUserAssignable() && in_pOutputPort->GetType().IsUserAssignable()");
        const SDataReq lArguments[] = {RequestOf(in_pInputPort), RequestOf(in_pOutputPort)};
        Append(in_rOrigin, MakeJob(mJobNames.GetOrAdd(AssignmentJobName(in_pOutputPort->GetType())), lArguments,
                                   Address(), std::uint16_t{0}));
        return true;
    }
    const SDataReq lInput = RequestOf(in_pInputPort);
    const SDataReq lOutput = RequestOf(in_pOutputPort);
    Require(lInput.mSize == lOutput.mSize, "input.mSize == output.mSize");
    Append(in_rOrigin, MakeMove(lInput.mAddress, lOutput.mAddress, lOutput.mSize));
    return true;
}

bool ByteCodeGenerator::EmitGetReference(core::GetReferenceOperator* in_pOperator) {
    const core::OperatorPort* lData = in_pOperator->GetPorts()[0];
    const core::OperatorPort* lOutput = in_pOperator->GetPorts()[1];
    Require(lData->size() == 1 && lOutput->size() == 1,
            "in_pReferenceOp->GetReferencedDataPort()->size() == 1 && in_pReferenceOp->GetOutputPort()->size() == 1");
    if (lOutput->GetType().IsADynamicArrayPointer()) {
        // The referenced portion: the array at the connection's path.
        const core::Type lArray = lData->GetFirstDataConnector()->GetType();
        Require(lArray.IsAStaticArray(), "false");
        InstructionRecord lRecord(VMOpcode::InitArray);
        lRecord.Set(FieldId::Target, AddressOf(lOutput))
            .Set(FieldId::OffsetSource, AddressOf(lData))
            .Set(FieldId::ElementCount, static_cast<std::int64_t>(lArray.GetMemberCount()));
        Append(in_pOperator->GetName(), lRecord);
        return true;
    }
    InstructionRecord lRecord(VMOpcode::InitRef);
    lRecord.Set(FieldId::Reference, AddressOf(lOutput)).Set(FieldId::Target, AddressOf(lData));
    Append(in_pOperator->GetName(), lRecord);
    return true;
}

bool ByteCodeGenerator::EmitInitReference(core::InitReferenceOperator* in_pOperator) {
    const core::OperatorPort* lOutput = in_pOperator->GetPorts()[0];
    Require(lOutput->size() == 1, "in_pReferenceOp->GetOutputPort()->size() == 1");
    if (lOutput->GetType().IsADynamicArrayPointer()) {
        InstructionRecord lRecord(VMOpcode::InitArray);
        lRecord.Set(FieldId::Target, AddressOf(lOutput));
        Append(in_pOperator->GetName(), lRecord);
        return true;
    }
    InstructionRecord lRecord(VMOpcode::InitRef);
    lRecord.Set(FieldId::Reference, AddressOf(lOutput));
    Append(in_pOperator->GetName(), lRecord);
    return true;
}

bool ByteCodeGenerator::EmitIf(core::IfOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    core::OperatorPort* lCondition = rPorts[0];
    core::OperatorPort* lOutput = rPorts[3];
    Require(lCondition->size() == 1 && lOutput->size() == 1,
            "in_pIfOp->GetConditionPort()->size() == 1 && in_pIfOp->GetOutputPort()->size() == 1");
    const core::DataID& rOrigin = in_pOperator->GetName();
    const std::uint64_t lElse = NewLabel();
    const std::uint64_t lEnd = NewLabel();
    const core::DataConnector* lFlag = DataEndOf(lCondition);
    EmitConditionalJump(rOrigin, lFlag->GetData()->GetName(), lFlag->GetPath(), false, lElse);
    const auto lBranch = [&](core::OperatorPort* in_pBranch) {
        if (in_pBranch->GetType().IsAFunctor())
            EmitFunctorCopy(rOrigin, in_pBranch, lOutput);
        else
            EmitCopy(rOrigin, in_pBranch, lOutput);
    };
    lBranch(rPorts[1]);
    Append(rOrigin, MakeJump(static_cast<std::int32_t>(lEnd)));
    PlaceLabel(lElse);
    lBranch(rPorts[2]);
    PlaceLabel(lEnd);
    return true;
}

bool ByteCodeGenerator::EmitSwitch(core::SwitchOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    core::OperatorPort* lExpression = rPorts[0];
    core::OperatorPort* lOutput = rPorts[1];
    Require(lExpression->size() == 1 && lOutput->size() == 1,
            "in_pSwitchOp->GetExpressionPort()->size() == 1 && in_pSwitchOp->GetOutputPort()->size() == 1");
    const core::DataID& rOrigin = in_pOperator->GetName();
    const bool lFunctors = rPorts[2]->GetType().IsAFunctor();
    const auto lBranch = [&](core::OperatorPort* in_pBranch) {
        if (lFunctors)
            EmitFunctorCopy(rOrigin, in_pBranch, lOutput);
        else
            EmitCopy(rOrigin, in_pBranch, lOutput);
    };
    const std::uint64_t lEnd = NewLabel();
    const SDataReq lValue = RequestOf(lExpression);
    for (std::size_t i = 0; i < in_pOperator->GetCaseCount(); ++i) {
        const std::uint64_t lNext = NewLabel();
        Append(rOrigin, MakeSwitchCase(static_cast<std::int32_t>(lNext), lValue,
                                       static_cast<std::uint32_t>(in_pOperator->GetCaseValue(i))));
        lBranch(rPorts[core::SwitchOperator::kFirstCaseIndex + i]);
        Append(rOrigin, MakeJump(static_cast<std::int32_t>(lEnd)));
        PlaceLabel(lNext);
    }
    lBranch(rPorts[2]);
    PlaceLabel(lEnd);
    return true;
}

bool ByteCodeGenerator::EmitSerializeExecute(core::SerializeExecuteOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    core::OperatorPort* lOutput = rPorts[0];
    if (in_pOperator->GetStepCount() == 0) {
        if (const core::DataConnector* lTarget = DataEndOf(lOutput))
            EmitSetBool(lTarget->GetData()->GetName(), lTarget->GetPath(), true);
        return true;
    }
    for (std::size_t i = 1; i < rPorts.size(); ++i)
        EmitFunctorCopy(in_pOperator->GetName(), rPorts[i], lOutput);
    return true;
}

bool ByteCodeGenerator::EmitConstructorCall(core::Data* in_pData, const core::TypePath& in_rPath,
                                            const core::Type& in_rSubType) {
    // A container whose elements have no constructor constructs nothing: no job without a name.
    if (!ElementOfContainers(in_rSubType).GetConstructor().IsDefined())
        return true;
    Address lAddress;
    Memory().GetAddress(lAddress, in_pData->GetName(), in_rPath);
    const core::Type lPart(in_pData->GetType().GetTable(), in_pData->GetType().GetSubType(in_rPath));
    const SDataReq lArgument[] = {{lAddress, static_cast<std::uint32_t>(std::max(lPart.GetSize(mPlatform), 0))}};
    Append(in_pData->GetName() + core::sharedstring("_ctor"),
           MakeJob(mJobNames.GetOrAdd(ConstructorJobName(in_rSubType)), lArgument, Address(), std::uint16_t{0}));
    return true;
}

bool ByteCodeGenerator::EmitDestructorCall(core::Data* in_pData, const core::TypePath& in_rPath,
                                           const core::Type& in_rSubType) {
    if (!ElementOfContainers(in_rSubType).GetDestructor().IsDefined())
        return true;
    Address lAddress;
    Memory().GetAddress(lAddress, in_pData->GetName(), in_rPath);
    const core::Type lPart(in_pData->GetType().GetTable(), in_pData->GetType().GetSubType(in_rPath));
    const SDataReq lArgument[] = {{lAddress, static_cast<std::uint32_t>(std::max(lPart.GetSize(mPlatform), 0))}};
    Append(in_pData->GetName() + core::sharedstring("_dtor"),
           MakeJob(mJobNames.GetOrAdd(DestructorJobName(in_rSubType)), lArgument, Address(), std::uint16_t{0}));
    return true;
}

} // namespace quill::compiler::backend::vmbackend
