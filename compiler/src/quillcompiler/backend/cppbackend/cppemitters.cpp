// The C++ generator's operator emitters: copies, solver calls, conditionals, functor calls, blackboard.

#include <stdexcept>

#include "quillcompiler/backend/cppbackend/cppgenerator.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"
#include "quillcompiler/backend/cppbackend/datavisitor.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getdataoperator.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "quillcompiler/core/graph/serializeexecuteoperator.h"
#include "quillcompiler/core/graph/setdataoperator.h"
#include "quillcompiler/core/graph/solverdescription.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// A function a solver call can name: a type spelling without pointers, references, calls or
// arrays ("ns::Class::solve", "std::max<float>"), so that the call text is the call and no more.
bool IsFunctionSpelling(const std::string& in_rText) {
    // The general type check comes first; the loop then narrows it. "std::max<float>" has none of
    // the listed characters, while "f(x)" is refused for its brackets.
    if (!IsTypeSpelling(in_rText))
        return false;
    for (const char lChar : in_rText)
        if (lChar == '*' || lChar == '&' || lChar == '(' || lChar == ')' || lChar == '[' || lChar == ']')
            return false;
    return true;
}

// Joins argument texts with ", ".
void AppendArgument(std::string& io_rText, const std::string& in_rArgument, bool& io_rFirst) {
    // The separator goes before an argument, never after it, so a list of any length, even an
    // empty one, ends without a stray comma. The caller keeps the flag across several loops that
    // build one list.
    if (!io_rFirst)
        io_rText += ", ";
    io_rText += in_rArgument;
    io_rFirst = false;
}

// Binds refuse to store a lambda beyond its function, so a functor member never holds one.
void RequireCallableFunctor(const CVariableEntry& in_rFunctor, const core::DataID& in_rOrigin) {
    // A functor that arrives as a function parameter passes this check. EmitBind is stricter,
    // since it also refuses to store a lambda into a parameter.
    const std::uint32_t lKind = in_rFunctor.GetRegisterKind();
    if (lKind == ERegisterKind_Static || lKind == ERegisterKind_WeaklyConstant)
        throw CompilerError("The functor called here is kept between evaluations; C++ code cannot keep it.",
                            in_rOrigin);
}

} // namespace

bool CppGenerator::EmitSetBool(const core::DataID& in_rName, const core::TypePath&, bool in_bValue) {
    // The flag is looked up by name from the current function's scope; the type path is not used.
    const CVariableEntry* lEntry = mVariableManager.Find(in_rName, &CurrentFunction());
    if (lEntry == nullptr)
        throw InternalError("A flag the generated code sets has no variable.", in_rName);
    return AppendInstruction(core::DataID(),
                             CppInstruction(lEntry->GetName() + " = " + (in_bValue ? "true" : "false") + ";"));
}

bool CppGenerator::EmitReturn(const core::DataID& in_rOrigin) {
    return AppendInstruction(in_rOrigin, ReturnInstruction());
}

// The end of a function's part of the run: its body is closed.
bool CppGenerator::EmitExit(const core::DataID&) {
    CloseFunctionBody(CurrentFunction());
    return true;
}

bool CppGenerator::EmitSync() {
    if (GetPlatform().GetMultithreaded() && !CurrentFunctionState().mPendingOperators.empty()) {
        const core::DataID lKey = CurrentFunction().GetName() + "_sync";
        AppendInstruction(lKey, CommentInstruction("TODO : Sync!", lKey));
    }
    return Base::EmitSync();
}

std::uint64_t CppGenerator::NewLabel() {
    // Sections are written as nested brackets, not as jumps to labels. EmitConditionalJump and
    // PlaceLabel both ignore the label's number, so one value serves for all.
    return 0;
}

bool CppGenerator::EmitConditionalJump(const core::DataID& in_rOrigin, const core::DataID& in_rFlag,
                                       const core::TypePath&, bool in_bJumpWhenTrue, std::uint64_t) {
    // The flag must already have a variable visible from the current function; nothing is created
    // here.
    const CVariableEntry* lFlag = mVariableManager.Find(in_rFlag, &CurrentFunction());
    if (lFlag == nullptr)
        throw InternalError("A section's flag has no variable.", in_rFlag);
    // An INIT section runs while the flag is set (the first evaluation); a TERM section only once
    // an evaluation has cleared it.
    const char* lTest = in_bJumpWhenTrue ? "if ( false == " : "if ( true == ";
    // The test is the reverse of the jump: a jump taken when the flag is true becomes a block
    // entered when it is false. The bracket opened here stays open until PlaceLabel closes it, so
    // the two calls must come in pairs and nest properly.
    AppendInstruction(in_rOrigin, CppInstruction(lTest + lFlag->GetName() + " )\n{"));
    // Raised only after the append, so that the "if" keeps the outer depth and just the section's
    // body moves in.
    ++CurrentFunction().mDepth;
    return true;
}

bool CppGenerator::PlaceLabel(std::uint64_t) {
    Function& rFunction = CurrentFunction();
    // The depth is unsigned, so lowering it from 0 would wrap round to a huge indentation. A label
    // without an open section stops here instead.
    if (rFunction.mDepth == 0)
        throw InternalError("brackets not matched.", rFunction.GetName());
    // Lowered before the append, so that the bracket lines up with its "if": a section opened at
    // depth 1 has its body at 2 and its closing bracket at 1 again.
    --rFunction.mDepth;
    rFunction.Append(rFunction.GetName() + "_close", CloseBracketInstruction());
    return true;
}

bool CppGenerator::EmitCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pInputPort,
                            core::OperatorPort* in_pOutputPort) {
    // Both variables are fetched before the constant is looked at, because the visitor is given
    // the source's variable and the plain assignment at the end needs both.
    CVariableEntry& rDestination = PortVariable(*in_pOutputPort, in_rOrigin);
    CVariableEntry& rSource = PortVariable(*in_pInputPort, in_rOrigin);
    const core::DataConnector* lConnector = in_pInputPort->GetFirstDataConnector();
    const core::Data* lData = lConnector != nullptr ? lConnector->GetData() : nullptr;
    const auto* lConstant = core::AsA<core::ConstantData>(lData);
    // A constant is written as a value in the text only when it is connected as a whole and has a
    // simple type. A part of a constant, or a constant of another type, is copied from its
    // variable.
    if (lConstant != nullptr && lConnector->GetPath() == core::TypePath::kRootPath &&
        lConstant->GetType().IsASimpleType()) {
        const rho4::RHOPtr<rho4::IValue> lValue = lConstant->GetValue().GetInternalValue();
        if (!lValue)
            throw CompilerError("A constant has no value.", lConstant->GetName());
        DataVisitContext lContext(*mBootstrapInit, mItemLibraryAccessor, lConstant->GetType(), mMapper);
        // The visitor receives the type's checked C++ spelling along with the source variable, and
        // Accept lets the value choose the visitor method that fits it.
        DataVisitor lVisitor(GetCheckedTypeSpelling(lConstant->GetType(), true, in_rOrigin), &rSource);
        lValue->Accept(lVisitor, lContext);
        // An empty text means the visitor produced no expression for this value. Control then
        // falls through to the assignment from variable to variable, so the copy is still emitted.
        if (!lVisitor.GetText().empty())
            return AppendInstruction(in_rOrigin,
                                     CppInstruction(rDestination.GetName() + " = " + lVisitor.GetText() + ";"));
    }
    return AppendInstruction(in_rOrigin, AssignInstruction(rDestination, rSource));
}

bool CppGenerator::EmitGetReference(core::GetReferenceOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    // Exactly one connection is required on each side, since the copy below has one source and one
    // destination.
    if (rPorts[0]->size() != 1 || rPorts[1]->size() != 1)
        throw std::runtime_error("in_pReferenceOp->GetReferencedDataPort()->size() == 1 && "
                                 "in_pReferenceOp->GetOutputPort()->size() == 1");
    // A reference in C++ code is a copy of the value.
    return EmitCopy(in_pOperator->GetName(), rPorts[0], rPorts[1]);
}

bool CppGenerator::EmitInitReference(core::InitReferenceOperator* in_pOperator) {
    core::OperatorPort* lOutput = in_pOperator->GetPorts()[0];
    if (lOutput->size() != 1)
        throw std::runtime_error("in_pReferenceOp->GetOutputPort()->size() == 1");
    const CVariableEntry& rOutput = PortVariable(*lOutput, in_pOperator->GetName());
    // A dynamic array pointer is reset by emptying it with resize(0); any other reference is set
    // to nullptr.
    const std::string lText = lOutput->GetType().IsADynamicArrayPointer() ? rOutput.GetName() + ".resize(0);"
                                                                          : rOutput.GetName() + " = nullptr;";
    return AppendInstruction(in_pOperator->GetName(), CppInstruction(lText));
}

bool CppGenerator::EmitIf(core::IfOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    const core::DataID& rName = in_pOperator->GetName();
    if (rPorts[0]->size() != 1 || rPorts[3]->size() != 1)
        throw std::runtime_error("in_pIfOp->GetConditionPort()->size() == 1 && in_pIfOp->GetOutputPort()->size() == 1");
    // The type of the first branch decides for both: functor branches are called and their result
    // is stored, while value branches are copied.
    const bool lFunctors = rPorts[1]->GetType().IsAFunctor();
    const auto lBranch = [&](core::OperatorPort* in_pBranch) {
        // The depth is raised just for the branch's own statements and restored at once, so "else"
        // and the closing bracket are appended at the depth of the "if".
        ++CurrentFunction().mDepth;
        if (lFunctors)
            EmitFunctorCopy(rName, in_pBranch, rPorts[3]);
        else
            EmitCopy(rName, in_pBranch, rPorts[3]);
        --CurrentFunction().mDepth;
    };
    // Port 0 is the condition, ports 1 and 2 are the branches, and port 3 is the output. Both
    // branches write to the same output, and the generated code runs one of them.
    AppendInstruction(rName + "_condition", IfInstruction(PortVariable(*rPorts[0], rName), "true"));
    lBranch(rPorts[1]);
    AppendInstruction(rName + "_else", ElseInstruction());
    lBranch(rPorts[2]);
    return AppendInstruction(rName + "_closeElse", CloseBracketInstruction());
}

bool CppGenerator::EmitSwitch(core::SwitchOperator* in_pOperator) {
    // Refused before anything is appended, so the function gets no partial text for this operator.
    throw CompilerError("Switch operators cannot be compiled to C++.", in_pOperator->GetName());
}

bool CppGenerator::EmitReinterpretFunctor(core::ReinterpretFunctorOperator* in_pOperator) {
    throw CompilerError("Reinterpret functor not supported.", in_pOperator->GetName());
}

bool CppGenerator::EmitEvalFunctor(core::EvalFunctorOperator* in_pOperator) {
    const core::DataID& rName = in_pOperator->GetName();
    const auto& rPorts = in_pOperator->GetPorts();
    // Port 0 is the functor, port 1 the result, and the ports from 2 on are the arguments in call
    // order.
    const CVariableEntry* lFunctor = FindPortVariable(*rPorts[0], rName);
    const CVariableEntry* lResult = FindPortVariable(*rPorts[1], rName);
    if (lFunctor == nullptr || lResult == nullptr)
        throw std::runtime_error("pFunctor!=nullptr && pResult!=nullptr");
    // RequireVersionState must come before the version state and force flag parameters are read
    // below, as they exist only in an Evaluate function.
    RequireVersionState(rName, "A functor call");
    RequireCallableFunctor(*lFunctor, rName);
    const Function& rFunction = CurrentFunction();
    std::string lText = lResult->GetName() + " = " + lFunctor->GetName() + "(";
    bool lFirst = true;
    for (std::size_t i = 2; i < rPorts.size(); ++i) {
        const CVariableEntry* lArgument = FindPortVariable(*rPorts[i], rName);
        if (lArgument == nullptr)
            throw std::runtime_error("pParam!=nullptr");
        AppendArgument(lText, lArgument->GetName(), lFirst);
    }
    // With no arguments lFirst is still true here, so the list starts with the version state and
    // has no leading comma.
    AppendArgument(lText, rFunction.mVersionStateParam->GetName() + ", childversion", lFirst);
    // This is a second loop over the same ports because the dirty flags stand behind the version
    // pair. Every argument is reported as dirty, one "true" for each.
    for (std::size_t i = 2; i < rPorts.size(); ++i)
        AppendArgument(lText, "true", lFirst);
    AppendArgument(lText, rFunction.mForceDirtyParam->GetName() + " /* force dirty */ ", lFirst);
    return AppendInstruction(rName, CppInstruction(lText + " );"));
}

bool CppGenerator::EmitFunctorCopy(const core::DataID& in_rOrigin, core::OperatorPort* in_pFunctorPort,
                                   core::OperatorPort* in_pResultPort) {
    const CVariableEntry* lFunctor = FindPortVariable(*in_pFunctorPort, in_rOrigin);
    // A null result port is allowed and means that the functor is called as a statement. A result
    // port that is given must have a variable.
    const CVariableEntry* lResult = in_pResultPort != nullptr ? FindPortVariable(*in_pResultPort, in_rOrigin) : nullptr;
    if (lFunctor == nullptr || (in_pResultPort != nullptr && lResult == nullptr))
        throw std::runtime_error("pFunctor!=nullptr && ( pResult!=nullptr || in_pResultPort==nullptr)");
    RequireVersionState(in_rOrigin, "A functor call");
    RequireCallableFunctor(*lFunctor, in_rOrigin);
    std::string lText = lResult != nullptr ? lResult->GetName() + " = " : std::string();
    // The call passes no values and no dirty flags, so the functor must have no parameters. The
    // last argument then falls on the lambda's force flag, which is false here, unlike in
    // EmitEvalFunctor, where the function's own flag is passed on.
    lText += lFunctor->GetName() + "( " + CurrentFunction().mVersionStateParam->GetName() + ", childversion, false );";
    return AppendInstruction(in_rOrigin, CppInstruction(lText));
}

bool CppGenerator::EmitSerializeExecute(core::SerializeExecuteOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    // Port 0 is the output, so step i sits at port 1 + i. The steps are called in port order, and
    // their results are not stored.
    for (std::uint64_t i = 0; i < in_pOperator->GetStepCount(); ++i)
        EmitFunctorCopy(in_pOperator->GetName(), rPorts[1 + i], nullptr);
    const core::DataConnector* lOutput = rPorts[0]->GetFirstDataConnector();
    if (lOutput == nullptr || lOutput->GetData() == nullptr)
        throw std::runtime_error("var != nullptr");
    const CVariableEntry& rOutput = PortVariable(*rPorts[0], in_pOperator->GetName());
    // The output is set to true after the last step's call, so the generated code reaches this
    // line only when the steps before it have returned. With a step count of 0 this assignment is
    // all that is written.
    return AppendInstruction(core::DataID(), CppInstruction(rOutput.GetName() + " = true;"));
}

bool CppGenerator::EmitGetData(core::GetDataOperator* in_pOperator) {
    const auto& rPorts = in_pOperator->GetPorts();
    const core::DataID& rName = in_pOperator->GetName();
    return AppendInstruction(rName, GetDataInstruction(in_pOperator->GetKey(), PortVariable(*rPorts[0], rName),
                                                       PortVariable(*rPorts[1], rName)));
}

bool CppGenerator::EmitSetData(core::SetDataOperator* in_pOperator) {
    const core::DataID& rName = in_pOperator->GetName();
    return AppendInstruction(rName,
                             SetDataInstruction(in_pOperator->GetKey(), PortVariable(*in_pOperator->GetPorts()[1], rName)));
}

// No text is needed for construction or destruction: C++ runs the constructors and destructors of
// the variables the generated code declares.
bool CppGenerator::EmitConstructorCall(core::Data*, const core::TypePath&, const core::Type&) {
    return true;
}

bool CppGenerator::EmitDestructorCall(core::Data*, const core::TypePath&, const core::Type&) {
    return true;
}

bool CppGenerator::EmitCallSolver(core::CallSolverOperator* in_pOperator) {
    const core::DataID& rName = in_pOperator->GetName();
    // The operator's function name is a description that carries both the C++ name and the options
    // of the call. Only the parsed name is checked as a spelling, because only that goes into the
    // call text.
    const core::SolverDescription lDescription = core::ParseSolverDescription(in_pOperator->GetFunctionName());
    if (!IsFunctionSpelling(lDescription.mName))
        throw CompilerError("The solver's function name is no C++ name.", rName);

    CallSolverInstruction lCall(in_pOperator->GetFunctionName());
    const auto& rPorts = in_pOperator->GetPorts();
    // Every port becomes an argument in port order, including the object, the result and the
    // execute flag. The loop below tells these roles apart by position.
    for (const core::OperatorPort* lPort : rPorts)
        lCall.AddArgument(&PortVariable(*lPort, rName));

    // The call from its parts: object, name, arguments, result and execute flag.
    const auto& rArguments = lCall.GetArguments();
    const std::int64_t lCount = static_cast<std::int64_t>(rArguments.size());
    const CVariableEntry* lObject = nullptr;
    const CVariableEntry* lResult = nullptr;
    const CVariableEntry* lExecute = nullptr;
    std::string lArguments;
    bool lFirst = true;
    for (std::int64_t i = 0; i < lCount; ++i) {
        const CVariableEntry* lVariable = rArguments[static_cast<std::size_t>(i)];
        // The execute flag, if the description asks for one, is the last argument; the object of a
        // member call that is not static is the first.
        const bool lIsExecute = lDescription.mExecuteFlag && i == lCount - 1;
        const bool lIsObject = lDescription.mMemberCall && !lDescription.mStatic && i == 0;
        if (lIsExecute)
            lExecute = lVariable;
        if (lIsObject)
            lObject = lVariable;
        // The result is taken out of the argument list wherever it stands. The object and the
        // execute flag are left out too, so only the remaining ports are passed to the solver.
        if (i == lDescription.mResultPort)
            lResult = lVariable;
        else if (!lIsExecute && !lIsObject) {
            if (!lFirst)
                lArguments += ",";
            // Member calls pass the plain variable name, other calls the variable's access
            // expression. The leading blank goes with the comma above: a and b give " a, b".
            lArguments += " " + (lDescription.mMemberCall ? lVariable->GetName() : lVariable->GetAccessExpression());
            lFirst = false;
        }
    }
    std::string lFunction = lDescription.mName;
    if (lObject != nullptr) {
        // A call through an object needs just the member's name, so "ns::Class::solve" becomes
        // "solve". Static and free functions have no object here and keep their qualifiers.
        const std::size_t lColon = lFunction.rfind(':');
        if (lColon != std::string::npos)
            lFunction = lFunction.substr(lColon + 1);
    }
    std::string lText = lFunction + "(" + lArguments + " );";
    // Take a member call to "ns::Class::solve" with ports s, a, r and e, result port 2, an execute
    // flag and no other option. The steps give "solve( a );", then "s.solve( a );", then "r =
    // s.solve( a );", and the second line is "e.SetExecute(true);".
    if (lObject != nullptr)
        lText = (lDescription.mAccessExpression ? lObject->GetAccessExpression() : lObject->GetName()) +
                (lDescription.mIndirect ? "->" : ".") + lText;
    // With mNoResultAssign the result port still stays out of the argument list, but the call
    // stands as a statement of its own.
    if (lResult != nullptr && !lDescription.mNoResultAssign)
        lText = lResult->GetName() + " = " + lText;
    lCall.mLines.emplace_back(lText);
    // The execute flag is set on a line after the call, so the solver has returned by then.
    if (lExecute != nullptr)
        lCall.mLines.emplace_back(lExecute->GetName() + ".SetExecute(true);");
    // Append stores a copy of the instruction, so the lines must be complete before this point;
    // later changes to lCall would be lost.
    AppendInstruction(rName, lCall);

    const std::string lModule = in_pOperator->GetRequiredModule();
    // The module is recorded with the function that contains the call, and an empty name records
    // nothing.
    if (!lModule.empty())
        CurrentFunction().mRequiredModules.insert(lModule);
    return true;
}

} // namespace quill::compiler::backend::cppbackend
