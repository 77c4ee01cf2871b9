// SIMD scope converters and their ports in either direction.
#include "quillcompiler/core/graph/simdscopeconverter.h"

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

// Sets the direction of the scope change and the matching pair of ports at construction. The two
// types are positional, for port 0 and port 1, so the caller has to swap them along with
// in_bToContainer.
SIMDScopeConverter::SIMDScopeConverter(const DataID& in_rName, const SIMDContainerType& in_rContainerType,
                                       const Type& in_rFirstType, const Type& in_rSecondType, bool in_bToContainer,
                                       bool in_bFirst, bool in_bMatch, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_pOwner), mContainerType(in_rContainerType), mMatch(in_bMatch),
      mFirst(in_bFirst) {
    // Port 0 is the input in both directions, so the container moves from port 0 to port 1 when
    // coarsening. There its port is InOut, whereas the refining output is a plain Out.
    if (in_bToContainer) {
        Operator::SetScopeChange(EContainerScopeChange_Coarsen);
        AppendPort(new OperatorInputPort("element", in_rFirstType));
        AppendPort(new OperatorInputOutputPort("container", in_rSecondType));
    } else {
        Operator::SetScopeChange(EContainerScopeChange_Refine);
        AppendPort(new OperatorInputPort("container", in_rFirstType));
        AppendPort(new OperatorOutputPort("output", in_rSecondType));
    }
}

SIMDScopeConverter* SIMDScopeConverter::Clone() const { return new SIMDScopeConverter(*this); }

} // namespace quill::compiler::core
