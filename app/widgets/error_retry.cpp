/*
 * Builds the failure placeholder: an outer column with a stretch above and below an inner column
 * holding the mascot, the message and a retry button. Both columns are kept, so that setRaised can
 * later drop the top stretch and setHint can slip a label in under the message.
 */
#include "widgets/error_retry.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/mascot.h"

ErrorRetry::ErrorRetry(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("errorRetry"));
    auto* outer = new QVBoxLayout(this);
    // The stretch added next is item 0 of this layout, and setRaised relies on that index.
    outer_ = outer;
    outer->setContentsMargins(28, 28, 28, 28);
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column_ = column;
    column->setSpacing(0);
    column->addWidget(new Mascot(QStringLiteral("assets/mascot/mascot_offline.json"), 150, true), 0,
                      Qt::AlignHCenter);
    column->addSpacing(6);
    auto* label = new QLabel(message);
    label->setObjectName(QStringLiteral("errorMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(AppTheme::font(13.5, 400));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::muted)));
    column->addWidget(label);
    column->addSpacing(16);
    button_ = new QPushButton(QStringLiteral("إعادة المحاولة"));
    button_->setObjectName(QStringLiteral("retryButton"));
    button_->setProperty("kind", QStringLiteral("filled"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setIcon(app_icon::icon(QStringLiteral("arrow_clockwise"), Qt::white, 18));
    button_->setIconSize(QSize(18, 18));
    button_->setMinimumSize(150, 44);
    // The callback is moved into the lambda; if the function is empty, a click does nothing.
    connect(button_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) onRetry();
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);
}

void ErrorRetry::setRaised(bool raised) {
    // The stretch above the column (the first item) gives way: the column starts at the top.
    outer_->setStretch(0, raised ? 0 : 1);
}

void ErrorRetry::setHint(const QString& hint) {
    // The hint label is made on the first call only; later calls just change its text and
    // visibility.
    if (!hint_) {
        hint_ = new QLabel;
        hint_->setObjectName(QStringLiteral("errorHint"));
        hint_->setTextFormat(Qt::PlainText);
        hint_->setWordWrap(true);
        hint_->setAlignment(Qt::AlignHCenter);
        hint_->setFont(AppTheme::font(12, 400));
        hint_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::muted)));
        // Under the message, before the gap above the button.
        const int at = column_->indexOf(findChild<QLabel*>(QStringLiteral("errorMessage")));
        column_->insertWidget(at + 1, hint_);
        column_->insertSpacing(at + 1, 4);
    }
    hint_->setText(hint);
    // An empty hint hides the label rather than removing it, so a later hint reuses the same
    // label.
    hint_->setVisible(!hint.isEmpty());
}
