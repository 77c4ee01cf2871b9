// The C++ generator's bind emitter: binds become lambdas with the runtime's version protocol.

#include <map>
#include <stdexcept>

#include "quillcompiler/backend/cppbackend/cppgenerator.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

// The identifiers of one lambda's parameters, by functor parameter name ("%" included).
struct CppGenerator::LambdaNames {
    // Both maps use the functor type's parameter name as key, so the lambda's header, its
    // precondition calls and the callee's arguments agree on one identifier for each parameter.
    std::map<std::string, std::string> mValues;
    std::map<std::string, std::string> mDirty;
};

namespace {

// A binding port that stands for a parameter of the lambda: "%" + name and no connection.
bool IsOpenParameterPort(const core::OperatorPort& in_rPort) {
    // The test for an empty name comes first, since the next test reads the first character.
    return !in_rPort.GetName().empty() && in_rPort.GetName()[0] == '%' && in_rPort.empty();
}

// Returns the first port with this name, or null when there is none.
core::OperatorPort* FindPortNamed(core::BindOperator* in_pBind, const std::string& in_rName) {
    for (core::OperatorPort* lPort : in_pBind->GetPorts())
        if (lPort->GetName() == in_rName)
            return lPort;
    return nullptr;
}

} // namespace

// The member instance of the bound graph's class, one per callee class.
CVariableEntry* CppGenerator::CallObjectOf(const Function& in_rCalled, CompoundClass& io_rClass) {
    CompoundClass& rCallee = *in_rCalled.GetOwner();
    // The lookup uses the callee's class name within the calling class. Two binds of the same
    // graph in one class therefore share one instance, and the member is declared only once.
    CVariableEntry* lCallObject = mVariableManager.Find(rCallee.GetName(), &io_rClass);
    if (lCallObject == nullptr) {
        lCallObject = mVariableManager.AddEntry(
            std::make_unique<CGeneratedVariableEntry>(mMapper, ClassIdentifier(rCallee), rCallee.GetName(),
                                                      ERegisterKind_Static, false, false, ""),
            &io_rClass);
        io_rClass.AddMember(VariableDeclarationInstruction(*lCallObject, ""));
    }
    return lCallObject;
}

std::string CppGenerator::BuildFunctorCall(const CVariableEntry& in_rFunctor, const core::FunctorType& in_rType,
                                           core::BindOperator* in_pBind, const LambdaNames* in_pLambda) {
    // The argument order must match the header EmitBind writes: values, version state, version
    // number, one dirty flag per value, force flag. Inside a lambda, with "%a" connected to x and
    // "%b" open, the result is "f(x, in_b, in_rVersionState, childversion, false, in_bDirtyb,
    // in_bForceDirty)", provided the mapper leaves the names unchanged.
    std::string lText = in_rFunctor.GetName() + "(";
    // The dirty flags are collected separately because they follow the version pair, while the
    // values come before it.
    std::string lExtra;
    for (std::uint64_t i = 0; i < in_rType.GetParameterCount(); ++i) {
        const std::string lName = in_rType.GetParameterName(i);
        core::OperatorPort* lPort = FindPortNamed(in_pBind, lName);
        if (lPort == nullptr)
            throw std::runtime_error("portit != in_pBindOp->GetPorts().end()");
        if (!lPort->empty()) {
            // A connected port passes its variable, and its dirty flag is the constant false.
            lText += PortVariable(*lPort, in_pBind->GetName()).GetName() + ", ";
            lExtra += ", false";
            continue;
        }
        // An open parameter exists only as a parameter of the lambda being written.
        if (in_pLambda == nullptr || in_pLambda->mValues.count(lName) == 0)
            throw CompilerError("A bind that is called at once leaves a parameter open; C++ code has no value for "
                                "it.",
                                in_pBind->GetName());
        // An open parameter is handed through from the enclosing lambda, together with that
        // lambda's own dirty flag for it.
        lText += in_pLambda->mValues.at(lName) + ", ";
        lExtra += ", " + in_pLambda->mDirty.at(lName);
    }
    // Within a lambda the version state and force flag are the lambda's own parameters; in a call
    // made at once they are the parameters of the current function. Both forms name a variable
    // childversion, which must be in scope where the text lands.
    if (in_pLambda != nullptr) {
        lText += "in_rVersionState, childversion" + lExtra + ", in_bForceDirty";
    } else {
        // This check comes before the two parameters are read, because they are null in functions
        // other than Evaluate.
        RequireVersionState(in_pBind->GetName(), "A call of a bound functor");
        const Function& rFunction = CurrentFunction();
        lText += rFunction.mVersionStateParam->GetName() + ", childversion" + lExtra + ", " +
                 rFunction.mForceDirtyParam->GetName();
    }
    return lText + ")";
}

bool CppGenerator::EmitBind(core::BindOperator* in_pOperator) {
    const core::DataID& rName = in_pOperator->GetName();
    const auto& rPorts = in_pOperator->GetPorts();
    // The C++ runtime has no controllers: a user's item with one is refused, not an internal fault.
    if (in_pOperator->IsControllerFlagSet())
        throw CompilerError("Controllers cannot be compiled to C++.", rName);
    // A bind may have no bound graph. Then lCalled stays null and the lambda runs only its
    // preconditions.
    core::Graph* lBound = in_pOperator->GetBoundGraph();
    Function* lCalled = nullptr;
    if (lBound != nullptr) {
        // The suffix comes from the kind of function being written, so the callee looked up is the
        // bound graph's function of that same kind.
        lCalled = FindCalledFunction(lBound->GetName(),
                                     lBound->GetName() + FunctionTypeSuffix(State().mCurrentFuncType, false));
        if (lCalled == nullptr || lCalled->GetOwner() == nullptr)
            throw InternalError("The bound graph has no function of this kind.", rName);
    }

    CVariableEntry& rFunctor = PortVariable(*rPorts[1], rName);
    // A functor with a variable of its own is declared here with "auto". One that is part of a
    // larger variable already exists and is only assigned.
    const bool lWhole = dynamic_cast<const CSubDataVariableEntry*>(&rFunctor) == nullptr;
    // The lambda captures the function's locals by reference: it must not outlive the function.
    if (rFunctor.GetRegisterKind() == ERegisterKind_Static || rFunctor.GetRegisterKind() == ERegisterKind_WeaklyConstant ||
        rFunctor.GetRegisterKind() >= ERegisterKind_ParamBase) {
        throw CompilerError("The functor of this bind is kept beyond the function that binds it; C++ code cannot "
                            "keep it.",
                            rName);
    }

    Function& rFunction = CurrentFunction();
    CompoundClass& rClass = CurrentClass();
    // Terminating a bound graph is a plain call of its instance's Term: no version state, no
    // arguments and nothing to remember.
    if (State().mCurrentFuncType == FUNCTION_TYPE_TERM && in_pOperator->IsCallFlagSet() && lCalled != nullptr) {
        AppendInstruction(rName + "_eval", CppInstruction(CallObjectOf(*lCalled, rClass)->GetName() + ".Term();"));
        return true;
    }
    // The binding table.
    CVariableEntry* lTable = nullptr;
    // Without the generator flag the table is a local of the function and starts anew with each
    // call. With the flag it is a class member, so what it records lasts from one call to the
    // next.
    if (!in_pOperator->IsGeneratorFlagSet()) {
        lTable = mVariableManager.AddEntry(
            std::make_unique<CGeneratedVariableEntry>(mMapper, "quill::runtime::newBindingTable", rName + "_bt",
                                                      ERegisterKind_Temporary, false, false, ""),
            &rFunction);
        AppendInstruction(rName + "_btdecl", VariableDeclarationInstruction(*lTable, ""));
    } else {
        lTable = mVariableManager.AddEntry(
            std::make_unique<CGeneratedVariableEntry>(mMapper, "quill::runtime::newBindingTable", rName + "_bt",
                                                      ERegisterKind_WeaklyConstant, false, false, ""),
            &rClass);
        rClass.AddMember(VariableDeclarationInstruction(*lTable, ""));
    }
    CVariableEntry* lCallObject = lCalled != nullptr ? CallObjectOf(*lCalled, rClass) : nullptr;

    // Header: parameters, version pair, dirty flags, force flag and the wrapper type.
    const core::DataConnector* lFunctorEnd = rPorts[1]->GetFirstDataConnector();
    // A connected port takes its functor type from the data at the connector's path; an
    // unconnected one falls back to the port's own type.
    const core::FunctorType lType = lFunctorEnd != nullptr
                                        ? core::Type(rPorts[1]->GetType().GetTable(),
                                                     lFunctorEnd->GetData()->GetType().GetSubType(lFunctorEnd->GetPath()))
                                              .GetAsFunctor()
                                        : rPorts[1]->GetType().GetAsFunctor();
    LambdaNames lNames;
    std::string lParams;
    std::string lDirtyParams;
    std::string lDirty;
    for (std::uint64_t i = 0; i < lType.GetParameterCount(); ++i) {
        const std::string lName = lType.GetParameterName(i);
        // "%" cannot stand in a C++ identifier, so it is dropped before the names are built: "%x"
        // leads to "in_x" and "in_bDirtyx" as input to the mapper. The map keys keep the "%",
        // because ports are looked up by the full name.
        const std::string lBare = !lName.empty() && lName[0] == '%' ? lName.substr(1) : lName;
        // The mapped names are stored once and read from the maps later. The references stay valid
        // while further parameters are added, as std::map does not move its elements.
        const std::string& rValue = lNames.mValues[lName] = mMapper.MapName("in_" + lBare);
        const std::string& rDirty = lNames.mDirty[lName] = mMapper.MapName("in_bDirty" + lBare);
        lParams += GetCheckedTypeSpelling(lType.GetParameterType(i), true, rName) + " const &" + rValue + ", ";
        lDirtyParams += ", bool " + rDirty;
        // The flags are joined into one condition, for example "in_bDirtya || in_bDirtyb": one
        // changed argument is enough to make it true.
        lDirty += (lDirty.empty() ? "" : " || ") + rDirty;
    }
    // ShouldReevaluate takes this text as an argument, so a functor without parameters still needs
    // an expression here.
    if (lDirty.empty())
        lDirty = "false";
    std::string lHead = (lWhole ? "auto " : "") + rFunctor.GetName() + " = [&](" + lParams +
                        "quill::runtime::VersionState &in_rVersionState, quill::runtime::VersionNumber "
                        "&out_rVersionNumber" +
                        lDirtyParams + ", bool in_bForceDirty)";
    // Each lambda gets a number of its own, which makes its wrapper type distinct. In the void
    // case the same number must appear in the declared return type and in the return statement
    // below.
    const std::uint64_t lNumber = ++mLambdaCounter;
    if (in_pOperator->HasResultBinding())
        lHead += " -> quill::runtime::LambdaReturnWrapper<" + rFunctor.GetFunctorReturnCppType() + "," +
                 std::to_string(lNumber) + ">";
    else
        lHead += " -> quill::runtime::LambdaVoidWrapper<" + std::to_string(lNumber) + ">";

    // Preconditions.
    std::vector<std::string> lPreconditions;
    // Precondition ports follow the fixed ports. Unconnected ones are skipped, so lPreconditions
    // can be shorter than the precondition count.
    for (std::uint64_t i = 0; i < in_pOperator->GetPreconditionCount(); ++i) {
        core::OperatorPort* lPort = rPorts[core::BindOperator::kFixedPortCount + i];
        if (lPort->GetFirstDataConnector() == nullptr)
            continue;
        const CVariableEntry& rPrecondition = PortVariable(*lPort, rName);
        // Passing lNames lets a precondition use the open parameters of the lambda being written.
        lPreconditions.push_back(BuildFunctorCall(rPrecondition, lPort->GetType().GetAsFunctor(), in_pOperator, &lNames));
    }
    // The arguments of the callee's Evaluate.
    std::string lArguments;
    if (lCallObject != nullptr) {
        // The callee's arguments are the ports from the first binding index to the end, in port
        // order. An open parameter becomes the lambda's parameter; any other port becomes its
        // variable, which the lambda captures by reference.
        for (std::size_t i = in_pOperator->GetFirstBindingIndex(); i < rPorts.size(); ++i) {
            const core::OperatorPort& rPort = *rPorts[i];
            const std::string lArgument = IsOpenParameterPort(rPort) && lNames.mValues.count(rPort.GetName()) != 0
                                              ? lNames.mValues.at(rPort.GetName())
                                              : PortVariable(rPort, rName).GetName();
            lArguments += lArgument + ", ";
        }
    }

    const std::string o = "\t\t\t";
    const std::string b = o + "\t";
    // A second version variable is needed only when preconditions and a callee are both present:
    // each precondition call overwrites childversion, so the highest value is gathered in
    // childrenversion for the test that follows.
    const bool lBoth = lCallObject != nullptr && !lPreconditions.empty();
    std::string lBody = o + "{\n";
    if (lBoth)
        lBody += b + "quill::runtime::VersionNumber childrenversion, childversion;\n";
    else if (lCallObject != nullptr || !lPreconditions.empty())
        lBody += b + "quill::runtime::VersionNumber childversion;\n";
    for (std::size_t i = 0; i < lPreconditions.size(); ++i) {
        lBody += b + lPreconditions[i] + ";";
        // With three preconditions, the first line copies childversion into childrenversion, and
        // the second and third replace it by the larger of the two. Taking the maximum on the
        // first line would read childrenversion before it has been assigned.
        if (lBoth)
            lBody += i == 0 ? "\tchildrenversion = childversion;"
                            : "\tchildrenversion = quill::runtime::maxVersion(childversion, childrenversion);";
        lBody += "\n";
    }
    if (lCallObject != nullptr) {
        lBody += b + "if ( " + lTable->GetName() + ".ShouldReevaluate(in_rVersionState, " + lDirty +
                 (lBoth ? ", childrenversion) ) {\n" : ", in_bForceDirty ) ) {\n");
        lBody += b + "\t" + lCallObject->GetName() + ".Evaluate(" + lArguments + "in_rVersionState, in_bForceDirty );\n";
        // SetClean stands after Evaluate in the same branch, so the table is marked only when the
        // callee has run.
        lBody += b + "\t" + lTable->GetName() + ".SetClean( in_rVersionState );\n";
        lBody += b + "}\n";
        // The version number is read after the branch closes, so the lambda reports one whether or
        // not the callee ran.
        lBody += b + "out_rVersionNumber = " + lTable->GetName() + ".GetVersionNumber();\n";
    } else {
        // Without a callee there is no table to ask, so the version number comes from the version
        // state's dirty counter.
        lBody += b + "out_rVersionNumber = in_rVersionState.GetDirtyCounter();\n";
    }
    if (in_pOperator->HasResultBinding()) {
        // The result binding counts from the first binding: with a first binding index of 3 and a
        // result binding of 1, port 4 is read.
        const std::size_t lIndex = in_pOperator->GetFirstBindingIndex() + in_pOperator->GetResultBinding();
        const core::DataConnector* lResultEnd =
            lIndex < rPorts.size() ? rPorts[lIndex]->GetFirstDataConnector() : nullptr;
        // The entry is looked up by the connector's path extended by the result path, so the
        // result may be just a part of the connected data. An index past the last port or a
        // missing connection leaves lResult null, and the bind then fails below.
        const CVariableEntry* lResult =
            lResultEnd != nullptr && lResultEnd->GetData() != nullptr
                ? mVariableManager.GetEntry(*lResultEnd->GetData(),
                                            lResultEnd->GetPath() + in_pOperator->GetResultPath(), &rFunction)
                : nullptr;
        if (lResult == nullptr)
            throw std::runtime_error("var != nullptr");
        lBody += b + "return " + lResult->GetName() + ";\n";
    } else {
        lBody += b + "return quill::runtime::LambdaVoidWrapper<" + std::to_string(lNumber) + ">();\n";
    }
    lBody += o + "};";
    // The whole lambda, header and body, is appended as a single instruction under the bind's
    // name.
    AppendInstruction(rName, CppInstruction(lHead + "\n" + lBody));

    // The call must follow the lambda, whose variable it names. Null in place of the lambda names
    // marks it as a call made at once, so an open parameter raises an error instead of being
    // passed through.
    if (in_pOperator->IsCallFlagSet())
        AppendInstruction(rName + "_eval", CppInstruction(BuildFunctorCall(rFunctor, lType, in_pOperator, nullptr) + ";"));
    return true;
}

// Adds nothing to the dependency set and reports success.
bool CppGenerator::CollectBindDependencies(core::BindOperator*, DependencySet&) {
    return true;
}

} // namespace quill::compiler::backend::cppbackend
