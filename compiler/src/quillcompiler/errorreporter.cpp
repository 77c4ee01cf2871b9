// ErrorReporter: forwarding string messages, and the reporter that drops them.
#include "quillcompiler/errorreporter.h"

namespace quill::compiler {

ErrorReporter::ErrorReporter() = default;

ErrorReporter::ErrorReporter(const ErrorReporter&) = default;

ErrorReporter& ErrorReporter::operator=(const ErrorReporter&) = default;

void ErrorReporter::Report(ELevel in_Level, const std::string& in_rMessage) {
    Report(in_Level, in_rMessage.c_str());
}

void EmptyErrorReporter::Report(ELevel, const char*) {}

} // namespace quill::compiler
