// Classifying a node's function by kind, and naming the local parameter a fetch node reads.
#include "quillcompiler/dmfrontend/nodekind.h"

#include "quill/datamodel/itemlibrary.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

constexpr std::string_view kLocalResourceMarker = "::GetLocalResource_";
constexpr std::string_view kSolveMarker = "::solve";

bool Contains(std::string_view in_text, std::string_view in_part) {
    return in_text.find(in_part) != std::string_view::npos;
}

} // namespace

// Exact matches suit the plain names: a longer name that merely contains "If" or "GetData" does
// not match them. A name that meets no test comes back as Ambiguous, so this never fails.
ENodeKind NodeKindFromName(std::string_view in_name) {
    if (in_name == "Passthrough")
        return ENodeKind::Copy;
    if (in_name == "If")
        return ENodeKind::Conditional;
    if (Contains(in_name, "EvalWithLocal"))
        return ENodeKind::FunctorEvaluation;
    if (Contains(in_name, "ShareLocal"))
        return ENodeKind::LocalParameterSharing;
    if (Contains(in_name, "EvalArrayWithLocal"))
        return ENodeKind::ArrayEvaluation;
    if (in_name == "GetData")
        return ENodeKind::BlackboardRead;
    if (in_name == "SetData")
        return ENodeKind::BlackboardWrite;
    return ENodeKind::Ambiguous;
}

// The tests run from the most specific to the most general, and the first hit decides. An early
// return leaves the later fields at their defaults, so mSolver is set only for kinds decided from
// a solver.
NodeDispatch ClassifyNodeFunction(const dm::FunctionAccessor& in_rFunction) {
    NodeDispatch lResult;
    lResult.mFunction = in_rFunction;
    // Ambiguous is the initial mKind, so an invalid function, like an unresolved polymorphic
    // solver further down, is returned under that kind.
    if (!in_rFunction.IsValid())
        return lResult;
    if (in_rFunction.IsCompound() || in_rFunction.IsProxy()) {
        lResult.mKind = ENodeKind::BindNode;
        return lResult;
    }
    dm::SolverAccessor lSolver = in_rFunction.GetSolverAccessor();
    // Without a solver only the forwarding flag or the item name can tell the kind.
    if (!lSolver.IsValid()) {
        if (in_rFunction.IsForwardingFunction()) {
            lResult.mKind = ENodeKind::Copy;
            return lResult;
        }
        std::string lName;
        dm::GetItemLibraryAccessor(in_rFunction).GetItemName(in_rFunction.GetItemAccessor(), lName, true, nullptr);
        lResult.mKind = NodeKindFromName(lName);
        return lResult;
    }
    lResult.mFirstSolve = lSolver.GetSolveSignature(0);
    const std::uint64_t lSolveCount = lSolver.GetSolveFunctionCount();
    // This comes before the concrete test, since a local resource solver would otherwise become a
    // plain SolverCall. "getlocalparam" must be the sole solve function, while the marker counts
    // whatever the number of solves.
    if ((lSolveCount == 1 && lResult.mFirstSolve == "getlocalparam") ||
        Contains(lResult.mFirstSolve, kLocalResourceMarker)) {
        lResult.mKind = ENodeKind::LocalParameterFetch;
        lResult.mSolver = lSolver;
        return lResult;
    }
    if (lSolver.IsConcrete()) {
        // A concrete solver with neither an init signature nor a solve function has nothing to
        // call, so it only passes its data on.
        lResult.mKind = lSolver.GetInitSignature().empty() && lSolveCount == 0 ? ENodeKind::Copy
                                                                                  : ENodeKind::SolverCall;
        lResult.mSolver = lSolver;
        return lResult;
    }
    lSolver = lSolver.GetResolvedSpecialization();
    if (!lSolver.IsValid())
        return lResult;
    // The node is built from the specialisation's ports, the ones its connections resolve to.
    lResult.mFunction = dm::FunctionAccessor(lSolver);
    lResult.mSolver = lSolver;
    lResult.mKind = ENodeKind::SolverCall;
    return lResult;
}

// For "A::GetLocalResource_speed::solve" the marker is found at 1 and is 19 characters long, so
// the name begins at 20, "::solve" is found at 25, and the 5 characters between them give "speed".
std::string GetLocalParameterName(const std::string& in_rFirstSolve, const dm::PortAccessor& in_rFirstOutput) {
    const std::size_t lMarker = in_rFirstSolve.find(kLocalResourceMarker);
    if (lMarker == std::string::npos)
        return in_rFirstOutput.GetDisplayName();
    const std::size_t lBegin = lMarker + kLocalResourceMarker.size();
    // The search starts behind the marker, so a "::solve" earlier in the signature cannot end the
    // name.
    const std::size_t lEnd = in_rFirstSolve.find(kSolveMarker, lBegin);
    return in_rFirstSolve.substr(lBegin, lEnd == std::string::npos ? std::string::npos : lEnd - lBegin);
}

} // namespace quill::compiler::dmfrontend
