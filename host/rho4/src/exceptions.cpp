// The value database's exception texts, its error-reporting switch and the null-pointer report.
#include "rho4/exceptions.h"

#include <cstdio>
#include <string>
#include <utility>

namespace rho4 {

namespace {
bool gErrorReportingEnabled = true;
} // namespace

ExBase::ExBase(std::string message) : mMessage(std::move(message)) {}

const char* ExBase::what() const noexcept { return mMessage.c_str(); }

void SetErrorReportingEnabled(bool enabled) { gErrorReportingEnabled = enabled; }

bool IsErrorReportingEnabled() { return gErrorReportingEnabled; }

void ThrowNullPtr(const char* context) {
    const std::string message = std::string("Null pointer in ") + (context != nullptr ? context : "?");
    if (gErrorReportingEnabled)
        std::fprintf(stderr, "rho4: %s\n", message.c_str());
    throw ExBase::NullPtr(message);
}

} // namespace rho4
