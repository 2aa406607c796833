#pragma once

#include <QWidget>

// The first page: a short splash, then the home for the restored session.
class IntroScreen : public QWidget {
    Q_OBJECT
public:
    explicit IntroScreen(QWidget* parent = nullptr);

    // The sign-in choice without a session, the sales counter for a cashier, else the shell.
    static QWidget* nextHome();
    static QString nextHomeName();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool started_ = false;
};
