#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class QWidget;

// Short messages at the bottom centre of the window, one at a time, in the order asked
// (the application's one messenger, notifications::appMessenger()).
namespace common {

struct SnackOptions {
    std::optional<QColor> background;  // ink when none
    bool bold = false;
    int durationMs = 4000;
};

// Marks a bar that snacks never cover (a page's or a sheet's sticky save bar): a snack
// stands above every such bar on screen.
inline constexpr const char* kSnackKeepsClear = "snackKeepsClear";

void showAppSnack(const QString& text, SnackOptions options = {});
// The screens' form: red for a failure, ink otherwise; 4 seconds.
void showAppSnack(QWidget* context, const QString& text, bool error = false);
// A failure: red background.
void showErrorSnack(const QString& text);

// The grace period before a deletion: a snack with "تراجع" for 5 seconds. True: go
// ahead; false: the user undid. The snack showing now goes at once (waiting ones stay).
QCoro::Task<bool> undoWindow(QWidget* context, const QString& message);

// The yes-or-no question before a destructive action. True only when the user pressed the
// red confirm button; false for "تراجع"; none when the dialog was dismissed.
QCoro::Task<std::optional<bool>> confirmDelete(QWidget* context, const QString& message,
                                               const QString& confirmLabel = QStringLiteral("حذف"));

// Closes the snack that is showing, if any.
void hideCurrentSnack();

// Snacks still waiting or showing (for tests).
int pendingSnackCount();
QString currentSnackText();

}  // namespace common

// The queue behind the functions above; tests watch it and shorten its timers.
class SnackMessenger : public QObject {
    Q_OBJECT
public:
    static SnackMessenger& instance();
    // Every snack's time on screen is multiplied by this (1 in the app).
    void setTimeScale(double scale) { timeScale_ = scale; }
    double timeScale() const { return timeScale_; }

Q_SIGNALS:
    void snackShown(const QString& text);
    void snackClosed(const QString& text);

private:
    double timeScale_ = 1.0;
};
