#pragma once

#include <QWidget>
#include <memory>

// The dashboard card through which the service steers an owner: one short question about
// the business, or one piece of advice with a call to action. It shows what the server
// sends and forwards the owner's answer; staff and cashiers never ask for it.
class ZovedezCard : public QWidget {
    Q_OBJECT
public:
    explicit ZovedezCard(QWidget* parent = nullptr);
    ~ZovedezCard() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
