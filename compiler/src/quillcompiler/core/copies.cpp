/*
 * Joins two data of a graph through a copy operator, each at its own sub-path. The full route
 * resolves both types, reports what does not fit, turns one side into SIMD element access where a
 * container lies on a path, and passes the resulting ends on to the step that names the operator.
 * A shorter route for plain copies skips the messages and the container handling. Both routes
 * check the types before they make the copy operator, and both end in one helper that connects the
 * source to port 0 and then the target to port 1.
 */
#include "quillcompiler/core/copies.h"

#include <string>

#include <boost/format.hpp>

#include "quillcompiler/core/copyoperator.h"
#include "quillcompiler/core/graph.h"
#include "quillcompiler/core/portconnection.h"
#include "quillcompiler/core/simdelementaccess.h"
#include "quillcompiler/core/typecompatibility.h"

namespace quill::compiler::core {

namespace {

void ReportCopyError(ErrorReporter* in_pReporter, const char* in_pFormat, const Data& in_rSource,
                     const TypePath& in_rSourcePath, const Data& in_rTarget, const TypePath& in_rTargetPath) {
    if (in_pReporter == nullptr)
        return;
    const std::string lSource = in_rSource.GetName().GetPostfix();
    const std::string lTarget = in_rTarget.GetName().GetPostfix();
    // The pattern has to use exactly the placeholders %1% to %4%, in the order source name, source
    // path, target name, target path. By default boost::format throws when it is fed more or fewer
    // arguments than the pattern takes.
    const std::string lText = (boost::format(in_pFormat) % lSource % in_rSourcePath.ToString() % lTarget %
                               in_rTargetPath.ToString())
                                  .str();
    in_pReporter->Report(ErrorReporter::ELevel_Error, lText);
}

std::size_t ContainerDepth(const Data& in_rData, const TypePath& in_rPrefix) {
    return TypeAtPath(in_rData, in_rPrefix).GetContainerNesting().size();
}

// Makes the copy operator of that name and connects its two ports.
bool MakeNamedCopy(Graph& io_rGraph, const DataID& in_rName, const HData& in_source, const HData& in_target,
                   const TypePath& in_rSourcePath, const TypePath& in_rTargetPath, bool in_bInitOnly) {
    // The operator takes its type from the source at its sub-path, not from the target. Both ports
    // connect at their own root; the sub-paths apply on the data side only.
    auto* lCopy = new CopyOperator(in_rName, TypeAtPath(*in_source.Get(), in_rSourcePath), &io_rGraph);
    lCopy->SetInitOnly(in_bInitOnly);
    if (!ConnectPort(lCopy->GetPorts()[0], in_source, TypePath::kRootPath, in_rSourcePath))
        return false;
    return ConnectPort(lCopy->GetPorts()[1], in_target, TypePath::kRootPath, in_rTargetPath);
}

} // namespace

// The second call swaps the types and both flags. Both calls must succeed, so a match in one
// direction alone is not enough.
bool CanCopy(const Type& in_rSourceType, const Type& in_rTargetType) {
    return AreTypesCompatible(in_rSourceType, in_rTargetType, true, false) &&
           AreTypesCompatible(in_rTargetType, in_rSourceType, false, true);
}

bool ConnectCopy(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                 const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                 ErrorReporter* in_pReporter) {
    if (!in_source || !in_target || GraphOf(in_pContext) == nullptr)
        return false;
    const Data& lSource = *in_source.Get();
    const Data& lTarget = *in_target.Get();
    const Type lSourceType = TypeAtPath(lSource, in_rSourcePath);
    const Type lTargetType = TypeAtPath(lTarget, in_rTargetPath);
    // Each end is tested on its own before the types are compared, so that the message can tell an
    // unresolved source path from an unresolved target path or a mismatch.
    if (!lSourceType.IsDefined()) {
        ReportCopyError(in_pReporter, "Invalid source path while connecting a copy from %1%%2% to %3%%4%", lSource,
                        in_rSourcePath, lTarget, in_rTargetPath);
        return false;
    }
    if (!lTargetType.IsDefined()) {
        ReportCopyError(in_pReporter, "Invalid target path while connecting a copy from %1%%2% to %3%%4%", lSource,
                        in_rSourcePath, lTarget, in_rTargetPath);
        return false;
    }
    if (!CanCopy(lSourceType, lTargetType)) {
        ReportCopyError(in_pReporter, "Cannot connect a copy from %1%%2% to %3%%4%; type mismatch", lSource,
                        in_rSourcePath, lTarget, in_rTargetPath);
        return false;
    }

    TypePath lSourcePrefix;
    TypePath lTargetPrefix;
    const bool lSourceHasContainer =
        lSource.GetType().FindPropertyPrefix(ETypeProperty_SIMDContainer, 0, in_rSourcePath, &lSourcePrefix);
    const bool lTargetHasContainer =
        lTarget.GetType().FindPropertyPrefix(ETypeProperty_SIMDContainer, 0, in_rTargetPath, &lTargetPrefix);
    // Picks the one side to convert. The source is chosen when it alone has a container or is
    // nested deeper, for example depth 2 against 1. With equal depths, a deeper target or no
    // container at all, the target side goes through AccessSIMDElement. The depths are read only
    // when both prefixes were found.
    const bool lConvertSource =
        lSourceHasContainer &&
        (!lTargetHasContainer || ContainerDepth(lSource, lSourcePrefix) > ContainerDepth(lTarget, lTargetPrefix));

    // Both ends start as the caller gave them, so the side that is not converted reaches the copy
    // unchanged.
    HData lCopySource = in_source;
    TypePath lCopySourcePath = in_rSourcePath;
    HData lCopyTarget = in_target;
    TypePath lCopyTargetPath = in_rTargetPath;
    if (lConvertSource) {
        // The type of the opposite end is passed as the one the element access should meet. The
        // last argument is true for the source side and false for the target side. A failure here
        // returns false without a message.
        if (!AccessSIMDElement(in_source, in_rSourcePath, lTargetType, lCopySource, lCopySourcePath, in_pContext,
                               in_bInitOnly, true))
            return false;
    } else if (!AccessSIMDElement(in_target, in_rTargetPath, lSourceType, lCopyTarget, lCopyTargetPath, in_pContext,
                                  in_bInitOnly, false)) {
        return false;
    }
    // MakeCopyOperator checks the types once more, now on the ends that the element access may
    // have replaced, so the call can still answer false after the check above passed.
    return MakeCopyOperator(lCopySource, lCopyTarget, lCopySourcePath, lCopyTargetPath, in_pContext, in_bInitOnly);
}

bool MakeCopyOperator(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                      const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly) {
    Graph* lGraph = GraphOf(in_pContext);
    if (!in_source || !in_target || lGraph == nullptr)
        return false;
    if (!CanCopy(TypeAtPath(*in_source.Get(), in_rSourcePath), TypeAtPath(*in_target.Get(), in_rTargetPath)))
        return false;
    // The target path is not part of the name, so two copies from one source path into different
    // parts of a target would start from the same text; MakeUniqueDataID tells them apart.
    const DataID lName = lGraph->MakeUniqueDataID(in_source->GetName() + in_target->GetName() +
                                                  sharedstring(in_rSourcePath.ToString()) + sharedstring("_copy_"));
    return MakeNamedCopy(*lGraph, lName, in_source, in_target, in_rSourcePath, in_rTargetPath, in_bInitOnly);
}

bool AddCopyOperator(const GraphBuildContext* in_pContext, const HData& in_source, const HData& in_target,
                     const TypePath& in_rSourcePath, const TypePath& in_rTargetPath, bool in_bInitOnly) {
    Graph* lGraph = GraphOf(in_pContext);
    if (!in_source || !in_target || lGraph == nullptr)
        return false;
    const Type lSourceType = TypeAtPath(*in_source.Get(), in_rSourcePath);
    const Type lTargetType = TypeAtPath(*in_target.Get(), in_rTargetPath);
    if (!lSourceType.IsDefined() || !lTargetType.IsDefined() || !CanCopy(lSourceType, lTargetType))
        return false;
    const std::string lTag = in_target->GetName().GetCompilerTag("|");
    // Built from the source name, the target's compiler tag and the source path, and used as it
    // is, without the MakeUniqueDataID step of MakeCopyOperator.
    const DataID lName(in_source->GetName(), sharedstring(lTag + in_rSourcePath.ToString() + "_copy_"));
    return MakeNamedCopy(*lGraph, lName, in_source, in_target, in_rSourcePath, in_rTargetPath, in_bInitOnly);
}

} // namespace quill::compiler::core
