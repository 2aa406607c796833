#include "screens/pos/counter_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/pos/pos_style.h"
#include "widgets/busy_pulse.h"

namespace counter_ui {

void setColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QColor toneColor(counter_lines::Tone tone) {
    switch (tone) {
    case counter_lines::Tone::Success: return AppTheme::success;
    case counter_lines::Tone::Warning: return AppTheme::warning;
    case counter_lines::Tone::Danger: return AppTheme::danger;
    case counter_lines::Tone::Plain:
    case counter_lines::Tone::Bold: break;
    }
    return AppTheme::ink;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, bool wrap) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wrap);
    setColor(l, color);
    return l;
}

Field field(const QString& objectName, const QString& caption, const QString& suffix, bool large) {
    Field f;
    f.box = new QWidget;
    auto* col = new QVBoxLayout(f.box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(pos_style::kRowGap / 2);
    if (!caption.isEmpty()) {
        f.caption = label(caption, pos_style::small(600), AppTheme::muted);
        col->addWidget(f.caption);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(pos_style::kRowGap);
    f.edit = new QLineEdit;
    f.edit->setObjectName(objectName);
    if (large) {
        f.edit->setFont(pos_style::amount());
        f.edit->setAlignment(Qt::AlignCenter);
    } else {
        f.edit->setFont(pos_style::body());
    }
    row->addWidget(f.edit, 1);
    if (!suffix.isEmpty()) {
        f.suffix = label(suffix, pos_style::body(700), AppTheme::muted, false);
        row->addWidget(f.suffix);
    }
    col->addLayout(row);
    return f;
}

QWidget* line(const QString& labelText, const QString& value, counter_lines::Tone tone) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 2, 0, 2);
    const bool strong = tone != counter_lines::Tone::Plain;
    const QColor ink = toneColor(tone);
    auto* l = label(labelText, pos_style::body(strong ? 700 : 400), tone == counter_lines::Tone::Plain ? AppTheme::muted : ink,
                    false);
    l->setObjectName(QStringLiteral("lineLabel"));
    auto* v = label(value, pos_style::body(700), ink, false);
    v->setObjectName(QStringLiteral("lineValue"));
    row->addWidget(l, 1);
    row->addWidget(v);
    return w;
}

QWidget* sheetBody(QVBoxLayout** layout) {
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(pos_style::kSheetPadding, pos_style::kSheetPadding, pos_style::kSheetPadding,
                            pos_style::kSheetPadding);
    col->setSpacing(pos_style::kSheetGap);
    *layout = col;
    return body;
}

std::optional<double> typedAmount(const QString& text) { return formatters::parseTypedNumber(text); }

}  // namespace counter_ui

SubmitButton::SubmitButton(const QString& text, const QString& objectName, QWidget* parent)
    : QPushButton(text, parent), label_(text), pulse_(new BusyPulse(AppTheme::surface, std::nullopt, this)) {
    setObjectName(objectName);
    setProperty("kind", QStringLiteral("filled"));
    setMinimumHeight(pos_style::kButtonHeight);
    setFont(pos_style::body(700));
    setCursor(Qt::PointingHandCursor);
    pulse_->hide();
}

void SubmitButton::setBusy(bool busy, const QString& busyText) {
    busy_ = busy;
    setEnabled(!busy);
    setText(busy ? busyText : label_);
    pulse_->setVisible(busy);
    resizeEvent(nullptr);
}

void SubmitButton::setLabel(const QString& text) {
    label_ = text;
    if (!busy_) setText(text);
}

void SubmitButton::setDanger(bool danger) {
    setProperty("kind", danger ? QStringLiteral("danger") : QStringLiteral("filled"));
}

void SubmitButton::resizeEvent(QResizeEvent* event) {
    if (event) QPushButton::resizeEvent(event);
    const int side = qMax(12, height() / 2);
    const bool withText = !text().isEmpty();
    const int x = withText ? width() - side - 16 : (width() - side) / 2;
    pulse_->setGeometry(x, (height() - side) / 2, side, side);
}
