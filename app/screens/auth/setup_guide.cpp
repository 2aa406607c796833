/*
 * Builds a collapsible panel of numbered setup steps. A tappable header row holds an icon, the
 * title and a chevron. The body holds one row per guide step, each with a numbered dot, its text
 * and a link button when the step has a URL, followed by an optional note. Tapping the header
 * flips setExpanded, which shows or hides the body and swaps the chevron. isExpanded reads the
 * body's own hidden flag, so it stays true while the whole guide is hidden by a parent.
 */
#include "screens/auth/setup_guide.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "ui/motion.h"
#include "core/platform_env.h"
#include "ui/theme.h"
#include "screens/auth/auth_ui.h"
#include "widgets/app_icon.h"
#include "widgets/card_frame.h"

namespace {

// The sky palette used for the panel's fill and border, the header's icon and title, the chevron,
// the dots and the links.
const QColor kSkyFill = QColor::fromRgba(0xFFF0F9FF);
const QColor kSkyLine = QColor::fromRgba(0xFFBAE6FD);
const QColor kSkyInk = QColor::fromRgba(0xFF075985);
const QColor kSkyDot = QColor::fromRgba(0xFF0284C7);

}  // namespace

SetupGuide::SetupGuide(Guide guide, const QString& title, bool expanded, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setupGuide"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    auto* panel = new CardFrame;
    panel->setFill(kSkyFill);
    panel->setBorder(kSkyLine);
    panel->setRadius(12);
    outer->addWidget(panel);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(12, 6, 12, 10);
    col->setSpacing(6);

    auto* header = new TapCard;
    header->setObjectName(QStringLiteral("setupGuideHeader"));
    header->setFill(Qt::transparent);
    header->setBorderless();
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(0, 4, 0, 4);
    auto* listIcon = new QLabel;
    listIcon->setPixmap(app_icon::pixmap(QStringLiteral("list"), 18, kSkyInk, 2.0));
    auto* titleLabel = auth_ui::text(title, 12.5, 800, kSkyInk);
    arrow_ = new QLabel;
    headRow->addWidget(listIcon);
    headRow->addWidget(titleLabel, 1);
    headRow->addWidget(arrow_);
    col->addWidget(header);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("setupGuideBody"));
    auto* bodyCol = new QVBoxLayout(body_);
    bodyCol->setContentsMargins(0, 4, 0, 0);
    bodyCol->setSpacing(8);
    // Steps are numbered from 1 in the order given. An empty step list leaves only the header and
    // any note in the panel.
    int n = 1;
    for (const GuideStep& step : guide.steps) {
        auto* row = new QHBoxLayout;
        auto* dot = new QLabel(QString::number(n++));
        dot->setFixedSize(20, 20);
        dot->setAlignment(Qt::AlignCenter);
        dot->setFont(AppTheme::font(10.5, 800));
        // A radius of half the 20-pixel size makes each dot a circle.
        dot->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px;").arg(AppTheme::css(kSkyDot)));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(auth_ui::text(step.text, 12.5, 400, AppTheme::ink));
        if (step.url) {
            // The URL is copied so the click handler keeps its own string, since the guide passed
            // by value is gone once the constructor returns.
            const QString url = *step.url;
            // A step without a label shows the URL itself as the link text.
            auto* link = new QPushButton(step.label.value_or(url));
            link->setObjectName(QStringLiteral("setupGuideLink"));
            link->setProperty("kind", "text");
            link->setCursor(Qt::PointingHandCursor);
            link->setIcon(app_icon::icon(QStringLiteral("link"), kSkyDot, 14));
            link->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; text-decoration: underline; text-align: right;")
                                    .arg(AppTheme::css(kSkyDot)));
            // Links from the guide leave the app only through the safe launcher.
            connect(link, &QPushButton::clicked, this, [url] { async::spawn(platform_env::launchExternalSafe(url)); });
            texts->addWidget(new PressScale(link), 0, Qt::AlignLeading);
        }
        row->addWidget(dot, 0, Qt::AlignTop);
        row->addSpacing(10);
        row->addLayout(texts, 1);
        bodyCol->addLayout(row);
    }
    if (guide.note) {
        bodyCol->addSpacing(4);
        auto* note = auth_ui::text(*guide.note, 11.5, 400, AppTheme::muted);
        note->setObjectName(QStringLiteral("setupGuideNote"));
        bodyCol->addWidget(note);
    }
    col->addWidget(body_);
    connect(header, &TapCard::tapped, this, [this] { setExpanded(!isExpanded()); });
    // Applied last, because setExpanded touches both arrow_ and body_, which must exist by then.
    setExpanded(expanded);
}

bool SetupGuide::isExpanded() const { return !body_->isHidden(); }

void SetupGuide::setExpanded(bool on) {
    body_->setVisible(on);
    arrow_->setPixmap(app_icon::pixmap(on ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"), 16, kSkyInk, 2.0));
}
