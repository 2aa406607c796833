/*
 * Two layout helpers. DesktopNarrow places its one child by hand at the top centre, no wider than
 * a cap. DesktopCommand wraps an optional button between fixed side gaps.
 */
#include "widgets/desktop_narrow.h"

#include <QHBoxLayout>
#include <QResizeEvent>

DesktopNarrow::DesktopNarrow(QWidget* content, int maxWidth, QWidget* parent)
    : QWidget(parent), content_(content), maxWidth_(maxWidth) {
    setObjectName(QStringLiteral("desktopNarrow"));
    if (content_) content_->setParent(this);
}

QSize DesktopNarrow::sizeHint() const {
    if (!content_) return QSize(0, 0);
    const QSize hint = content_->sizeHint();
    return QSize(qMin(hint.width(), maxWidth_), hint.height());
}

void DesktopNarrow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!content_) return;
    const int w = qMin(width(), maxWidth_);
    // The content takes the full height, centred across. Example: a width of 1000 with a cap of
    // 720 puts it at x 140, 720 wide.
    content_->setGeometry((width() - w) / 2, 0, w, height());
}

DesktopCommand::DesktopCommand(QWidget* button, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopCommand"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!button) {
        // Without a button, the widget takes no room in its row.
        setFixedSize(0, 0);
        return;
    }
    row->addSpacing(4);
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addSpacing(8);
}
