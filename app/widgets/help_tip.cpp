/*
 * Shows an explanation bubble for a small circled mark. Hovering starts a 250 ms single-shot timer
 * that opens the bubble with no time limit, while a mouse release or Space, Return or Enter opens
 * it for 6 seconds through hideTimer_. The bubble is a TipBubble made as a child of the top-level
 * window, placed above the mark or below it when there is no room, and deleted by hideBubble,
 * which runs on leave, on hide and on the timeout. TipLabel puts an ElidedLabel in a row and adds
 * a HelpTip after it when the explanation is not blank.
 */
#include "widgets/help_tip.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include "ui/soft_shadow.h"
#include "ui/theme.h"
#include "ui/ui_tokens.h"
#include "widgets/elided_label.h"

namespace {

constexpr int kGap = 14;  // between the mark and the bubble
constexpr int kWindowMargin = 24;
constexpr int kPadX = 14, kPadY = 10;
constexpr double kLineHeight = 1.55;

// The dark bubble, a child of the window above everything else.
class TipBubble : public QWidget {
public:
    TipBubble(const QString& text, QWidget* window) : QWidget(window), text_(text) {
        setObjectName(QStringLiteral("helpTipBubble"));
        // Mouse events pass through the bubble to the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(AppTheme::font(12.5, 500));
    }

    void placeNear(QWidget* mark) {
        QWidget* window = parentWidget();
        // The bubble is at most 340 wide and no wider than the window less both margins, but never
        // under 120: a 500-wide window gives 340, a 200-wide one 152, a 150-wide one 120.
        const int maxWidth = qMax(120, qMin(340, window->width() - 2 * kWindowMargin));
        // Text shorter than the limit keeps its one-line width; longer text wraps at the limit
        // less the padding.
        const int textWidth = qMin(maxWidth - 2 * kPadX, naturalWidth());
        layoutText(textWidth);
        const QSize size(textWidth + 2 * kPadX, int(std::ceil(textHeight_)) + 2 * kPadY);
        const QPoint markTop = mark->mapTo(window, QPoint(mark->width() / 2, 0));
        int x = markTop.x() - size.width() / 2;
        // Centred over the mark, then pushed back inside the 24-pixel window margins.
        x = qBound(kWindowMargin, x, window->width() - kWindowMargin - size.width());
        int y = markTop.y() - kGap - size.height();
        // Above when there is room, else below.
        if (y < kWindowMargin) y = mark->mapTo(window, QPoint(0, mark->height())).y() + kGap;
        // The widget is 12 larger on three sides and 20 at the bottom so the shadow, offset 10
        // down and blurred, is not clipped; paintEvent shrinks the rect by the same amounts to
        // find the box.
        setGeometry(QRect(QPoint(x, y), size).adjusted(-12, -12, 12, 20));  // room for the shadow
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(12, 12, -12, -20);
        paintSoftShadow(p, box, 16, ui_tokens::tipBubbleShadow, 24, QPointF(0, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(ui_tokens::tipBubble);
        p.drawRoundedRect(box, 16, 16);
        p.setPen(Qt::white);
        layout_.draw(&p, box.topLeft() + QPointF(kPadX, kPadY));
    }

private:
    int naturalWidth() const {
        // The one-line advance rounded up, plus 2 pixels of slack.
        return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 2;
    }
    void layoutText(int width) {
        layout_.setText(text_);
        layout_.setFont(font());
        // Right-to-left, right-aligned text wrapped at word breaks.
        QTextOption option(Qt::AlignRight);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WordWrap);
        layout_.setTextOption(option);
        // Each line is centred in a slot of 1.55 times the font's pixel size, and the height is
        // slots times lines: at pixel size 12 a slot is 18.6, so two lines give 37.2, which
        // placeNear rounds up to 38.
        const double lineHeight = font().pixelSize() * kLineHeight;
        double y = 0;
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2.0));
            y += lineHeight;
        }
        layout_.endLayout();
        textHeight_ = y;
    }

    QString text_;
    QTextLayout layout_;
    double textHeight_ = 0;
};

}  // namespace

HelpTip::HelpTip(const QString& explanation, int size, QWidget* parent)
    : QWidget(parent), explanation_(explanation), size_(size) {
    setObjectName(QStringLiteral("helpTip"));
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("شرح"));
    setAccessibleDescription(explanation);
    hoverTimer_ = new QTimer(this);
    hoverTimer_->setSingleShot(true);
    hoverTimer_->setInterval(250);
    connect(hoverTimer_, &QTimer::timeout, this, [this] { showBubble(0); });
    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &HelpTip::hideBubble);
}

bool HelpTip::isBubbleShown() const { return bubble_ && bubble_->isVisible(); }

void HelpTip::showBubble(int forMs) {
    QWidget* win = window();
    // With no window, or when the mark is its own window, there is nowhere to put the bubble.
    if (!win || win == this) return;
    // The bubble is reused while it exists; placeNear works out its size and place anew on each
    // call.
    if (!bubble_) bubble_ = new TipBubble(explanation_, win);
    static_cast<TipBubble*>(bubble_.data())->placeNear(this);
    bubble_->show();
    // Any earlier timeout is cancelled; with forMs 0, the hover path, the bubble stays until
    // hideBubble.
    hideTimer_->stop();
    if (forMs > 0) hideTimer_->start(forMs);
}

void HelpTip::hideBubble() {
    hoverTimer_->stop();
    hideTimer_->stop();
    // The pointer is cleared now rather than when deletion happens, so the next showBubble makes a
    // new bubble.
    if (bubble_) bubble_->deleteLater();
    bubble_ = nullptr;
}

void HelpTip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The hover delay starts only when no bubble is up.
    if (!isBubbleShown()) hoverTimer_->start();
}

void HelpTip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hoverTimer_->stop();
    // A bubble opened by hovering goes with the pointer; one opened by a tap keeps its time.
    if (isBubbleShown() && !hideTimer_->isActive()) hideBubble();
}

void HelpTip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hideBubble();
}

// Any mouse release on the mark opens the bubble for 6 seconds.
void HelpTip::mouseReleaseEvent(QMouseEvent*) { showBubble(6000); }

void HelpTip::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        showBubble(6000);
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A circle of size_ centred in the fixed 30 by 30 box, so the box is larger than the drawn
    // mark: size 16 puts it at 7,7.
    const QRectF circle((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
    QColor fill = AppTheme::primary;
    // The fill is the primary colour at 9 % and the edge at 16 %.
    fill.setAlphaF(0.09f);
    QColor edge = AppTheme::primary;
    edge.setAlphaF(0.16f);
    p.setBrush(fill);
    p.setPen(QPen(edge, 1.0));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(AppTheme::primary);
    // The glyph is 62 % of the circle's size.
    p.setFont(AppTheme::font(size_ * 0.62, 800));
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("؟"));
}

TipLabel::TipLabel(const QString& label, const QString& explanation, const QFont& font,
                   const QColor& color, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tipLabel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    label_ = new ElidedLabel(label);
    label_->setObjectName(QStringLiteral("tipLabelText"));
    // A default font or an invalid colour means none was passed, and the theme's defaults are
    // used.
    label_->setFont(font == QFont() ? AppTheme::font(13.5, 600) : font);
    label_->setColor(color.isValid() ? color : AppTheme::ink);
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(label_, 0);
    // A blank or whitespace-only explanation adds no tip.
    if (!explanation.trimmed().isEmpty()) {
        tip_ = new HelpTip(explanation, 16);
        row->addWidget(tip_, 0);
    }
    // The trailing stretch keeps label and tip together at the row's start.
    row->addStretch(1);
}

QString TipLabel::shownText() const { return label_->shownText(); }
