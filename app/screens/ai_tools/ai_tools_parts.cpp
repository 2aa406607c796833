/*
 * Shared pieces of the AI tool screens: a message card that switches between success and failure
 * colours, an amber warning card, a selectable monospace label, the Instagram entry tile with its
 * gradient logo box, a button runner and the scrolling frame of a sheet. The builders return new
 * widgets with no parent for the caller to place in a layout. press() and sheetFrame() instead
 * work on a button or sheet that the caller already holds.
 */
#include "screens/ai_tools/ai_tools_parts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "screens/guidance/guidance_exports.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "widgets/brand_logo.h"

namespace ai_tools {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

// The Instagram gradient behind its logo.
class GradientBox : public QWidget {
public:
    // A fixed square with the white logo centred inside it.
    GradientBox() {
        setFixedSize(ai_tools_style::instagramBox, ai_tools_style::instagramBox);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        auto* logo = new BrandLogo(Brand::instagram, ai_tools_style::instagramLogo, true, ai_tools_palette::white);
        col->addWidget(logo, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from the bottom-left corner to the top-right corner through three
        // stops, and fills a rounded rectangle with no outline.
        QLinearGradient g(rect().bottomLeft(), rect().topRight());
        g.setColorAt(0, ai_tools_palette::instagramPink);
        g.setColorAt(0.5, ai_tools_palette::instagramPurple);
        g.setColorAt(1, ai_tools_palette::instagramBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), ai_tools_style::boxRadius, ai_tools_style::boxRadius);
    }
};
}  // namespace

// Starts hidden with empty text; the label's object name is the box's name followed by "Text".
MessageBox::MessageBox(const QString& objectName, QWidget* parent) : CardFrame(parent) {
    setObjectName(objectName);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    auto* text = kit::paragraph(QString(), kit::TextRole::Label);
    text->setObjectName(objectName + QStringLiteral("Text"));
    label_ = text;
    col->addWidget(label_);
    hide();
}

// A failure picks the danger tone and failure colours, anything else the success ones; the static
// cast relies on label_ having been made by kit::paragraph in the constructor.
void MessageBox::showMessage(const QString& text, bool failure) {
    failure_ = failure;
    label_->setText(text);
    auto* l = static_cast<kit::Label*>(label_);
    l->setTone(failure ? kit::Tone::Danger : kit::Tone::Success);
    setFill(failure ? ai_tools_palette::failureFill : ai_tools_palette::successFill);
    setBorder(failure ? ai_tools_palette::failureBorder : ai_tools_palette::successBorder);
    show();
}

void MessageBox::clearMessage() {
    label_->clear();
    hide();
}

QString MessageBox::text() const { return label_->text(); }

// An empty objectName leaves the box unnamed.
CardFrame* warningBox(QWidget* content, const QString& objectName) {
    auto* box = new CardFrame;
    if (!objectName.isEmpty()) box->setObjectName(objectName);
    box->setFill(ai_tools_palette::amberFill);
    box->setBorder(ai_tools_palette::amberBorder);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    col->addWidget(content);
    return box;
}

// Left-to-right direction and alignment are forced so code-like text keeps its order inside
// right-to-left pages; the family list falls back from DejaVu Sans Mono to any monospace font.
QLabel* monoText(const QString& text, const QString& objectName) {
    auto* label = kit::paragraph(text, kit::TextRole::Meta);
    label->setObjectName(objectName);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setLogicalAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = label->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    label->setFont(mono);
    return label;
}

QWidget* instagramEntryTile(const QString& subtitle) {
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("instagramEntryTile"));
    box->setBorder(ai_tools_palette::instagramBorder);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    row->setSpacing(AppTheme::space::md);
    row->addWidget(new GradientBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    texts->addWidget(kit::label(u("إنستغرام"), kit::TextRole::BodyStrong, kit::Tone::Muted));
    // An empty subtitle uses the default line.
    texts->addWidget(kit::paragraph(
        subtitle.isEmpty() ? u("اسحب منتجاتك من منشوراتك، وانشر منشورات وقصصًا من كافريل.") : subtitle,
        kit::TextRole::Caption, kit::Tone::Hint));
    row->addLayout(texts, 1);
    // The round indigo chip at the end holds a fixed caption; the tile connects no click.
    auto* chip = new CardFrame;
    chip->setRound();
    chip->setBorderless();
    chip->setFill(AppTheme::tileBg(ai_tools_palette::indigo));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(AppTheme::space::sm, AppTheme::space::xxs, AppTheme::space::sm, AppTheme::space::xxs);
    auto* soon = kit::label(u("قريباً"), kit::TextRole::CaptionStrong);
    soon->setToneColor(ai_tools_palette::indigo);
    chipRow->addWidget(soon);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    return box;
}

// Runs the work through kit::runSubmit with a guarded pointer to the button, and calls after only
// while the button still exists. The guard, work and after are passed as parameters of the
// coroutine lambda, not captured, so they live in the coroutine frame after the temporary lambda
// and press() are gone.
void press(QAbstractButton* button, std::function<QCoro::Task<>()> work, std::function<void()> after) {
    QPointer<QAbstractButton> guard(button);
    async::spawn([](QPointer<QAbstractButton> guard, std::function<QCoro::Task<>()> work,
                    std::function<void()> after) -> QCoro::Task<> {
        kit::SubmitWork w = std::move(work);
        auto running = kit::runSubmit(guard, std::move(w));
        (void)co_await std::move(running);
        if (guard && after) after();
    }(guard, std::move(work), std::move(after)));
}

// Installs the outer layout on sheet, so the sheet must not have one yet; scroll must point to
// writable storage, and it receives the scroll area, while the returned column is where the caller
// adds content below the heading and intro.
QVBoxLayout* sheetFrame(QWidget* sheet, const QString& icon, const QString& title, const QString& lessonKey,
                        const QString& intro, int spacing, QScrollArea** scroll) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The sheet's rounded panel shows through. An opaque view would also be scrolled by
    // copying its pixels, and with them the scrim in the panel's cut-off corners.
    area->viewport()->setAutoFillBackground(false);
    outer->addWidget(area);
    auto* body = new QWidget;
    area->setWidget(body);
    body->setAutoFillBackground(false);  // set after setWidget, which turns it on
    auto* col = new QVBoxLayout(body);
    const int pad = AppTheme::space::lg;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(spacing);
    auto* head = new QHBoxLayout;
    head->addWidget(kit::icon(icon, AppTheme::size::icon, AppTheme::primary));
    head->addWidget(kit::label(title, kit::TextRole::Heading), 1);
    head->addWidget(new LessonButton(lessonKey));
    col->addLayout(head);
    col->addWidget(kit::paragraph(intro, kit::TextRole::Label, kit::Tone::Muted));
    *scroll = area;
    return col;
}

}  // namespace ai_tools
