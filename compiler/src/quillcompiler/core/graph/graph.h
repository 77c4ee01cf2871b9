// Graph: one compiled function, owning its data and operators and keeping its parameters in order.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/parameterdata.h"

namespace quill::compiler::core {

class BindOperator;
class GraphRollback;

// One compiled function: owns every datum and operator it contains (nested graphs included),
// keeps its interface parameters in order and hands out instance numbers for unique names. A
// graph is itself a constant datum, so graphs nest and connect to bind operators.
class Graph : public CRTTIHierarchyClass<Graph, ConstantData> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::Graph";

    using ContainedData = std::map<DataID, Data*>;
    using Parameters = std::vector<ParameterData*>;

    // Uncontained, empty value, no data, counter 0.
    Graph(const DataID& in_rName, const Type& in_rType);
    // Of the owner's type, contained in the owner under a unique name.
    Graph(const DataID& in_rName, Graph* in_pOwner);
    // Deep copy: parameters in order, then the other data in DataID order, then every connection
    // in each datum's list order. The counter starts again at 0. Raises "Graph copy: a connection
    // leads outside the graph" (nothing is left behind) when a contained datum or port is
    // connected outside the graph.
    Graph(const Graph& in_rOther);
    // Clear, then the datum parts.
    ~Graph() override;

    Graph* Clone() const override;
    // Seed h0 = the Data hash: {u64 contained count, u32 0}, then {u64 datum hash, u32 previous}
    // in DataID order.
    std::uint32_t GetHash() const override;

    // Over the graph's own operators (not into bound graphs).
    virtual bool IsDeterministic() const;
    virtual bool WritesExternal() const;
    virtual bool IsRequired() const;

    // The datum must be uncontained ("in_pData->GetGraph() == nullptr") and its DataID not
    // present yet ("mContainedData.find( in_pData->GetName() ) == mContainedData.end()"); the
    // graph owns it from then on.
    ContainedData::iterator AddContainedData(Data* in_pData);
    // Takes the datum out (also out of the parameters) without deleting it or its connections;
    // the caller owns it. A datum not contained here raises "it != mContainedData.end()".
    ContainedData::iterator RemoveContainedData(Data* in_pData);
    ContainedData::iterator RemoveContainedData(ContainedData::const_iterator in_position);
    // The parameter must be contained here ("in_pParameter->GetGraph() == this") and not listed
    // yet ("std::find( mParameters.begin(), mParameters.end(), in_pParameter ) ==
    // mParameters.end()").
    void AddParameter(ParameterData* in_pParameter);
    void InsertParameter(ParameterData* in_pParameter, Parameters::const_iterator in_position);

    const Parameters& GetParameters() const { return mParameters; }
    const ContainedData& GetContainedData() const { return mContainedData; }

    // Adds one to the counter and returns it.
    std::uint64_t NextInstanceNumber() { return ++mInstanceCounter; }
    // A copy of the name with the next instance number, taken again until it differs from the
    // name.
    DataID MakeUniqueDataID(const DataID& in_rName);

    // Takes out, disconnects and deletes every datum in DataID order, then detaches the graph's
    // own connectors; true when the graph itself had connectors.
    bool Clear();

    // out_rGraphs becomes every graph reachable from in_pRoot through non-controller bind
    // operators, once each, bound graphs before the graphs that bind them, in_pRoot last.
    static void CollectGraphs(Graph* in_pRoot, std::list<Graph*>& out_rGraphs);
    // Appends, in walk order (DataID order, depth first) and once each, the non-controller bind
    // operators whose bound graph is in_pTarget, searching through nested bound graphs but not
    // into in_pTarget. A vector rather than a set of pointers keeps the order independent of
    // addresses.
    void FindBindOperatorsOf(const Graph* in_pTarget, std::vector<BindOperator*>& out_rOperators) const;

private:
    friend class Data;
    friend class GraphRollback;

    // Checks that every connection of the other graph's data and ports stays inside it.
    static void CheckSelfContained(const Graph& in_rOther);
    void CopyContentsOf(const Graph& in_rOther);
    // Forgets a datum that is being destroyed while still contained.
    void ReleaseContainedData(Data* in_pData) noexcept;

    ContainedData mContainedData;
    std::uint64_t mInstanceCounter = 0;
    Parameters mParameters;
    // The innermost rollback of this graph in force; it is told of every datum added or removed.
    GraphRollback* mRollback = nullptr;
};

} // namespace quill::compiler::core
