// Stand-in value database: its exceptions and the null-pointer report.
#pragma once

#include <exception>
#include <string>

namespace rho4 {

// Base of every exception the library throws.
class ExBase : public std::exception {
public:
    explicit ExBase(std::string message);
    const char* what() const noexcept override;

    class NullPtr;

private:
    std::string mMessage;
};

// A null pointer where an object is required.
class ExBase::NullPtr : public ExBase {
public:
    using ExBase::ExBase;
};

// Errors of the value and type database.
class DataModelEx : public ExBase {
public:
    using ExBase::ExBase;

    class InvalidValueType;  // a value of the wrong type, or a kind an operation cannot handle
    class InvalidDefinition; // a bad type definition or layout override
    class UnknownObject;     // no object with the given id
    class IndexOutOfRange;   // an attribute, element or word index past the end
    class LayoutOverflow;    // a size or offset beyond 64 bits, or a value larger than its layout
    class InvalidArgument;   // an argument outside what the operation accepts
    class InvalidOperation;  // an operation called in a state that does not allow it
};

class DataModelEx::InvalidValueType : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};
class DataModelEx::InvalidDefinition : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};
class DataModelEx::UnknownObject : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};
class DataModelEx::IndexOutOfRange : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};
class DataModelEx::LayoutOverflow : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};
class DataModelEx::InvalidArgument : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};
class DataModelEx::InvalidOperation : public DataModelEx {
public:
    using DataModelEx::DataModelEx;
};

// Process-wide switch of the library's error reporting (the report printed to stderr before a
// null-pointer exception). On by default.
void SetErrorReportingEnabled(bool enabled);
bool IsErrorReportingEnabled();

// Prints the null-pointer report for `context` (when reporting is enabled), then throws
// ExBase::NullPtr.
[[noreturn]] void ThrowNullPtr(const char* context);

} // namespace rho4
