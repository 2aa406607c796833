/*
 * Opens sheets and dialogs as overlay routes on a navigator and returns a task that finishes with
 * the value the content closes them with. Sheets go on the navigator nearest the opener, and
 * dialogs go on the window's root navigator. A late slot, stored as a property on the sheet
 * content, lets a Settling made inside that content deliver its outcome after the sheet was taken
 * away. close walks from any inner widget to its route. SheetMenu builds the scrolling column of
 * rows whose taps close the sheet with the row's key.
 */
#include "ui/app_sheet.h"
#include "ui/tap_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/overlay_route.h"
#include "ui/theme.h"

namespace app_sheet {

namespace {

// A task that completes at once with no value, used when there is no navigator to show on.
QCoro::Task<Result> nothing() { co_return std::nullopt; }

// The root navigator of the window that holds `context` (dialogs cover the whole window
// below the title bar): the app's root navigator when `context` lives under it, else the
// outermost navigator above `context`.
Navigator* rootNavigatorFor(QWidget* context) {
    Navigator* root = notifications::appNavigator();
    // The app navigator wins when no context is given, when it is the context itself, or when it
    // contains the context.
    if (root && (!context || root == context || root->isAncestorOf(context))) return root;
    Navigator* outermost = nullptr;
    // Climbs navigator by navigator to the outermost; the break stops the loop if Navigator::of
    // hands back the same navigator, which would otherwise repeat forever.
    for (Navigator* nav = Navigator::of(context); nav; nav = Navigator::of(nav)) {
        outermost = nav;
        if (nav == Navigator::of(nav)) break;
    }
    return outermost ? outermost : root;
}

}  // namespace

QCoro::Task<Result> showAppSheet(QWidget* context, QWidget* content, SheetOptions options) {
    Navigator* nav = Navigator::of(context);
    // With no navigator nothing takes ownership of the content, so it is deleted here and the
    // opener gets no value.
    if (!nav) {
        delete content;
        return nothing();
    }
    // The route falls back to the theme's surface colour when the options give no background.
    auto* route = new OverlayRoute(OverlayRoute::Kind::Sheet, content, options.isDismissible,
                                   options.backgroundColor.value_or(AppTheme::surface));
    route->setOpener(context);
    return nav->pushOverlay(route);
}

QCoro::Task<Result> showAppDialog(QWidget* context, QWidget* dialog, DialogOptions options) {
    Navigator* nav = rootNavigatorFor(context);
    if (!nav) {
        delete dialog;
        return nothing();
    }
    auto* route = new OverlayRoute(OverlayRoute::Kind::Dialog, dialog, options.isDismissible,
                                   AppTheme::surface);
    route->setOpener(context);
    return nav->pushOverlay(route);
}

QWidget* sheetAware(QWidget*, QWidget* dialog) { return dialog; }

namespace detail {

namespace {
const char* kLateSlot = "appSheetLateSlot";
}

LateSlot watchLate(QWidget* content) {
    // The shared pointer is held both by the content's property and by the caller, so lateValue
    // can still wait on it after the content widget is gone.
    auto slot = std::make_shared<std::optional<async::Completer<Result>>>();
    if (content) content->setProperty(kLateSlot, QVariant::fromValue(slot));
    return slot;
}

QCoro::Task<Result> lateValue(LateSlot slot) {
    // No slot, or one no Settling ever filled, means nothing is pending, so no value is returned
    // at once.
    if (!slot || !*slot) co_return std::nullopt;
    auto waiting = (*slot)->wait();
    Result value = co_await std::move(waiting);
    co_return value;
}

// The slot of the sheet content that holds `inside`.
LateSlot slotOf(QWidget* inside) {
    // Walks up through the parents to the first widget carrying the slot property, which is the
    // content given to watchLate.
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        const QVariant v = w->property(kLateSlot);
        if (v.isValid()) return v.value<LateSlot>();
    }
    return nullptr;
}

}  // namespace detail

Settling::Settling(QWidget* inside) {
    // Registers this work's completer in the slot of the content that holds `inside`, so lateValue
    // waits on it. Outside any watched content nothing is registered.
    if (detail::LateSlot slot = detail::slotOf(inside)) *slot = done_;
}

// An unfinished Settling completes with none as it goes, so an opener waiting in lateValue is not
// left waiting.
Settling::~Settling() { done_.complete(std::nullopt); }

void Settling::finish(Result value) { done_.complete(std::move(value)); }

void keepInView(QWidget* footer) {
    if (footer) footer->setProperty(OverlayRoute::kFooterProperty, true);
}

// False when `inside` sits in no sheet or dialog; otherwise the route closes with `value`.
bool close(QWidget* inside, Result value) {
    OverlayRoute* route = OverlayRoute::of(inside);
    if (!route) return false;
    route->close(std::move(value));
    return true;
}

}  // namespace app_sheet

// ---------------------------------------------------------------------------------------------

namespace {

// A menu row's measures: its inset from the sheet's sides, its icon and the gap after it.
constexpr int kRowInset = 20;
constexpr int kRowIcon = 20;
constexpr int kRowGap = 14;

// A tappable menu row: icon, label, hover and press overlays, no ripple.
class SheetMenuRow : public TapSurface {
public:
    // The icon is drawn at the row's device pixel ratio, red for danger rows and primary
    // otherwise, while the label uses danger or ink. An optional mark sits after the icon and
    // before the label, and the label takes the remaining width.
    SheetMenuRow(const QString& icon, const QString& text, bool danger, std::function<void()> onTap,
                 QWidget* mark = nullptr)
        : TapSurface(std::move(onTap)) {
        setMinimumHeight(48);
        const QColor color = danger ? AppTheme::danger : AppTheme::ink;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kRowInset, 0, kRowInset, 0);
        row->setSpacing(kRowGap);
        if (!icon.isEmpty()) {
            auto* glyph = new QLabel;
            glyph->setPixmap(app_icon::pixmap(
                icon, kRowIcon, danger ? AppTheme::danger : AppTheme::primary, devicePixelRatioF()));
            glyph->setFixedSize(kRowIcon, kRowIcon);
            row->addWidget(glyph);
        }
        if (mark) row->addWidget(mark, 0, Qt::AlignVCenter);
        auto* label = new QLabel(text);
        // Plain text, so a label with markup-like characters shows exactly as given.
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppTheme::font(14.5, 600));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(color)));
        row->addWidget(label, 1);
    }
};

}  // namespace

// The resizable scroll area makes the column follow the viewport's width, with only vertical
// scrolling. The given children are added in order after the column exists.
SheetMenu::SheetMenu(QList<QWidget*> children, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheetMenu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sheetMenuScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    rows_ = new QVBoxLayout(column_);
    rows_->setContentsMargins(0, 10, 0, 10);
    rows_->setSpacing(0);
    scroll->setWidget(column_);
    column_->setAutoFillBackground(false);  // the sheet's own colour shows through
    outer->addWidget(scroll);
    for (QWidget* child : children) addWidget(child);
}

void SheetMenu::addWidget(QWidget* child) {
    rows_->addWidget(child);
    updateGeometry();
}

void SheetMenu::addText(QWidget* text, bool underLabel) {
    auto* holder = new QWidget;
    // The holder is named "<name>Line" when the text widget has a name, and has no name otherwise.
    holder->setObjectName(text->objectName().isEmpty() ? QString() : text->objectName() + QStringLiteral("Line"));
    auto* line = new QHBoxLayout(holder);
    // Spacings rather than margins: a box layout puts its first item at the start of the
    // line in either direction.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The leading space is 20 for a plain line, or 20 + 20 + 14 = 54 under a label, which is where
    // a row's label starts.
    line->addSpacing(kRowInset + (underLabel ? kRowIcon + kRowGap : 0));
    line->addWidget(text, 1);
    line->addSpacing(kRowInset);
    addWidget(holder);
}

void SheetMenu::addSpacer(int height) {
    rows_->addSpacing(height);
    updateGeometry();
}

QWidget* SheetMenu::addAction(const QString& icon, const QString& text, const QVariant& key,
                              bool danger) {
    // The QPointer lets a tap that arrives after the menu is destroyed do nothing; otherwise it
    // closes the sheet holding the menu with `key`.
    QPointer<SheetMenu> self(this);
    auto* row = new SheetMenuRow(icon, text, danger, [self, key] {
        if (self) app_sheet::close(self, key);
    });
    // The name comes from the key's string form: key "delete" gives "sheetMenuRow_delete".
    row->setObjectName(QStringLiteral("sheetMenuRow_%1").arg(key.toString()));
    addWidget(row);
    return row;
}

QWidget* SheetMenu::addAction(QWidget* mark, const QString& text, const QVariant& key) {
    QPointer<SheetMenu> self(this);
    auto* row = new SheetMenuRow(QString(), text, false, [self, key] {
        if (self) app_sheet::close(self, key);
    }, mark);
    row->setObjectName(QStringLiteral("sheetMenuRow_%1").arg(key.toString()));
    addWidget(row);
    return row;
}

QSize SheetMenu::sizeHint() const {
    const QSize content = column_->sizeHint();
    const int windowHeight = window() ? window()->height() : content.height();
    // Content 900 high in a 1000-high window gives 850, and the scroll area takes the rest.
    // Without a window the content height is used unchanged.
    return QSize(content.width(), qMin(content.height(), int(windowHeight * 0.85)));
}
