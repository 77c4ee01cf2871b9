// GraphDataInstance: a datum standing for one memory block of an instance of a graph.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/data.h"

namespace quill::compiler::core {

// The memory blocks of one instance of a graph.
enum EGraphMemoryKind : std::uint32_t {
    EGraphMemoryKind_MemberData = 0,
    EGraphMemoryKind_WeaklyConstant = 1,
    EGraphMemoryKind_DebugData = 2,
};

// Stands for one memory block of an instance of a graph; of the graph's type. Adds one to the
// graph's reference count (a copy adds one more).
class GraphDataInstance : public CRTTIHierarchyClass<GraphDataInstance, Data> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::GraphDataInstance";

    // A null graph raises "in_pGraph != nullptr" before the owner changes.
    GraphDataInstance(const DataID& in_rName, Graph* in_pGraph, EGraphMemoryKind in_eKind, Graph* in_pOwner);
    GraphDataInstance(const GraphDataInstance& in_rOther);
    ~GraphDataInstance() override;

    GraphDataInstance* Clone() const override;

    Graph* GetInstanceGraph() const { return mInstanceGraph; }
    EGraphMemoryKind GetMemoryKind() const { return mKind; }

private:
    Graph* mInstanceGraph;
    EGraphMemoryKind mKind;
};

} // namespace quill::compiler::core
