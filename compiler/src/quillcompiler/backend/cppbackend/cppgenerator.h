// The C++ generator: the C++ instance of the code-generation framework, and the program it writes.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/backend/backendgenerator.h"
#include "quillcompiler/backend/cppbackend/codemodel.h"
#include "quillcompiler/backend/cppbackend/cppinstruction.h"
#include "quillcompiler/backend/cppbackend/functionsignature.h"
#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/backend/cppbackend/nameresolver.h"
#include "quillcompiler/backend/cppbackend/variablemanager.h"
#include "quillcompiler/core/values/functortype.h"

namespace quill::compiler::backend::cppbackend {

// Declarations hand nothing back in C++: a datum is reached through its variable entry.
struct CppDataRequest {};

// The C++ type bundle of the framework. Nothing happens at the start of a function: signatures
// need the program's mapper, so the generator builds them when the walk starts.
struct CppBackendTypes : BackendTypes<cppbackend::Function, CompoundClass, CInstructionTable, CppDataRequest> {
    static void CheckClosedFunction(const Function& in_rFunction) { CheckBracketsClosed(in_rFunction); }
};

// Turns the root graph and every graph bound in it into the model of one C++ translation unit:
// per graph a cluster class with Evaluate (and a constructor and Term where the graph needs
// them), a Bootstrap class whose static instance runs at load time, global constants and the
// struct types of the program's own; WriteProgram writes it as text, with the exported C
// functions that load, instantiate, evaluate and terminate the root cluster.
//
// Every identifier comes from one CIdentifierMapper; user text reaches the source only escaped
// in string literals and comments, never as a format. What cannot be compiled to correct C++ is a
// CompilerError naming the operator: a Switch, a reinterpretation of a functor, a functor call or a
// call-flagged bind outside an Evaluate function or with open parameters at function level, code
// of the initialisation or termination reading a graph parameter, a functor kept beyond the
// function that binds it, a port with several connections, a constant of a kind without a C++ form.
class CppGenerator : public BackendGenerator<CppBackendTypes> {
public:
    using Base = BackendGenerator<CppBackendTypes>;

    CppGenerator(const TargetPlatform& in_rPlatform, bool in_bDebug, const core::Type& in_rFlagType,
                 IFrontEnd* in_pFrontEnd, const datamodel::ItemLibraryAccessor& in_rLibrary,
                 ErrorReporter* in_pReporter);
    ~CppGenerator() override;

    // Builds the whole model; false when the framework's run fails.
    bool Generate(core::Graph* in_pRootGraph) override;
    // Appends the translation unit for the platform (its language decides the include lines).
    bool WriteProgram(std::string& io_rOutput, const TargetPlatform& in_rPlatform);

    // The function of another graph's class; null when the graph or the function is unknown.
    Function* FindCalledFunction(const core::DataID& in_rGraph, const core::DataID& in_rFunction) const;

    using Base::GetClassRepository;
    using Base::GetFunctionRepository;
    const std::string& GetModuleName() const { return mModuleName; }
    const std::set<std::string>& GetProgramModules() const { return mProgramModules; }

protected:
    bool BeginTraversal(core::Graph* in_pGraph, bool in_bReverse) override;
    bool OnExternalWritePortionReleased(core::Data* in_pData, const core::Mask& in_rPortion) override;

    bool DeclareConstant(const core::DataID& in_rName, const core::Type& in_rType, const core::DataValue& in_rValue,
                         std::uint64_t* out_pBlock, CppDataRequest* out_pRequest) override;
    bool DeclareVariable(const core::DataID& in_rName, const core::Type& in_rType, std::uint32_t in_register,
                         bool in_bNotReadOutside, std::uint64_t* out_pBlock, CppDataRequest* out_pRequest,
                         std::uint8_t in_fill) override;
    bool DeclareBlock(const core::DataID& in_rName, std::uint64_t in_size, std::uint64_t in_alignment,
                      std::uint32_t in_register, std::uint64_t* out_pBlock, CppDataRequest* out_pRequest) override;
    bool PlaceLabel(std::uint64_t in_label) override;
    void RegisterClass(const core::DataID& in_rName, CompoundClass* in_pClass) override;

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
    std::uint64_t NewLabel() override;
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

    // Declares the struct types the program's variables use.
    virtual bool EmitNamespace();

private:
    // Adds the entry in the scope; null when the scope holds one of its DataID already.
    CVariableEntry* AddNewEntry(std::unique_ptr<CVariableEntry> in_pEntry, const VariableScope* in_pScope);
    // The only way an instruction enters the current function.
    bool AppendInstruction(const core::DataID& in_rKey, const CppInstruction& in_rInstruction);
    // The variable of a port's single connection in the current function's scope (CompilerError
    // naming the operator for several connections or a parameter read outside Evaluate).
    CVariableEntry& PortVariable(const core::OperatorPort& in_rPort, const core::DataID& in_rOrigin);
    CVariableEntry* FindPortVariable(const core::OperatorPort& in_rPort, const core::DataID& in_rOrigin);
    // CompilerError naming the operator when the current function has no version state.
    void RequireVersionState(const core::DataID& in_rOrigin, const char* in_pWhat);
    // Reserves every type and function spelling the graphs name before anything is named.
    void ReserveSpellings(core::Graph* in_pRoot);
    // The identifier of a class.
    const std::string& ClassIdentifier(const CompoundClass& in_rClass);
    // The member of the class that holds the instance of the called function's class.
    CVariableEntry* CallObjectOf(const Function& in_rCalled, CompoundClass& io_rClass);

    // The call of a functor variable with arguments from the bind's ports; inside a lambda the
    // lambda's own version state and force flag are passed.
    struct LambdaNames;
    std::string BuildFunctorCall(const CVariableEntry& in_rFunctor, const core::FunctorType& in_rType,
                                 core::BindOperator* in_pBind, const LambdaNames* in_pLambda);

    CIdentifierMapper mMapper;
    std::unique_ptr<CFrontEndNameResolver> mResolver;
    CVariableManager mVariableManager;
    std::list<CppInstruction> mDeclarations;
    std::list<CppInstruction> mGlobalConstants;
    std::list<CppInstruction> mTrailingDeclarations;
    std::vector<CVariableEntry*> mTopLevelParameters;
    std::set<std::string> mProgramModules;
    core::DataID mGraphDataID;
    std::string mModuleName;
    std::unique_ptr<CompoundClass> mBootstrapClass;
    Function* mBootstrapInit = nullptr;
    Function* mBootstrapTerm = nullptr;
    datamodel::ItemLibraryAccessor mItemLibraryAccessor;
    // Lambdas of the graph being generated, numbered from 1; restarts with every graph.
    std::uint64_t mLambdaCounter = 0;
    const core::Graph* mLambdaGraph = nullptr;
};

} // namespace quill::compiler::backend::cppbackend
