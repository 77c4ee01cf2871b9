// Graphviz output of graphs: clusters, records, edges, colours and the legend.
#include "quillcompiler/core/graph/graphdotwriter.h"

#include <boost/algorithm/string/erase.hpp>
#include <cstdio>
#include <iterator>
#include <vector>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/ifrontend.h"

namespace quill::compiler::core {

namespace {

constexpr const char* kNameSeparator = "|";
// Names of 21 characters or more are cut to "..." plus their last 20, giving 23 characters; a name
// of 20 stays whole.
constexpr std::size_t kLongPortName = 21;
constexpr std::size_t kPortNameTail = 20;
constexpr std::size_t kMaxFileStemLength = 64;

// A 32-bit integer mixing hash (six shift-and-add rounds): spreads neighbouring ids over colours.
std::uint32_t HashColor(std::uint32_t a) {
    // The arithmetic is unsigned and wraps at 32 bits, so overflow is defined and the result is
    // the same on every platform.
    a = a + 0x7ed55d16u + (a << 12);
    a = a ^ 0xc761c23cu ^ (a >> 19);
    a = a + 0x165667b1u + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = a + 0xfd7046c5u + (a << 3);
    a = a ^ 0xb55a4f09u ^ (a >> 16);
    return a;
}

// Backslashes and double quotes escaped for a quoted DOT string.
std::string QuoteText(const std::string& in_rText) {
    // Line breaks pass through unchanged, so the legend splits its title into lines before calling
    // this.
    std::string lResult;
    for (const char lChar : in_rText) {
        if (lChar == '\\' || lChar == '"')
            lResult += '\\';
        lResult += lChar;
    }
    return lResult;
}

// A text that cannot end the comment it stands in.
std::string CommentText(std::string in_text) {
    for (std::size_t lAt = in_text.find("*/"); lAt != std::string::npos; lAt = in_text.find("*/", lAt))
        in_text.insert(lAt + 1, " ");
    return in_text;
}

// The sub-paths of a portion as "&lt;p1,p2&gt;" when they are not just the connector's path;
// empty otherwise.
std::string PortionText(const Mask& in_rPortion, const TypePath& in_rConnectorPath) {
    // An empty portion and one that merely repeats the connector's path both give no text. With
    // the path empty and the portion holding a and b, the result is "&lt;a,b&gt;"; entities are
    // used because bare angle brackets mark port names in a record label.
    if (in_rPortion.empty() || (in_rPortion.size() == 1 && in_rPortion.begin()->first == in_rConnectorPath))
        return std::string();
    std::string lText = "&lt;";
    bool lFirst = true;
    for (const auto& lEntry : in_rPortion) {
        lText += (lFirst ? "" : ",") + GraphDotWriter::EscapeName(lEntry.first.ToString());
        lFirst = false;
    }
    return lText + "&gt;";
}

bool ReadsOrWrites(const OperatorPort& in_rPort) {
    return in_rPort.GetReadLevel() != EAccessLevel_None || in_rPort.GetWriteLevel() != EAccessLevel_None;
}

} // namespace

// The file member stays unopened here; all output goes through the stream reference.
GraphDotWriter::GraphDotWriter(std::ostream& io_rStream, const IFrontEnd& in_rFrontEnd)
    : mOut(io_rStream), mFrontEnd(in_rFrontEnd) {}

// The file is declared before the reference bound to it, so it is constructed first and destroyed
// last. A failed open sets its fail state, which Write tests.
GraphDotWriter::GraphDotWriter(const std::string& in_rPath, const IFrontEnd& in_rFrontEnd)
    : mFile(in_rPath, std::ios::out | std::ios::trunc), mOut(mFile), mFrontEnd(in_rFrontEnd) {}

// The body runs before the members are destroyed, so the closing brace still reaches an open file.
GraphDotWriter::~GraphDotWriter() { EndDigraph(); }

// Clearing the flag makes a second call do nothing: after an explicit call, the destructor adds no
// extra brace.
void GraphDotWriter::EndDigraph() {
    if (mBegun)
        mOut << "}\n\n";
    mBegun = false;
}

// The loop body runs at least once, so 0 gives "A". 25 gives "Z", and 26 gives "AB": remainder 0
// first, then quotient 1.
std::string GraphDotWriter::MakeNodeIdText(std::uint64_t in_uNumber) {
    std::string lText;
    do {
        lText += static_cast<char>('A' + in_uNumber % 26);
        in_uNumber /= 26;
    } while (in_uNumber != 0);
    return lText;
}

std::string GraphDotWriter::EscapeName(const std::string& in_rName) {
    // The marker is removed before escaping, because its angle brackets would otherwise have
    // become entities and no longer match.
    const std::string lName = boost::algorithm::erase_all_copy(in_rName, "<Invalid solver or compound>");
    std::string lResult;
    for (const char lChar : lName) {
        switch (lChar) {
        case '{':
        case '}':
            lResult += '_';
            break;
        case '<':
            lResult += "&lt;";
            break;
        case '>':
            lResult += "&gt;";
            break;
        case '\\':
            lResult += "\\\\";
            break;
        case '"':
            lResult += "\\\"";
            break;
        case '\n':
            lResult += "\\n";
            break;
        default:
            lResult += lChar;
        }
    }
    return lResult;
}

std::string GraphDotWriter::ColorText(std::uint64_t in_uColor) {
    switch (in_uColor) {
    case 0:
        return "color=black";
    case 1:
        return "color=red";
    case 2:
        return "color=green";
    case 3:
        return "color=blue";
    default: {
        // The mask leaves at most six hex digits, so with the terminator seven of the eight bytes
        // are used. The index is cut to 32 bits before hashing, so indices equal in their low 32
        // bits share a colour.
        char lDigits[8];
        std::snprintf(lDigits, sizeof(lDigits), "%06x",
                      static_cast<unsigned>(HashColor(static_cast<std::uint32_t>(in_uColor)) & 0xFFFFFFu));
        return std::string("color=\"#") + lDigits + "\"";
    }
    }
}

std::string GraphDotWriter::SafeFileStem(const std::string& in_rText) {
    std::string lStem;
    for (const char lChar : in_rText) {
        // The limit is tested before each append, so the stem never exceeds 64 characters.
        // Replacement works byte by byte: "a/b.c" becomes "a_b_c", and a character encoded in
        // several bytes yields one underscore for each.
        if (lStem.size() == kMaxFileStemLength)
            break;
        const bool lKept = (lChar >= 'A' && lChar <= 'Z') || (lChar >= 'a' && lChar <= 'z') ||
                           (lChar >= '0' && lChar <= '9') || lChar == '_' || lChar == '-';
        lStem += lKept ? lChar : '_';
    }
    return lStem.empty() ? "graph" : lStem;
}

bool GraphDotWriter::Write(const Graph& in_rGraph, const std::string& in_rTitle, bool in_bColors) {
    if (!mOut)
        return false;
    mColors = in_bColors;
    // Objects of an earlier dump may have been freed and their addresses reused.
    mObjectNumbers.clear();
    // The header is written once per digraph; further calls add their clusters to the digraph
    // already open. The object counter is not reset with the map above, so node names do not
    // repeat between dumps.
    if (!mBegun) {
        mOut << "digraph {\n"
             << "graph [\n"
             << "rankdir = \"LR\"\n"
             << "ranksep = \"1.0 equally\"\n"
             << "];\n"
             << "\n";
        mBegun = true;
    }
    WriteCluster(in_rGraph);
    // Node ids persist between calls, so a dump without a title still gets a legend once any id
    // has been given.
    if (!in_rTitle.empty() || !mNodeIds.empty())
        WriteLegend(in_rGraph, in_rTitle);
    mOut << "\n";
    return true;
}

void GraphDotWriter::WriteCluster(const Graph& in_rGraph) {
    // Graphviz draws a subgraph as a box only when its name starts with "cluster". The owners'
    // names are part of it, which tells apart equally named graphs nested in different owners.
    mOut << "subgraph \"cluster_" << ScopedName(in_rGraph.GetGraph(), in_rGraph.GetName()) << "\"\n{\n"
         << "   label=\"" << EscapedName(in_rGraph.GetName()) << "(";
    bool lFirst = true;
    for (const ParameterData* lParameter : in_rGraph.GetParameters()) {
        if (!lFirst)
            mOut << ",";
        // Naming the parameters first hands out ids in parameter order, before the contents of
        // this graph claim any.
        WriteNodeId(lParameter->GetName());
        lFirst = false;
    }
    mOut << ")\";\n";

    // The order of the tests matters. A graph is also a constant datum, so it must be caught first
    // to get a cluster instead of a plain record. A copy with no connectors of its own shrinks to
    // edges, while one that is itself connected falls through to a record. Other operators get a
    // record even when unconnected; other data only when connected, and graph data instances not
    // at all.
    for (const auto& [lName, lData] : in_rGraph.GetContainedData()) {
        if (const Graph* lGraph = AsA<Graph>(lData))
            WriteCluster(*lGraph);
        else if (const CopyOperator* lCopy = AsA<CopyOperator>(lData); lCopy != nullptr && lCopy->empty())
            WriteCopyEdges(*lCopy);
        else if (IsA<Operator>(lData) || (!lData->empty() && !IsA<GraphDataInstance>(lData)))
            WriteNodeRecord(*lData);
    }

    // A graph connected as a datum needs a node of its own for those edges to end at. It is placed
    // inside its own cluster, after the contents.
    if (!in_rGraph.empty()) {
        mOut << "{\nrank=\"max\"\n";
        WriteNodeRecord(in_rGraph);
        mOut << "}\n";
    }
    mOut << "\n\n}\n";
}

void GraphDotWriter::WriteNodeRecord(const Data& in_rData) {
    const std::string lComment = CommentText(ScopedName(in_rData.GetGraph(), in_rData.GetName()));
    const Operator* lOperator = AsA<Operator>(&in_rData);
    std::string lEscapedBars;
    // An escaped bar is drawn as a character; an unescaped one would start a new record field.
    for (int lIndex = 0; lIndex < 17; ++lIndex)
        lEscapedBars += "\\|";

    mOut << " /*   Start " << lComment << " */\n\n"
         << NodeName(in_rData) << " [\n label=\"" << lEscapedBars;
    WriteNodeId(in_rData.GetName());
    mOut << lEscapedBars;
    if (lOperator != nullptr) {
        WriteKindText(*lOperator);
        WritePortFields(*lOperator);
    } else if (in_rData.GetReferenceCount() != 0) {
        mOut << "\\nExternal refs: " << in_rData.GetReferenceCount();
    }
    // Operators get these fields as well, since an operator is a datum and can have connectors of
    // its own besides its ports.
    WriteConnectorFields(in_rData);

    if (lOperator != nullptr)
        mOut << "\"\n    shape=\"Mrecord\" penwidth=4\n";
    else
        mOut << "\"\n    shape=\"record\" style=\"dotted\"\n";
    if (IsA<ParameterData>(&in_rData)) {
        mOut << "style=filled\nfillcolor=lightblue\n";
        const bool lRead = in_rData.HasReaders();
        const bool lWritten = in_rData.HasWriters();
        // With the left-to-right layout, parameters that are only read are ranked towards the left
        // and those only written towards the right. One that is both, or neither, gets no rank.
        if (lRead && !lWritten)
            mOut << "rank=min\n";
        else if (lWritten && !lRead)
            mOut << "rank=max\n";
    } else if (IsA<ConstantData>(&in_rData)) {
        // Graphs drawn as data take this branch too, being constant data.
        mOut << "style=filled\nfillcolor=grey95\n";
    }
    WriteColor(in_rData.mColor);
    mOut << "\n];\n\n";

    // Edges are written from the operator's side only, so a connection is not drawn a second time
    // when its datum's record is written.
    if (lOperator != nullptr)
        WriteOperatorEdges(*lOperator);
    mOut << " /*   End " << lComment << " */\n\n";
}

// The text begins with an escaped line break, so it lands under the node id in the same field.
// Kinds without a test of their own end up as "generic operator".
void GraphDotWriter::WriteKindText(const Operator& in_rOperator) {
    if (const BindOperator* lBind = AsA<BindOperator>(&in_rOperator)) {
        const bool lController = lBind->IsControllerFlagSet();
        const bool lCall = lBind->IsCallFlagSet();
        mOut << (lController && lCall ? "\\ncontroller&call"
                 : lController        ? "\\ncontroller"
                 : lCall              ? "\\ncall"
                                      : "\\nbind");
    } else if (IsA<ReinterpretFunctorOperator>(&in_rOperator)) {
        mOut << "\\ninit functor";
    } else if (IsA<ShareLocalParameterOperator>(&in_rOperator)) {
        mOut << "\\nshare local param";
    } else if (IsA<EvalFunctorOperator>(&in_rOperator)) {
        mOut << "\\neval functor";
    } else if (const GetResourceOperator* lGet = AsA<GetResourceOperator>(&in_rOperator)) {
        mOut << "\\ngetlocal " << EscapeName(lGet->GetResource()->GetName());
    } else if (const CallSolverOperator* lCall = AsA<CallSolverOperator>(&in_rOperator)) {
        mOut << "\\n" << EscapeName(lCall->GetSignature(false));
    } else if (IsA<IfOperator>(&in_rOperator)) {
        mOut << "\\nif";
    } else {
        mOut << "\\ngeneric operator";
    }
}

void GraphDotWriter::WritePortFields(const Operator& in_rOperator) {
    const BindOperator* lBind = AsA<BindOperator>(&in_rOperator);
    // The result binding counts from the first binding port: with a first binding index of 2 and a
    // result binding of 1, port 3 is shown in brackets, followed by the result path. Without a
    // result binding the marker value takes the place of an index.
    const std::uint64_t lResultIndex = lBind != nullptr && lBind->HasResultBinding()
                                           ? lBind->GetFirstBindingIndex() + lBind->GetResultBinding()
                                           : BindOperator::kNoResultBinding;
    const Operator::Ports& lPorts = in_rOperator.GetPorts();
    for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
        const OperatorPort& lPort = *lPorts[lIndex];
        const std::string& lName = lPort.GetName();
        std::string lLabel = lPort.IsOptional() ? "& " : "";
        lLabel += EscapeName(lName.size() >= kLongPortName ? "..." + lName.substr(lName.size() - kPortNameTail)
                                                            : lName);
        if (lPort.GetType().IsAFunctor()) {
            const FunctorType lFunctor = lPort.GetType().GetAsFunctor();
            lLabel += "(";
            // Only the functor's parameter names are listed, so a port f taking x and y reads
            // "f(x,y)".
            for (std::uint64_t lParameter = 0; lParameter < lFunctor.GetParameterCount(); ++lParameter)
                lLabel += (lParameter == 0 ? "" : ",") + EscapeName(lFunctor.GetParameterName(lParameter));
            lLabel += ")";
        }
        // The field name must match the ":port" suffix built in WriteOperatorEdges; both use the
        // port's position in the list.
        mOut << "| <port" << lIndex << "> ";
        if (lIndex == lResultIndex)
            mOut << "[" << lLabel << "]" << EscapeName(lBind->GetResultPath().ToString());
        else
            mOut << lLabel;
    }
}

void GraphDotWriter::WriteConnectorFields(const Data& in_rData) {
    if (in_rData.empty())
        return;
    mOut << "\\n" << EscapeName(in_rData.GetType().GetName());
    std::size_t lField = 0;
    // The list is walked from its end, so the last connector becomes data0 and, of three, the
    // first becomes data2. DataEnd computes the same numbers; changing one without the other would
    // attach edges to the wrong fields.
    for (auto lEntry = in_rData.end(); lEntry != in_rData.begin(); ++lField) {
        --lEntry;
        const auto* lConnector = static_cast<const DataConnector*>(*lEntry);
        const TypePath& lPath = lConnector->GetPath();
        mOut << "| <data" << lField << "> ";
        // The written portion stands before the connector's path and the read portion after it,
        // each with an arrow showing the flow into or out of the datum.
        if (const std::string lWritten = PortionText(Connector::GetWritePortion(lConnector), lPath);
            !lWritten.empty())
            mOut << "--&gt;" << lWritten << "\\l\\n";
        if (lPath.IsEmpty())
            mOut << "&lt;*&gt;";
        else
            mOut << "&lt;." << EscapeName(lPath.ToString()) << "&gt;";
        if (const std::string lRead = PortionText(Connector::GetReadPortion(lConnector), lPath); !lRead.empty())
            mOut << "\\l\\n" << lRead << "--&gt;";
    }
}

void GraphDotWriter::WriteOperatorEdges(const Operator& in_rOperator) {
    // The dashed style applies to every edge of an operator that runs only at init or only at
    // term.
    const std::string lDashed = in_rOperator.IsInitOnly() || in_rOperator.IsTermOnly() ? " [style=dashed]" : "";
    const Operator::Ports& lPorts = in_rOperator.GetPorts();
    for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
        const OperatorPort& lPort = *lPorts[lIndex];
        const std::string lPortEnd = NodeName(in_rOperator) + ":port" + std::to_string(lIndex);
        const bool lReads = lPort.GetReadLevel() != EAccessLevel_None;
        const bool lWrites = lPort.GetWriteLevel() != EAccessLevel_None;
        const std::string lDotted = lPort.IsOptional() ? " [style=dotted]" : "";
        for (const Connector* lConnector : lPort) {
            const Connector* lDataConnector = lConnector->GetOppositeConnector();
            // Detached connectors have no datum to draw to, and graph data instances have no
            // record in the cluster, so an edge to either would lack its node.
            if (lDataConnector == nullptr || !lDataConnector->IsAttached() ||
                IsA<GraphDataInstance>(lDataConnector->GetPort()))
                continue;
            const std::string lDataEnd = DataEnd(*lDataConnector);
            // The colour comes from the connection, so edges of one operator can differ from each
            // other and from its node.
            const std::uint64_t lColor = lConnector->GetConnection()->mColor;
            const auto lEdge = [&](const std::string& in_rArrow, const std::string& in_rStyle) {
                mOut << " " << in_rArrow << " [";
                WriteColor(lColor);
                mOut << "]" << lDashed << in_rStyle << ";\n";
            };
            // A port that neither reads nor writes still shows its connection, ending in a bar
            // instead of an arrow.
            if (!ReadsOrWrites(lPort))
                lEdge(lDataEnd + " -> " + lPortEnd + " [arrowhead=tee]", "");
            // When several connectors share the port, their read edges carry no arrowhead.
            if (lReads)
                lEdge(lDataEnd + " -> " + lPortEnd + (lPort.size() > 1 ? " [arrowhead=none]" : ""), lDotted);
            // A mandatory port that reads and writes gets an edge each way; an optional one gets
            // just the read edge, dotted.
            if (lWrites && !(lPort.IsOptional() && lReads))
                lEdge(lPortEnd + " -> " + lDataEnd, lDotted);
        }
    }
}

void GraphDotWriter::WriteCopyEdges(const CopyOperator& in_rCopy) {
    // Relies on a copy's port order: port 0 reads and port 1 writes.
    const OperatorPort& lRead = *in_rCopy.GetPorts()[0];
    const OperatorPort& lWrite = *in_rCopy.GetPorts()[1];
    if (lWrite.empty())
        return;
    // Only the first connection of the write port is used as the target, and every attached source
    // gets its own edge to it. No node is written for the copy itself.
    const Connector* lTarget = (*lWrite.begin())->GetOppositeConnector();
    if (lTarget == nullptr || !lTarget->IsAttached())
        return;
    const std::string lTargetEnd = DataEnd(*lTarget);
    for (const Connector* lConnector : lRead) {
        const Connector* lSource = lConnector->GetOppositeConnector();
        if (lSource == nullptr || !lSource->IsAttached())
            continue;
        mOut << DataEnd(*lSource) << " -> " << lTargetEnd << " [arrowhead=normalodot] [";
        WriteColor(in_rCopy.mColor);
        mOut << "];\n";
    }
}

void GraphDotWriter::WriteLegend(const Graph& in_rGraph, const std::string& in_rTitle) {
    mOut << "\n"
         << "fontname = \"Courier New\";\n"
         << "fontsize = 8;\n"
         << "label = \"";
    // The map is walked in DataID order, so the legend follows the names and not the order in
    // which ids were given.
    for (const auto& [lName, lId] : mNodeIds)
        mOut << lId << "     " << ScopedName(&in_rGraph, lName) << "\\l";
    // Each line ended by a line break gets a left-justifying "\l"; the remainder is written after
    // the loop. A title of "a", line break, "b" gives "a\l" then "b", and an empty title adds
    // nothing.
    std::size_t lStart = 0;
    for (std::size_t lEnd = in_rTitle.find('\n'); lEnd != std::string::npos; lEnd = in_rTitle.find('\n', lStart)) {
        mOut << QuoteText(in_rTitle.substr(lStart, lEnd - lStart)) << "\\l";
        lStart = lEnd + 1;
    }
    mOut << QuoteText(in_rTitle.substr(lStart)) << "\";\n";
}

const std::string& GraphDotWriter::NodeId(const DataID& in_rName) {
    auto lEntry = mNodeIds.find(in_rName);
    if (lEntry == mNodeIds.end())
        lEntry = mNodeIds.emplace(in_rName, MakeNodeIdText(mNodeIds.size())).first;
    return lEntry->second;
}

// With colours off, index 0 is passed on, so everything is drawn black.
void GraphDotWriter::WriteColor(std::uint64_t in_uColor) { mOut << ColorText(mColors ? in_uColor : 0); }

std::string GraphDotWriter::EscapedName(const DataID& in_rName) const {
    return EscapeName(mFrontEnd.GetUserFriendlyName(in_rName, kNameSeparator, false));
}

std::string GraphDotWriter::ScopedName(const Graph* in_pFrom, const DataID& in_rName) const {
    std::string lText;
    // Names run from the innermost graph outwards: for x in graph inner, itself contained in
    // outer, the result is "inner__outer__x". A null starting graph leaves just the name.
    for (const Graph* lGraph = in_pFrom; lGraph != nullptr; lGraph = lGraph->GetGraph())
        lText += EscapedName(lGraph->GetName()) + "__";
    return lText + EscapedName(in_rName);
}

std::string GraphDotWriter::NodeName(const Data& in_rData) {
    // The current number is used only when the object is new, and the counter advances only then,
    // so repeated calls within a dump return the same node name.
    const auto lEntry = mObjectNumbers.try_emplace(&in_rData, mNextObjectNumber);
    if (lEntry.second)
        ++mNextObjectNumber;
    return "\"" + std::to_string(lEntry.first->second) + "_data\"";
}

// The connector must be the data side of a connection and attached: its port is cast to a datum
// without a check. The last connector lies one step from the end, which gives field 0.
std::string GraphDotWriter::DataEnd(const Connector& in_rDataConnector) {
    const Port& lData = *in_rDataConnector.GetPort();
    const Port::const_iterator lPosition = in_rDataConnector.GetPosition();
    const auto lField = std::distance(lPosition, lData.end()) - 1;
    return NodeName(static_cast<const Data&>(lData)) + ":data" + std::to_string(lField);
}

} // namespace quill::compiler::core
