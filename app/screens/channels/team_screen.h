#pragma once

#include <memory>

#include "kit/page.h"

// "الفريق": the store's accounts, the owner's without actions; members are added with a
// role, switched off and on for sign-in, given a new password and deleted.
class TeamScreen : public kit::Page {
    Q_OBJECT
public:
    explicit TeamScreen(QWidget* parent = nullptr);
    ~TeamScreen() override;

    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
