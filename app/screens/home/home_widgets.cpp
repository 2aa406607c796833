/*
 * Provides the home area's small helpers and widgets: time-of-day greeting text, the next
 * milestone above a count, a grid that sizes itself from its width, an encouragement card and a
 * gradient hero card. BalancedGrid uses no layout. On each resize it fixes its height to what its
 * width needs, then places every cell by hand. Cells in a short last row widen to fill the full
 * width, and cell order follows the layout direction.
 */
#include "screens/home/home_widgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "core/clock.h"
#include "screens/home/home_style.h"
#include "kit/controls.h"
#include "ui/theme.h"

namespace home_widgets {

// Three bands: hours 0 to 11 get the first text, 12 to 17 the second, and 18 and later the third.
QString greeting(int hour) {
    if (hour < 12) return QStringLiteral("صباح الخير");
    if (hour < 18) return QStringLiteral("نهارك سعيد");
    return QStringLiteral("مساء الخير");
}

QString greeting() { return greeting(app_clock::now().time().hour()); }

// Returns the smallest step strictly above count: 0 gives 5, 5 gives 10 and 249 gives 250. From
// 10000 on it gives the next multiple of 10000 above the count: 10000 gives 20000 and 23456 gives
// 30000.
long long nextGoal(long long count) {
    static constexpr std::array<long long, 11> steps{5, 10, 20, 50, 100, 250, 500, 1000, 2500, 5000, 10000};
    for (long long s : steps)
        if (s > count) return s;
    return count / 10000 * 10000 + 10000;
}

}  // namespace home_widgets

// columns is clamped to at least 1, and a non-positive aspect falls back to 1, so the divisions in
// rowHeightFor never divide by zero. The fixed vertical policy with height-for-width lets parent
// layouts ask heightForWidth.
BalancedGrid::BalancedGrid(QList<QWidget*> children, int columns, int spacing, double aspectRatio, QWidget* parent)
    : QWidget(parent), cells_(std::move(children)), columns_(std::max(1, columns)), spacing_(spacing),
      aspect_(aspectRatio > 0 ? aspectRatio : 1) {
    for (QWidget* c : cells_) c->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Cell width is the width left after columns−1 gaps, split evenly; row height is that cell width
// divided by the aspect. Example: width 400, 3 columns, spacing 10 and aspect 2.6 give (400−20)/3
// ≈ 126.7, and 126.7/2.6 ≈ 48.7. Widths too small for the gaps give 0.
double BalancedGrid::rowHeightFor(int width) const {
    return std::max(0.0, (width - spacing_ * (columns_ - 1.0)) / columns_ / aspect_);
}

int BalancedGrid::heightForWidth(int width) const {
    // Rows round up, so 7 cells in 3 columns make 3 rows. With the numbers above, the height is
    // ceil(3·48.7 + 2·10) = 167.
    const int rows = (static_cast<int>(cells_.size()) + columns_ - 1) / columns_;
    if (rows == 0) return 0;
    return static_cast<int>(std::ceil(rows * rowHeightFor(width) + (rows - 1) * spacing_));
}

QSize BalancedGrid::sizeHint() const {
    // A nominal 600-pixel width used only for the hint. The real height comes from the actual
    // width in resizeEvent.
    const int w = 4 * 150;
    return {w, heightForWidth(w)};
}

// Each column may shrink to 40 pixels. The minimum height is 0 because the height is set from the
// width.
QSize BalancedGrid::minimumSizeHint() const { return {columns_ * 40, 0}; }

void BalancedGrid::resizeEvent(QResizeEvent*) {
    // The height follows the width; a fixed height tells every parent layout at once.
    const int wanted = heightForWidth(width());
    // Sets the height only when it differs, since setFixedHeight can itself trigger another
    // resize.
    if (height() != wanted) setFixedHeight(wanted);
    place();
}

void BalancedGrid::place() {
    const double h = rowHeightFor(width());
    const int count = static_cast<int>(cells_.size());
    // Rows are filled in order. A short last row divides the width by inRow, not by columns_, so
    // its cells are wider. With 7 cells, 3 columns and width 400, the last row is one cell 400
    // pixels wide.
    for (int start = 0, row = 0; start < count; start += columns_, ++row) {
        const int inRow = std::min(columns_, count - start);
        const double cellW = (width() - spacing_ * (inRow - 1.0)) / inRow;
        const double y = row * (h + spacing_);
        for (int i = 0; i < inRow; ++i) {
            const double x0 = i * (cellW + spacing_);
            // Cells follow the reading direction: the first one stands at the start.
            const double x = isRightToLeft() ? width() - x0 - cellW : x0;
            // Both edges are rounded and the size is taken as their difference, instead of
            // rounding the width. That way neighbouring cells share edges and the gaps stay equal.
            const QRect r(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)),
                          static_cast<int>(std::round(x + cellW)) - static_cast<int>(std::round(x)),
                          static_cast<int>(std::round(y + h)) - static_cast<int>(std::round(y)));
            cells_[start + i]->setGeometry(r);
        }
    }
}

EncourageCard::EncourageCard(const QString& icon, const QString& title, const QString& text,
                             std::optional<QString> actionLabel, std::function<void()> action,
                             std::optional<QColor> color, QWidget* parent)
    : CardFrame(parent) {
    setObjectName(QStringLiteral("encourageCard"));
    // The accent defaults to the theme's primary colour. The button is added only when both a
    // label and a callable action are given.
    const QColor accent = color.value_or(AppTheme::primary);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppTheme::space::gutter, AppTheme::space::gutter, AppTheme::space::gutter,
                            AppTheme::space::gutter);
    row->setSpacing(AppTheme::space::md);
    row->addWidget(kit::iconBox(icon, AppTheme::size::iconSm, accent, AppTheme::tileBg(accent), AppTheme::size::tileBox,
                                AppTheme::radiusCard),
                   0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(AppTheme::space::xs);
    auto* head = kit::label(title, AppTheme::TextRole::BodyStrong);
    head->setObjectName(QStringLiteral("encourageTitle"));
    auto* body = kit::paragraph(text, AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    body->setObjectName(QStringLiteral("encourageText"));
    col->addWidget(head);
    col->addWidget(body);
    if (actionLabel && action) {
        auto* button = new QPushButton(*actionLabel);
        button->setObjectName(QStringLiteral("encourageAction"));
        button->setProperty("kind", QStringLiteral("filled"));
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        col->addSpacing(AppTheme::space::xs);
        col->addWidget(button, 0, Qt::AlignLeading);
    }
    row->addLayout(col, 1);
}

// Styled background is off, so the card's whole look comes from paintEvent.
HeroCard::HeroCard(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, false); }

void HeroCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top-left to the bottom-right corner. It fills a
    // rounded rectangle whose radius is 1.5 times the large radius.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, AppTheme::primary);
    g.setColorAt(1, home_style::primaryDeep);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), AppTheme::radiusLg * 1.5, AppTheme::radiusLg * 1.5);
    p.fillPath(path, g);
}
