#pragma once

#include "kit/page.h"

// Every place where the merchant configures the store or the app, in titled sections.
// Stateless: what it shows is read from the session when it is built.
class SettingsHubScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SettingsHubScreen(QWidget* parent = nullptr);
};
