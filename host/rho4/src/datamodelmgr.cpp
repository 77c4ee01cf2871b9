// The data-model manager: its Database and the change-notification mode.
#include "rho4/datamodelmgr.h"

#include "rho4/database.h"

namespace rho4 {

namespace {

class DataModelMgr final : public IDataModelMgr {
public:
    DataModelMgr() : mDatabase(*this) {}

    Database& GetDatabase() noexcept override { return mDatabase; }
    const Database& GetDatabase() const noexcept override { return mDatabase; }

    void EnableChangeNotifications(bool enable) override {
        mNotificationsEnabled = enable;
        ++(enable ? mEnableCount : mDisableCount);
    }
    bool AreChangeNotificationsEnabled() const noexcept override { return mNotificationsEnabled; }
    std::uint64_t GetChangeNotificationSwitchCount(bool enable) const noexcept override {
        return enable ? mEnableCount : mDisableCount;
    }

private:
    Database mDatabase;
    bool mNotificationsEnabled = true;
    std::uint64_t mEnableCount = 0;
    std::uint64_t mDisableCount = 0;
};

} // namespace

RHOPtr<IDataModelMgr> CreateDataModelMgr() { return RHOPtr<IDataModelMgr>(new DataModelMgr()); }

} // namespace rho4
