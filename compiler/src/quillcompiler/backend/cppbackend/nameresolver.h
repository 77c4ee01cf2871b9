// How the writer of the C++ code model turns the DataIDs in instructions into text.
#pragma once

#include <string>

#include "quillcompiler/dataid.h"

namespace quill::compiler {
class IFrontEnd;
}

namespace quill::compiler::backend::cppbackend {

class CIdentifierMapper;

// Names of items that instructions refer to by DataID, resolved when the program is written.
class CNameResolver {
public:
    virtual ~CNameResolver() = default;
    // The C++ identifier of an item (a class or module); the same text at every call.
    virtual const std::string& GetIdentifier(const core::DataID& in_rDataID) = 0;
    // The readable name of an item, raw; the writer escapes it for the comment it goes into.
    virtual std::string GetDisplayName(const core::DataID& in_rDataID) = 0;
};

// Names through the front end: the display name (separator "|", no tags), and as identifier
// the program mapper's identifier made from that display name.
class CFrontEndNameResolver : public CNameResolver {
public:
    CFrontEndNameResolver(const IFrontEnd& in_rFrontEnd, CIdentifierMapper& io_rMapper)
        : mFrontEnd(in_rFrontEnd), mMapper(io_rMapper) {}

    const std::string& GetIdentifier(const core::DataID& in_rDataID) override;
    std::string GetDisplayName(const core::DataID& in_rDataID) override;

private:
    const IFrontEnd& mFrontEnd;
    CIdentifierMapper& mMapper;
};

} // namespace quill::compiler::backend::cppbackend
