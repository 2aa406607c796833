#pragma once

#include <QCoroTask>
#include <memory>

#include "core/json.h"

#include "kit/page.h"

// The suggestions of one import job: approve or reject each, approve all, and have the
// server create draft products from the approved ones.
class AiImportReviewScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AiImportReviewScreen(QString jobId, QWidget* parent = nullptr);
    ~AiImportReviewScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    void refresh();
    QWidget* card(const Json& item);
    QCoro::Task<> decide(QString id, QString status);
    // Reads the suggestions again; the failure's text when it failed.
    QCoro::Task<std::optional<QString>> reread();
    QCoro::Task<> approveAll();
    QCoro::Task<> run();
};
