#pragma once

#include <QCoroTask>

#include "kit/page.h"
#include "screens/route_list.h"
#include <memory>


// The last destination of the shell: one page of cards that reaches every feature without
// a sidebar destination, plus today's counter figures, sign-out and account deletion.
// What it shows is read from the session each time it is built.
class MoreScreen : public kit::Page {
    Q_OBJECT
public:
    explicit MoreScreen(QWidget* parent = nullptr);
    ~MoreScreen() override;

    // Reloads the counter figures and the add-on state together.
    QCoro::Task<> refresh();

private:
    struct State;
    std::unique_ptr<State> d;
    void rebuild();
    QCoro::Task<> loadPos();
    QCoro::Task<> loadVersion();
    QCoro::Task<> loadJourneyFlag();
    void onAddonsChanged();
    void open(const routes::Route& route);
    QCoro::Task<> openUrl(std::optional<QString> url);
    QCoro::Task<> openWebDashboard();
};
