// The exceptions the compiler throws: user errors, internal errors and front-end stops.
#pragma once

#include <string>

#include "quillcompiler/dataid.h"
#include "quillcompiler/export.h"

namespace quill::compiler {

// Base of the compiler's own exceptions. Deliberately not a std::exception: handlers of standard
// exceptions do not catch it.
class QUILLCPPDLLEXPORT Exception {
public:
    virtual ~Exception();
};

// A limit or an unsupported construct a user can meet. The DataID names the element concerned,
// or is invalid when there is none.
class QUILLCPPDLLEXPORT CompilerError : public Exception {
public:
    // A null message counts as empty.
    CompilerError(const char* in_pMessage, const core::DataID& in_rDataID);
    CompilerError(const CompilerError& in_rOther);
    ~CompilerError() override;

    const std::string& GetMessage() const { return mMessage; }
    const core::DataID& GetDataID() const { return mDataID; }

private:
    std::string mMessage;
    core::DataID mDataID;
};

// An impossible state met by a phase. The DataID as for CompilerError.
class QUILLCPPDLLEXPORT InternalError : public Exception {
public:
    // A null message counts as empty.
    InternalError(const char* in_pMessage, const core::DataID& in_rDataID);
    InternalError(const InternalError& in_rOther);
    ~InternalError() override;

    const std::string& GetMessage() const { return mMessage; }
    const core::DataID& GetDataID() const { return mDataID; }

private:
    std::string mMessage;
    core::DataID mDataID;
};

// The front end has reported a user error and stops.
class QUILLCPPDLLEXPORT InvalidGraphDefinition : public Exception {
public:
    InvalidGraphDefinition();
    ~InvalidGraphDefinition() override;
};

// The front end met a solver that is not concrete where it must call one.
class QUILLCPPDLLEXPORT EmptyInstructionException : public Exception {
public:
    EmptyInstructionException();
    ~EmptyInstructionException() override;
};

} // namespace quill::compiler
