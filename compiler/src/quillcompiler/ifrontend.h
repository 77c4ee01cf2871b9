// IFrontEnd: the readable names and compiler tags the later phases ask of the front end.
#pragma once

#include "quillcompiler/dataid.h"
#include "quillcompiler/sharedstring.h"

namespace quill::compiler {

// What the phases after graph building ask of the front end: readable names and compiler tags of
// the data it made.
class IFrontEnd {
public:
    // The readable name of the item a DataID stands for; the separator joins the names of the
    // items that lead to it, and with in_bWithTags each element's compiler tag is added.
    virtual core::sharedstring GetUserFriendlyName(const core::DataID& in_rDataID, const char* in_pSeparator,
                                                   bool in_bWithTags) const = 0;
    // The compiler tag of a DataID, its elements joined by the separator.
    virtual core::sharedstring GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const = 0;

    virtual ~IFrontEnd() = default;
};

} // namespace quill::compiler
