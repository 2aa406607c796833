#pragma once

#include <QPushButton>
#include <QString>
#include <optional>

#include "models/lesson.h"

// The app bar's "watch the explanation" button: shown only when a lesson has this page key;
// it also counts as the page's visit for the coach.
class LessonButton : public QPushButton {
    Q_OBJECT
public:
    explicit LessonButton(const QString& pageKey, QWidget* parent = nullptr);
    ~LessonButton() override;
    QString pageKey() const { return pageKey_; }
    const std::optional<Lesson>& lesson() const { return lesson_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void play();
    void enterWhenShown();
    QString pageKey_;
    std::optional<Lesson> lesson_;
    bool entered_ = false;
    bool watching_ = false;
};
