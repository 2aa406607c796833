/*
 * Builds the rows of hub pages: navigation tiles with a tinted icon box, link rows, cards that
 * stack rows with hairlines between them, and a plain title bar. Rows are TapRow widgets, which
 * run their action on a left-button release inside the row and paint a hover overlay. A row built
 * without an action shows no hand cursor or overlay and ignores clicks. Each row's title and
 * subtitle are also stored as properties for lookup by name.
 */
#include "screens/shell/hub_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/theme.h"
#include "widgets/app_icon.h"
#include "widgets/card_frame.h"

namespace hub_rows {

namespace {

class TapRow : public QWidget {
public:
    // The hand cursor and hover tracking are set only for rows that act; the hover attribute makes
    // entering and leaving the row repaint it, which paintEvent relies on.
    explicit TapRow(std::function<void()> action) : action_(std::move(action)) {
        if (action_) {
            setCursor(Qt::PointingHandCursor);
            setAttribute(Qt::WA_Hover);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Otherwise nothing is painted and the row stays transparent over its card.
        if (!action_ || !underMouse()) return;
        QPainter p(this);
        p.fillRect(rect(), AppTheme::hoverOverlay);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release must fall inside the row, so pressing and then dragging out before letting
        // go does not run the action.
        if (action_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) action_();
    }

private:
    std::function<void()> action_;
};

QLabel* text(const QString& value, double size, int weight, const QColor& color) {
    auto* l = new QLabel(value);
    // Plain text makes markup in the data show literally; word wrap lets long titles grow the
    // row's height rather than its width.
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::font(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::css(color)));
    l->setWordWrap(true);
    return l;
}

QLabel* iconLabel(const QString& icon, int px, const QColor& color) {
    auto* l = new QLabel;
    // Scaled contents fits the pixmap into the fixed square of px by px.
    l->setPixmap(app_icon::pixmap(icon, px, color, 2.0));
    l->setFixedSize(px, px);
    l->setScaledContents(true);
    return l;
}

QWidget* chevron() {
    // Forward in a right-to-left layout points to the left.
    return iconLabel(QStringLiteral("chevron_left"), 15, AppTheme::muted);
}

}  // namespace

QWidget* navTile(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 std::function<void()> action, QWidget* trailing, bool featureTint) {
    auto* row = new TapRow(std::move(action));
    row->setObjectName(objectName);
    row->setProperty("title", title);
    row->setProperty("subtitle", subtitle);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    auto* box = new QLabel;
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    // Without featureTint the box is the primary colour at alpha 26 out of 255, a light wash of
    // it.
    const QColor tint = featureTint ? AppTheme::tileBg(AppTheme::primary)
                                    : QColor(AppTheme::primary.red(), AppTheme::primary.green(), AppTheme::primary.blue(), 26);
    box->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;").arg(AppTheme::css(tint)));
    // The glyph is its own fixed-size label centred in the tinted box: a pixmap set on the
    // box itself came out at half size in a real window.
    auto* glyphRow = new QHBoxLayout(box);
    glyphRow->setContentsMargins(0, 0, 0, 0);
    glyphRow->addWidget(iconLabel(icon, 21, AppTheme::primary), 0, Qt::AlignCenter);
    h->addWidget(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, 14, 700, AppTheme::ink));
    // An empty subtitle adds no label, so the title alone fills the text column.
    if (!subtitle.isEmpty()) texts->addWidget(text(subtitle, 12.5, 400, AppTheme::muted));
    h->addLayout(texts, 1);
    // A supplied trailing widget replaces the chevron.
    h->addWidget(trailing ? trailing : chevron());
    return row;
}

QWidget* linkRow(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 std::function<void()> action, bool external, bool subtitleLtr) {
    auto* row = new TapRow(std::move(action));
    row->setObjectName(objectName);
    row->setProperty("title", title);
    row->setProperty("subtitle", subtitle);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    h->addWidget(iconLabel(icon, 21, AppTheme::primary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, 13.5, 700, AppTheme::ink));
    if (!subtitle.isEmpty()) {
        QLabel* sub = text(subtitle, 12, 400, AppTheme::muted);
        // A left-to-right subtitle is laid out in that direction but aligned right, so it lines up
        // with the other right-to-left text.
        if (subtitleLtr) {
            sub->setLayoutDirection(Qt::LeftToRight);
            sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    // External links end in a link icon instead of the chevron.
    h->addWidget(external ? iconLabel(QStringLiteral("link"), 17, AppTheme::muted) : chevron());
    return row;
}

QWidget* card(const QList<QWidget*>& rows) {
    auto* frame = new CardFrame;
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 2, 0, 2);
    col->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // A hairline goes before every row but the first, so three rows get two lines; the 14 px
        // inset matches the rows' side margins.
        if (i > 0) {
            auto* holder = new QWidget;
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(14, 0, 14, 0);
            auto* line = new QWidget;
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:%1;").arg(AppTheme::css(AppTheme::hairline)));
            h->addWidget(line);
            col->addWidget(holder);
        }
        col->addWidget(rows[i]);
    }
    return frame;
}

QWidget* appBar(const QString& title, bool large) {
    auto* bar = new QWidget;
    // The bar has a fixed height of 60; the stretch after the title keeps it at the start side.
    bar->setFixedHeight(60);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 0, 16, 0);
    auto* t = new QLabel(title);
    t->setObjectName(QStringLiteral("appBarTitle"));
    t->setFont(large ? AppTheme::largeTitleFont() : AppTheme::font(18, 800));
    h->addWidget(t);
    h->addStretch();
    return bar;
}

}  // namespace hub_rows
