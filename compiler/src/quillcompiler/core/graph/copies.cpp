// Copy building: copy operators between data at sub-paths, with SIMD element access and portion copies.
#include "quillcompiler/core/graph/copies.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/simdelementaccess.h"
#include "quillcompiler/core/values/typecompatibility.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

void ReportCopyError(ErrorReporter* in_pReporter, const char* in_pFormat, const Data& in_rSource,
                     const TypePath& in_rSourcePath, const Data& in_rTarget, const TypePath& in_rTargetPath) {
    // Reporting is optional: callers without a reporter learn of the failure only from the false
    // result.
    if (in_pReporter == nullptr)
        return;
    const std::string lSource = in_rSource.GetName().GetPostfix();
    const std::string lTarget = in_rTarget.GetName().GetPostfix();
    // The four arguments are, in order, source name, source path, target name and target path.
    // Boost.Format throws by default when the count does not fit, so a format passed in has to use
    // exactly %1% to %4%.
    const std::string lText = (boost::format(in_pFormat) % lSource % in_rSourcePath.ToString() % lTarget %
                               in_rTargetPath.ToString())
                                  .str();
    in_pReporter->Report(ErrorReporter::ELevel_Error, lText);
}

// Counts the container levels of the type found at the prefix; ConnectCopyAt compares these counts
// to decide which side to convert.
std::size_t ContainerDepth(const Data& in_rData, const TypePath& in_rPrefix) {
    return TypeAtPath(in_rData, in_rPrefix).GetContainerNesting().size();
}

// Every copy operator of the graph builders is made here.
CopyOperator* NewCopyOperator(Graph& io_rGraph, const DataID& in_rName, const Type& in_rType, bool in_bInitOnly) {
    auto* lCopy = new CopyOperator(in_rName, in_rType, &io_rGraph);
    lCopy->SetInitOnly(in_bInitOnly);
    return lCopy;
}

// Makes the copy operator of that name and connects its two ports; the write goes before
// *in_pTargetPosition when one is given, else where ConnectPort puts it.
bool MakeNamedCopy(Graph& io_rGraph, const DataID& in_rName, const HData& in_source, const HData& in_target,
                   const TypePath& in_rSourcePath, const TypePath& in_rTargetPath, bool in_bInitOnly,
                   const Port::iterator* in_pTargetPosition = nullptr) {
    // The operator takes the type of the source's sub-element, not of the whole datum. Its own
    // ends therefore connect at the root path, and the sub-paths apply only on the data side. Both
    // handles are dereferenced, so callers must have checked them.
    CopyOperator* lCopy =
        NewCopyOperator(io_rGraph, in_rName, TypeAtPath(*in_source.Get(), in_rSourcePath), in_bInitOnly);
    // Port 0 reads the source and port 1 writes the target; the rest of this file relies on the
    // same numbering.
    if (!ConnectPort(lCopy->GetPorts()[0], in_source, TypePath::kRootPath, in_rSourcePath))
        return false;
    if (in_pTargetPosition != nullptr)
        return ConnectPortAt(lCopy->GetPorts()[1], in_target, TypePath::kRootPath, in_rTargetPath,
                             *in_pTargetPosition);
    return ConnectPort(lCopy->GetPorts()[1], in_target, TypePath::kRootPath, in_rTargetPath);
}

bool MakeCopyOperatorAt(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                        const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                        const Port::iterator* in_pTargetPosition) {
    Graph* lGraph = GraphOf(in_pContext);
    if (!in_source || !in_target || lGraph == nullptr)
        return false;
    // Checked before the operator is made, so a type mismatch leaves the graph unchanged.
    if (!CanCopy(TypeAtPath(*in_source.Get(), in_rSourcePath), TypeAtPath(*in_target.Get(), in_rTargetPath)))
        return false;
    // Source, target and source path do not tell apart two copies that differ only in their target
    // path, so the graph is asked for a unique name.
    const DataID lName = lGraph->MakeUniqueDataID(in_source->GetName() + in_target->GetName() +
                                                  sharedstring(in_rSourcePath.ToString()) + sharedstring("_copy_"));
    return MakeNamedCopy(*lGraph, lName, in_source, in_target, in_rSourcePath, in_rTargetPath, in_bInitOnly,
                         in_pTargetPosition);
}

// ConnectCopy; when the copy writes the target itself, the write goes before *in_pTargetPosition
// if one is given.
bool ConnectCopyAt(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                   const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                   ErrorReporter* in_pReporter, const Port::iterator* in_pTargetPosition) {
    if (!in_source || !in_target || GraphOf(in_pContext) == nullptr)
        return false;
    const Data& lSource = *in_source.Get();
    const Data& lTarget = *in_target.Get();
    const Type lSourceType = TypeAtPath(lSource, in_rSourcePath);
    const Type lTargetType = TypeAtPath(lTarget, in_rTargetPath);
    // The undefined types are ruled out before the compatibility test, so a bad path is reported
    // as such and not as a type mismatch.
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

    // Each prefix receives the part of the path that leads to a SIMD container, if the path meets
    // one, and is used only when its flag is true.
    TypePath lSourcePrefix;
    TypePath lTargetPrefix;
    const bool lSourceHasContainer =
        lSource.GetType().FindPropertyPrefix(ETypeProperty_SIMDContainer, 0, in_rSourcePath, &lSourcePrefix);
    const bool lTargetHasContainer =
        lTarget.GetType().FindPropertyPrefix(ETypeProperty_SIMDContainer, 0, in_rTargetPath, &lTargetPrefix);
    // Only one side is converted. The source is chosen when it alone has a container on its path
    // or when its container is nested deeper: depth 2 against 1 converts the source, while 1
    // against 1 goes to the target branch.
    const bool lConvertSource =
        lSourceHasContainer &&
        (!lTargetHasContainer || ContainerDepth(lSource, lSourcePrefix) > ContainerDepth(lTarget, lTargetPrefix));

    // The copy starts out with the original ends, and AccessSIMDElement replaces the pair of one
    // side at most. The other side keeps its datum and path as given.
    HData lCopySource = in_source;
    TypePath lCopySourcePath = in_rSourcePath;
    HData lCopyTarget = in_target;
    TypePath lCopyTargetPath = in_rTargetPath;
    // The element access is matched to the type at the opposite end. The last argument tells the
    // two uses apart: true for reading the source, false for writing the target.
    if (lConvertSource) {
        if (!AccessSIMDElement(in_source, in_rSourcePath, lTargetType, lCopySource, lCopySourcePath, in_pContext,
                               in_bInitOnly, true))
            return false;
    } else if (!AccessSIMDElement(in_target, in_rTargetPath, lSourceType, lCopyTarget, lCopyTargetPath, in_pContext,
                                  in_bInitOnly, false)) {
        return false;
    }
    // A converted target is written through its temporary datum, not at the given position.
    const bool lWritesTarget = lCopyTarget.Get() == in_target.Get();
    return MakeCopyOperatorAt(lCopySource, lCopyTarget, lCopySourcePath, lCopyTargetPath, in_pContext, in_bInitOnly,
                              lWritesTarget ? in_pTargetPosition : nullptr);
}

// Whether some path of the mask lies inside another (mask order puts it right after that one).
bool PathsNest(const Mask& in_rPaths) {
    // Comparing neighbours is enough because of the mask order. For a, a.b, c the second step
    // finds a to be a prefix of a.b; for a, b, c no pair nests. An empty or single-entry mask
    // gives false.
    const TypePath* lPrevious = nullptr;
    for (const auto& lEntry : in_rPaths) {
        if (lPrevious != nullptr && lPrevious->IsPrefixOf(lEntry.first))
            return true;
        lPrevious = &lEntry.first;
    }
    return false;
}

// Attaches only the operator end, at the port's root. The data end is returned still detached, and
// the caller has to insert it into a datum's list.
DataConnector* AppendNewConnection(OperatorPort& io_rPort) {
    auto* lConnection = new Connection();
    io_rPort.AppendConnector(lConnection->GetOperatorConnector(), TypePath::kRootPath);
    return lConnection->GetDataConnector();
}

// One portion copy: the place it takes in the target and its type there.
struct PortionCopy {
    TypePath mSourcePath;
    TypePath mTargetPath;
    Type mType;
};

// The copies of InsertPortionCopies, checked before any is made.
std::vector<PortionCopy> PlanPortionCopies(bool in_bFromSource, const Mask& in_rPortions, const Data& in_rSource,
                                           const Data& in_rTarget, const TypePath& in_rSourcePrefix,
                                           const TypePath& in_rTargetPrefix) {
    // The portions are paths in the source's type, so a mask over another type would select
    // unrelated elements.
    if (!(in_rPortions.GetType() == in_rSource.GetType()))
        throw std::runtime_error("in_rPortions.GetType() == in_pSource->GetType()");
    std::vector<PortionCopy> lCopies;
    for (const auto& lEntry : in_rPortions) {
        const TypePath& lPath = lEntry.first;
        // Each portion has to lie at or below the source prefix, because the prefix is stripped
        // from it next.
        const ETypePathRelation lRelation = lPath.Compare(in_rSourcePrefix);
        if (lRelation != ETypePathRelation_Inside && lRelation != ETypePathRelation_Equal)
            throw std::runtime_error("in_rSourcePrefix is a prefix of every portion");
        // The target path swaps one prefix for the other: with source prefix a and target prefix
        // c, portion a.b goes to c.b, and portion a itself to c.
        PortionCopy lCopy{lPath, in_rTargetPrefix + in_rSourcePrefix.StripPrefix(lPath),
                          TypeAtPath(in_rSource, lPath)};
        const Type lTargetType = TypeAtPath(in_rTarget, lCopy.mTargetPath);
        // CanCopy depends on the direction, so its arguments follow the data flow: source to
        // target when in_bFromSource is true, target to source otherwise.
        const bool lJoins = in_bFromSource ? CanCopy(lCopy.mType, lTargetType) : CanCopy(lTargetType, lCopy.mType);
        if (!lCopy.mType.IsDefined() || !lJoins)
            throw CompilerError("Cannot perform connection", in_rTarget.GetName());
        lCopies.push_back(lCopy);
    }
    return lCopies;
}

} // namespace

// Both data ends come back detached. The caller must attach out_pReadEnd to the datum being read
// and out_pWriteEnd to the one being written.
CopyOperator* InsertCopyOperator(Graph& io_rGraph, const DataID& in_rName, const Type& in_rType,
                                 DataConnector*& out_pReadEnd, DataConnector*& out_pWriteEnd) {
    CopyOperator* lCopy = NewCopyOperator(io_rGraph, in_rName, in_rType, false);
    out_pReadEnd = AppendNewConnection(*lCopy->GetPorts()[0]);
    out_pWriteEnd = AppendNewConnection(*lCopy->GetPorts()[1]);
    return lCopy;
}

void InsertPortionCopies(Graph& io_rGraph, Port::ConnectorRange& out_rRange, bool in_bFromSource,
                         const Mask& in_rPortions, const std::string& in_rPostfix, Data* in_pSource,
                         Port::iterator in_sourcePosition, Data* in_pTarget, Port::iterator in_targetPosition,
                         const TypePath& in_rSourcePrefix, const TypePath& in_rTargetPrefix) {
    if (in_pSource == nullptr || in_pTarget == nullptr)
        throw std::runtime_error("in_pSource != nullptr && in_pTarget != nullptr");
    // All portions are planned first, so an exception for any of them leaves the graph and both
    // connector lists as they were.
    const std::vector<PortionCopy> lCopies =
        PlanPortionCopies(in_bFromSource, in_rPortions, *in_pSource, *in_pTarget, in_rSourcePrefix, in_rTargetPrefix);
    // Starts as an empty range, which is also the result when the mask has no portions.
    out_rRange = {in_targetPosition, in_targetPosition};
    bool lFirst = true;
    for (const PortionCopy& lCopy : lCopies) {
        // The paths of one mask differ, so the portion's path keeps the names within one call
        // apart; the postfix has to separate them from those of other calls.
        const DataID lName =
            in_pSource->GetName() + sharedstring(in_rPostfix) + sharedstring(lCopy.mSourcePath.ToString());
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        InsertCopyOperator(io_rGraph, lName, lCopy.mType, lReadEnd, lWriteEnd);
        // The source datum is not always the one being read: when in_bFromSource is false, the
        // copies read the target and write the source, so the two ends trade places.
        DataConnector* lSourceEnd = in_bFromSource ? lReadEnd : lWriteEnd;
        DataConnector* lTargetEnd = in_bFromSource ? lWriteEnd : lReadEnd;
        in_pSource->InsertConnector(in_sourcePosition, lSourceEnd, lCopy.mSourcePath);
        const Port::iterator lInserted = in_pTarget->InsertConnector(in_targetPosition, lTargetEnd, lCopy.mTargetPath);
        // Only the first insertion moves the start of the range; its end stays at
        // in_targetPosition. Portions p and q inserted before entry t give p, q, t, and the range
        // runs from p up to but not including t.
        if (lFirst)
            out_rRange.first = lInserted;
        lFirst = false;
    }
}

// Both checks must pass. The flags are exchanged together with the types, so swapping the
// arguments of CanCopy asks a different question and may give another answer.
bool CanCopy(const Type& in_rSourceType, const Type& in_rTargetType) {
    return AreTypesCompatible(in_rSourceType, in_rTargetType, true, false) &&
           AreTypesCompatible(in_rTargetType, in_rSourceType, false, true);
}

bool ConnectCopy(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                 const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                 ErrorReporter* in_pReporter) {
    return ConnectCopyAt(in_source, in_target, in_rSourcePath, in_rTargetPath, in_pContext, in_bInitOnly,
                         in_pReporter, nullptr);
}

bool ConnectCopyBefore(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                       const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly,
                       ErrorReporter* in_pReporter, Port::iterator in_targetPosition) {
    // The address of the by-value parameter is good for the duration of this call, which is as
    // long as ConnectCopyAt needs it.
    return ConnectCopyAt(in_source, in_target, in_rSourcePath, in_rTargetPath, in_pContext, in_bInitOnly,
                         in_pReporter, &in_targetPosition);
}

bool ConnectCopies(const HData& in_source, const HData& in_target, const Mask& in_rPaths,
                   const GraphBuildContext* in_pContext, bool in_bInitOnly, ErrorReporter* in_pReporter) {
    // The copies write the target at paths that do not nest, so none of them moves where another
    // goes, and a converter a copy puts on the target sits at a container the others' paths do not
    // reach: every position can be found up front. Not so when the copies also read the target.
    const bool lPlanned = in_source && in_target && in_source.Get() != in_target.Get() && !PathsNest(in_rPaths);
    std::vector<Port::iterator> lPositions;
    // Null handles are tested first because WriterPositions needs a real target. If planning is
    // ruled out, each copy finds its own position when it is connected.
    if (lPlanned) {
        std::vector<TypePath> lPaths;
        lPaths.reserve(in_rPaths.size());
        for (const auto& lEntry : in_rPaths)
            lPaths.push_back(lEntry.first);
        // Positions and mask entries are matched by index, so the paths must be collected in the
        // same order in which the loop below walks the mask.
        lPositions = WriterPositions(*in_target.Get(), lPaths);
    }
    std::size_t lIndex = 0;
    for (const auto& lEntry : in_rPaths) {
        // The index advances only when positions were planned; a null pointer leaves the placement
        // to ConnectPort.
        const Port::iterator* lPosition = lPlanned ? &lPositions[lIndex++] : nullptr;
        // Stops at the first failure, and the copies connected before it stay in the graph. An
        // empty mask makes nothing and counts as success.
        if (!ConnectCopyAt(in_source, in_target, lEntry.first, lEntry.first, in_pContext, in_bInitOnly, in_pReporter,
                           lPosition))
            return false;
    }
    return true;
}

bool MakeCopyOperator(const HData& in_source, const HData& in_target, const TypePath& in_rSourcePath,
                      const TypePath& in_rTargetPath, const GraphBuildContext* in_pContext, bool in_bInitOnly) {
    return MakeCopyOperatorAt(in_source, in_target, in_rSourcePath, in_rTargetPath, in_pContext, in_bInitOnly,
                              nullptr);
}

bool AddCopyOperator(const GraphBuildContext* in_pContext, const HData& in_source, const HData& in_target,
                     const TypePath& in_rSourcePath, const TypePath& in_rTargetPath, bool in_bInitOnly) {
    // Unlike ConnectCopy, this neither converts SIMD elements nor reports errors: types that do
    // not fit directly just give false, with nothing made.
    Graph* lGraph = GraphOf(in_pContext);
    if (!in_source || !in_target || lGraph == nullptr)
        return false;
    const Type lSourceType = TypeAtPath(*in_source.Get(), in_rSourcePath);
    const Type lTargetType = TypeAtPath(*in_target.Get(), in_rTargetPath);
    if (!lSourceType.IsDefined() || !lTargetType.IsDefined() || !CanCopy(lSourceType, lTargetType))
        return false;
    const std::string lTag = in_target->GetName().GetCompilerTag("|");
    // The name is fixed by the source's name, the target's tag and the source path, and is not
    // passed through MakeUniqueDataID as in MakeCopyOperatorAt.
    const DataID lName(in_source->GetName(), sharedstring(lTag + in_rSourcePath.ToString() + "_copy_"));
    return MakeNamedCopy(*lGraph, lName, in_source, in_target, in_rSourcePath, in_rTargetPath, in_bInitOnly);
}

} // namespace quill::compiler::core
