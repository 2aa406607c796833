#pragma once

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <vector>

#include "core/json.h"

#include "kit/page.h"

// Product photos or pasted posts turned into draft products: the store's import jobs with
// their progress (followed while one is busy), today's allowance, a new job, and each job's
// suggestions in the review page.
class AiImportScreen : public kit::Page {
    Q_OBJECT
public:
    // The wait between two looks at the list while a job is busy.
    static constexpr std::chrono::seconds kPollEvery{4};

    // `openCamera`: a camera photo is asked for as soon as the page is shown.
    explicit AiImportScreen(bool openCamera = false, QWidget* parent = nullptr);
    ~AiImportScreen() override;

    // Whether the list is being followed now.
    bool polling() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    void refresh();
    void landed(const std::vector<Json>& jobs, const Json& limits);
    QCoro::Task<> pollLoop(int round);
    // A look at the list whose failure changes nothing (polls, after an action).
    QCoro::Task<> quietLoad();
    QCoro::Task<> startJob();
    QCoro::Task<> pickImages();
    QCoro::Task<> shoot();
    QCoro::Task<> deleteJob(QString id);
    QCoro::Task<> openReview(QString id);
    QWidget* jobCard(const Json& job);
};
