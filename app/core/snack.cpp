/*
 * Queues short messages and shows them one at a time as plain-text labels over the app messenger
 * widget. A request is appended to one process-wide queue, and showNext starts the head only when
 * nothing is on screen. Each label's timer deletes it, empties the showing slot and schedules the
 * next one on a later turn of the event loop, so messages appear in the order they were asked for.
 */
#include "core/snack.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <deque>

#include "core/notifications.h"
#include "core/theme.h"

namespace common {

namespace {

struct Pending {
    QString text;
    SnackOptions options;
};

struct Queue {
    std::deque<Pending> waiting;
    // A QPointer, so a label destroyed along with its host reads as not showing.
    QPointer<QLabel> showing;
};

Queue& queue() {
    static Queue q;
    return q;
}

void showNext();

void place(QLabel* label) {
    QWidget* host = label->parentWidget();
    if (!host) return;
    // Example: on a 300 px host the width is min(440, 268) = 268; on a 100 px host it is raised to
    // 120. The label is centred and sits 24 px above the host's bottom edge.
    const int w = qMin(440, host->width() - 32);
    label->setFixedWidth(qMax(120, w));
    label->adjustSize();
    label->move((host->width() - label->width()) / 2, host->height() - label->height() - 24);
    label->raise();
}

void showNext() {
    auto& q = queue();
    if (q.showing || q.waiting.empty()) return;
    QWidget* host = notifications::appMessenger();
    // With no host to draw on, everything waiting is dropped rather than kept for later.
    if (!host) {
        q.waiting.clear();
        return;
    }
    Pending next = std::move(q.waiting.front());
    q.waiting.pop_front();
    auto* label = new QLabel(next.text, host);
    label->setObjectName(QStringLiteral("appSnack"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(13.5, next.options.bold ? 600 : 400));
    const QColor bg = next.options.background.value_or(AppTheme::ink);
    label->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 4px; "
                                        "padding: 12px 16px;")
                             .arg(AppTheme::css(bg)));
    place(label);
    label->show();
    q.showing = label;
    // The label is the timer's context, so the callback runs only while the label still exists.
    QTimer::singleShot(next.options.durationMs, label, [label] {
        label->deleteLater();
        queue().showing = nullptr;
        // Deferred so the next label is built after this callback has returned, not inside it.
        QTimer::singleShot(0, [] { showNext(); });
    });
}

}  // namespace

void showAppSnack(const QString& text, SnackOptions options) {
    queue().waiting.push_back(Pending{text, options});
    showNext();
}

void showErrorSnack(const QString& text) {
    showAppSnack(text, SnackOptions{AppTheme::danger, false, 4000});
}

int pendingSnackCount() {
    // The label on screen counts as one: two waiting plus one showing gives 3.
    return static_cast<int>(queue().waiting.size()) + (queue().showing ? 1 : 0);
}

QString currentSnackText() { return queue().showing ? queue().showing->text() : QString(); }

}  // namespace common
