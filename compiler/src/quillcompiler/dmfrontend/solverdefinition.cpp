// A solver's definition as graph calls: parsing call signatures, then init, solve and term calls.
#include <boost/format.hpp>

#include <stdexcept>

#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;
using core::sharedstring;

namespace {

// "|." once per present datum: every present datum used whole.
std::string DefaultGroups(std::size_t in_uSlotCount, const core::HData* in_pData) {
    // Absent data get no group because the parser consumes none for them. With input and output
    // present but no working space, three slots give "|.|.".
    std::string lText;
    for (std::size_t i = 0; i < in_uSlotCount; ++i)
        if (in_pData[i])
            lText += "|.";
    return lText;
}

// The metadata keys a solver call reads, made once: the library looks keys up as strings.
const std::string kPutPromotionGet = "put_promotion_get";
const std::string kPutPromotionSet = "put_promotion_set";
const std::string kDeterministic = "deterministic";
const std::string kWritesExternal = "writes_external";
const std::string kCoarsenScope = "container_coarsen_scope";
const std::string kRefineScope = "container_refine_scope";
const std::string kRequired = "required";
// Not one of the call options: it only takes away the first solve call's write access to the
// working space.
const std::string kOnlyReadsWorkspace = "solveronlyreadsworkingspace";

// A key without a usable value takes the caller's default. Only "deterministic" defaults to true
// here; the other flags must be set explicitly.
bool MetadataFlag(const dm::SolverAccessor& in_rSolver, const std::string& in_rKey, bool in_bDefault) {
    return in_rSolver.GetMetadataValue(in_rKey).GetBoolValueWithDefault(in_bDefault);
}

// The sub-paths of one group are usable: each leads to a defined type and none lies inside another.
bool IsUsableGroup(const core::Mask& in_rMask) {
    const core::Type& lType = in_rMask.GetType();
    // Points into the mask being walked, which stays unchanged during the loop.
    const core::TypePath* lPrevious = nullptr;
    for (const auto& lEntry : in_rMask) {
        // Checked before nesting, so one unresolvable path rejects the whole group. For nesting,
        // the paths a and a.b fail because a is a prefix of a.b, while a and b pass.
        if (!lType.GetSubType(lEntry.first)->IsDefined())
            return false;
        // Sorted paths: an entry inside another follows it directly or after other entries inside it.
        if (lPrevious != nullptr && lPrevious->IsPrefixOf(lEntry.first))
            return false;
        lPrevious = &lEntry.first;
    }
    return true;
}

// Adds the comma-separated paths of one group to the mask. On failure the mask keeps the paths
// added so far, so callers must not use it after a false result.
bool ParseGroup(const std::string& in_rGroup, core::Mask& io_rMask) {
    if (!io_rMask.GetType().IsDefined())
        return false;
    // An empty group names nothing; "." names the whole datum.
    if (in_rGroup.empty())
        return true;
    std::size_t lBegin = 0;
    while (true) {
        // For "a,b.c" the first round finds the comma at 1 and takes "a"; the second starts at 2,
        // finds no comma and takes "b.c" to the end.
        const std::size_t lEnd = in_rGroup.find(',', lBegin);
        const std::string lText = in_rGroup.substr(lBegin, lEnd == std::string::npos ? std::string::npos : lEnd - lBegin);
        // A text that names nothing, or a member inside an array, does not parse.
        try {
            io_rMask.Add(io_rMask.GetType().ParsePath(lText.c_str()));
        } catch (const InternalError&) {
            return false;
        } catch (const std::runtime_error&) {
            return false;
        }
        if (lEnd == std::string::npos)
            break;
        // After a trailing comma this equals the text's length, which substr accepts, so ParsePath
        // is handed an empty text.
        lBegin = lEnd + 1;
    }
    return IsUsableGroup(io_rMask);
}

} // namespace

// Splits a signature such as "Solve|.|^w" into the function name and one group per present datum,
// in slot order. A leading ^ sets that slot's reference token. Slots left over when the groups run
// out keep empty masks, and surplus groups are ignored. False means that a group did not parse;
// the name is set even then.
bool MemoryModelFrontEnd::ParseFunctionSpecification(const std::string& in_rSignature,
                                                     std::string& out_rFunctionName, std::size_t in_uSlotCount,
                                                     const core::HData* in_pData, core::Mask* out_pMasks,
                                                     std::uint8_t* out_pReferenceTokens,
                                                     const std::string& in_rDefaultText) {
    // Without a bar, the position is npos and substr returns the whole text as the name.
    const std::size_t lFirstBar = in_rSignature.find('|');
    out_rFunctionName = in_rSignature.substr(0, lFirstBar);
    for (std::size_t i = 0; i < in_uSlotCount; ++i) {
        // The masks and tokens of absent slots are left alone, so callers must pass them in
        // already initialised.
        if (!in_pData[i])
            continue;
        out_pMasks[i] = core::Mask(in_pData[i]->GetType());
        out_pReferenceTokens[i] = 0;
    }
    // The default groups apply only when the signature has no bar at all. "Solve" uses every datum
    // whole, whereas "Solve|" has one empty group and so names nothing.
    std::string lGroups;
    if (lFirstBar != std::string::npos)
        lGroups = in_rSignature.substr(lFirstBar);
    else if (!in_rDefaultText.empty() && in_rDefaultText.front() == '|')
        lGroups = in_rDefaultText;
    else
        return true;

    // In "|.|^w" the first group runs from 1 to the bar at 2. The next starts at 3, sees ^, sets
    // the token and reads "w" from 4 to the end.
    std::size_t lBar = 0;
    for (std::size_t i = 0; i < in_uSlotCount; ++i) {
        if (!in_pData[i])
            continue;
        std::size_t lBegin = lBar + 1;
        // The size check covers a text that ends in a bar, where lBegin lies just past the last
        // character.
        if (lBegin < lGroups.size() && lGroups[lBegin] == '^') {
            out_pReferenceTokens[i] = 1;
            ++lBegin;
        }
        const std::size_t lEnd = lGroups.find('|', lBegin);
        const std::string lGroup =
            lGroups.substr(lBegin, lEnd == std::string::npos ? std::string::npos : lEnd - lBegin);
        if (!ParseGroup(lGroup, out_pMasks[i]))
            return false;
        if (lEnd == std::string::npos)
            return true;
        lBar = lEnd;
    }
    return true;
}

// Builds the solver's calls in the order init, solve, term, all linked through one optional
// working space datum. The result is false only when the solver has no solve functions and copying
// the working space to the output fails. Definitions that cannot be built throw instead.
bool MemoryModelFrontEnd::BuildSolverDefinition(FunctionBuildState&, const core::DataID& in_rName,
                                                const dm::SolverAccessor& in_rSolver, const core::HData& in_input,
                                                const core::HData& in_output, const core::HGraph& in_graph) {
    const dm::SolverAccessor lSolver(in_rSolver);
    // Leaves before any node is made.
    if (!lSolver.IsConcrete())
        throw EmptyInstructionException();
    // Composed only when a message needs it.
    const auto lDisplayName = [&] { return DisplayNameForMessage(in_rName); };
    const core::GraphBuildContext lContext = MakeBuildContext(in_graph);
    const core::Mask lNoMask;

    // Either flag reduces the solver to a copy of its input to its output; no working space and no
    // calls are made.
    if (MetadataFlag(lSolver, kPutPromotionGet, false) || MetadataFlag(lSolver, kPutPromotionSet, false)) {
        core::ConnectCopy(in_input, in_output, core::TypePath::kRootPath, core::TypePath::kRootPath, &lContext, false,
                          nullptr);
        return true;
    }

    // Stays an empty handle when the solver names no working space type. The port code below tests
    // for that, so calls can still be built without one.
    core::HData lWorkspace;
    const dm::ItemID lWorkspaceItem = lSolver.GetWorkingSpaceType();
    if (lWorkspaceItem.IsValid()) {
        const dm::UnspecifiedAccessor lModel = mState.mLibrary.GetModel(lWorkspaceItem);
        // An ambiguous or contradicting type cannot hold a working space either.
        const core::Type lType = GetDescriptorType(dm::LowLevelTypeDescriptorAccessor(lModel));
        if (!lType.IsDefined()) {
            ReportError(boost::str(boost::format("Invalid workspace definition for %1%. Invalid type. ") % lDisplayName()));
            throw InvalidGraphDefinition();
        }
        lWorkspace = core::CreateData(&lContext, in_rName.WithElement(sharedstring("workingspace")), lType);
        lWorkspace->SetMemberData(true);
    }

    const std::string lInitSignature = lSolver.GetInitSignature();
    const std::uint64_t lSolveCount = lSolver.GetSolveFunctionCount();
    // Only a warning: building carries on, and a working space, if there is one, is still copied
    // to the output.
    if (lInitSignature.empty() && lSolveCount == 0)
        ReportWarning(boost::str(boost::format("Solver %1% has no code.") % lDisplayName()));

    // Read once and shared by the init, solve and term calls.
    core::CallSolverOptions lOptions;
    lOptions.mDeterministic = MetadataFlag(lSolver, kDeterministic, true);
    lOptions.mWritesExternal = MetadataFlag(lSolver, kWritesExternal, false);
    lOptions.mCoarsen = MetadataFlag(lSolver, kCoarsenScope, false);
    lOptions.mRefine = MetadataFlag(lSolver, kRefineScope, false);
    lOptions.mRequired = MetadataFlag(lSolver, kRequired, false);
    const bool lOnlyReadsWorkspace = MetadataFlag(lSolver, kOnlyReadsWorkspace, false);
    const std::string lLibraryText = lSolver.GetLibraryText();

    // Overwritten by each lParse, so a call must take the name before the next signature is
    // parsed.
    std::string lFunctionName;
    const auto lParse = [&](const std::string& in_rText, std::size_t in_uCount, const core::HData* in_pData,
                            core::Mask* out_pMasks, std::uint8_t* out_pTokens) {
        // The name is filled in before the groups are parsed, which lets the error message below
        // quote it even on failure.
        if (!ParseFunctionSpecification(in_rText, lFunctionName, in_uCount, in_pData, out_pMasks, out_pTokens,
                                        DefaultGroups(in_uCount, in_pData))) {
            ReportError(boost::str(boost::format("Invalid solver definition for %1% (%2%). Illegal path. ") %
                                   lDisplayName() % lFunctionName));
            throw InvalidGraphDefinition();
        }
    };
    const auto lWhole = [](const core::HData& in_data) { return core::Mask(in_data->GetType(), true); };
    // An empty mask still carries the datum's type. The ports use it to say "no access" in one
    // direction.
    const auto lEmpty = [](const core::HData& in_data) { return core::Mask(in_data->GetType()); };

    // Init call: reads the input, writes the working space.
    if (lInitSignature.empty()) {
        if (lWorkspace)
            ReportWarning(boost::str(boost::format("Solver %1% specifies a working space but no Init function.") %
                                     lDisplayName()));
    } else {
        // The array order fixes what each group of the signature means: first the input, then the
        // working space. If one is absent, the first group goes to the other.
        const core::HData lData[2] = {in_input, lWorkspace};
        core::Mask lMasks[2];
        std::uint8_t lTokens[2] = {0, 0};
        lParse(lInitSignature, 2, lData, lMasks, lTokens);
        core::OperatorBuildResult lCall =
            core::CreateCallSolverOperator(&lContext, in_rName.WithElement(sharedstring("_init_")), lFunctionName,
                                           lLibraryText, lOptions, {}, {}, {});
        lCall.GetOperator()->SetInitOnly(true);
        // An empty mask means that the signature does not use the datum, so the call gets no port
        // for it.
        if (in_input && !lMasks[0].empty()) {
            // Whole use goes through path texts; partial use passes the chosen paths as the read
            // mask and the whole type as the third mask.
            if (lMasks[0].IsWhole())
                lCall.AddPortFromPaths("input", in_input, core::FullPathTexts(), core::EmptyPathTexts(),
                                       core::EmptyPathTexts(), lTokens[0] != 0);
            else
                lCall.AddPort("input", in_input, lMasks[0], lEmpty(in_input), lWhole(in_input), lTokens[0] != 0,
                              false, false, core::TypePath::kRootPath);
        }
        // Mirrors the input port with the directions swapped: the init call only writes the
        // working space.
        if (lWorkspace && !lMasks[1].empty()) {
            if (lMasks[1].IsWhole())
                lCall.AddPortFromPaths("workingspace", lWorkspace, core::EmptyPathTexts(), core::FullPathTexts(),
                                       core::EmptyPathTexts(), lTokens[1] != 0);
            else
                lCall.AddPort("workingspace", lWorkspace, lEmpty(lWorkspace), lMasks[1], lWhole(lWorkspace),
                              lTokens[1] != 0, false, false, core::TypePath::kRootPath);
        }
    }

    // Solve calls: read the input, read and write the working space, write the output.
    bool lResult = true;
    if (lSolveCount == 0) {
        // Without solve functions the working space is the result; without one there is nothing to copy.
        if (lWorkspace)
            lResult = core::ConnectCopy(lWorkspace, in_output, core::TypePath::kRootPath, core::TypePath::kRootPath,
                                        &lContext, false, nullptr);
    } else {
        // Indexed by slot, so the order must match lData below. The working space port is called
        // "workspace" here but "workingspace" in the init and term calls.
        static const char* const kPortNames[3] = {"input", "workspace", "output"};
        const bool lInputHasFunctor = in_input && in_input->GetType().HasPropertyInside(core::ETypeProperty_Functor);
        for (std::uint64_t i = 0; i < lSolveCount; ++i) {
            // Masks and tokens are declared inside the loop because the parser does not reset
            // absent slots, and nothing may carry over from the previous solve function.
            const core::HData lData[3] = {in_input, lWorkspace, in_output};
            core::Mask lMasks[3];
            std::uint8_t lTokens[3] = {0, 0, 0};
            lParse(lSolver.GetSolveSignature(i), 3, lData, lMasks, lTokens);
            core::OperatorBuildResult lCall =
                core::CreateCallSolverOperator(&lContext, in_rName, lFunctionName, lLibraryText, lOptions, {}, {}, {});
            for (std::size_t s = 0; s < 3; ++s) {
                if (!lData[s] || lMasks[s].empty())
                    continue;
                // By slot, the input is only read, the working space is read and written, and the
                // output is only written.
                bool lReads = s != 2;
                bool lWrites = s != 0;
                // Applies to the first solve function alone; later ones keep write access to the
                // working space.
                if (s == 1 && i == 0 && lOnlyReadsWorkspace)
                    lWrites = false;
                // A ^ overrides the slot's usual direction, even for the output: "Solve|.|.|^."
                // makes the output port read-only. It comes last so that it wins over the rules
                // above.
                if (lTokens[s] != 0) {
                    lReads = true;
                    lWrites = false;
                }
                lCall.AddPort(kPortNames[s], lData[s], lReads ? lMasks[s] : lEmpty(lData[s]),
                              lWrites ? lMasks[s] : lEmpty(lData[s]), lEmpty(lData[s]), lTokens[s] != 0,
                              s == 0 && lInputHasFunctor, false, core::TypePath::kRootPath);
            }
        }
    }

    // Term call: reads and writes the working space.
    const std::string lTermSignature = lSolver.GetTermSignature();
    if (!lTermSignature.empty()) {
        // Without a working space the single slot is absent: the parser has nothing to fill, and
        // the term call is made with no ports.
        const core::HData lData[1] = {lWorkspace};
        core::Mask lMasks[1];
        std::uint8_t lTokens[1] = {0};
        lParse(lTermSignature, 1, lData, lMasks, lTokens);
        // The token is dropped rather than treated as an error, and the port below is always added
        // without one.
        if (lTokens[0] != 0) {
            ReportWarning(boost::str(
                boost::format("Warning; ^ reference token ignored for term solver %1% (%2%). Illegal path. ") %
                lDisplayName() % lFunctionName));
            lTokens[0] = 0;
        }
        core::OperatorBuildResult lCall =
            core::CreateCallSolverOperator(&lContext, in_rName.WithElement(sharedstring("_term_")), lFunctionName,
                                           lLibraryText, lOptions, {}, {}, {});
        lCall.GetOperator()->SetTermOnly(true);
        // The same mask serves for reading and writing. The third mask is empty for whole use and
        // covers the whole type for partial use.
        if (lWorkspace && !lMasks[0].empty())
            lCall.AddPort("workingspace", lWorkspace, lMasks[0], lMasks[0],
                          lMasks[0].IsWhole() ? lEmpty(lWorkspace) : lWhole(lWorkspace), false, false, false,
                          core::TypePath::kRootPath);
    }
    return lResult;
}

} // namespace quill::compiler::dmfrontend
