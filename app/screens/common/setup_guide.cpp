/*
 * Builds the collapsible sky-tinted how-to panel: a header row that can be tapped, above a body of
 * numbered step rows and an optional muted note. guideHeader returns the header and hands the
 * arrow label back through an out-parameter. setExpanded then gives the arrow its chevron and
 * shows or hides the body. Expansion is held only in the body's visibility, so isExpanded and
 * setExpanded read and write that same state.
 */
#include "screens/common/setup_guide.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "ui/motion.h"
#include "core/platform_env.h"
#include "screens/common/setup_style.h"
#include "kit/controls.h"
#include "widgets/tinted_label.h"
#include "widgets/tinted_link.h"
#include "ui/app_icon.h"
#include "widgets/card_frame.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// References to the extra theme colours declared in setup_style.h.
const QColor& kSkyFill = AppTheme::skyFill;
const QColor& kSkyLine = AppTheme::skyLine;
const QColor& kSkyInk = AppTheme::skyInk;
const QColor& kSkyDot = AppTheme::skyDot;
constexpr double kPanelRadius = AppTheme::radiusCard;
// The diameter in pixels of the number circle; stepDot uses half of it as the radius so the fill
// is round.
constexpr int kStepDot = 20;

// The tap that folds the guide: its icon, its title and the arrow (handed back in `arrow`).
kit::TapCard* guideHeader(const QString& title, QLabel** arrow) {
    // The header's fill is the surface colour at alpha 0 and it has no border, so the panel's sky
    // fill shows through behind the tap row.
    auto* header = new kit::TapCard;
    header->setObjectName(QStringLiteral("setupGuideHeader"));
    QColor clear = AppTheme::surface;
    clear.setAlpha(0);
    header->setFill(clear);
    header->setBorderless();
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(0, space::xs, 0, space::xs);
    QLabel* listIcon = kit::icon(QStringLiteral("list"), AppTheme::size::iconSm, kSkyInk);
    kit::Label* titleLabel = kit::paragraph(title, TextRole::MetaHeavy);
    titleLabel->setToneColor(kSkyInk);
    *arrow = new QLabel;
    headRow->addWidget(listIcon);
    headRow->addWidget(titleLabel, 1);
    headRow->addWidget(*arrow);
    return header;
}

// `number` is the 1-based index the constructor counts out.
QLabel* stepDot(int number) {
    kit::TintedLabelOptions dotLook;
    dotLook.role = TextRole::Shortcut;
    dotLook.color = AppTheme::onPrimary;
    dotLook.fill = kSkyDot;
    dotLook.radius = kStepDot / 2.0;
    dotLook.padding = 0;
    QLabel* dot = kit::tintedLabel(QString::number(number), dotLook);
    // A fixed square with zero padding, so the label keeps its circular fill whatever the text
    // size.
    dot->setFixedSize(kStepDot, kStepDot);
    dot->setAlignment(Qt::AlignCenter);
    QFont dotFont = dot->font();
    dotFont.setWeight(QFont::ExtraBold);
    dot->setFont(dotFont);
    return dot;
}

// One numbered step: its text, and its link when it has an address.
QHBoxLayout* guideStepRow(const GuideStep& step, int number, QObject* context) {
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    kit::Label* stepText = kit::paragraph(step.text, TextRole::Meta);
    // A guide's steps are written prose ("رقم من ١٥–١٦ خانة"), not figures the program formats.
    stepText->setProperty("literalDigits", true);
    texts->addWidget(stepText);
    // The link row appears only when a URL is present. Without a label, the URL itself is the
    // link's text.
    if (step.url) {
        const QString url = *step.url;
        kit::TintedLinkOptions look;
        look.color = kSkyDot;
        look.role = TextRole::MetaHeavy;
        look.underline = true;
        look.alignStart = true;
        QPushButton* link = kit::tintedLink(step.label.value_or(url), QStringLiteral("setupGuideLink"), look);
        link->setIcon(app_icon::icon(QStringLiteral("link"), kSkyDot, AppTheme::size::iconXs - 1));
        // Links from the guide leave the app only through the safe launcher.
        QObject::connect(link, &QPushButton::clicked, context, [url] { async::spawn(platform_env::launchExternalSafe(url)); });
        // Aligned to the leading edge, so the link sits at the start of the line in either reading
        // direction.
        texts->addWidget(new PressScale(link), 0, Qt::AlignLeading);
    }
    // Top-aligned so the number stays beside the first line when the step text wraps.
    row->addWidget(stepDot(number), 0, Qt::AlignTop);
    row->addSpacing(space::sm + space::xxs);
    row->addLayout(texts, 1);
    return row;
}

}  // namespace

// Every child is created before setExpanded runs, since setExpanded touches both body_ and arrow_.
SetupGuide::SetupGuide(Guide guide, const QString& title, bool expanded, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setupGuide"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, space::sm + space::xxs, 0, 0);
    auto* panel = new CardFrame;
    panel->setFill(kSkyFill);
    panel->setBorder(kSkyLine);
    panel->setRadius(kPanelRadius);
    outer->addWidget(panel);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(space::md, space::xs + space::xxs, space::md, space::sm + space::xxs);
    col->setSpacing(space::xs + space::xxs);

    kit::TapCard* header = guideHeader(title, &arrow_);
    col->addWidget(header);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("setupGuideBody"));
    auto* bodyCol = new QVBoxLayout(body_);
    bodyCol->setContentsMargins(0, space::xs, 0, 0);
    bodyCol->setSpacing(space::sm);
    int n = 1;
    // n starts at 1 and counts up once per step, so three steps are numbered 1, 2 and 3 in the
    // guide's order.
    for (const GuideStep& step : guide.steps) bodyCol->addLayout(guideStepRow(step, n++, this));
    if (guide.note) {
        bodyCol->addSpacing(space::xs);
        kit::Label* note = kit::paragraph(*guide.note, TextRole::Caption, Tone::Muted);
        note->setObjectName(QStringLiteral("setupGuideNote"));
        bodyCol->addWidget(note);
    }
    col->addWidget(body_);
    // The new state is read back from the body's visibility on each tap, so no separate flag can
    // fall out of step with it.
    connect(header, &kit::TapCard::tapped, this, [this] { setExpanded(!isExpanded()); });
    // Runs last so that the body's initial visibility and the arrow's first pixmap both follow
    // `expanded`.
    setExpanded(expanded);
}

// isHidden reflects only an explicit hide. isVisible would also be false while the window itself
// is not yet shown.
bool SetupGuide::isExpanded() const { return !body_->isHidden(); }

void SetupGuide::setExpanded(bool on) {
    body_->setVisible(on);
    // The chevron points up while the body is open and down while it is folded.
    arrow_->setPixmap(app_icon::pixmap(on ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"), AppTheme::size::iconXs + 1, kSkyInk, 2.0));
}
