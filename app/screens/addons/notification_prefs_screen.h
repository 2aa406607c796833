#pragma once

#include <memory>

#include "kit/page.h"

// Which kinds of push notification reach the merchant, as the server lists them; each switch
// acts on the server at once. New orders always arrive.
class NotificationPrefsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit NotificationPrefsScreen(QWidget* parent = nullptr);
    ~NotificationPrefsScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
