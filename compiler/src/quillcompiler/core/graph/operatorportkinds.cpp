// Choice of the port class that fits a port's access masks.
#include "quillcompiler/core/graph/operatorportkinds.h"

#include "quillcompiler/core/graph/anyaccessport.h"

namespace quill::compiler::core {

OperatorPort* CreateOperatorPort(const char* in_pName, const std::pair<Mask, Mask>& in_rReadWrite,
                                 const Mask& in_rThird, const Type& in_rType) {
    if (in_rThird.size() == 0) {
        const EAccessLevel lRead = GetAccessLevel(in_rReadWrite.first);
        const EAccessLevel lWrite = GetAccessLevel(in_rReadWrite.second);
        if (lRead == EAccessLevel_Whole && lWrite == EAccessLevel_None)
            return new OperatorInputPort(in_pName, in_rType);
        if (lRead == EAccessLevel_None && lWrite == EAccessLevel_Whole)
            return new OperatorOutputPort(in_pName, in_rType);
        if (lRead == EAccessLevel_Whole && lWrite == EAccessLevel_Whole)
            return new OperatorInputOutputPort(in_pName, in_rType);
    }
    return new OperatorAnyAccessPort(in_pName, in_rReadWrite, in_rThird, in_rType);
}

} // namespace quill::compiler::core
