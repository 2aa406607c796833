/*
 * Provides a hand-painted saturation-value square above a hue bar, and an async dialog that
 * returns the chosen color. The picker keeps the color as hue, saturation and value fractions.
 * setColor fills them, pick() updates them from the pointer and emits colorChanged, and paintEvent
 * draws both controls and their markers from them. pickAssistantColor records each emitted color
 * in shared storage and returns the last one only when the dialog's keep action is chosen.
 */
#include "screens/assistant/assistant_color_wheel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/assistant/conversation_style.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"

namespace cs = conversation_style;

AssistantColorPicker::AssistantColorPicker(const QColor& start, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("assistantColorPicker"));
    setColor(start);
    setFixedSize(sizeHint());
    // Fixed left to right whatever the app's reading direction; painting and picking both measure
    // saturation and hue from the left edge.
    setLayoutDirection(Qt::LeftToRight);
}

void AssistantColorPicker::setColor(const QColor& color) {
    const QColor hsv = color.toHsv();
    // QColor reports hue -1 for grays, white and black; clamping to 0 keeps the hue marker on the
    // bar.
    hue_ = std::max(0.0, static_cast<double>(hsv.hsvHueF()));
    sat_ = hsv.hsvSaturationF();
    val_ = hsv.valueF();
    update();
}

QSize AssistantColorPicker::sizeHint() const {
    // The square's height is a share of the width, with a gap and then the hue slider below it.
    const int areaHeight = static_cast<int>(cs::wheelWidth * cs::wheelAreaShare);
    return {cs::wheelWidth, areaHeight + AppTheme::space::md + cs::hueSlider};
}

QRectF AssistantColorPicker::area() const { return {0, 0, double(cs::wheelWidth), cs::wheelWidth * cs::wheelAreaShare}; }

QRectF AssistantColorPicker::hueBar() const {
    return {0, area().bottom() + AppTheme::space::md, double(cs::wheelWidth), double(cs::hueSlider)};
}

void AssistantColorPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF a = area();
    // The square is built in three layers: the pure hue, a white-to-clear gradient left to right
    // for saturation, and a clear-to-black gradient downward for value.
    p.fillRect(a, QColor::fromHsvF(hue_, 1, 1));
    QLinearGradient across(a.topLeft(), a.topRight());
    across.setColorAt(0, cs::white);
    across.setColorAt(1, cs::clear);
    p.fillRect(a, across);
    QLinearGradient down(a.topLeft(), a.bottomLeft());
    down.setColorAt(0, cs::clear);
    down.setColorAt(1, cs::black);
    p.fillRect(a, down);
    const QRectF h = hueBar();
    QLinearGradient hues(h.topLeft(), h.topRight());
    // Seven stops at sixths of the bar go round the hue circle; the last stop uses a hue just
    // under 1, the same cap pick() puts on hue_.
    for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsvF(std::min(i / 6.0, 0.9999), 1, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(hues);
    p.drawRoundedRect(h, AppTheme::radiusSm, AppTheme::radiusSm);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(cs::white, 2));
    const double r = AppTheme::space::sm;
    // In the square, saturation runs left to right and value top to bottom: saturation 0.25 with
    // value 1 puts the ring a quarter of the way across the top edge.
    p.drawEllipse(QPointF(a.left() + sat_ * a.width(), a.top() + (1 - val_) * a.height()), r, r);
    p.drawEllipse(QPointF(h.left() + hue_ * h.width(), h.center().y()), r, r);
}

void AssistantColorPicker::pick(const QPointF& at, bool inArea) {
    if (inArea) {
        const QRectF a = area();
        // Positions are clamped, so dragging past an edge pins the value: x left of the square
        // gives saturation 0, and y below it gives value 0.
        sat_ = std::clamp((at.x() - a.left()) / a.width(), 0.0, 1.0);
        val_ = 1 - std::clamp((at.y() - a.top()) / a.height(), 0.0, 1.0);
    } else {
        const QRectF h = hueBar();
        // Hue is capped at 0.9999, matching the bar's last stop.
        hue_ = std::clamp((at.x() - h.left()) / h.width(), 0.0, 0.9999);
    }
    update();
    // colorChanged fires on every press and every drag step, not only on release.
    Q_EMIT colorChanged(color());
}

void AssistantColorPicker::mousePressEvent(QMouseEvent* event) {
    // The control is chosen on press and kept for the whole drag, with a margin of xs below the
    // square counted as the square; a drag that starts in the square never changes the hue, even
    // when it passes over the bar.
    dragArea_ = event->position().y() <= area().bottom() + AppTheme::space::xs;
    pick(event->position(), dragArea_);
}

void AssistantColorPicker::mouseMoveEvent(QMouseEvent* event) {
    // Moves without the left button held are ignored.
    if (event->buttons() & Qt::LeftButton) pick(event->position(), dragArea_);
}

QCoro::Task<std::optional<QColor>> pickAssistantColor(QWidget* context, QColor start) {
    // The latest color lives in shared storage that the picker's slot writes to, so it can still
    // be read after the dialog and picker are gone.
    auto kept = std::make_shared<QColor>(start);
    auto* dialog = new AlertDialog(QStringLiteral("اختر لون متجرك"));
    dialog->setObjectName(QStringLiteral("assistantColorDialog"));
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    auto* picker = new AssistantColorPicker(start);
    col->addWidget(picker, 0, Qt::AlignHCenter);
    QObject::connect(picker, &AssistantColorPicker::colorChanged, picker, [kept](const QColor& c) { *kept = c; });
    dialog->setContent(holder);
    dialog->addAction(QStringLiteral("تراجع"), false)->setObjectName(QStringLiteral("colorDialogBack"));
    dialog->addAction(QStringLiteral("أبقِه هكذا"), true, AlertDialog::ActionKind::Filled)
        ->setObjectName(QStringLiteral("colorDialogKeep"));
    auto showing = app_sheet::showAppDialog(context, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    // No answer, or a false one from the back action, returns no color; only the keep action
    // returns the last picked color, which is `start` if the user never touched the picker.
    if (!answer || !answer->toBool()) co_return std::nullopt;
    co_return *kept;
}
