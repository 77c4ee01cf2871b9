// The bytecode generator: the VM instance of the code-generation framework.
#pragma once

#include <cstdint>
#include <vector>

#include "quillcompiler/backend/backendgenerator.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructiontable.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/stringtable.h"
#include "quillcompiler/backend/vmbackend/vmaddress.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"

namespace quill::compiler::core {
class Connector;
class DataConnector;
} // namespace quill::compiler::core

namespace quill::compiler::backend::vmbackend {

// The VM's type bundle of the framework: every function starts with its setstack.
struct ByteCodeTypes : BackendTypes<vmbackend::Function, vmbackend::Class, CInstructionTable, quillvm::SDataReq> {
    static void StartFunction(Function& io_rFunction) { io_rFunction.AppendSetStack(); }
};

// Generates the VM code of the graphs of one compile: per graph a Class with its memory and its
// _TERM, _EVALUATE and _INIT functions, with virtual addresses resolved by each class's memory
// layout at the end of the graph; function references (EVirtual), job-name indices and jump
// displacements are left for the binary builder. The job-name table grows over the whole compile.
//
// Limits a user can reach are CompilerErrors naming the operator: more than 4 solver ports, more
// than 4 functor parameters or arguments, more than 246 bindings or 255 preconditions of a bind,
// a constant that cannot be binarized.
class ByteCodeGenerator : public BackendGenerator<ByteCodeTypes> {
public:
    // A bind passes at most this many bindings: the parameter registers they take, with the code
    // address and the three memory blocks, must leave the first free register below 255.
    static constexpr std::uint64_t kMaxBindings = 246;
    static constexpr std::uint64_t kMaxPreconditions = 255;

    ByteCodeGenerator(const TargetPlatform& in_rPlatform, bool in_bDebug, const core::Type& in_rBoolType,
                      IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);
    ~ByteCodeGenerator() override;

    // Entry 0 is "#NOFCT#()"; the names of discarded attempts stay.
    const StringTable& GetJobNames() const { return mJobNames; }

    // The tables the binary builder and the post-bytecode optimiser read.
    using Base = BackendGenerator<ByteCodeTypes>;
    using Base::GetClassRepository;
    using Base::GetFunctionRepository;

protected:
    // Declarations (a name the class's memory knows is not declared again).
    bool DeclareConstant(const core::DataID& in_rName, const core::Type& in_rType, const core::DataValue& in_rValue,
                         std::uint64_t* out_pBlock, quillvm::SDataReq* out_pRequest) override;
    bool RegisterFunction(const core::DataID& in_rName, Function* in_pFunction) override;
    bool DeclareVariable(const core::DataID& in_rName, const core::Type& in_rType, std::uint32_t in_register,
                         bool in_bNotReadOutside, std::uint64_t* out_pBlock, quillvm::SDataReq* out_pRequest,
                         std::uint8_t in_fill) override;
    bool DeclareBlock(const core::DataID& in_rName, std::uint64_t in_size, std::uint64_t in_alignment,
                      std::uint32_t in_register, std::uint64_t* out_pBlock, quillvm::SDataReq* out_pRequest) override;
    bool PlaceLabel(std::uint64_t in_label) override;
    std::uint64_t NewLabel() override;
    void ResolveLabels(CInstructionTable& io_rTable) override;
    // Lays out the class's memory and resolves its functions' addresses.
    bool EndFunction() override;

    // Emitters.
    bool EmitSetBool(const core::DataID& in_rName, const core::TypePath& in_rPath, bool in_bValue) override;
    bool EmitReturn(const core::DataID& in_rOrigin) override;
    bool EmitExit(const core::DataID& in_rOrigin) override;
    bool EmitSync() override;
    bool EmitCallSolver(core::CallSolverOperator* in_pOperator) override;
    bool EmitBind(core::BindOperator* in_pOperator) override;
    bool EmitGetReference(core::GetReferenceOperator* in_pOperator) override;
    bool EmitIf(core::IfOperator* in_pOperator) override;
    bool EmitInitReference(core::InitReferenceOperator* in_pOperator) override;
    bool EmitSwitch(core::SwitchOperator* in_pOperator) override;
    bool EmitSerializeExecute(core::SerializeExecuteOperator* in_pOperator) override;
    bool EmitReinterpretFunctor(core::ReinterpretFunctorOperator* in_pOperator) override;
    bool EmitEvalFunctor(core::EvalFunctorOperator* in_pOperator) override;
    bool EmitGetData(core::GetDataOperator* in_pOperator) override;
    bool EmitSetData(core::SetDataOperator* in_pOperator) override;
    bool EmitConditionalJump(const core::DataID& in_rOrigin, const core::DataID& in_rFlag,
                             const core::TypePath& in_rPath, bool in_bJumpWhenTrue, std::uint64_t in_label) override;
    bool EmitFunctorCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pFunctorPort,
                         core::OperatorPort* in_pResultPort) override;
    bool EmitCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pInputPort,
                  core::OperatorPort* in_pOutputPort) override;
    bool EmitConstructorCall(core::Data* in_pData, const core::TypePath& in_rPath,
                             const core::Type& in_rSubType) override;
    bool EmitDestructorCall(core::Data* in_pData, const core::TypePath& in_rPath,
                            const core::Type& in_rSubType) override;

    bool CollectBindDependencies(core::BindOperator* in_pOperator, DependencySet& io_rSet) override;
    void EndDataLifetimes(std::vector<SBlockInfo>& io_rBlocks) override;
    bool IsDataInBlockList(const core::DataID& in_rName, const std::vector<SBlockInfo>& in_rBlocks) override;
    bool CheckScopeBlocks(const DependencySet& in_rSet) override;

private:
    using BoundValue = CInstructionTable::BoundValue;
    using PreconditionEntry = CInstructionTable::PreconditionEntry;

    MemoryCompiler& Memory() { return CurrentClass().GetMemoryCompiler(); }
    VMProgramDatabase& Database() { return CurrentFunction().GetProgramDatabase(); }
    // The current code size of the current function, as a code address.
    quillvm::Address CodeAddress() { return quillvm::Address::Make(quillvm::Address::EConstant,
                                                                   static_cast<std::uint32_t>(CurrentFunction().mInstructions.size())); }

    // Appends to the current function, after OnInstructionAppend.
    void Append(const core::DataID& in_rOrigin, const InstructionRecord& in_rRecord);
    void AppendBind(const core::DataID& in_rOrigin, const InstructionRecord& in_rHead,
                    const std::vector<BoundValue>& in_rValues, const std::vector<PreconditionEntry>& in_rPreconditions);

    // A named block of a type: a binding table.
    bool DeclareTypedBlock(const core::DataID& in_rName, const core::Type& in_rType, std::uint64_t in_size,
                           std::uint32_t in_register, std::uint64_t* out_pBlock, quillvm::SDataReq* out_pRequest);

    // Addresses: of the datum a data end is attached to, at its path followed by the sub-path (0
    // for null); of a port's single connection.
    quillvm::Address AddressThrough(const core::DataConnector* in_pDataEnd, const core::TypePath& in_rPath);
    quillvm::SDataReq RequestOf(const core::OperatorPort* in_pPort);
    quillvm::Address AddressOf(const core::OperatorPort* in_pPort) { return RequestOf(in_pPort).mAddress; }
    // The address of the datum at the far end of the port's first connection, at the root path; 0
    // without one.
    quillvm::Address AddressOfConnectedData(const core::OperatorPort* in_pPort);
    // A temporary or a parameter: a value that exists only while the function runs.
    bool IsTemporaryOrParameter(quillvm::Address in_address);

    // A move, or an assignment job for a user-assignable type, from the address into the port.
    void EmitCopyFromAddress(const core::DataID& in_rOrigin, quillvm::Address in_source,
                             core::OperatorPort* in_pDestination);
    // The debug copy of a result (of that port name and type) in the debug register; 0 when the
    // debug switch is off.
    quillvm::Address DeclareDebugCopy(const core::DataID& in_rOperator, const std::string& in_rPostfix,
                                      const core::OperatorPort* in_pPort);
    // A functor call of the functor port with the arguments, storing the result through the result
    // port (null: none) through a temporary when its type is user-assignable; in_rTemporaryName
    // names that temporary.
    void EmitFunctorCall(const core::DataID& in_rOrigin, core::OperatorPort* in_pFunctorPort,
                         const std::vector<quillvm::Address>& in_rArguments, core::OperatorPort* in_pResultPort,
                         bool in_bRecordCall);

    // Binds.
    std::vector<BoundValue> MakeBoundValues(core::BindOperator* in_pBind);
    std::vector<PreconditionEntry> MakePreconditions(core::BindOperator* in_pBind);
    // The functor record (function, destination, parameter registers, result reference).
    InstructionRecord MakeBindFunctor(core::BindOperator* in_pBind, quillvm::SDataReq in_function);
    // The binding port of the bind named like the functor parameter; null when there is none.
    core::OperatorPort* FindBindingPort(core::BindOperator* in_pBind, const std::string& in_rName);
    // The result reference of a bind: the address of its result binding's datum at the result
    // path; 0 without a result binding.
    quillvm::Address ResultReference(core::BindOperator* in_pBind);

    StringTable mJobNames;
};

} // namespace quill::compiler::backend::vmbackend
