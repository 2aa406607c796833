#pragma once

#include <memory>

#include <QWidget>

// The store settings' switch of the platform's offers bot: whether the store's discounted
// products are published to the bot's followers, how many are live, and what stops them.
// Shows nothing until the status is loaded, and nothing for good when it cannot be.
class VarnuCard : public QWidget {
    Q_OBJECT
public:
    explicit VarnuCard(QWidget* parent = nullptr);
    ~VarnuCard() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
