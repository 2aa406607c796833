/*
 * Builds the desktop frame: a sidebar of destinations on the start side, and a content pane with
 * optional banners above a stack of panes. The owner hands in the full state through `setState`
 * (items, current index, visited set, banners). The sidebar and Ctrl+digit shortcuts are rebuilt
 * only when labels or icons change, while the pane stack is rebuilt every time and reuses one
 * Navigator per label. Sidebar taps, Ctrl+1..9 and the Ctrl+K palette all go through `select`.
 * `select` reports a new index to `onSelect` rather than changing `current_` itself. Shortcuts are
 * ignored while a navigator shows an overlay, and the sidebar shrinks to icons in narrow windows.
 */
#include "screens/shell/desktop_shell.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/api_client.h"
#include "core/async.h"
#include "screens/screen_registry.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/theme.h"
#include "widgets/elided_label.h"
#include "widgets/store_avatar.h"

namespace {

// Only the first nine destinations get a hint, matching the nine Ctrl+digit shortcuts. Index 0
// gives "Ctrl+1"; index 9 and above give an empty string.
QString shortcutHint(int index) {
    return index < 9 ? QStringLiteral("Ctrl+%1").arg(index + 1) : QString();
}

// The subtitle under the store name depends on the account kind the API client reports.
QString storeSign() {
    return ApiClient::accountKind == QStringLiteral("pos") ? QStringLiteral("نقطة البيع")
                                                           : QStringLiteral("لوحة المتجر");
}

// One destination in the sidebar.
class SidebarTile : public QWidget {
public:
    // The tile's height includes 4 pixels that paintEvent leaves as a 2-pixel inset above and
    // below its rounded box. Compact tiles hide the label, so only they carry a tool tip with the
    // label and its shortcut.
    SidebarTile(const shell::NavItem& item, int index, bool selected, bool compact, std::function<void()> tap,
                QWidget* parent = nullptr)
        : QWidget(parent), item_(item), hint_(shortcutHint(index)), selected_(selected), compact_(compact),
          tap_(std::move(tap)) {
        setObjectName(QStringLiteral("sidebarTile_%1").arg(index));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight((compact ? 40 : 38) + 4);
        if (compact) {
            setToolTip(hint_.isEmpty() ? item.label : item.label + QStringLiteral("  (") + hint_ + QStringLiteral(")"));
        }
        setAccessibleName(item.label);
        // Animates the selection bar's height between 0 and 16. Each step stores the value and
        // repaints.
        bar_ = new QVariantAnimation(this);
        bar_->setDuration(220);
        bar_->setEasingCurve(QEasingCurve::OutCubic);
        connect(bar_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            barHeight_ = v.toDouble();
            update();
        });
        // The first paint shows the bar at its final height, without animating.
        barHeight_ = selected ? 16.0 : 0.0;
    }

    // The animation restarts from the bar's current height, so a change in mid-animation continues
    // smoothly instead of jumping.
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        bar_->stop();
        bar_->setStartValue(barHeight_);
        bar_->setEndValue(selected ? 16.0 : 0.0);
        bar_->start();
        update();
    }
    bool isSelected() const { return selected_; }
    QString label() const { return item_.label; }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    // Leaving the tile clears the press, so dragging out and releasing does not tap.
    void leaveEvent(QEvent*) override {
        pressed_ = false;
        update();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A tap needs a left press that began on this tile and a release inside it.
        const bool fire = pressed_ && rect().contains(e->position().toPoint());
        pressed_ = false;
        update();
        if (fire && tap_) tap_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
        QPainterPath shape;
        shape.addRoundedRect(box, AppTheme::radiusSm, AppTheme::radiusSm);
        if (selected_) p.fillPath(shape, AppTheme::selectedFill);
        // The hover or press overlay is painted over the selection fill, so both show on a
        // selected tile.
        if (underMouse()) p.fillPath(shape, pressed_ ? AppTheme::pressedOverlay : AppTheme::hoverOverlay);

        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The selection bar at the start edge.
        if (barHeight_ > 0.1) {
            const double x = rtl ? box.right() - 3 : box.left();
            QPainterPath barPath;
            barPath.addRoundedRect(QRectF(x, box.center().y() - barHeight_ / 2, 3, barHeight_), AppTheme::radiusSm, AppTheme::radiusSm);
            p.fillPath(barPath, AppTheme::primary);
        }
        const QColor iconColor = selected_ ? AppTheme::primary : AppTheme::ink;
        const QPixmap icon = app_icon::pixmap(selected_ ? item_.activeIcon : item_.icon, 20, iconColor,
                                              devicePixelRatioF());
        // Compact tiles draw only the 20-pixel icon, centred in the box.
        if (compact_) {
            p.drawPixmap(QPointF(box.center().x() - 10, box.center().y() - 10), icon);
            return;
        }
        // Start padding 14, end padding 10; laid out along the reading direction.
        const double startPad = 14, endPad = 10;
        QRectF iconRect(rtl ? box.right() - startPad - 20 : box.left() + startPad, box.center().y() - 10, 20, 20);
        p.drawPixmap(iconRect.topLeft(), icon);
        double hintWidth = 0;
        // The shortcut hint sits at the end edge: on the right for left-to-right, on the left for
        // right-to-left.
        if (!hint_.isEmpty()) {
            QFont hf = AppTheme::font(AppTheme::TextRole::Shortcut);
            p.setFont(hf);
            hintWidth = QFontMetricsF(hf).horizontalAdvance(hint_);
            QRectF hr(rtl ? box.left() + endPad : box.right() - endPad - hintWidth, box.top(), hintWidth, box.height());
            p.setPen(AppTheme::muted);
            p.drawText(hr, Qt::AlignVCenter | Qt::AlignLeft, hint_);
        }
        QFont lf = AppTheme::font(selected_ ? AppTheme::TextRole::BodyMedium : AppTheme::TextRole::Body);
        p.setFont(lf);
        p.setPen(AppTheme::ink);
        // The label starts after the start padding (14), the icon (20) and a 14 gap, which is 48.
        // Example: a 232-wide box with a 40-wide hint gives 232 - 48 - 10 - 48 = 126 for the
        // label.
        const double labelStart = startPad + 20 + 14;
        const double labelWidth = box.width() - labelStart - endPad - (hintWidth > 0 ? hintWidth + 8 : 0);
        QRectF lr(rtl ? box.right() - labelStart - labelWidth : box.left() + labelStart, box.top(),
                  qMax(0.0, labelWidth), box.height());
        // Labels that are too long are elided, so the tile never widens the sidebar.
        const QString text = QFontMetricsF(lf).elidedText(item_.label, Qt::ElideRight, lr.width());
        p.drawText(lr, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
    }

private:
    shell::NavItem item_;
    QString hint_;
    bool selected_;
    bool compact_;
    bool pressed_ = false;
    double barHeight_ = 0;
    QVariantAnimation* bar_;
    std::function<void()> tap_;
};

// The content pane: its own fill, a hairline on the top and start edges, the top-start
// corner rounded.
class ContentPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Half-pixel offsets put the 1-pixel hairline on the pixel grid. The end and bottom edges
        // are pushed one pixel past the widget, so their strokes are clipped away. Only the top
        // and start edges show a line.
        const QRectF r = QRectF(rect()).adjusted(rtl ? -1 : 0.5, 0.5, rtl ? -0.5 : 1, 1);
        QPainterPath path;
        const double radius = AppTheme::radiusCard;
        // The path runs along the top, curves down at the top-start corner, and closes along the
        // other edges.
        if (rtl) {
            path.moveTo(r.left(), r.top());
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
            path.lineTo(r.right(), r.bottom());
            path.lineTo(r.left(), r.bottom());
        } else {
            path.moveTo(r.right(), r.top());
            path.lineTo(r.left() + radius, r.top());
            path.quadTo(r.left(), r.top(), r.left(), r.top() + radius);
            path.lineTo(r.left(), r.bottom());
            path.lineTo(r.right(), r.bottom());
        }
        path.closeSubpath();
        p.fillPath(path, AppTheme::paneFill);
        p.setPen(QPen(AppTheme::hairline, 1));
        p.drawPath(path);
    }
};

// The go-to-screen palette shown in a dialog.
class CommandPalette : public QWidget {
public:
    explicit CommandPalette(std::vector<shell::NavItem> items, QWidget* parent = nullptr)
        : QWidget(parent), items_(std::move(items)) {
        setObjectName(QStringLiteral("commandPalette"));
        setFixedWidth(520);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);

        auto* fieldRow = new QWidget;
        auto* fr = new QHBoxLayout(fieldRow);
        fr->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        fr->setSpacing(AppTheme::space::sm + AppTheme::space::xxs);
        auto* searchIcon = new QLabel;
        searchIcon->setPixmap(app_icon::pixmap(QStringLiteral("search"), 18, AppTheme::muted, devicePixelRatioF()));
        query_ = new QLineEdit;
        query_->setObjectName(QStringLiteral("paletteQuery"));
        query_->setFrame(false);
        query_->setProperty("kind", "bare");
        query_->setPlaceholderText(QStringLiteral("روح لـ… (اكتب اسم الشاشة)"));
        // Arrow and Enter keys are handled in eventFilter before the field sees them.
        query_->installEventFilter(this);
        QLabel* esc = kit::label(QStringLiteral("Esc"), kit::TextRole::Body, kit::Tone::Muted);
        fr->addWidget(searchIcon);
        fr->addWidget(query_, 1);
        fr->addWidget(esc);
        col->addWidget(fieldRow);

        col->addWidget(kit::divider(AppTheme::lightDivider));

        // The list sits on the dialog's white card and is as tall as its matches, up to 360.
        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("paletteList"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        list_ = new QWidget;
        list_->setAutoFillBackground(false);
        listColumn_ = new QVBoxLayout(list_);
        listColumn_->setContentsMargins(AppTheme::space::xs + AppTheme::space::xxs, AppTheme::space::xs + AppTheme::space::xxs, AppTheme::space::xs + AppTheme::space::xxs, AppTheme::space::xs + AppTheme::space::xxs);
        listColumn_->setSpacing(0);
        scroll_->setWidget(list_);
        col->addWidget(scroll_);

        // Every edit moves the highlight back to the first match.
        connect(query_, &QLineEdit::textChanged, this, [this] {
            highlight_ = 0;
            rebuild();
        });
        rebuild();
        // Focus is set after the event loop turns, once the dialog holding the palette is up. The
        // QPointer skips the call if the field is already gone.
        QMetaObject::invokeMethod(query_, [q = QPointer<QLineEdit>(query_)] {
            if (q) q->setFocus();
        }, Qt::QueuedConnection);
    }

    int highlight() const { return highlight_; }
    const std::vector<int>& matches() const { return matches_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == query_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int count = static_cast<int>(matches_.size());
            switch (key->key()) {
            case Qt::Key_Down:
                // The highlight is clamped to the matches. Example: with 3 matches and the
                // highlight on 2, Down leaves it at 2.
                highlight_ = count == 0 ? 0 : qBound(0, highlight_ + 1, count - 1);
                rebuild();
                return true;
            case Qt::Key_Up:
                highlight_ = count == 0 ? 0 : qBound(0, highlight_ - 1, count - 1);
                rebuild();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The dialog closes with the item's index in items_, not its position among the
                // matches, which is what `select` expects.
                if (count > 0) app_sheet::close(this, matches_[static_cast<size_t>(highlight_)]);
                return true;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Rows are recreated on every edit and arrow key, because each row takes its highlight when it
    // is built.
    void rebuild() {
        matches_ = DesktopShell::paletteMatches(items_, query_->text());
        const int count = static_cast<int>(matches_.size());
        // When the match list shrinks, the highlight moves to the last match; with no matches it
        // becomes 0.
        if (highlight_ > count - 1) highlight_ = qMax(0, count - 1);
        kit::clearLayout(listColumn_);
        if (matches_.empty()) {
            QLabel* none = kit::label(QStringLiteral("ما في شاشة بهالاسم"), kit::TextRole::Body, kit::Tone::Muted);
            none->setObjectName(QStringLiteral("paletteNoMatch"));
            none->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
            listColumn_->addWidget(none);
        }
        for (int pos = 0; pos < count; ++pos) {
            const int index = matches_[static_cast<size_t>(pos)];
            const shell::NavItem& item = items_[static_cast<size_t>(index)];
            auto* row = new PaletteRow(item, index, pos == highlight_, [this, index] { app_sheet::close(this, index); });
            listColumn_->addWidget(row);
        }
        listColumn_->activate();
        // The dialog lays itself out again when this layout asks for it.
        scroll_->setFixedHeight(qMin(kListMax, list_->sizeHint().height()));
    }

    static constexpr int kListMax = 360;

    class PaletteRow : public QWidget {
    public:
        PaletteRow(const shell::NavItem& item, int index, bool highlighted, std::function<void()> tap)
            : highlighted_(highlighted), tap_(std::move(tap)) {
            setObjectName(QStringLiteral("paletteRow_%1").arg(index));
            setProperty("label", item.label);
            setProperty("highlighted", highlighted);
            setCursor(Qt::PointingHandCursor);
            auto* r = new QHBoxLayout(this);
            r->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
            r->setSpacing(AppTheme::space::md);
            r->addWidget(kit::icon(item.icon, AppTheme::size::iconSm, AppTheme::ink));
            r->addWidget(kit::label(item.label), 1);
            const QString hint = shortcutHint(index);
            if (!hint.isEmpty()) {
                QLabel* h = kit::label(hint, kit::TextRole::Shortcut, kit::Tone::Muted);
                // The shortcut text stays left-to-right inside a right-to-left row.
                h->setLayoutDirection(Qt::LeftToRight);
                r->addWidget(h);
            }
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            if (!highlighted_) return;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), AppTheme::radiusSm, AppTheme::radiusSm);
            p.fillPath(path, AppTheme::selectedFill);
        }
        // A tap fires on any release inside the row, without checking where the press began.
        void mouseReleaseEvent(QMouseEvent* e) override {
            if (rect().contains(e->position().toPoint()) && tap_) tap_();
        }

    private:
        bool highlighted_;
        std::function<void()> tap_;
    };

    std::vector<shell::NavItem> items_;
    std::vector<int> matches_;
    int highlight_ = 0;
    QLineEdit* query_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
};

}  // namespace

namespace desktop_shell {

class Sidebar : public QWidget {
public:
    explicit Sidebar(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("sidebar"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }

    // Width is 56 when compact and 240 otherwise. The header and all tiles are recreated, and old
    // tiles are forgotten before new ones are added.
    void rebuild(const std::vector<shell::NavItem>& items, int current, bool compact, std::function<void(int)> tap) {
        setFixedWidth(compact ? 56 : 240);
        kit::clearLayout(column_);
        tiles_.clear();
        // An unset store name becomes empty, which picks the fallbacks below.
        const QString name = ApiClient::storeName.value_or(QString()).trimmed();
        if (compact) {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("sidebarHeader"));
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, AppTheme::space::sm + AppTheme::space::xxs, 0, AppTheme::space::md);
            // The store's logo once it has one, following every upload at once; else its initial.
            auto* avatar = new StoreAvatar(32);
            // Tool tips take HTML: the store's name (the server's text) is escaped first.
            avatar->setToolTip(Qt::convertFromPlainText(name.isEmpty() ? storeSign() : name + QStringLiteral(" · ") + storeSign()));
            h->addWidget(avatar, 0, Qt::AlignHCenter);
            column_->addWidget(holder);
        } else {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("sidebarHeader"));
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm + AppTheme::space::xxs, AppTheme::space::lg, AppTheme::space::lg);
            h->setSpacing(AppTheme::space::md);
            h->addWidget(new StoreAvatar(40));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            // A long name ends with an ellipsis instead of widening the sidebar.
            auto* title = new ElidedLabel(name.isEmpty() ? QStringLiteral("كافريل") : name);
            title->setObjectName(QStringLiteral("sidebarStoreName"));
            title->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
            title->setColor(AppTheme::ink);
            title->setToolTip(Qt::convertFromPlainText(name));
            QLabel* sign = kit::label(storeSign(), kit::TextRole::Caption, kit::Tone::Muted);
            texts->addWidget(title);
            texts->addWidget(sign);
            h->addLayout(texts, 1);
            column_->addWidget(holder);
        }
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            // `tap` and `i` are copied into each tile's callback, so each tile reports its own
            // index.
            auto* t = new SidebarTile(items[static_cast<size_t>(i)], i, i == current, compact, [tap, i] { tap(i); });
            tiles_.push_back(t);
            column_->addWidget(t);
        }
        // The stretch keeps the tiles packed at the top.
        column_->addStretch();
    }

    void setCurrent(int current) {
        for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
            // Tiles are held through QPointer, so any that were deleted read as null and are
            // skipped.
            if (auto* t = static_cast<SidebarTile*>(tiles_[static_cast<size_t>(i)].data())) t->setSelected(i == current);
        }
    }

    // Returns null outside 0..tile count - 1.
    QWidget* tile(int i) const {
        return i >= 0 && i < static_cast<int>(tiles_.size()) ? tiles_[static_cast<size_t>(i)].data() : nullptr;
    }

private:
    QVBoxLayout* column_;
    std::vector<QPointer<QWidget>> tiles_;
};

}  // namespace desktop_shell

DesktopShell::DesktopShell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopShell"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::backdrop);
    setPalette(pal);
    // Strong focus lets the shell take the keyboard, which `keyPressEvent` needs for Ctrl
    // shortcuts.
    setFocusPolicy(Qt::StrongFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new desktop_shell::Sidebar;
    pane_ = new ContentPane;
    pane_->setObjectName(QStringLiteral("contentPane"));
    paneColumn_ = new QVBoxLayout(pane_);
    // The one-line inset keeps the pane's children from painting over its hairline.
    paneColumn_->setContentsMargins(AppTheme::space::line, AppTheme::space::line, 0, 0);
    paneColumn_->setSpacing(0);
    bannerBox_ = new QWidget;
    bannerColumn_ = new QVBoxLayout(bannerBox_);
    bannerColumn_->setContentsMargins(0, 0, 0, 0);
    bannerColumn_->setSpacing(0);
    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("tabPanes"));
    paneColumn_->addWidget(bannerBox_);
    paneColumn_->addWidget(stack_, 1);
    row->addWidget(sidebar_);
    row->addWidget(pane_, 1);

    // The shortcut reaches the shell and its children, so Ctrl+K works while a page has focus.
    paletteShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    paletteShortcut_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(paletteShortcut_, &QShortcut::activated, this, [this] {
        if (!shortcutsBlocked()) openPalette();
    });
}

DesktopShell::~DesktopShell() = default;

// Returns indices into `items`, in their order. A query that is empty after trimming matches
// everything; otherwise the match is a case-sensitive substring test on the label.
std::vector<int> DesktopShell::paletteMatches(const std::vector<shell::NavItem>& items, const QString& query) {
    const QString q = query.trimmed();
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (q.isEmpty() || items[static_cast<size_t>(i)].label.contains(q, Qt::CaseSensitive)) out.push_back(i);
    }
    return out;
}

void DesktopShell::setState(std::vector<shell::NavItem> items, int currentIndex, std::set<int> visited,
                            std::vector<QWidget*> banners) {
    // Only labels and icons are compared, so a change in route alone does not rebuild the sidebar.
    bool sameItems = items.size() == items_.size();
    for (size_t i = 0; sameItems && i < items.size(); ++i) {
        sameItems = items[i].label == items_[i].label && items[i].icon == items_[i].icon;
    }
    // Members are assigned before any rebuild, because the rebuilders read them.
    items_ = std::move(items);
    current_ = currentIndex;
    visited_ = std::move(visited);

    kit::clearLayout(bannerColumn_);
    for (QWidget* b : banners) bannerColumn_->addWidget(b);
    // With no banners the box is hidden, so it takes no space above the stack.
    bannerBox_->setVisible(!banners.empty());

    // When labels and icons match, only the selection moves, and the tiles animate their bars
    // instead of being rebuilt.
    if (sameItems) {
        sidebar_->setCurrent(current_);
    } else {
        rebuildSidebar();
        rebuildShortcuts();
    }
    rebuildPanes();
}

void DesktopShell::rebuildSidebar() {
    QPointer<DesktopShell> self(this);
    // The QPointer makes a tap that arrives after the shell is destroyed do nothing.
    sidebar_->rebuild(items_, current_, compact_, [self](int i) {
        if (self) self->select(i);
    });
}

void DesktopShell::rebuildShortcuts() {
    for (QShortcut* s : digitShortcuts_) delete s;
    digitShortcuts_.clear();
    // Qt::Key_1 to Qt::Key_9 are consecutive, so Key_1 + i covers Ctrl+1 to Ctrl+9 for up to nine
    // items.
    const int count = qMin(static_cast<int>(items_.size()), 9);
    for (int i = 0; i < count; ++i) {
        auto* s = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, i] {
            if (!shortcutsBlocked()) select(i);
        });
        digitShortcuts_.push_back(s);
    }
}

bool DesktopShell::shortcutsBlocked() const {
    // A dialog or sheet over the window or over the current pane owns the keyboard.
    if (Navigator* root = notifications::appNavigator(); root && root->hasOverlay()) return true;
    if (Navigator* nav = currentNavigator(); nav && nav->hasOverlay()) return true;
    return false;
}

void DesktopShell::rebuildPanes() {
    // Navigators go with their label, so a destination that moves keeps its pages; one
    // that left the list is dropped and starts afresh if it comes back.
    std::set<QString> labels;
    for (const auto& item : items_) labels.insert(item.label);
    for (auto it = navigators_.begin(); it != navigators_.end();) {
        if (!labels.count(it->first)) {
            if (it->second) it->second->deleteLater();
            it = navigators_.erase(it);
        } else {
            ++it;
        }
    }
    while (stack_->count() > 0) stack_->removeWidget(stack_->widget(0));
    for (auto& empty : emptyPanes_) {
        if (empty) empty->deleteLater();
    }
    emptyPanes_.clear();

    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const shell::NavItem& item = items_[static_cast<size_t>(i)];
        // Unvisited destinations get a blank placeholder, so each stack index still equals its
        // item index. Placeholders are recreated on every rebuild.
        if (!visited_.count(i)) {
            auto* empty = new QWidget;
            emptyPanes_.push_back(empty);
            stack_->addWidget(empty);
            continue;
        }
        QPointer<Navigator>& nav = navigators_[item.label];
        // A navigator is made the first time its destination appears as visited. Its first page
        // comes from the route, and the push runs as a detached coroutine.
        if (!nav) {
            nav = new Navigator;
            nav->setObjectName(QStringLiteral("tabNavigator_") + routes::nameOf(item.route));
            nav->setProperty("destination", item.label);
            nav->setTransition(Navigator::Transition::PaneRise);
            nav->setBackground(AppTheme::paneFill);
            nav->setPageMaxWidth(980);
            QWidget* first = screens::open(item.route);
            first->setProperty("routeName", item.fullWidth ? QStringLiteral("/full") : QStringLiteral("/"));
            if (item.fullWidth) first->setProperty("fullWidth", true);
            async::spawn(nav->push(first));
        }
        stack_->addWidget(nav);
    }
    QWidget* before = shown_;
    // An out-of-range index leaves the stack on its previous page.
    if (current_ >= 0 && current_ < stack_->count()) stack_->setCurrentIndex(current_);
    shown_ = stack_->currentWidget();
    // The shown destination takes the keyboard, so its page's Esc and Alt+Left work at once
    // (the keyboard stayed in the pane just hidden, out of every page's reach).
    if (shown_ != before && isVisible()) {
        // Once the switch has settled (the hidden pane gives the keyboard up as it goes).
        QTimer::singleShot(0, this, [self = QPointer<DesktopShell>(this)] {
            // The shell may be gone or hidden by the time this runs.
            if (!self || !self->isVisible()) return;
            Navigator* nav = qobject_cast<Navigator*>(self->shown_.data());
            QWidget* top = nav ? nav->currentPage() : nullptr;
            QWidget* focus = QApplication::focusWidget();
            // Focus moves to the top page only when it is not already inside that page, so a
            // focused field there keeps the keyboard.
            if (top && !(focus && (focus == top || top->isAncestorOf(focus)))) top->setFocus(Qt::OtherFocusReason);
        });
    }
}

// Null for a destination never visited or one whose navigator was dropped.
Navigator* DesktopShell::navigatorFor(const QString& label) const {
    const auto it = navigators_.find(label);
    return it == navigators_.end() ? nullptr : it->second.data();
}

Navigator* DesktopShell::currentNavigator() const {
    if (current_ < 0 || current_ >= static_cast<int>(items_.size())) return nullptr;
    return navigatorFor(items_[static_cast<size_t>(current_)].label);
}

QWidget* DesktopShell::tile(int index) const { return sidebar_->tile(index); }
QWidget* DesktopShell::sidebar() const { return sidebar_; }

void DesktopShell::select(int index) {
    // Indices outside the items are ignored.
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    if (index == current_) {
        // Choosing the current destination again returns its navigator to its first page.
        if (Navigator* nav = currentNavigator()) nav->popUntilFirst();
        return;
    }
    // The shell does not switch by itself here. `current_` changes only when `setState` is called.
    if (onSelect) onSelect(index);
}

void DesktopShell::openPalette() {
    QPointer<DesktopShell> self(this);
    auto* palette = new CommandPalette(items_);
    async::run([self, palette]() -> QCoro::Task<> {
        const app_sheet::Result result = co_await app_sheet::showAppDialog(self, palette);
        // Nothing happens if the shell is gone or the dialog closed without a result. Otherwise
        // the result carries the item index passed to `app_sheet::close`.
        if (!self || !result) co_return;
        self->select(result->toInt());
    });
}

void DesktopShell::updateCompact() {
    const int width = window() ? window()->width() : this->width();
    // The window's width decides the mode, so a narrow window makes the sidebar compact.
    const bool compact = width < kCompactBelow;
    // The sidebar is rebuilt only when the mode flips, or when its width does not yet match the
    // mode.
    if (compact == compact_ && sidebar_->width() == (compact ? 56 : 240)) return;
    compact_ = compact;
    rebuildSidebar();
}

void DesktopShell::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl with no other modifier counts, and nothing is handled while an overlay owns the
    // keyboard.
    if (event->modifiers() == Qt::ControlModifier && !shortcutsBlocked()) {
        const int key = event->key();
        if (key == Qt::Key_K) {
            openPalette();
            event->accept();
            return;
        }
        const int count = qMin(static_cast<int>(items_.size()), 9);
        // Digits beyond the item count, or beyond 9, fall through to the base class.
        if (key >= Qt::Key_1 && key < Qt::Key_1 + count) {
            select(key - Qt::Key_1);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void DesktopShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCompact();
}

void DesktopShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCompact();
    // The shell takes focus once, on first show, so Ctrl shortcuts work before anything is
    // clicked.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        setFocus(Qt::OtherFocusReason);
    }
}
