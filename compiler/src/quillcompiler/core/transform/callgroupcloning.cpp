// Cloning a shared call group for the parents that pull it under other settings.
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

CallGroup* Preconditioner::CloneCallGroups(CallGroup* in_pGroup, bool /*in_bCloneAllData*/,
                                           const Settings& /*in_rSettings*/,
                                           const std::vector<CallGroup*>& /*in_rOtherSide*/) {
    StopAtGroup(in_pGroup, "is pulled under different settings by its parents");
}

} // namespace quill::compiler::core
