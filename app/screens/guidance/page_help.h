#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "core/json.h"
#include "ui/tap_surface.h"

// Help on a page: its tutorial video (the page's lesson, else its entry of the tutorial map),
// a question to the store assistant about the page, and a one-time hint that shows where.
namespace page_help {

// Records "lesson_play" and opens the tutorial's "url" in the browser (https only).
QCoro::Task<> playTutorial(Json tutorial);
// The page's lesson as a tutorial, else its entry of "/dashboard/tutorials"; never fails.
QCoro::Task<std::optional<Json>> tutorialFor(QString pageKey);
// The assistant's suggested questions for the page ("home"'s for any other key).
QStringList suggestionsFor(const std::optional<QString>& pageKey);
// The actions of a page's app bar: one PageHelpButton.
QList<QWidget*> pageHelpActions(const QString& pageKey);

inline const QString kHintSeenKey = QStringLiteral("assistant_hint_seen");
// How long the hint waits before showing, and how long it stays (tests shorten them).
inline std::chrono::milliseconds hintDelay{900};
inline std::chrono::milliseconds hintShown{6000};
// How often a hint waiting behind a dialog or sheet looks again.
inline std::chrono::milliseconds hintWaitStep{300};

}  // namespace page_help

// The help icon: a circled Arabic question mark.
class ArabicHelpMark : public QWidget {
public:
    explicit ArabicHelpMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The app bar's help button: opens the menu, shows the hint once per installation, and
// counts as the page's visit for the coach.
class PageHelpButton : public QPushButton {
    Q_OBJECT
public:
    explicit PageHelpButton(const QString& pageKey, QWidget* parent = nullptr);
    ~PageHelpButton() override;
    QString pageKey() const { return pageKey_; }
    // Opens the menu (the button's press, the bubble's tap).
    void openMenu();
    QWidget* bubble() const { return bubble_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> runHint();
    QCoro::Task<> runMenu();
    void showBubble();
    void hideBubble();
    void placeBubble();

    QString pageKey_;
    bool entered_ = false;
    bool shownOnce_ = false;
    bool hint_ = false;
    QPointer<QWidget> bubble_;
};

// A page's tutorial as a card; takes no room when the page has none.
class TutorialCard : public TapSurface {
    Q_OBJECT
public:
    explicit TutorialCard(const QString& pageKey, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> load();
    void fill(const Json& tutorial);
    QString pageKey_;
    Json tutorial_;
};
