// The caller's sink for compiler messages, and a reporter that drops them.
#pragma once

#include <cstdint>
#include <string>

#include "quillcompiler/export.h"

namespace quill::compiler {

// The caller's sink for the compiler's messages. Each message arrives once, already composed.
class QUILLCPPDLLEXPORT ErrorReporter {
public:
    enum ELevel : std::int32_t {
        ELevel_Error = 0,
        ELevel_Warning = 2,
    };

    ErrorReporter();
    ErrorReporter(const ErrorReporter& in_rOther);
    ErrorReporter& operator=(const ErrorReporter& in_rOther);

    virtual void Report(ELevel in_Level, const char* in_pMessage) = 0;
    // Forwards to the C-string form; a reporter need not override it.
    virtual void Report(ELevel in_Level, const std::string& in_rMessage);

protected:
    // Not virtual: reporters are not deleted through this class.
    ~ErrorReporter() = default;
};

// Drops every message.
class QUILLCPPDLLEXPORT EmptyErrorReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_Level, const char* in_pMessage) override;
};

} // namespace quill::compiler
