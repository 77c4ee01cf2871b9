// The C++ generator's set-up, generation run, declarations and the framework instance it uses.

#include "quillcompiler/backend/cppbackend/cppgenerator.h"

#include <list>
#include <stdexcept>

#include "quillcompiler/backend/backendgeneratorimpl.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/datavisitor.h"
#include "quillcompiler/backend/cppbackend/functionsignature.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/solverdescription.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend {
// Builds the model of one C++ translation unit from a root graph, by answering the calls that the
// BackendGenerator run makes. Generate reserves spellings, queues the preamble and sets up the
// Bootstrap class, then starts the base run; BeginTraversal gives functions their signatures and
// parameters, and the Declare methods add constants, members and locals. These steps share mMapper
// for names, mVariableManager for entries found by DataID and scope, and the declaration lists.
// Spellings must be reserved before the first name is mapped, and struct types are collected after
// the run, once the variables are known.
template class BackendGenerator<cppbackend::CppBackendTypes>;
}

namespace quill::compiler::backend::cppbackend {

namespace {

// The fixed start of every program: runtime headers, basic typedefs, maxVersion.
const char* const kPreamble[] = {
    "",
    "",
    "// Basic quill helper includes",
    "#include <quillruntime/runtime.h>",
    "#include <quillruntime/cppsupport.h>",
    "#include <quillruntime/ievaluationparameters.h>",
    "#include <quillruntime/streaming.h>",
    "#include <quillruntime/vector_streaming.h>",
    "",
    "// Basic typedefs",
    "typedef QlwVoid\t\tVoid;",
    "typedef QlwString\tString;",
    "typedef QlwBool\t\tBool;",
    "typedef QlwInt8\t\tInt8;",
    "typedef QlwUInt8\tUInt8;",
    "typedef QlwInt16\tInt16;",
    "typedef QlwUInt16\tUInt16;",
    "typedef QlwInt32\tInt32;",
    "typedef QlwUInt32\tUInt32;",
    "typedef QlwInt64\tInt64;",
    "typedef QlwUInt64\tUInt64;",
    "typedef QlwFloat\tFloat;",
    "typedef QlwDouble\tDouble;",
    "",
    "// Forward declarations",
    "namespace quill { namespace runtime { quill::runtime::VersionNumber maxVersion( quill::runtime::VersionNumber "
    "const &one, quill::runtime::VersionNumber const &other ) { return one<other?other:one; } } } // generated to "
    "avoid dependency on std::max",
};

} // namespace

// mMapper is declared ahead of mResolver and mVariableManager in the class, so it exists before
// either is built from it and is destroyed after both. Keep that member order.
CppGenerator::CppGenerator(const TargetPlatform& in_rPlatform, bool in_bDebug, const core::Type& in_rFlagType,
                           IFrontEnd* in_pFrontEnd, const datamodel::ItemLibraryAccessor& in_rLibrary,
                           ErrorReporter* in_pReporter)
    : Base(in_rPlatform, in_bDebug, in_rFlagType, in_pFrontEnd, in_pReporter), mVariableManager(mMapper),
      mItemLibraryAccessor(in_rLibrary) {
    // Without a front end the object can still be built but has no resolver: Generate then returns
    // false, and ClassIdentifier throws for a class that has no name of its own.
    if (in_pFrontEnd != nullptr)
        mResolver = std::make_unique<CFrontEndNameResolver>(*in_pFrontEnd, mMapper);
}

CppGenerator::~CppGenerator() = default;

// Covers the types of parameters, contained data and operator ports, and the names of called
// solvers, in the graphs CollectGraphs finds from the root. An identifier handed out earlier could
// coincide with one of these spellings, so this must finish before the first name is asked for.
void CppGenerator::ReserveSpellings(core::Graph* in_pRoot) {
    std::list<core::Graph*> lGraphs;
    core::Graph::CollectGraphs(in_pRoot, lGraphs);
    for (core::Graph* lGraph : lGraphs) {
        for (const core::ParameterData* lParameter : lGraph->GetParameters())
            mMapper.ReserveTypeSpellings(lParameter->GetType());
        for (const auto& lEntry : lGraph->GetContainedData()) {
            core::Data* lData = lEntry.second;
            mMapper.ReserveTypeSpellings(lData->GetType());
            // Only the mName part of the parsed description is reserved, not the whole
            // description. This test and the next are separate, not alternatives, so a solver call
            // can have its port types reserved as well.
            if (const auto* lCall = core::AsA<core::CallSolverOperator>(lData))
                mMapper.ReserveSpelling(core::ParseSolverDescription(lCall->GetFunctionName()).mName);
            if (const auto* lOperator = core::AsA<core::Operator>(lData))
                for (const core::OperatorPort* lPort : lOperator->GetPorts())
                    mMapper.ReserveTypeSpellings(lPort->GetType());
        }
    }
}

// A class with a name of its own keeps it, as Bootstrap does; any other is named by the resolver
// from its DataID.
const std::string& CppGenerator::ClassIdentifier(const CompoundClass& in_rClass) {
    static const std::string kNone;
    if (in_rClass.HasName()) {
        mMapper.Reserve(in_rClass.GetName(nullptr));
        return mMapper.MapName(in_rClass.GetName(), in_rClass.GetName(nullptr));
    }
    if (!mResolver)
        throw InternalError("The C++ generator has no front end to name its classes.", in_rClass.GetName());
    return mResolver->GetIdentifier(in_rClass.GetName());
}

// Nothing has changed when the root graph or the resolver is missing and false comes back. The
// declaration lists are appended to and not emptied here, so run this once per object. When the
// base run fails, the model stays half built: no struct types, and both bootstrap bodies still
// open.
bool CppGenerator::Generate(core::Graph* in_pRootGraph) {
    if (in_pRootGraph == nullptr || !mResolver)
        return false;
    mGraphDataID = in_pRootGraph->GetName();
    ReserveSpellings(in_pRootGraph);
    // The module name is the first identifier taken from the resolver, hence its place after the
    // reservation.
    mModuleName = mResolver->GetIdentifier(mGraphDataID);

    for (const char* lLine : kPreamble)
        mDeclarations.emplace_back(lLine);

    // The suffixes keep these DataIDs apart from the root graph's own: a root called G gives
    // G_bootstrap, G_INIT and G_TERM.
    mBootstrapClass = std::make_unique<CompoundClass>(mGraphDataID + "_bootstrap", false);
    mBootstrapClass->SetName("Bootstrap");
    mBootstrapInit = mBootstrapClass->AddFunction(
        std::make_unique<Function>(mGraphDataID + "_INIT", FUNCTION_TYPE_INIT));
    mBootstrapTerm = mBootstrapClass->AddFunction(
        std::make_unique<Function>(mGraphDataID + "_TERM", FUNCTION_TYPE_TERM));
    // The repository receives a plain pointer while mBootstrapClass stays the owner, so the class
    // must live as long as the repository is used.
    RegisterClass(mBootstrapClass->GetName(), mBootstrapClass.get());
    mDeclarations.push_back(ClassDeclareInstruction(std::string("Bootstrap")));
    mTrailingDeclarations.emplace_back("static Bootstrap\tg_bootstrap;");
    // BeginTraversal builds signatures only for the class that is current when a walk starts, so
    // the two bootstrap functions get theirs here, ahead of the run.
    BuildFunctionSignature(*mBootstrapInit, mMapper);
    BuildFunctionSignature(*mBootstrapTerm, mMapper);

    if (!Base::Generate(in_pRootGraph))
        return false;

    // Struct types are found by going through the variable entries, which the run above has to
    // create first.
    EmitNamespace();
    mProgramModules.clear();
    // Merges the modules required by each function of the registered classes; the set drops
    // duplicates.
    for (const CompoundClass* lClass : GetClassRepository().GetItems())
        for (const Function* lFunction : lClass->GetFunctions().GetItems())
            mProgramModules.insert(lFunction->mRequiredModules.begin(), lFunction->mRequiredModules.end());
    CloseFunctionBody(*mBootstrapInit);
    CheckBracketsClosed(*mBootstrapInit);
    CloseFunctionBody(*mBootstrapTerm);
    CheckBracketsClosed(*mBootstrapTerm);
    return true;
}

// The forward declaration lets generated code mention the class before its definition, whatever
// order the classes are written in. Its name is stored as a DataID and resolved at writing time.
void CppGenerator::RegisterClass(const core::DataID& in_rName, CompoundClass* in_pClass) {
    Base::RegisterClass(in_rName, in_pClass);
    mDeclarations.push_back(ClassDeclareInstruction(in_rName));
}

// Prepares the current class and function before the graph's operators are walked. Functions that
// already have a header are skipped, so a further walk of the same class does not build their
// signatures again.
bool CppGenerator::BeginTraversal(core::Graph* in_pGraph, bool) {
    CompoundClass& rClass = CurrentClass();
    for (Function* lFunction : rClass.GetFunctions().GetItems())
        if (!lFunction->mHeader)
            BuildFunctionSignature(*lFunction, mMapper);
    // The count restarts only when the graph changes; another walk of the same graph goes on
    // counting, which keeps its lambda numbers distinct.
    if (mLambdaGraph != in_pGraph) {
        mLambdaGraph = in_pGraph;
        mLambdaCounter = 0;
    }

    Function& rFunction = CurrentFunction();
    const bool lRoot = rClass.GetName() == mGraphDataID;
    const core::Graph::Parameters& rParameters = in_pGraph->GetParameters();
    for (std::size_t lIndex = 0; lIndex < rParameters.size(); ++lIndex) {
        const core::ParameterData* lParameter = rParameters[lIndex];
        const core::Type& rType = lParameter->GetType();
        // The register kind carries the parameter's position: the third parameter gets
        // ERegisterKind_ParamBase + 2. DeclareVariable relies on this to recognise parameters.
        const std::uint32_t lKind = static_cast<std::uint32_t>(ERegisterKind_ParamBase + lIndex);
        // A parameter is const only if nothing outside has read access to it and its type contains
        // no functor at any depth.
        const bool lConst = lParameter->GetExternalReadLevel() == core::EAccessLevel_None &&
                            !rType.HasPropertyInside(core::ETypeProperty_Functor);
        std::unique_ptr<CVariableEntry> lEntry;
        // Outside the root class a functor parameter takes a template type instead of its core
        // type. With the template count at 0, the parameters functor, integer, functor become T0,
        // the integer's own type and T1: the count advances for functors only, while lKind
        // advances for each parameter.
        if (rType.IsAFunctor() && !lRoot) {
            const std::uint64_t lTemplate = rFunction.mTemplateParamCount++;
            lEntry = std::make_unique<CGeneratedVariableEntry>(mMapper, "T" + std::to_string(lTemplate),
                                                               lParameter->GetName(), lKind, lConst, true,
                                                               lParameter->GetParameterName());
        } else {
            lEntry = std::make_unique<CCoreVariableEntry>(mMapper, rType, lParameter->GetName(), lKind, lConst, true,
                                                          lParameter->GetParameterName());
        }
        // lEntry is empty after the move, so the code below must use the pointer that the manager
        // returns.
        CVariableEntry* lAdded = mVariableManager.AddEntry(std::move(lEntry), &rFunction);
        AddFunctionParameter(rFunction, *lAdded, GetPlatform());
        if (lRoot)
            mTopLevelParameters.push_back(lAdded);
    }
    return true;
}

bool CppGenerator::OnExternalWritePortionReleased(core::Data*, const core::Mask&) {
    return true;
}

bool CppGenerator::AppendInstruction(const core::DataID& in_rKey, const CppInstruction& in_rInstruction) {
    OnInstructionAppend();
    CurrentFunction().Append(in_rKey, in_rInstruction);
    return true;
}

// Tells two cases apart: an id equal to the number of items means the graph or function is unknown
// and gives null, whereas a known id with a null pointer behind it breaks the model and throws.
Function* CppGenerator::FindCalledFunction(const core::DataID& in_rGraph, const core::DataID& in_rFunction) const {
    const CompoundClass* lClass = GetClassRepository().FindItem(in_rGraph);
    if (GetClassRepository().GetItemId(in_rGraph) == GetClassRepository().GetNbItems())
        return nullptr;
    if (lClass == nullptr)
        throw std::runtime_error("pClass!=nullptr");
    if (lClass->GetFunctions().GetItemId(in_rFunction) == lClass->GetFunctions().GetNbItems())
        return nullptr;
    Function* lFunction = lClass->FindFunction(in_rFunction);
    if (lFunction == nullptr)
        throw std::runtime_error("pCalledFunc!=nullptr");
    return lFunction;
}

// Declarations.

bool CppGenerator::DeclareConstant(const core::DataID& in_rName, const core::Type& in_rType,
                                   const core::DataValue& in_rValue, std::uint64_t*, CppDataRequest*) {
    // Constants live in the global scope, given as a null scope, so one declaration serves all
    // functions. A repeated DataID succeeds at once, without a look at the new value.
    if (mVariableManager.Contains(in_rName, nullptr))
        return true;
    // The value is checked before the entry is added, so a failure leaves no entry without a
    // declaration.
    const rho4::RHOPtr<rho4::IValue> lValue = in_rValue.GetInternalValue();
    if (!lValue)
        throw CompilerError("A constant has no value.", in_rName);
    CVariableEntry* lEntry = mVariableManager.AddEntry(
        std::make_unique<CCoreVariableEntry>(mMapper, in_rType, in_rName, ERegisterKind_Constant, true, false, ""),
        nullptr);
    mGlobalConstants.push_back(
        MakeConstantDeclaration(*lEntry, *lValue, mItemLibraryAccessor, in_rType, mMapper));
    return true;
}

// The register decides where the variable goes: parameter kinds are left alone, a static becomes a
// member of the current class, and the rest become locals of the current function.
bool CppGenerator::DeclareVariable(const core::DataID& in_rName, const core::Type& in_rType, std::uint32_t in_register,
                                   bool in_bConst, std::uint64_t*, CppDataRequest*, std::uint8_t) {
    // BeginTraversal has already made the entries of parameters. The test needs every other
    // register kind to be numbered below ERegisterKind_ParamBase.
    if (in_register >= ERegisterKind_ParamBase)
        return true;
    if (in_register == ERegisterKind_Static) {
        CompoundClass& rClass = CurrentClass();
        CVariableEntry* lEntry = AddNewEntry(
            std::make_unique<CCoreVariableEntry>(mMapper, in_rType, in_rName, in_register, in_bConst, false, ""),
            &rClass);
        // Null means the class already holds this datum; a second member of the same name would
        // not compile.
        if (lEntry == nullptr)
            return true;
        // A functor member could hold no lambda; binds refuse to store one there.
        if (in_rType.IsAFunctor())
            return true;
        if (in_rName == State().mBlockInitializedFlag) {
            // INIT sections run on the first evaluation: the flag starts set.
            rClass.AddMember(CppInstruction(lEntry->GetCppType() + "\t" + lEntry->GetName() + "{true};"));
        } else {
            rClass.AddMember(VariableDeclarationInstruction(*lEntry, "", true));
        }
        return true;
    }
    Function& rFunction = CurrentFunction();
    CVariableEntry* lEntry = AddNewEntry(
        std::make_unique<CCoreVariableEntry>(mMapper, in_rType, in_rName, in_register, in_bConst, false, ""),
        &rFunction);
    if (lEntry == nullptr)
        return true;
    // The entry stays registered, so later lookups find the functor's variable, but no declaration
    // is written here.
    if (in_rType.IsAFunctor())
        return true;
    return AppendInstruction(in_rName, VariableDeclarationInstruction(*lEntry, "", true));
}

// lNew serves only as an address to compare. After the move the object may have been discarded in
// favour of an existing entry, so never read through it.
CVariableEntry* CppGenerator::AddNewEntry(std::unique_ptr<CVariableEntry> in_pEntry, const VariableScope* in_pScope) {
    const CVariableEntry* lNew = in_pEntry.get();
    CVariableEntry* lAdded = mVariableManager.AddEntry(std::move(in_pEntry), in_pScope);
    // A datum declared in the scope already keeps its first variable and declaration.
    return lAdded == lNew ? lAdded : nullptr;
}

bool CppGenerator::DeclareBlock(const core::DataID&, std::uint64_t, std::uint64_t, std::uint32_t, std::uint64_t*,
                                CppDataRequest*) {
    return true;
}

bool CppGenerator::EmitNamespace() {
    mDeclarations.emplace_back("namespace _quill_generated_ {");
    // Shared by all the calls below, so that a struct used by several variables is defined once.
    std::set<const core::TypeRecord*> lDeclared;
    mVariableManager.ForEachEntry([&](const CVariableEntry& in_rEntry) {
        // Entries of other kinds, such as the template-typed functor parameters, carry no core
        // type and are passed over.
        if (const auto* lCore = dynamic_cast<const CCoreVariableEntry*>(&in_rEntry))
            EmitStructDeclaration(lCore->GetType(), mDeclarations, lDeclared, lCore->GetDataID());
    });
    mDeclarations.emplace_back("} // namespace '_quill_generated_' ");
    return true;
}

// Helpers of the emitters.

CVariableEntry* CppGenerator::FindPortVariable(const core::OperatorPort& in_rPort, const core::DataID& in_rOrigin) {
    if (in_rPort.size() > 1) {
        throw CompilerError(("The port \"" + EscapeStringLiteral(in_rPort.GetName()) +
                             "\" has several connections; C++ code generation reads one.")
                                .c_str(),
                            in_rOrigin);
    }
    // A missing entry is an error here only for a graph parameter used outside Evaluate; otherwise
    // null goes back and the caller decides.
    CVariableEntry* lEntry = mVariableManager.GetEntry(in_rPort, &CurrentFunction());
    if (lEntry == nullptr) {
        const core::Data* lData = in_rPort.GetConnectedData();
        if (lData != nullptr && core::IsA<core::ParameterData>(lData) &&
            State().mCurrentFuncType != FUNCTION_TYPE_EVALUATE) {
            throw CompilerError("Code of the graph's initialisation or termination reads a graph parameter, which "
                                "only its evaluation receives.",
                                in_rOrigin);
        }
    }
    return lEntry;
}

// For callers that cannot go on without a variable: a null from FindPortVariable becomes an
// exception.
CVariableEntry& CppGenerator::PortVariable(const core::OperatorPort& in_rPort, const core::DataID& in_rOrigin) {
    CVariableEntry* lEntry = FindPortVariable(in_rPort, in_rOrigin);
    if (lEntry == nullptr)
        throw std::runtime_error("var != nullptr");
    return *lEntry;
}

// in_pWhat opens the message, so pass a capitalised noun phrase that reads on into "outside the
// evaluation of a graph".
void CppGenerator::RequireVersionState(const core::DataID& in_rOrigin, const char* in_pWhat) {
    if (!CurrentFunction().mVersionStateParam)
        throw CompilerError((std::string(in_pWhat) +
                             " outside the evaluation of a graph has no version state; C++ code cannot make it.")
                                .c_str(),
                            in_rOrigin);
}

} // namespace quill::compiler::backend::cppbackend
