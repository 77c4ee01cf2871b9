// Stand-in value database: the data-model manager that owns one Database.
#pragma once

#include <cstdint>

#include "rho4/refcounted.h"

namespace rho4 {

class Database;

// The data-model manager: owns one Database. Keep it in an RHOPtr; values hold a reference to
// the manager that made them.
//
// Change notifications are a mode of the manager, on at first. Nothing in this library listens
// for changes; the manager records the mode and how often it was switched each way.
class IDataModelMgr : public RefCounted {
public:
    virtual Database& GetDatabase() noexcept = 0;
    virtual const Database& GetDatabase() const noexcept = 0;

    virtual void EnableChangeNotifications(bool enable) = 0;
    virtual bool AreChangeNotificationsEnabled() const noexcept = 0;
    // Number of EnableChangeNotifications calls made with `enable`.
    virtual std::uint64_t GetChangeNotificationSwitchCount(bool enable) const noexcept = 0;
};

// A new manager with its own Database.
RHOPtr<IDataModelMgr> CreateDataModelMgr();

} // namespace rho4
