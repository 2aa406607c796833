#pragma once

#include <QWidget>

// The landing page of a signed-out device: sign in to an existing store, or create one.
class AuthChoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthChoiceScreen(QWidget* parent = nullptr);
};
