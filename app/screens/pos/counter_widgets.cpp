/*
 * Builds the widgets the counter's sheets share: the padded sheet column and its heading,
 * captioned input fields, label-and-value money rows, typed-amount parsing and the confirm button.
 * A press of the confirm button and Enter in a field both run their work through the kit's submit
 * with the same failure text, so the two behave alike. ConfirmButton puts in its busy text once
 * the kit has made it busy and disabled, and places the busy pulse beside that text again on each
 * resize.
 */
#include "screens/pos/counter_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/pos/pos_style.h"
#include "widgets/busy_pulse.h"
#include "widgets/elided_label.h"

namespace counter_ui {

// Plain and Bold both map to Ink; line() tells them apart only by font, regular and muted for
// Plain, bold for Bold.
AppTheme::Tone tone(counter_lines::Tone t) {
    switch (t) {
    case counter_lines::Tone::Success: return AppTheme::Tone::Success;
    case counter_lines::Tone::Warning: return AppTheme::Tone::Warning;
    case counter_lines::Tone::Danger: return AppTheme::Tone::Danger;
    case counter_lines::Tone::Plain:
    case counter_lines::Tone::Bold: break;
    }
    return AppTheme::Tone::Ink;
}

app_sheet::SheetOptions sheetOptions() {
    app_sheet::SheetOptions o;
    o.backgroundColor = AppTheme::surface;
    o.isScrollControlled = true;
    return o;
}

// The outer layout has no margins, so the padding and gap belong to the body's column alone;
// callers add their rows to the returned column.
QVBoxLayout* sheetColumn(QWidget* sheet) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(pos_style::kSheetPadding, pos_style::kSheetPadding, pos_style::kSheetPadding,
                            pos_style::kSheetPadding);
    col->setSpacing(pos_style::kSheetGap);
    outer->addWidget(body);
    return col;
}

void heading(QVBoxLayout* column, const QString& title, const QString& explanation, const QString& lessonKey) {
    auto* t = kit::label(title, kit::TextRole::Title);
    t->setObjectName(QStringLiteral("sheetTitle"));
    // Without a lesson key the title goes straight into the column; with one, the title stretches
    // and the lesson button keeps its own size at the row's end.
    if (lessonKey.isEmpty()) {
        column->addWidget(t);
    } else {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(t, 1);
        row->addWidget(new LessonButton(lessonKey), 0, Qt::AlignVCenter);
        column->addLayout(row);
    }
    if (!explanation.isEmpty()) column->addWidget(kit::paragraph(explanation, kit::TextRole::Body, kit::Tone::Muted));
}

Field field(const QString& objectName, const QString& caption, const QString& suffix, bool amount) {
    Field f;
    f.box = new QWidget;
    auto* col = new QVBoxLayout(f.box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(pos_style::kRowGap / 2);
    f.caption = kit::label(caption, kit::TextRole::CaptionStrong, kit::Tone::Muted);
    // The caption and suffix labels are always created and only hidden while empty, so a caller
    // can set their text later and show them.
    f.caption->setVisible(!caption.isEmpty());
    col->addWidget(f.caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(pos_style::kRowGap);
    f.edit = new QLineEdit;
    f.edit->setObjectName(objectName);
    f.edit->setMinimumHeight(AppTheme::size::fieldHeight);
    if (amount) {
        f.edit->setFont(pos_style::amount());
        f.edit->setAlignment(Qt::AlignCenter);
    } else {
        f.edit->setFont(AppTheme::font(kit::TextRole::Body));
    }
    row->addWidget(f.edit, 1);
    f.suffix = kit::label(suffix, kit::TextRole::BodyStrong, kit::Tone::Muted);
    f.suffix->setVisible(!suffix.isEmpty());
    row->addWidget(f.suffix);
    col->addLayout(row);
    return f;
}

QWidget* line(const QString& labelText, const QString& value, counter_lines::Tone t, bool elideLabel) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::xxs);
    // A plain row has a muted regular label; any other tone makes the label bold and coloured by
    // tone(t). The value is always bold in tone(t).
    const bool plain = t == counter_lines::Tone::Plain;
    QWidget* l = nullptr;
    if (elideLabel) {
        auto* cut = new ElidedLabel(labelText);
        cut->setFont(AppTheme::font(plain ? kit::TextRole::Body : kit::TextRole::BodyStrong));
        cut->setColor(AppTheme::color(plain ? kit::Tone::Muted : tone(t)));
        // The row asks only for the room its value needs; the name takes what is left.
        cut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l = cut;
    } else {
        l = kit::label(labelText, plain ? kit::TextRole::Body : kit::TextRole::BodyStrong,
                       plain ? kit::Tone::Muted : tone(t));
    }
    l->setObjectName(QStringLiteral("lineLabel"));
    auto* v = kit::label(value, kit::TextRole::BodyStrong, tone(t));
    v->setObjectName(QStringLiteral("lineValue"));
    v->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    row->addWidget(l, 1);
    row->addWidget(v);
    return w;
}

std::optional<double> typedAmount(const QString& text) { return formatters::parseTypedNumber(text); }

// Spaces around the text are removed before parsing.
std::optional<double> amountIn(const QLineEdit* edit) { return typedAmount(edit->text().trimmed()); }

ConfirmButton::ConfirmButton(const QString& text, const QString& objectName, const QString& busyText)
    : kit::BusyButton(text, objectName), busyText_(busyText) {
    setFont(AppTheme::font(kit::TextRole::BodyStrong));
    setMinimumHeight(pos_style::kButtonHeight);
}

void ConfirmButton::setDanger(bool danger) {
    // Changing the dynamic "kind" property does not restyle the button by itself; unpolish then
    // polish makes the style sheet read it again.
    setProperty("kind", danger ? QStringLiteral("danger") : QStringLiteral("filled"));
    style()->unpolish(this);
    style()->polish(this);
}

void ConfirmButton::changeEvent(QEvent* event) {
    kit::BusyButton::changeEvent(event);
    // The kit turns the button busy, then disables it: that is when the busy text goes in.
    if (event->type() == QEvent::EnabledChange && isBusy()) showBusyText();
}

void ConfirmButton::resizeEvent(QResizeEvent* event) {
    kit::BusyButton::resizeEvent(event);
    // A resize moves the text's centre, so the pulse is placed again to stay beside it.
    if (isBusy()) showBusyText();
}

void ConfirmButton::showBusyText() {
    // With no busy text, the kit's own busy look is left as it is.
    if (busyText_.isEmpty()) return;
    QPushButton::setText(busyText_);
    // The pulse stands before the text, at the start of the row.
    if (auto* pulse = findChild<BusyPulse*>()) {
        const int s = AppTheme::size::busy;
        const int text = fontMetrics().horizontalAdvance(busyText_);
        const int gap = AppTheme::space::sm;
        const int start = (width() + text) / 2 + gap;  // right to left: the start is on the right
        // Example with width 200, text 80, gap 8 and pulse 16: left to right, x = max(0, 60 - 8 -
        // 16) = 36; right to left, x = min(148, 184) = 148. The clamps keep the pulse inside the
        // button.
        const int x = layoutDirection() == Qt::RightToLeft ? qMin(start, width() - s) : qMax(0, (width() - text) / 2 - gap - s);
        pulse->setGeometry(x, (height() - s) / 2, s, s);
    }
}

ConfirmButton* confirmButton(const QString& text, const QString& objectName, kit::SubmitWork work,
                             const QString& busyText) {
    auto* b = new ConfirmButton(text, objectName, busyText);
    kit::submit(b, std::move(work), kit::SubmitOptions{kFailureText, {}, {}});
    return b;
}

void sendOnEnter(QLineEdit* edit, ConfirmButton* button, kit::SubmitWork work) {
    // The lambda holds a QPointer, not the raw button, so runSubmit can see whether the button
    // still exists; giving the button as context also ends the connection when the button is
    // destroyed.
    QPointer<QAbstractButton> guard(button);
    QObject::connect(edit, &QLineEdit::returnPressed, button, [guard, work] {
        // The work is spawned, so the returnPressed handler returns at once while the submit runs.
        async::spawn(kit::runSubmit(guard, work, kit::SubmitOptions{kFailureText, {}, {}}));
    });
}

}  // namespace counter_ui
