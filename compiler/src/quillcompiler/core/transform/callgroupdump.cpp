// Graphviz text of the call groups of a preconditioning run, with the graph coloured by group.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdotwriter.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

namespace {

// Names data by their compiler tags, for a run without a front end.
class TagNames : public IFrontEnd {
public:
    // Gives the same compiler tag as GetCompilerTag and ignores the bool, so both kinds of name
    // come out alike when the dump runs on tags.
    sharedstring GetUserFriendlyName(const DataID& in_rDataID, const char* in_pSeparator, bool) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
    sharedstring GetCompilerTag(const DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
};

std::string Hex(std::uint64_t in_uNumber) {
    // A 64-bit number takes at most 16 hex digits, so 20 chars hold it with its terminator. The
    // text is lowercase without a prefix: 10 gives "a", 255 gives "ff".
    char lDigits[20];
    std::snprintf(lDigits, sizeof(lDigits), "%llx", static_cast<unsigned long long>(in_uNumber));
    return lDigits;
}

// Goes through the same escaping as other names, because the result is placed inside a quoted
// Graphviz label.
std::string Text(const sharedstring& in_rText) {
    return GraphDotWriter::EscapeName(static_cast<const std::string&>(in_rText));
}

// The graph and every graph it contains, outer ones first.
std::vector<Graph*> GraphsWithin(Graph* in_pRoot) {
    // The vector is both the result and the work queue: a graph found while scanning is appended
    // and scanned later, which gives breadth-first order. The outer loop uses an index because
    // push_back may reallocate and would invalidate iterators.
    std::vector<Graph*> lGraphs{in_pRoot};
    for (std::size_t lNext = 0; lNext < lGraphs.size(); ++lNext)
        for (const auto& lEntry : lGraphs[lNext]->GetContainedData())
            if (Graph* lGraph = AsA<Graph>(lEntry.second))
                lGraphs.push_back(lGraph);
    return lGraphs;
}

// Writes the text of one dump. Groups are numbered from 1 in DataID order; 0 is the colour of
// whatever no group evaluates and of data that groups share.
class CallGroupDotText {
public:
    CallGroupDotText(std::ostream& io_rOut, const CallGroupGraph* in_pGroups, const IFrontEnd& in_rFrontEnd)
        : mOut(io_rOut), mGroups(in_pGroups), mWriter(io_rOut, in_rFrontEnd) {
        // Without groups both maps stay empty, so NumberOf gives 0 for everything and the graph is
        // written with colour 0 throughout.
        if (mGroups == nullptr)
            return;
        // Incremented before use, so the first group gets 1 and 0 stays free to mean "no group".
        std::uint64_t lNumber = 0;
        for (const CallGroup* lGroup : mGroups->GetAllGroups()) {
            mNumbers.emplace(lGroup, ++lNumber);
            if (lGroup->GetRootBindOp() != nullptr)
                mGroupOfRootBind.emplace(lGroup->GetRootBindOp(), lGroup);
        }
    }

    // Gives every operator, connection and datum of the graphs its colour; RestoreColors puts
    // the marks back, so that a dump never changes what later phases read.
    void ColorGraph(Graph* in_pRoot) {
        std::vector<Data*> lData;
        for (Graph* lGraph : GraphsWithin(in_pRoot)) {
            // A graph is itself a datum with a colour, so it is queued here with the plain data.
            lData.push_back(lGraph);
            for (const auto& lEntry : lGraph->GetContainedData()) {
                Operator* lOperator = AsA<Operator>(lEntry.second);
                if (lOperator == nullptr) {
                    // Nested graphs are skipped because GraphsWithin delivers them as lGraph in
                    // their own turn. Queued twice, a graph would have its painted colour saved as
                    // well, and RestoreColors, which runs front to back, would end on that one.
                    if (!IsA<Graph>(lEntry.second))
                        lData.push_back(lEntry.second);
                    continue;
                }
                // The old colour has to be saved before the next line overwrites it.
                mDataColors.emplace_back(lOperator, lOperator->mColor);
                lOperator->mColor = mGroups != nullptr ? NumberOf(mGroups->GetGroupOfOperator(lOperator)) : 0;
                for (const OperatorPort* lPort : lOperator->GetPorts()) {
                    // The port is asked for its own group, which can differ from the operator's. A
                    // nonzero operator colour implies that mGroups is set, so the call needs no
                    // null check of its own; an operator of colour 0 passes 0 to its connections.
                    const std::uint64_t lColor = lOperator->mColor != 0 ? NumberOf(mGroups->GetCallGroup(lPort)) : 0;
                    for (const Connector* lConnector : *lPort) {
                        Connection* lConnection = lConnector->GetConnection();
                        mConnectionColors.emplace_back(lConnection, lConnection->mColor);
                        lConnection->mColor = lColor;
                    }
                }
            }
        }
        // Data after every operator, since their colours come from the connections.
        for (Data* lDatum : lData) {
            // The datum takes the colour its connections agree on: 2, 2 gives 2, while 2, 3 stops
            // at the mismatch and gives 0. A datum without connections keeps 0.
            std::uint64_t lColor = 0;
            // Needed because 0 is also a real colour: without the flag, a first connection of
            // colour 2 would be compared with the initial 0 and taken for a mismatch.
            bool lFirst = true;
            for (const Connector* lConnector : *lDatum) {
                const std::uint64_t lConnectionColor = lConnector->GetConnection()->mColor;
                if (!lFirst && lConnectionColor != lColor) {
                    lColor = 0;
                    break;
                }
                lColor = lConnectionColor;
                lFirst = false;
            }
            mDataColors.emplace_back(lDatum, lDatum->mColor);
            lDatum->mColor = lColor;
        }
    }

    // Must follow ColorGraph once the graph text is written, since the writer reads the painted
    // colours.
    void RestoreColors() {
        for (const auto& [lDatum, lColor] : mDataColors)
            lDatum->mColor = lColor;
        for (const auto& [lConnection, lColor] : mConnectionColors)
            lConnection->mColor = lColor;
        // Emptied so that a later ColorGraph call starts its own record and old colours are not
        // put back a second time.
        mDataColors.clear();
        mConnectionColors.clear();
    }

    void WriteGraph(const Graph& in_rGraph) {
        mWriter.Write(in_rGraph, "", true);
        mWriter.EndDigraph();
    }

    void WriteGroups(const CallGroup* in_pFirstHighlight, const CallGroup* in_pSecondHighlight) {
        // This digraph is separate from the one WriteGraph produces, so a dump with both holds two
        // in a row. With no groups it is still written, with an empty body.
        mOut << "digraph {\n";
        if (mGroups != nullptr) {
            for (const CallGroup* lGroup : mGroups->GetAllGroups())
                if (IsShown(lGroup))
                    WriteGroup(*lGroup, lGroup == in_pFirstHighlight, lGroup == in_pSecondHighlight);
            // A second pass, so that the node statements with their labels and shapes come before
            // the edges that refer to them.
            for (const CallGroup* lGroup : mGroups->GetAllGroups())
                if (IsShown(lGroup))
                    WriteEdges(*lGroup);
        }
        mOut << "}\n";
    }

private:
    // The group of a bind operator: the one it belongs to, else the one it binds.
    const CallGroup* GroupOfBind(const Operator* in_pOperator) const {
        if (mGroups == nullptr)
            return nullptr;
        // Membership wins over the root-bind map; the map answers for a bind operator that lies in
        // no group but is the root bind of one. If neither matches the result is null and the
        // caller draws no edge.
        if (const CallGroup* lGroup = mGroups->GetGroupOfOperator(in_pOperator))
            return lGroup;
        const auto lEntry = mGroupOfRootBind.find(in_pOperator);
        return lEntry != mGroupOfRootBind.end() ? lEntry->second : nullptr;
    }

    std::uint64_t NumberOf(const CallGroup* in_pGroup) const {
        // A null group is not in the map either, so callers may pass the result of a failed lookup
        // and get 0.
        const auto lEntry = mNumbers.find(in_pGroup);
        return lEntry != mNumbers.end() ? lEntry->second : 0;
    }

    // A group alone, neither parent nor child of another, is left out unless it is the first
    // root group.
    bool IsShown(const CallGroup* in_pGroup) const {
        const std::list<CallGroup*>& lRoots = mGroups->GetRootGroups();
        return !in_pGroup->GetParentGroups().empty() || !in_pGroup->GetChildrenGroups().empty() ||
               (!lRoots.empty() && lRoots.front() == in_pGroup);
    }

    // The quotes are part of the returned id, and the number is in hex: group 10 becomes "nodea".
    // Node and edge statements both use this text, which is what ties them together.
    std::string GroupNode(const CallGroup* in_pGroup) const { return "\"node" + Hex(NumberOf(in_pGroup)) + "\""; }

    std::string OperatorId(const Operator* in_pOperator) {
        return in_pOperator != nullptr ? mWriter.NodeId(in_pOperator->GetName()) : std::string("root");
    }

    std::string Label(const CallGroup& in_rGroup) {
        // The "\\n" pieces below put a backslash and an n into the file, which Graphviz shows as a
        // line break; a real newline is not written into the label.
        std::string lLabel = Hex(NumberOf(&in_rGroup));
        // A root bind operator stands for the whole group; the contained operators are listed only
        // when there is none.
        if (const BindOperator* lBind = in_rGroup.GetRootBindOp()) {
            lLabel += "\\nBIND: " + mWriter.NodeId(lBind->GetName());
        } else if (!in_rGroup.GetContainedOperators().empty()) {
            std::string lOperators;
            // A copy operator is marked with a leading "=", a resource fetch appears as the
            // resource name with a trailing "?", and others appear by node id, so a line may read
            // "=a, tex?, b".
            for (const Operator* lOperator : in_rGroup.GetContainedOperators()) {
                lOperators += lOperators.empty() ? "" : ", ";
                if (IsA<CopyOperator>(lOperator))
                    lOperators += "=" + mWriter.NodeId(lOperator->GetName());
                else if (const auto* lFetch = AsA<GetResourceOperator>(lOperator))
                    lOperators += Text(lFetch->GetResource()->GetName()) + "?";
                else
                    lOperators += mWriter.NodeId(lOperator->GetName());
            }
            lLabel += "\\n" + lOperators;
        }
        const ResourceDependencyCounts& lCounts = in_rGroup.GetResourceDependencyCounts();
        if (!lCounts.empty()) {
            lLabel += "\\ndep counts:";
            // Keys and counts are parallel lists matched by position; a key beyond the end of
            // mCounts prints "?" instead of reading past it.
            std::size_t lIndex = 0;
            for (const ParameterRecordRef& lKey : lCounts.mKeys) {
                lLabel += "\\n" + Text(lKey->GetName()) + ": " +
                          (lIndex < lCounts.mCounts.size() ? std::to_string(lCounts.mCounts[lIndex]) : "?");
                ++lIndex;
            }
        }
        if (!in_rGroup.GetSettings().empty()) {
            lLabel += "\\nsettings:";
            for (const Setting& lSetting : in_rGroup.GetSettings()) {
                std::string lLine;
                for (const NamedAccess& lEntry : lSetting) {
                    // The record may be null. ProviderId then yields "root" and the id becomes
                    // "?", so the entry reads "name=root(?)"; a record with id 4 but no port reads
                    // "name=root(4)".
                    const ResourceDependency* lRecord = lEntry.mRecord;
                    lLine += (lLine.empty() ? "" : ",") + Text(lEntry.mResource->GetName()) + "=" +
                             ProviderId(lRecord) + "(" + (lRecord != nullptr ? std::to_string(lRecord->mId) : "?") +
                             ")";
                }
                lLabel += "\\n" + lLine;
            }
        }
        for (const CallGroup* lPrecondition : in_rGroup.GetPreconditions()) {
            const BindOperator* lBind = lPrecondition->GetRootBindOp();
            // A precondition is shown by the functor its root bind operator targets; with no root
            // bind or nothing connected to that port the line reads NULL.
            const Data* lFunctor = lBind != nullptr ? lBind->GetTargetFunctorPort()->GetConnectedData() : nullptr;
            lLabel += "\\n" + (lFunctor != nullptr ? mWriter.NodeId(lFunctor->GetName()) : std::string("NULL"));
        }
        if (in_rGroup.HasResourceDependency())
            lLabel += "\\nfunctor for " + ProviderId(in_rGroup.GetResourceDependency());
        if (const OperatorPort* lPort = in_rGroup.GetParamPort())
            lLabel += "\\nparameter " + GraphDotWriter::EscapeName(lPort->GetName()) + " of " +
                      OperatorId(lPort->GetOperator());
        return lLabel;
    }

    // The node id of the operator whose port a record pulls through, or "root".
    std::string ProviderId(const ResourceDependency* in_pRecord) {
        return OperatorId(in_pRecord != nullptr && in_pRecord->mPort != nullptr ? in_pRecord->mPort->GetOperator()
                                                                                  : nullptr);
    }

    // Shape is decided in order: a resource dependency wins over a resource group, and the rest
    // are rectangles. A group passed as both highlights gets the first one's fill. The colour
    // comes from the same number as in ColorGraph, so a group node matches its operators in the
    // graph above it.
    void WriteGroup(const CallGroup& in_rGroup, bool in_bFirstHighlight, bool in_bSecondHighlight) {
        const std::string lLabel = Label(in_rGroup);
        mOut << GroupNode(&in_rGroup) << " [label=\"" << lLabel << "\" "
             << GraphDotWriter::ColorText(NumberOf(&in_rGroup))
             << (in_rGroup.HasResourceDependency() ? " shape=house orientation=270"
                 : in_rGroup.IsResourceGroup()     ? " shape=diamond"
                                                   : " shape=rect")
             << (in_bFirstHighlight    ? " fillcolor=firebrick1 style=\"filled,rounded\""
                 : in_bSecondHighlight ? " fillcolor=lightcoral style=\"filled,rounded\""
                                       : " style=rounded")
             << " penwidth=4];\n";
    }

    // An edge to each child; a dotted one to the group of each bind operator that writes a
    // precondition of the group's bind operators.
    void WriteEdges(const CallGroup& in_rGroup) {
        const std::string lFrom = GroupNode(&in_rGroup);
        for (const CallGroup* lChild : in_rGroup.GetChildrenGroups())
            mOut << lFrom << " -> " << GroupNode(lChild) << ";\n";
        // The root bind operator may also be among the contained operators; it is added once, up
        // front, and skipped below, so its dotted edges are not drawn twice.
        std::vector<const BindOperator*> lBinds;
        if (in_rGroup.GetRootBindOp() != nullptr)
            lBinds.push_back(in_rGroup.GetRootBindOp());
        for (const Operator* lOperator : in_rGroup.GetContainedOperators())
            if (const auto* lBind = AsA<BindOperator>(lOperator); lBind != nullptr && lBind != in_rGroup.GetRootBindOp())
                lBinds.push_back(lBind);
        for (const BindOperator* lBind : lBinds) {
            const Operator::Ports& lPorts = lBind->GetPorts();
            for (std::uint64_t lIndex = 0; lIndex < lBind->GetPreconditionCount(); ++lIndex) {
                // The precondition ports sit directly before the first binding port. With a first
                // binding index of 5 and 2 preconditions, the loop visits ports 3 and 4.
                const Data* lFunctor = lPorts[lBind->GetFirstBindingIndex() - lBind->GetPreconditionCount() + lIndex]
                                           ->GetConnectedData();
                // An unconnected precondition port has no functor to follow, so it gives no edge.
                if (lFunctor == nullptr)
                    continue;
                for (const Connector* lConnector : *lFunctor) {
                    const Connector* lOther = lConnector->GetOppositeConnector();
                    const auto* lPort = lOther != nullptr ? AsA<OperatorPort>(lOther->GetPort()) : nullptr;
                    const auto* lWriter = lPort != nullptr ? AsA<BindOperator>(lPort->GetOperator()) : nullptr;
                    // The functor's connectors include the one that leads back to lBind, which
                    // would otherwise give an edge from the group to itself.
                    if (lWriter == nullptr || lWriter == lBind)
                        continue;
                    // Edges are not merged: two preconditions that lead to the same group give two
                    // dotted lines.
                    if (const CallGroup* lGroup = GroupOfBind(lWriter))
                        mOut << lFrom << " -> " << GroupNode(lGroup) << " [style=dotted];\n";
                }
            }
        }
    }

    std::ostream& mOut;
    // May be null; functions that use it check first or run only when it is set.
    const CallGroupGraph* mGroups;
    // Writes to the same stream as mOut, so the order of calls is the order of the text.
    GraphDotWriter mWriter;
    // Looked up, never walked.
    std::unordered_map<const CallGroup*, std::uint64_t> mNumbers;
    // Filled with emplace, so if two groups name the same root bind operator the first in group
    // order is kept.
    std::unordered_map<const Operator*, const CallGroup*> mGroupOfRootBind;
    // Colours from before painting, for operators, plain data and graphs alike.
    std::vector<std::pair<Data*, std::uint64_t>> mDataColors;
    std::vector<std::pair<Connection*, std::uint64_t>> mConnectionColors;
};

} // namespace

void Preconditioner::DumpCallGroupsDot(std::ostream& io_rOut, Graph* in_pGraph, const CallGroup* in_pFirstHighlight,
                                       const CallGroup* in_pSecondHighlight, bool in_bSkipGraph) {
    // A stream that has already failed ends the dump before a colour is touched.
    if (!io_rOut)
        return;
    // Declared before lText and in the same scope, because lText's writer is handed a reference to
    // it when no front end is set.
    const TagNames lTagNames;
    // The cast gives both arms the base type, so the reference binds to an existing object.
    const IFrontEnd& lNames = mFrontEnd != nullptr ? *mFrontEnd : static_cast<const IFrontEnd&>(lTagNames);
    CallGroupDotText lText(io_rOut, mCallGroupGraph, lNames);
    if (in_pGraph != nullptr && !in_bSkipGraph) {
        // These three calls belong together in this order: paint, write, restore. The groups below
        // need no painting, as their colours come straight from their numbers.
        lText.ColorGraph(in_pGraph);
        lText.WriteGraph(*in_pGraph);
        lText.RestoreColors();
    }
    lText.WriteGroups(in_pFirstHighlight, in_pSecondHighlight);
}

bool Preconditioner::DumpCallGroupsDot(const std::string& in_rDirectory, Graph* in_pGraph,
                                       const CallGroup* in_pFirstHighlight, const CallGroup* in_pSecondHighlight,
                                       bool in_bSkipGraph, const std::string& in_rTag) {
    const std::string lName = in_pGraph != nullptr ? DisplayName(in_pGraph->GetName()) : std::string();
    // A tag "x" adds "_x" to the stem. Dumps of the same graph name and tag share a file name, and
    // the later one replaces the earlier.
    const std::string lStem = "callgroup_" + GraphDotWriter::SafeFileStem(lName) +
                              (in_rTag.empty() ? "" : "_" + GraphDotWriter::SafeFileStem(in_rTag));
    // Binary mode keeps line ends as "\n" on every platform. The directory is not created here; if
    // the open fails, the stream is in a failed state and the call below returns at once.
    std::ofstream lFile(std::filesystem::path(in_rDirectory) / (lStem + ".dot"), std::ios::out | std::ios::trunc | std::ios::binary);
    DumpCallGroupsDot(lFile, in_pGraph, in_pFirstHighlight, in_pSecondHighlight, in_bSkipGraph);
    // Closed before the test, since buffered text may reach the disk only now and a failure then
    // sets the stream's fail bit. The result is true only if opening, writing and closing all
    // succeeded.
    lFile.close();
    return static_cast<bool>(lFile);
}

} // namespace quill::compiler::core
