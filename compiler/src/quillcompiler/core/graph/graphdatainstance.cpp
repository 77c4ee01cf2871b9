// Graph data instances: the graph they stand for and its type.
#include "quillcompiler/core/graph/graphdatainstance.h"

#include <stdexcept>

#include "quillcompiler/core/graph/graph.h"

namespace quill::compiler::core {

namespace {

// Checked before the datum joins its owner.
const Type& TypeOfGraph(const Graph* in_pGraph) {
    if (in_pGraph == nullptr)
        throw std::runtime_error("in_pGraph != nullptr");
    return in_pGraph->GetType();
}

} // namespace

// The type lookup is an argument of the base constructor, so a null graph raises before the base
// runs and the body can dereference the pointer.
GraphDataInstance::GraphDataInstance(const DataID& in_rName, Graph* in_pGraph, EGraphMemoryKind in_eKind,
                                     Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, TypeOfGraph(in_pGraph), in_pOwner), mInstanceGraph(in_pGraph), mKind(in_eKind) {
    mInstanceGraph->IncreaseReferenceCount();
}

// The copy stands for the same graph, not for a copy of it, so that graph's count rises once per
// instance, copies included.
GraphDataInstance::GraphDataInstance(const GraphDataInstance& in_rOther)
    : CRTTIHierarchyClass(in_rOther), mInstanceGraph(in_rOther.mInstanceGraph), mKind(in_rOther.mKind) {
    mInstanceGraph->IncreaseReferenceCount();
}

GraphDataInstance::~GraphDataInstance() = default;

// Goes through the copy constructor, so a clone also raises the reference count.
GraphDataInstance* GraphDataInstance::Clone() const { return new GraphDataInstance(*this); }

} // namespace quill::compiler::core
