// Shared call groups: one bound compound for parents that pull alike, a clone for the others.
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

int Preconditioner::ProcessGroupSharing(CallGroup* in_pGroup, CallGroup* /*in_pParent*/, bool& /*io_rChanged*/) {
    if (in_pGroup->GetRootBindOp() == nullptr && !in_pGroup->GetParentGroups().empty())
        StopAtGroup(in_pGroup, "is pulled by parent groups");
    return 0;
}

} // namespace quill::compiler::core
