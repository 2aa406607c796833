#include "screens/pos/pos_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "kit/controls.h"
#include "screens/common/timing.h"
#include "screens/pos/pos_routes.h"
#include "screens/pos/pos_terminal.h"
#include "screens/pos/terminal_style.h"
#include "screens/screen_registry.h"
#include "services/change_notices.h"
#include "services/sync_service.h"
#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/list_skeleton.h"

namespace {

QToolButton* headerAction(const QString& objectName, const QString& icon, const QString& tip,
                          const QColor& color = AppTheme::ink) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::icon));
    b->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    b->setMinimumSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

bool isTextInput(QWidget* w) {
    return w && (w->inherits("QLineEdit") || w->inherits("QTextEdit") || w->inherits("QPlainTextEdit") ||
                 w->inherits("QAbstractSpinBox"));
}

}  // namespace

PosScreen::PosScreen(QWidget* parent) : kit::Page(QStringLiteral("البيع"), Body::Fill, parent) {
    setObjectName(QStringLiteral("posScreen"));
    setPageKey(QStringLiteral("pos"), Aid::Help);
    t_ = new Terminal(this);
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    kit::Page::resizeEvent(event);
    // The currency switch moves under the bar in a narrow window, the close action loses its text.
    if (t_) t_->renderHeader();
}

PosScreen::~PosScreen() {
    // The filter is on the application: it goes before the widgets it looks at.
    qApp->removeEventFilter(t_);
}

PosScreen::Terminal::Terminal(PosScreen* screen) : QObject(screen), screen_(screen) {
    using namespace terminal_style;
    // ---- header actions
    toggleHolder_ = new QWidget;
    toggleHolder_->setObjectName(QStringLiteral("currencyToggleHolder"));
    auto* th = new QHBoxLayout(toggleHolder_);
    th->setContentsMargins(0, 0, 0, 0);
    screen->addAction(toggleHolder_);
    fxAction_ = headerAction(QStringLiteral("twoCurrencyAction"), QStringLiteral("money"), QStringLiteral("البيع بعملتين"));
    connect(fxAction_, &QToolButton::clicked, this, [this] { async::spawn(openCurrencySheet()); });
    screen->addAction(fxAction_);
    debtsAction_ = headerAction(QStringLiteral("debtsAction"), QStringLiteral("book"), QStringLiteral("دفتر الدين"));
    connect(debtsAction_, &QToolButton::clicked, this, [this] { pushRoute(screens::open(routes::Debts{})); });
    screen->addAction(debtsAction_);
    invoicesAction_ = headerAction(QStringLiteral("invoicesAction"), QStringLiteral("receipt"), QStringLiteral("الفواتير"));
    connect(invoicesAction_, &QToolButton::clicked, this, [this] { pushRoute(screens::open(routes::PosInvoices{})); });
    screen->addAction(invoicesAction_);
    closeShift_ = headerAction(QStringLiteral("closeShiftAction"), QStringLiteral("lock_closed"), QStringLiteral("إغلاق الشفت"),
                               AppTheme::danger);
    closeShift_->setText(QStringLiteral("إغلاق الشفت"));
    closeShift_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    closeShift_->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
    pos_terminal::tint(closeShift_, QPalette::ButtonText, AppTheme::danger);
    connect(closeShift_, &QToolButton::clicked, this, [this] { async::spawn(closeShiftSheet()); });
    screen->addAction(closeShift_);
    logout_ = headerAction(QStringLiteral("cashierLogout"), QStringLiteral("sign_out"), QStringLiteral("تسجيل الخروج"),
                           AppTheme::danger);
    connect(logout_, &QToolButton::clicked, this, [this] { async::spawn(cashierLogout()); });
    screen->addAction(logout_);

    shiftActions_ = new kit::SubmitGroup(this);

    // ---- body
    // The opening is what a cashier waits for. The page shows the skeleton while the shift and
    // the catalogue are read; the terminal is made when they are in, in a later turn of the
    // event loop, and views shown only sometimes the first time they are shown. The body is
    // built inside the page from the top down: a finished subtree that joins a parent is
    // styled again, widget by widget.
    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("posBody"));
    screen->setBody(stack_);
    skeleton_ = new PosSkeleton;
    skeleton_->setObjectName(QStringLiteral("posSkeleton"));
    stack_->addWidget(skeleton_);
    errorHolder_ = new QWidget;
    auto* eh = new QVBoxLayout(errorHolder_);
    eh->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(errorHolder_);

    debounce_.setSingleShot(true);
    connect(&debounce_, &QTimer::timeout, this, [this] {
        const int seq = ++searchSeq_;
        const QString query = debounced_;
        async::spawn(runSearch(query, seq));
    });
    syncTimer_.setInterval(PosScreen::syncInterval);
    connect(&syncTimer_, &QTimer::timeout, this, [this] { onSyncTick(); });
    syncTimer_.start();
    qApp->installEventFilter(this);
    wedgeClock_.start();
    // A void, a return or a stock change made elsewhere moves the store's figures: the tiles
    // follow them. The counter's own sale lowers its tiles itself, and a replay refreshes
    // them when it ends, so neither downloads the catalogue twice.
    stockMoved_.setSingleShot(true);
    stockMoved_.setInterval(0);
    connect(&stockMoved_, &QTimer::timeout, this, [this] { async::spawn(refreshCatalogSilent()); });
    connect(&services::changes::stock(), &services::ChangeCounter::changed, this, [this] {
        if (checkingOut_ || SyncService::isRunning()) return;
        stockMoved_.start();
    });

    render();
    async::spawn(loadSession(false));
}

PosScreen::Terminal::~Terminal() {
    qApp->removeEventFilter(this);
    debounce_.stop();
    syncTimer_.stop();
}

// ------------------------------------------------------------------ keyboard

bool PosScreen::Terminal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pendingBar_ && event->type() == QEvent::MouseButtonRelease) {
        async::spawn(openPendingSheet());
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    if (!terminal_) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Only keys meant for the terminal itself: not for a sheet or dialog over it, and not
    // while the terminal is hidden behind another page.
    // The page itself and its app bar count as the terminal: after a header action, or when
    // the navigator hands the page the keyboard, scans and F2 still reach the counter.
    if (!target || !terminal_->isVisible() || (target != screen_ && !screen_->isAncestorOf(target))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep Esc from the page's back action and the field's own undo.
        if (k == Qt::Key_Escape || k == Qt::Key_F2 || k == Qt::Key_F9) {
            event->accept();
            return true;
        }
        return false;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (k == Qt::Key_F2) {
        focusSearch();
        return true;
    }
    if (k == Qt::Key_F9) {
        async::spawn(checkout());
        return true;
    }
    if (k == Qt::Key_Escape) {
        if (!search_->text().isEmpty()) {
            clearSearch();
            focusSearch();
        }
        return true;
    }
    // A keyboard-wedge reader typing while the focus is on a tile, a button or the cart:
    // fast printable keys ending in Enter are a scan.
    QWidget* focus = QApplication::focusWidget();
    if (isTextInput(target) || isTextInput(focus)) return false;
    const qint64 now = wedgeClock_.elapsed();
    if (now - lastWedgeKey_ > timing::kWedgeGapMs) wedge_.clear();
    lastWedgeKey_ = now;
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        const QString code = wedge_;
        wedge_.clear();
        if (code.size() < terminal_style::kWedgeMinLength) return false;
        async::spawn(onSearchSubmitted(code));
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
        wedge_ += text;
        return true;
    }
    return false;
}

void PosScreen::Terminal::focusSearch() {
    if (search_ && search_->isVisible()) search_->setFocus(Qt::ShortcutFocusReason);
}
