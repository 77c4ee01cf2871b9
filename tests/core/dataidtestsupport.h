// Helpers of the DataID tests: a peer into DataID's stack-level lookup, and small LibRefs and ids.
#pragma once

#include <cstdint>

#include "quill/datamodel/libref.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/frontenddataid.h"

namespace quill::compiler::core {

// Reaches the private stack-level lookup of DataID.
class DataIDTestPeer {
public:
    static const quill::datamodel::LibRef& GetLibRefAtStackLevel(const DataID& in_rID,
                                                                 std::uint64_t in_Index) {
        return in_rID.GetLibRefAtStackLevel(in_Index);
    }
};

} // namespace quill::compiler::core

namespace quill::compiler::testsupport {

// A one-reference LibRef to a compound whose UID starts with the given byte.
inline quill::datamodel::LibRef MakeLibRef(std::uint8_t in_First, std::uint64_t in_LocalID = 0) {
    quill::datamodel::ItemID::UID lUID = {};
    lUID[0] = in_First;
    lUID[15] = 1;
    quill::datamodel::LibRef lRef;
    lRef.Push(quill::datamodel::ItemID(quill::datamodel::QuillType::gCompound, lUID), in_LocalID);
    return lRef;
}

inline dmfrontend::DataID MakeFrontEndID(std::uint8_t in_First, const char* in_pPostfix = "") {
    return dmfrontend::DataID(MakeLibRef(in_First), core::sharedstring(in_pPostfix));
}

} // namespace quill::compiler::testsupport
