#include "ui/snack.h"
#include "ui/snack_room.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <deque>
#include <memory>

#include "core/completer.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "ui/motion.h"
#include "ui/notifications.h"
#include "ui/overlay_close.h"
#include "ui/overlay_route.h"
#include "ui/theme.h"

SnackMessenger& SnackMessenger::instance() {
    static SnackMessenger messenger;
    return messenger;
}

namespace common {

namespace {

constexpr int kWidth = 440;
constexpr int kBottomGap = 24;
constexpr int kFadeMs = 150;
constexpr int kHeldPollMs = 50;

struct Snack {
    QString text;
    QColor background;
    bool bold = false;
    int durationMs = 4000;
    QString actionLabel;             // none when empty
    std::function<void()> onAction;  // called when the action is pressed
    std::function<void()> onClosed;  // called once, however the snack went
    QPointer<QWidget> opener;        // the page the action belongs to
    QPointer<QWidget> had;           // what had the keyboard when the snack came up
};

// The floating snack: text, and an action at the end when it has one.
class SnackBar : public QWidget {
public:
    SnackBar(const Snack& snack, QWidget* host) : QWidget(host), background_(snack.background) {
        setObjectName(QStringLiteral("appSnack"));
        setProperty("keepOnTop", true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        label_ = new QLabel(snack.text);
        label_->setObjectName(QStringLiteral("appSnackText"));
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setFont(AppTheme::font(13.5, snack.bold ? 700 : 400));
        label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        row->addWidget(label_, 1);
        if (!snack.actionLabel.isEmpty()) {
            action_ = new QPushButton(snack.actionLabel);
            action_->setObjectName(QStringLiteral("appSnackAction"));
            action_->setCursor(Qt::PointingHandCursor);
            action_->setFont(AppTheme::font(13.5, 700));
            action_->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                               " min-height: 24px; padding: 0 4px; }")
                    .arg(AppTheme::css(AppTheme::primary.lighter(175))));
            row->addWidget(action_);
        }
        host->installEventFilter(this);
        place();
    }

    QString text() const { return label_->text(); }
    QPushButton* action() const { return action_; }

    void place() {
        QWidget* host = parentWidget();
        if (!host) return;
        const int width = qMax(160, qMin(kWidth, host->width() - 32));
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : sizeHint().height();
        const int left = (host->width() - width) / 2;
        setGeometry(left, clearBottom(host, left, width) - height, width, height);
        raise();
    }

    // Where the snack's bottom may reach: above every sticky save bar shown under it, so a
    // red "fill in the name" never hides the button that saves.
    static int clearBottom(QWidget* host, int left, int width) {
        int bottom = host->height() - kBottomGap;
        for (QWidget* w : host->findChildren<QWidget*>()) {
            const bool bar = w->property(kSnackKeepsClear).toBool() ||
                             w->property(OverlayRoute::kFooterProperty).toBool();
            if (!bar || !w->isVisible()) continue;
            const QRect r(w->mapTo(host, QPoint(0, 0)), w->size());
            if (r.right() < left || r.left() > left + width || r.top() >= host->height()) continue;
            bottom = qMin(bottom, r.top() - AppTheme::space::md);
        }
        return bottom;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(QRectF(rect()), AppTheme::radiusSm, AppTheme::radiusSm);
    }

private:
    QColor background_;
    QLabel* label_;
    QPushButton* action_ = nullptr;
};

class Queue : public QObject {
public:
    static Queue& get() {
        static Queue q;
        return q;
    }

    void enqueue(Snack snack) {
        waiting_.push_back(std::move(snack));
        showNext();
    }

    // Starts closing the snack on screen; the next one comes up once it has gone.
    void hideCurrent() {
        if (!bar_ || closing_) return;
        closing_ = true;
        timer_.stop();
        QPointer<SnackBar> bar = bar_;
        auto* effect = new motion::PaintEffect(bar);
        bar->setGraphicsEffect(effect);
        auto* fade = new QVariantAnimation(bar);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(kFadeMs);
        connect(fade, &QVariantAnimation::valueChanged, bar,
                [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
        connect(fade, &QVariantAnimation::finished, bar, [bar] { bar->deleteLater(); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    int pending() const { return int(waiting_.size()) + (bar_ ? 1 : 0); }
    QString currentText() const { return bar_ && !closing_ ? bar_->text() : QString(); }

private:
    Queue() {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // The action held down when the time runs out: the snack waits for the release,
            // which either presses it or lets it go.
            if (bar_ && !closing_ && bar_->action() && bar_->action()->isDown()) {
                timer_.start(kHeldPollMs);
                return;
            }
            hideCurrent();
        });
    }

    void showNext() {
        if (bar_ || waiting_.empty()) return;
        QWidget* host = notifications::appMessenger();
        if (!host) {
            // Nowhere to show them: they are over as soon as they were asked for.
            auto dropped = std::move(waiting_);
            waiting_.clear();
            for (auto& s : dropped) {
                if (s.onClosed) s.onClosed();
            }
            return;
        }
        current_ = std::move(waiting_.front());
        waiting_.pop_front();
        closing_ = false;
        acted_ = false;
        auto* bar = new SnackBar(current_, host);
        bar_ = bar;
        current_.had = QApplication::focusWidget();
        if (QPushButton* action = bar->action()) {
            // A press honoured as long as the action can be seen: also while the snack fades
            // out at the end of its time, since the choice is read only once it has gone.
            connect(action, &QPushButton::clicked, bar, [this, bar] {
                if (acted_) return;
                acted_ = true;
                if (current_.onAction) current_.onAction();
                const QPointer<QWidget> had = current_.had;
                const QPointer<QWidget> opener = current_.opener;
                hideCurrent();
                // The keyboard, which the press gave the action, goes back to the page: left
                // on a snack that goes, it would rest on no page at all.
                QWidget* focus = QApplication::focusWidget();
                if (!focus || bar->isAncestorOf(focus)) overlay_close::returnKeyboard(had, opener);
            });
        }
        // However it goes (timer, action, pre-empted, or its messenger destroyed), the
        // snack is over when its widget is gone.
        connect(bar, &QObject::destroyed, this, [this] { finishCurrent(); });
        bar->show();
        bar->raise();
        const QString text = current_.text;
        Q_EMIT SnackMessenger::instance().snackShown(text);
        timer_.start(qMax(1, int(current_.durationMs * SnackMessenger::instance().timeScale())));
    }

    void finishCurrent() {
        timer_.stop();
        bar_ = nullptr;
        closing_ = false;
        Snack done = std::move(current_);
        current_ = Snack{};
        if (done.onClosed) done.onClosed();
        Q_EMIT SnackMessenger::instance().snackClosed(done.text);
        QTimer::singleShot(0, this, [this] { showNext(); });
    }

    std::deque<Snack> waiting_;
    Snack current_;
    QPointer<SnackBar> bar_;
    bool closing_ = false;
    bool acted_ = false;  // the action of the snack on screen was pressed
    QTimer timer_;
};

}  // namespace

int snackRoom() {
    // The bar's margins (12 above and below) around one line of its text.
    const int line = QFontMetrics(AppTheme::font(13.5, 700)).height();
    return kBottomGap + 2 * 12 + line + AppTheme::space::md;
}

void showAppSnack(const QString& text, SnackOptions options) {
    Snack snack;
    snack.text = text;
    snack.background = options.background.value_or(AppTheme::ink);
    snack.bold = options.bold;
    snack.durationMs = options.durationMs;
    Queue::get().enqueue(std::move(snack));
}

void showAppSnack(QWidget*, const QString& text, bool error) {
    showAppSnack(text, SnackOptions{error ? AppTheme::danger : AppTheme::ink, false, 4000});
}

void showErrorSnack(const QString& text) { showAppSnack(nullptr, text, true); }

QCoro::Task<bool> undoWindow(QWidget* context, const QString& message) {
    Queue::get().hideCurrent();
    auto undone = std::make_shared<bool>(false);
    async::Completer<bool> closed;
    Snack snack;
    snack.text = message;
    snack.background = AppTheme::ink;
    snack.durationMs = 5000;
    snack.actionLabel = QStringLiteral("تراجع");
    snack.opener = context;
    snack.onAction = [undone] { *undone = true; };
    snack.onClosed = [undone, closed]() mutable { closed.complete(!*undone); };
    Queue::get().enqueue(std::move(snack));
    const bool kept = co_await closed.wait();
    co_return kept;
}

QCoro::Task<std::optional<bool>> confirmDelete(QWidget* context, const QString& message,
                                               const QString& confirmLabel) {
    auto* dialog = new AlertDialog(QStringLiteral("تأكيد"), message);
    dialog->setObjectName(QStringLiteral("confirmDeleteDialog"));
    dialog->addAction(QStringLiteral("تراجع"), false, AlertDialog::ActionKind::Text)
        ->setObjectName(QStringLiteral("confirmDeleteCancel"));
    dialog->addAction(confirmLabel, true, AlertDialog::ActionKind::Danger)
        ->setObjectName(QStringLiteral("confirmDeleteConfirm"));
    const app_sheet::Result result = co_await app_sheet::showAppDialog(context, dialog);
    if (!result) co_return std::nullopt;
    co_return result->toBool();
}

void hideCurrentSnack() { Queue::get().hideCurrent(); }

int pendingSnackCount() { return Queue::get().pending(); }

QString currentSnackText() { return Queue::get().currentText(); }

}  // namespace common
