/*
 * Builds the pieces of the card-list screens: icon buttons, cards, scrolling card columns and a
 * sideways chip row. Each builder returns a new unparented widget. Where the caller must fill a
 * layout, that layout is handed back through a pointer argument.
 */
#include "screens/common/card_ui.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "kit/load_view.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

namespace card_ui {


QToolButton* iconButton(const QString& objectName, const QString& icon, const QString& tooltip, const QColor& color) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    // The icon is tinted with the given color at the small icon size. The tooltip also serves as
    // the accessible name.
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::iconSm));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return b;
}

QWidget* card(const QString& objectName, const QColor& border) {
    auto* c = new CardFrame;
    c->setObjectName(objectName);
    // The default invalid QColor leaves CardFrame's own border in place.
    if (border.isValid()) c->setBorder(border);
    return c;
}

kit::LoadView* cardList(const QString& scrollName, int skeletonRows, QVBoxLayout** cards) {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, AppTheme::space::lg);
    column->setSpacing(kCardGap);
    // The trailing stretch keeps cards, inserted before it, packed at the top.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(scrollName);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ListSkeleton::Options sk;
    sk.count = skeletonRows;
    *cards = column;
    // The LoadView pairs the scroll area with a skeleton of skeletonRows placeholder rows.
    return new kit::LoadView(scroll, new ListSkeleton(sk));
}

QWidget* skeleton(int rows) {
    ListSkeleton::Options sk;
    sk.count = rows;
    return new ListSkeleton(sk);
}

// Gives a paged list the same bottom margin and card gap as cardList.
void shapeCards(kit::PagedListBase* list, const QString& scrollName) {
    list->rowsLayout()->setContentsMargins(0, 0, 0, AppTheme::space::lg);
    list->rowsLayout()->setSpacing(kCardGap);
    list->scrollArea()->setObjectName(scrollName);
}

QWidget* chipRow(QHBoxLayout** row) {
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AppTheme::space::sm);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("chipScroll"));
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed at kChipRow (48) with the vertical bar off, so the row only scrolls sideways.
    scroll->setFixedHeight(kChipRow);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    *row = h;
    return scroll;
}

}  // namespace card_ui
