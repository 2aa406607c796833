/*
 * Builds a dialog body as a vertical column. The column holds a title, a message (or content put
 * in its place), a hidden red line for validation text and a trailing row of buttons. A click
 * first runs the check registered for that button with requireFor, if there is one. Non-empty text
 * from the check is shown and keeps the dialog open. Otherwise the sheet closes with the button's
 * value through app_sheet::close. Only the most recently added button carries the default-action
 * property.
 */
#include "ui/alert_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/app_sheet.h"
#include "ui/overlay_route.h"
#include "ui/theme.h"

namespace {

// Some glyphs of the app's font draw a few pixels past their advance (Cairo's final ت on the
// left end of a right-to-left line). A dialog is as wide as its content asks, so a wrapped
// line can fill its label exactly and lose that ink at the label's edge: each text keeps
// that much room on both sides.
void keepRoomForInk(QLabel* label) {
    const QFontMetrics metrics(label->font());
    // If the smallest left bearing is -3 and the smallest right bearing is 1, overhang is 3 and
    // both sides get 3 px. With no negative bearing, overhang is 0. The left and right margins are
    // replaced, while top and bottom are kept.
    const int overhang = qMax(0, -qMin(metrics.minLeftBearing(), metrics.minRightBearing()));
    const QMargins m = label->contentsMargins();
    label->setContentsMargins(overhang, m.top(), overhang, m.bottom());
}

}  // namespace

AlertDialog::AlertDialog(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("alertDialog"));
    // The 560 px cap makes long text wrap instead of widening the dialog.
    setMaximumWidth(560);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 22, 24, 18);
    column_->setSpacing(0);

    title_ = new QLabel(title);
    title_->setObjectName(QStringLiteral("alertTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(AppTheme::font(18, 700));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::ink)));
    // An empty title is hidden and its gap below is 0, so the message starts right at the top
    // margin.
    title_->setVisible(!title.isEmpty());
    keepRoomForInk(title_);
    column_->addWidget(title_);
    column_->addSpacing(title.isEmpty() ? 0 : 12);

    message_ = new QLabel(message);
    message_->setObjectName(QStringLiteral("alertMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(AppTheme::font(14, 400));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::ink)));
    message_->setVisible(!message.isEmpty());
    // Keeps a short message from shrinking the dialog to a narrow strip.
    message_->setMinimumWidth(232);
    keepRoomForInk(message_);
    column_->addWidget(message_);

    missing_ = new QLabel;
    missing_->setObjectName(QStringLiteral("alertMissing"));
    missing_->setTextFormat(Qt::PlainText);
    missing_->setWordWrap(true);
    missing_->setFont(AppTheme::font(13, 600));
    missing_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::danger)));
    missing_->hide();
    keepRoomForInk(missing_);
    // This 6 px spacer stays even while the missing line is hidden.
    column_->addSpacing(6);
    column_->addWidget(missing_);

    column_->addSpacing(14);
    actions_ = new QHBoxLayout;
    actions_->setSpacing(8);
    actions_->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so buttons added later gather at the trailing end of the row.
    actions_->addStretch(1);
    column_->addLayout(actions_);
}

void AlertDialog::setContent(QWidget* content) {
    if (content_) {
        // The previous content is removed and deleted later. setContent(nullptr) just clears it,
        // and the message stays hidden either way.
        column_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    message_->setVisible(false);
    if (!content_) return;
    for (QLabel* text : content_->findChildren<QLabel*>())
        if (text->pixmap().isNull()) keepRoomForInk(text);
    // The content sits right after the message and before the missing line, so the validation text
    // appears under it.
    column_->insertWidget(column_->indexOf(message_) + 1, content_);
}

QPushButton* AlertDialog::addAction(const QString& text, const QVariant& value, ActionKind kind) {
    auto* button = new QPushButton(text);
    // count() includes the leading stretch, so the first button is named alertAction1, the second
    // alertAction2, and so on.
    button->setObjectName(QStringLiteral("alertAction%1").arg(actions_->count()));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppTheme::font(14, 600));
    button->setMinimumHeight(38);
    switch (kind) {
        case ActionKind::Text:
            button->setProperty("kind", QStringLiteral("text"));
            break;
        case ActionKind::DangerText:
            button->setProperty("kind", QStringLiteral("text"));
            button->setStyleSheet(
                QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::danger)));
            break;
        case ActionKind::Filled:
            button->setProperty("kind", QStringLiteral("filled"));
            break;
        case ActionKind::Danger:
            button->setProperty("kind", QStringLiteral("danger"));
            break;
        case ActionKind::Outlined:
            break;
    }
    connect(button, &QPushButton::clicked, this, [this, button, value] {
        // When the check passes, its empty text clears and hides any earlier complaint before the
        // dialog closes.
        if (const auto check = checks_.find(button); check != checks_.end() && check->second) {
            const QString missing = check->second();
            missing_->setText(missing);
            missing_->setVisible(!missing.isEmpty());
            // The dialog stays open, keeping what was typed in the content.
            if (!missing.isEmpty()) return;
        }
        app_sheet::close(this, value);
    });
    for (int i = 0; i < actions_->count(); ++i) {
        // Clears the default flag on every earlier button. The stretch item has no widget and is
        // skipped, so only the newest button is the default.
        if (QWidget* w = actions_->itemAt(i)->widget()) w->setProperty(OverlayRoute::kDefaultActionProperty, false);
    }
    button->setProperty(OverlayRoute::kDefaultActionProperty, true);
    actions_->addWidget(button);
    return button;
}

void AlertDialog::requireFor(QPushButton* action, std::function<QString()> missing) {
    // Keyed by button pointer and looked up at click time, so this can be called after addAction.
    // A second call replaces the earlier check.
    checks_[action] = std::move(missing);
}
