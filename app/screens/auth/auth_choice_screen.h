#pragma once

#include "kit/page.h"

// The landing page of a signed-out device: sign in to an existing store, or create one.
class AuthChoiceScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AuthChoiceScreen(QWidget* parent = nullptr);
};
