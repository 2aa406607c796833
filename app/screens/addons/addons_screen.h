#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "kit/page.h"
#include "screens/route_list.h"

// The catalogue of optional tools: suggested, on and other ones; switched on, removed,
// declined, opened at their setup screen. Every change goes through AddonsService, whose
// reply also moves the app's menus.
class AddonsScreen : public kit::Page {
    Q_OBJECT
public:
    // `from`: "merchant" (the More hub, the help centre) or "zovedez" (the guidance card).
    explicit AddonsScreen(const QString& from = QStringLiteral("merchant"), QWidget* parent = nullptr);
    ~AddonsScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace addons_screen {

// The screen where a tool is set up after it was switched on, by the add-on's setup name.
std::optional<routes::Route> addonSetupScreen(const QString& setup);
// The screen that "افتح" opens for an add-on key.
std::optional<routes::Route> screenFor(const QString& key);

}  // namespace addons_screen
