#pragma once

#include <QWidget>
#include <functional>
#include <memory>

// The home dashboard's card that walks a new store from registration to a published store
// and on to its first visit and order. The two reports tell the dashboard whether the card
// shows a checklist and whether the store is published; each is called after the frame,
// only when its value changed.
class SetupProgressCard : public QWidget {
    Q_OBJECT
public:
    SetupProgressCard(std::function<void(bool active)> onActive, std::function<void(bool published)> onPublished,
                      QWidget* parent = nullptr);
    ~SetupProgressCard() override;

    // "3 خطوات", "خطوة واحدة", "خطوتان".
    static QString stepsLeft(int n);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
