// How the writer of the C++ code model turns the DataIDs in instructions into text.

#include "quillcompiler/backend/cppbackend/nameresolver.h"

#include "quillcompiler/backend/cppbackend/identifiermapper.h"
#include "quillcompiler/ifrontend.h"

namespace quill::compiler::backend::cppbackend {

const std::string& CFrontEndNameResolver::GetIdentifier(const core::DataID& in_rDataID) {
    if (const std::string* lKnown = mMapper.FindName(in_rDataID))
        return *lKnown;
    return mMapper.MapName(in_rDataID, GetDisplayName(in_rDataID));
}

std::string CFrontEndNameResolver::GetDisplayName(const core::DataID& in_rDataID) {
    return mFrontEnd.GetUserFriendlyName(in_rDataID, "|", false);
}

} // namespace quill::compiler::backend::cppbackend
