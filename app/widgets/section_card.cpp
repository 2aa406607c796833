/*
 * Builds a card whose vertical column holds a header row (a stretching, word-wrapped plain-text
 * title plus an optional trailing widget), a 12-pixel gap and then the content widget; setContent
 * swaps that last item in place.
 */
#include "widgets/section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"

SectionCard::SectionCard(const QString& title, QWidget* content, QWidget* trailing, QWidget* parent)
    : CardFrame(parent), content_(content) {
    setObjectName(QStringLiteral("sectionCard"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 14, 14, 14);
    column_->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    title_ = new QLabel(title);
    title_->setObjectName(QStringLiteral("sectionTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(AppTheme::font(14.5, 700));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::ink)));
    head->addWidget(title_, 1);
    if (trailing) head->addWidget(trailing);
    column_->addLayout(head);
    column_->addSpacing(12);
    if (content_) column_->addWidget(content_);
}

void SectionCard::setTitle(const QString& title) { title_->setText(title); }

// The old content is taken out of the column and deleted later, so callers must not keep using it;
// a null content leaves the card with only its header.
void SectionCard::setContent(QWidget* content) {
    if (content_) {
        column_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) column_->addWidget(content_);
}
