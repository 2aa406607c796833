/*
 * Builds a metric card on a CardFrame: a coloured icon tile, a large value, a muted label with an
 * optional coloured badge, and an optional progress bar, stacked between two equal stretches so
 * the block stays centred vertically. The setters change only texts, values and visibility, and
 * the constructor ends by calling setBadge and setProgress so the first state follows the same
 * rules as later calls. shownProgress reports the bar's value only while the bar is not hidden.
 */
#include "widgets/kpi_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/elided_label.h"

// A bar 5 high with round ends: the colour over a track of the colour at 14 %.
class KpiProgressBar : public QWidget {
public:
    explicit KpiProgressBar(const QColor& color) : color_(color) { setFixedHeight(5); }
    void setValue(double v) {
        // Clamped to 0..1: 1.3 fills the whole bar and -0.2 leaves only the track.
        value_ = qBound(0.0, v, 1.0);
        update();
    }
    double value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor track = color_;
        track.setAlphaF(0.14f);
        const QRectF box = QRectF(rect());
        // Half the 5-pixel height, 2.5, gives round ends.
        const double r = box.height() / 2.0;
        p.setBrush(track);
        p.drawRoundedRect(box, r, r);
        // Zero or less shows the track alone.
        if (value_ <= 0.0) return;
        QRectF fill = box;
        // The fill width scales with the value: 0.5 on a 200-wide bar fills 100.
        fill.setWidth(box.width() * value_);
        // Right to left, the fill grows from the right edge.
        if (isRightToLeft()) fill.moveRight(box.right());
        p.setBrush(color_);
        p.drawRoundedRect(fill, r, r);
    }

private:
    QColor color_;
    double value_ = 0.0;
};

namespace {

class IconTile : public QWidget {
public:
    IconTile(const QString& icon, const QColor& color) : icon_(icon), color_(color) {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The tile background is derived from the colour by the theme.
        p.setBrush(AppTheme::tileBg(color_));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const QPixmap glyph = app_icon::pixmap(icon_, 15, color_, devicePixelRatioF());
        // Centres the 15-pixel glyph in the 28-pixel tile: 6.5 in from each edge.
        p.drawPixmap(QPointF((width() - 15) / 2.0, (height() - 15) / 2.0), glyph);
    }

private:
    QString icon_;
    QColor color_;
};

}  // namespace

KpiCard::KpiCard(const QString& label, const QString& value, const QString& icon,
                 const QColor& color, std::optional<QString> badge, std::optional<double> progress,
                 QWidget* parent)
    : CardFrame(parent), color_(color) {
    setObjectName(QStringLiteral("kpiCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // With the matching stretch at the end, this keeps the content centred in a taller card.
    column->addStretch(1);

    auto* tileRow = new QHBoxLayout;
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new IconTile(icon, color));
    tileRow->addStretch(1);
    column->addLayout(tileRow);
    column->addSpacing(10);

    value_ = new ElidedLabel(value);
    value_->setObjectName(QStringLiteral("kpiValue"));
    value_->setFont(AppTheme::font(26, 800));
    value_->setColor(AppTheme::ink);
    // 26 times 1.1 rounds to 29, plus 6 gives a fixed height of 35.
    value_->setFixedHeight(qRound(26 * 1.1) + 6);
    column->addWidget(value_);
    column->addSpacing(2);

    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    label_ = new ElidedLabel(label);
    label_->setObjectName(QStringLiteral("kpiLabel"));
    label_->setFont(AppTheme::font(12, 400));
    label_->setColor(AppTheme::muted);
    // Ignored width lets the label shrink below its text so the badge keeps its room; stretch 1
    // gives it the rest of the row.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    labelRow->addWidget(label_, 1);
    badge_ = new QLabel;
    badge_->setObjectName(QStringLiteral("kpiBadge"));
    badge_->setTextFormat(Qt::PlainText);
    badge_->setFont(AppTheme::font(12, 700));
    // The badge text takes the card's colour through a style sheet.
    badge_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(color)));
    labelRow->addWidget(badge_);
    column->addLayout(labelRow);

    // An 8-pixel spacer widget rather than layout spacing, so it can be hidden together with the
    // bar.
    barGap_ = new QWidget;
    barGap_->setFixedHeight(8);
    column->addWidget(barGap_);
    bar_ = new KpiProgressBar(color);
    bar_->setObjectName(QStringLiteral("kpiProgress"));
    column->addWidget(bar_);
    column->addStretch(1);

    // Applies the initial badge and progress through the setters, so their visibility rules hold
    // from the start.
    setBadge(std::move(badge));
    setProgress(progress);
}

void KpiCard::setValue(const QString& value) { value_->setText(value); }
void KpiCard::setLabel(const QString& label) { label_->setText(label); }
QString KpiCard::value() const { return value_->text(); }

void KpiCard::setBadge(std::optional<QString> badge) {
    badge_->setText(badge.value_or(QString()));
    // Shown only for a present, non-empty text; both nullopt and an empty string hide it.
    badge_->setVisible(badge.has_value() && !badge->isEmpty());
}

void KpiCard::setProgress(std::optional<double> progress) {
    barGap_->setVisible(progress.has_value());
    bar_->setVisible(progress.has_value());
    // No progress hides the bar and its gap but leaves the bar's last value in place.
    if (progress) bar_->setValue(*progress);
}

std::optional<double> KpiCard::shownProgress() const {
    // isHidden reads the bar's own hidden flag, so the progress is still reported while the card
    // itself is not on screen.
    if (bar_->isHidden()) return std::nullopt;
    return bar_->value();
}
