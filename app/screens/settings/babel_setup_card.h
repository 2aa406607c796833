#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// The Babel Express setup of the shipping tab: four steps to link the store with the
// courier (open an account, link it, choose the hand-over, switch it on). Every action is
// saved at once; after each on/off attempt the form learns whether the courier is active.
class BabelSetupCard : public QWidget {
    Q_OBJECT
public:
    explicit BabelSetupCard(std::function<void(bool active)> onChanged, QWidget* parent = nullptr);
    ~BabelSetupCard() override;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
