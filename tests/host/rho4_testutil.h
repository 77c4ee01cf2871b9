// Helpers of the value database tests: reporting off for a scope, test type ids and value setters.
#pragma once

#include <cstdint>
#include <string>

#include "rho4/database.h"
#include "rho4/datamodelmgr.h"
#include "rho4/exceptions.h"
#include "rho4/uids.h"
#include "rho4/values.h"

namespace rho4test {

// Turns the library's null-pointer report off for a scope.
class ReportingOff {
public:
    ReportingOff() : mWasEnabled(rho4::IsErrorReportingEnabled()) { rho4::SetErrorReportingEnabled(false); }
    ~ReportingOff() { rho4::SetErrorReportingEnabled(mWasEnabled); }
    ReportingOff(const ReportingOff&) = delete;
    ReportingOff& operator=(const ReportingOff&) = delete;

private:
    bool mWasEnabled;
};

// An id for a test type.
inline rho4::DbObjectId TestId(std::uint32_t n) { return rho4::DbObjectId(0x7E570000u + n, 0, 0, 1); }

// A built-in value set to `number`.
template <class T>
rho4::RHOPtr<rho4::IValue> MakeNumber(const rho4::Database& db, const rho4::DbObjectId& type, T number) {
    rho4::RHOPtr<rho4::IValue> value = db.CreateValue(type);
    dynamic_cast<rho4::INumericVal<T>&>(*value).SetValue(number);
    return value;
}

inline rho4::RHOPtr<rho4::IValue> MakeString(const rho4::Database& db, std::string text) {
    rho4::RHOPtr<rho4::IValue> value = db.CreateValue(rho4::UID_StringType);
    dynamic_cast<rho4::IStringVal&>(*value).SetValue(std::move(text));
    return value;
}

// Sets attribute `index` of a class value.
inline void SetAttribute(rho4::IValue& classValue, std::size_t index, const rho4::IValue& member) {
    dynamic_cast<rho4::IClassVal&>(classValue).GetAttribute(index)->SetValue(member);
}

} // namespace rho4test
