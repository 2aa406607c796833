#include "services/instagram_follow.h"

#include "core/formatters.h"
#include "core/prefs.h"

QCoro::Task<> InstagramFollow::countOpen() {
    try {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        opens_ = static_cast<int>(prefs.getInt(QString::fromUtf8("ig_follow_opens")).value_or(0)) + 1;
        const QString raw = prefs.getString(QString::fromUtf8("follow_card_config")).value_or(QString());
        config_ = json::tryParse(raw.toStdString()).value_or(Json());
        // The card needs a configured handle; its full rules come with the channel screens.
        visible_ = config_.is_object() &&
                   !formatters::asString(json::field(config_, "handle")).isEmpty();
    } catch (...) {
        visible_ = false;
    }
}

QCoro::Task<> InstagramFollow::saveOpens() {
    try {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        if (opens_ > 0) (void)co_await prefs.setInt(QString::fromUtf8("ig_follow_opens"), opens_);
    } catch (...) {
    }
}
