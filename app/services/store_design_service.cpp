#include "services/store_design_service.h"

#include "services/settings_service.h"

QCoro::Task<StoreDesign> StoreDesignService::fetch() {
    auto reading = SettingsService::fetch();
    const Json settings = co_await std::move(reading);
    co_return StoreDesign::fromSettings(settings);
}

QCoro::Task<> StoreDesignService::save(StoreDesign design) {
    Json body = design.toSettings();
    auto writing = SettingsService::update(std::move(body));
    co_await std::move(writing);
}
