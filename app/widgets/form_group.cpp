/*
 * Builds two rounded form boxes that share one painter. FormGroup stacks a TipLabel title, a small
 * gap and its children in a column. FoldGroup has a tappable header with an icon, the title, an
 * optional muted subtitle and a chevron, and holds a body only while open: each opening calls the
 * Builder for new children, and each closing removes and deletes the body, so whatever state those
 * children held is gone when it reopens.
 */
#include "widgets/form_group.h"
#include "ui/tap_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/app_icon.h"
#include "ui/motion.h"
#include "ui/theme.h"
#include "ui/ui_tokens.h"
#include "widgets/help_tip.h"

namespace form_group {
QFont titleFont() { return AppTheme::font(15, 800); }
}  // namespace form_group

namespace {

constexpr double kGroupRadius = AppTheme::radiusCard;

// Two rounded rectangles: a hairline ring on the widget's edge, then the filled card one pixel
// inside with a divider-coloured border and a radius one smaller, so the two curves stay parallel.
void paintGroupBox(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(w->rect());
    // The theme's card shadow: a hairline ring just outside the border.
    p.setPen(QPen(AppTheme::hairline, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kGroupRadius, kGroupRadius);
    p.setPen(QPen(AppTheme::lightDivider, 1.0));
    p.setBrush(ui_tokens::groupFill);
    p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), kGroupRadius - 1, kGroupRadius - 1);
}

}  // namespace

FormGroup::FormGroup(const QString& title, QList<QWidget*> children, const QString& explanation,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("formGroup"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(AppTheme::space::gutter + AppTheme::space::line, AppTheme::space::md + AppTheme::space::line, AppTheme::space::gutter + AppTheme::space::line, AppTheme::space::gutter + AppTheme::space::line);  // 14, 12, 14, 14 inside the 1-pixel ring
    column_->setSpacing(0);
    title_ = new TipLabel(title, explanation, form_group::titleFont(), AppTheme::ink);
    column_->addWidget(title_);
    // The gap under the title; children from the constructor and later addWidget calls follow it
    // in order.
    column_->addSpacing(AppTheme::space::sm);
    for (QWidget* child : children) addWidget(child);
}

void FormGroup::addWidget(QWidget* child) { column_->addWidget(child); }

void FormGroup::paintEvent(QPaintEvent*) { paintGroupBox(this); }

// ---------------------------------------------------------------------------------------------

class FoldChevron : public QWidget {
public:
    // 180 degrees while open and 0 while shut: the down-pointing icon turned half way points up.
    explicit FoldChevron(bool open) : angle_(open ? 180.0 : 0.0) {
        setFixedSize(18, 18);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(220);
        anim_->setEasingCurve(QEasingCurve::OutCubic);
        // Each animation step stores the angle and repaints.
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
    }
    void turnTo(bool open) {
        // A running turn is stopped and the new one starts from the current angle, so a second tap
        // mid-turn reverses from where the chevron is instead of jumping.
        anim_->stop();
        anim_->setStartValue(angle_);
        anim_->setEndValue(open ? 180.0 : 0.0);
        anim_->start();
    }
    double angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotates about the widget's centre: move the origin to the centre, rotate, then move it
        // back before drawing the icon at 0,0.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle_);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(0, 0,
                     app_icon::pixmap(QStringLiteral("chevron_down"), 18, AppTheme::muted,
                                      devicePixelRatioF()));
    }

private:
    double angle_;
    QVariantAnimation* anim_;
};

namespace {

// The tappable header: hover and press overlays clipped to the group's corners.
class FoldHeader : public TapSurface {
public:
    // The focus highlight is off; hover and press feedback come from paintOverlay.
    explicit FoldHeader(std::function<void()> onTap) : TapSurface(std::move(onTap)) {
        setObjectName(QStringLiteral("foldHeader"));
        setFocusHighlight(false);
    }

protected:
    void paintOverlay(QPainter& p, const QColor& overlay) override {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The overlay is clipped to the group's radius so it does not spill past the rounded
        // corners.
        clip.addRoundedRect(QRectF(rect()), kGroupRadius, kGroupRadius);
        p.fillPath(clip, overlay);
    }
};

}  // namespace

FoldGroup::FoldGroup(const QString& title, Builder children, bool openAtStart, QWidget* parent)
    : QWidget(parent), builder_(std::move(children)), open_(openAtStart) {
    setObjectName(QStringLiteral("foldGroup"));
    column_ = new QVBoxLayout(this);
    // One line width on each side keeps the header and body inside the painted ring.
    column_->setContentsMargins(AppTheme::space::line, AppTheme::space::line, AppTheme::space::line, AppTheme::space::line);
    column_->setSpacing(0);

    // Tapping the header toggles the group.
    auto* header = new FoldHeader([this] { toggle(); });
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(AppTheme::space::gutter, AppTheme::space::gutter, AppTheme::space::gutter, AppTheme::space::gutter);
    row->setSpacing(AppTheme::space::sm + AppTheme::space::xxs);
    auto* icon = new QLabel;
    icon->setPixmap(
        app_icon::pixmap(QStringLiteral("options"), 20, AppTheme::muted, devicePixelRatioF()));
    icon->setFixedSize(20, 20);
    row->addWidget(icon);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("foldTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(form_group::titleFont());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, AppTheme::ink);
    label->setPalette(pal);
    // The title, and under it a subtitle shown while the group is shut as well.
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(AppTheme::space::xxs);
    texts->addWidget(label);
    subtitle_ = new QLabel;
    subtitle_->setObjectName(QStringLiteral("foldSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(AppTheme::font(AppTheme::TextRole::Meta));
    QPalette muted = subtitle_->palette();
    muted.setColor(QPalette::WindowText, AppTheme::muted);
    subtitle_->setPalette(muted);
    // Hidden until setSubtitle gets a non-empty text.
    subtitle_->hide();
    texts->addWidget(subtitle_);
    // Stretch 1 gives the texts the free width and pushes the chevron to the row's end.
    row->addLayout(texts, 1);
    chevron_ = new FoldChevron(open_);
    row->addWidget(chevron_);
    header_ = header;
    // The column gets the header wrapped in a PressScale; header_ keeps the inner surface, which
    // is what header() returns.
    auto* press = new PressScale(header);
    press->setObjectName(QStringLiteral("foldHeaderPress"));
    column_->addWidget(press);
    // Only a group that starts open builds its body now; otherwise the builder first runs on the
    // first toggle.
    if (open_) build();
}

void FoldGroup::setSubtitle(const QString& text) {
    subtitle_->setText(text);
    subtitle_->setVisible(!text.isEmpty());
}

void FoldGroup::build() {
    // Each call makes a new body and calls builder_ again, so the children are new on every
    // opening.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("foldBody"));
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(AppTheme::space::gutter, 0, AppTheme::space::gutter, AppTheme::space::gutter);
    column->setSpacing(0);
    if (builder_) {
        // With no builder the body is still added, just empty.
        for (QWidget* child : builder_()) column->addWidget(child);
    }
    column_->addWidget(body_);
}

void FoldGroup::toggle() {
    open_ = !open_;
    chevron_->turnTo(open_);
    if (open_) {
        build();
    } else if (body_) {
        // deleteLater defers the deletion to the event loop; removing it from the layout and
        // hiding it first stops it taking room or showing in the meantime.
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
    }
}

// The same box as FormGroup.
void FoldGroup::paintEvent(QPaintEvent*) { paintGroupBox(this); }
