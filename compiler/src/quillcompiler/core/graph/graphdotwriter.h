// GraphDotWriter: writes core graphs as deterministic Graphviz text for debugging.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>

#include "quillcompiler/dataid.h"

namespace quill::compiler {
class IFrontEnd;
}

namespace quill::compiler::core {

class Connector;
class CopyOperator;
class Data;
class Graph;
class Operator;

// Writes core graphs, with every graph nested in them, as Graphviz (DOT) text for debugging: one
// cluster per graph, one record node per operator and per connected datum, one edge per
// connection, copies as plain edges, and a legend from short node ids to readable names. The
// text depends only on the graphs and the names the front end gives, never on addresses.
class GraphDotWriter {
public:
    // Writes to the caller's stream, which must outlive the writer.
    GraphDotWriter(std::ostream& io_rStream, const IFrontEnd& in_rFrontEnd);
    // Writes to a file opened (and truncated) at the path; an unopenable path leaves nothing to
    // write to, and Write answers false.
    GraphDotWriter(const std::string& in_rPath, const IFrontEnd& in_rFrontEnd);
    GraphDotWriter(const GraphDotWriter&) = delete;
    GraphDotWriter& operator=(const GraphDotWriter&) = delete;
    // Closes the digraph when one was begun.
    ~GraphDotWriter();

    // False, writing nothing, when there is no usable output; otherwise writes the graph (the
    // digraph header on the first call), the legend and returns true. The title goes under the
    // legend, one line per line of it. Colours are read from the objects only with in_bColors.
    bool Write(const Graph& in_rGraph, const std::string& in_rTitle, bool in_bColors);
    // Closes the digraph when one was begun, so that other text can follow; a later Write begins
    // a new one. The node ids given so far stay.
    void EndDigraph();

    // The id of the DataID, giving the next one to a DataID met for the first time.
    const std::string& NodeId(const DataID& in_rName);

    // The id of base-26 number in_uNumber: letters "A" to "Z", least significant first.
    static std::string MakeNodeIdText(std::uint64_t in_uNumber);
    // A name made safe for a quoted DOT string: "<Invalid solver or compound>" removed, braces
    // as "_", "<" and ">" as HTML entities, backslashes, double quotes and line ends escaped.
    static std::string EscapeName(const std::string& in_rName);
    // The colour attribute of a colour index, the option on: "color=black" for 0, red, green and
    // blue for 1 to 3, otherwise a colour from a hash of the index.
    static std::string ColorText(std::uint64_t in_uColor);
    // A file-name stem made of [A-Za-z0-9_-] only: every other character becomes "_", and the
    // result is cut to 64 characters ("graph" when empty), so that no text can form a path.
    static std::string SafeFileStem(const std::string& in_rText);

private:
    void WriteCluster(const Graph& in_rGraph);
    void WriteNodeRecord(const Data& in_rData);
    void WriteKindText(const Operator& in_rOperator);
    void WritePortFields(const Operator& in_rOperator);
    void WriteConnectorFields(const Data& in_rData);
    void WriteOperatorEdges(const Operator& in_rOperator);
    void WriteCopyEdges(const CopyOperator& in_rCopy);
    void WriteLegend(const Graph& in_rGraph, const std::string& in_rTitle);

    void WriteNodeId(const DataID& in_rName) { mOut << NodeId(in_rName); }
    void WriteColor(std::uint64_t in_uColor);

    std::string EscapedName(const DataID& in_rName) const;
    // The escaped names of in_pFrom and its owners outwards, each followed by "__", then the
    // escaped name of in_rName.
    std::string ScopedName(const Graph* in_pFrom, const DataID& in_rName) const;
    // "\"" + object number + "_data\"": the node of a datum or operator.
    std::string NodeName(const Data& in_rData);
    // The record field of a connector at its datum: its place counted from the datum's last.
    std::string DataEnd(const Connector& in_rDataConnector);

    std::ofstream mFile;
    std::ostream& mOut;
    const IFrontEnd& mFrontEnd;
    bool mColors = false;
    bool mBegun = false;
    std::map<DataID, std::string> mNodeIds;
    // Numbers handed out in order of first use; the keys are looked up, never walked.
    std::unordered_map<const Data*, std::uint64_t> mObjectNumbers;
    std::uint64_t mNextObjectNumber = 0;
};

} // namespace quill::compiler::core
