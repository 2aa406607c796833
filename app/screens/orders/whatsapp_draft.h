#pragma once

#include <QWidget>
#include <memory>

// Has the server write a WhatsApp message to the customer for a chosen purpose; the
// merchant edits it and sends it from WhatsApp by hand, or copies it.
class WhatsappDraft : public QWidget {
    Q_OBJECT
public:
    WhatsappDraft(const QString& orderNumber, const QString& phone, QWidget* parent = nullptr);
    ~WhatsappDraft() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// For delivered orders: opens WhatsApp with the server's review request, or says why the
// customer cannot be asked. Hidden when its load fails.
class ReviewRequestButton : public QWidget {
    Q_OBJECT
public:
    explicit ReviewRequestButton(const QString& orderId, QWidget* parent = nullptr);
    ~ReviewRequestButton() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
