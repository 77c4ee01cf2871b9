// Call-group processing: the passes over a group until nothing changes.
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupsettings.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

namespace {

// A key that every setting binds to one record on an argument of an evaluated functor: the
// group would read the argument's value instead of fetching the resource.
bool HasArgumentBinding(const CallGroup* in_pGroup) {
    for (const ParameterRecordRef& lKey : in_pGroup->GetResourceDependencyCounts().mKeys) {
        const NamedAccess* lBinding = nullptr;
        if (!GetUniqueBinding(in_pGroup->GetSettings(), lKey, &lBinding) || lBinding == nullptr)
            continue;
        const OperatorPort* lPort = lBinding->mRecord->mPort;
        if (lPort != nullptr && IsA<EvalFunctorOperator>(lPort->GetOperator()))
            return true;
    }
    return false;
}

} // namespace

int Preconditioner::ProcessCallGroup(CallGroup* in_pGroup, CallGroup* in_pParent) {
    if (!in_pGroup->IsDirty())
        return 0;
    bool lChanged = false;
    do {
        if (IsCancelled())
            return -10;
        lChanged = false;
        // What a pass does beyond this needs the processing of child groups, bypasses and shared
        // groups; a group that asks for any of it stops the compile.
        if (!in_pGroup->GetChildrenGroups().empty())
            StopAtGroup(in_pGroup, "has child groups to fold or bind");
        if (HasArgumentBinding(in_pGroup))
            StopAtGroup(in_pGroup, "reads a resource that an argument of an evaluated functor provides");
        if (const int lResult = ProcessGroupSharing(in_pGroup, in_pParent, lChanged); lResult < 0)
            return lResult;
    } while (lChanged);
    in_pGroup->ClearDirty();
    return 0;
}

int Preconditioner::BindGroup(CallGroup* in_pGroup, bool /*in_bAllowTemporary*/) {
    if (in_pGroup->GetRootBindOp() != nullptr)
        return 0;
    StopAtGroup(in_pGroup, "is to be bound");
}

} // namespace quill::compiler::core
