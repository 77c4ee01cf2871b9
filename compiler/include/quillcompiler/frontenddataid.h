// The front end's identity of a datum: its item-library reference and a postfix, plus tags.
#pragma once

#include <cstdint>

#include "quill/datamodel/libref.h"
#include "quillcompiler/export.h"
#include "quillcompiler/sharedstring.h"

namespace quill::compiler {

// Who made an identity element: the front end, or the compiler (which also marks the elements it
// changes).
enum DataIDTypeTag : std::uint32_t {
    FrontEnd = 0,
    CompilerCore = 1,
};

} // namespace quill::compiler

namespace quill::compiler::dmfrontend {

// The place in the item library a datum comes from: the stack of item references down to an item,
// and a postfix that singles out a port or another part of that item.
class QUILLCPPDLLEXPORT DataID {
public:
    // Not valid: empty LibRef, empty postfix, tag FrontEnd.
    DataID();
    // Throws std::runtime_error "IsValid()" for an empty LibRef.
    DataID(const quill::datamodel::LibRef& in_rLibRef, const core::sharedstring& in_rPostfix);
    DataID(const DataID& in_rOther);
    DataID& operator=(const DataID& in_rOther);
    virtual ~DataID();

    // The LibRef holds at least one item reference.
    bool IsValid() const;

    // Tag first (front-end identities before compiler ones), then LibRef, then postfix text.
    int Compare(const DataID& in_rOther) const;

    // A copy with in_rText appended to the postfix.
    DataID operator+(const core::sharedstring& in_rText) const;

    const quill::datamodel::LibRef& GetLibRef() const { return mLibRef; }
    const core::sharedstring& GetFrontEndPostfix() const { return mPostfix; }
    std::uint32_t GetTypeTag() const { return mDataIDTypeTag; }

protected:
    quill::datamodel::LibRef mLibRef;
    core::sharedstring mPostfix;
    std::uint32_t mDataIDTypeTag;
};

} // namespace quill::compiler::dmfrontend
